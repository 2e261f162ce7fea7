# The Dalvik form of android/java/org/match3/game/PageClient.java, line for line; the checks
# fail when the two differ.
.class final Lorg/match3/game/PageClient;
.super Landroid/webkit/WebViewClient;

.field private final shell:Lorg/match3/game/MainActivity;
.field private final site:Lorg/match3/game/SiteRequests;

.method constructor <init>(Lorg/match3/game/MainActivity;Lorg/match3/game/SiteRequests;)V
    .registers 3
    invoke-direct {p0}, Landroid/webkit/WebViewClient;-><init>()V
    iput-object p1, p0, Lorg/match3/game/PageClient;->shell:Lorg/match3/game/MainActivity;
    iput-object p2, p0, Lorg/match3/game/PageClient;->site:Lorg/match3/game/SiteRequests;
    return-void
.end method

.method public shouldInterceptRequest(Landroid/webkit/WebView;Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    .registers 4
    iget-object v0, p0, Lorg/match3/game/PageClient;->site:Lorg/match3/game/SiteRequests;
    invoke-virtual {v0, p2}, Lorg/match3/game/SiteRequests;->answer(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    move-result-object v0
    return-object v0
.end method

.method public shouldOverrideUrlLoading(Landroid/webkit/WebView;Ljava/lang/String;)Z
    .registers 5
    invoke-static {p2}, Landroid/net/Uri;->parse(Ljava/lang/String;)Landroid/net/Uri;
    move-result-object v0
    invoke-static {v0}, Lorg/match3/game/SiteRequests;->isOurs(Landroid/net/Uri;)Z
    move-result v1
    if-eqz v1, :outside
    const/4 v1, 0x0
    return v1
    :outside
    iget-object v1, p0, Lorg/match3/game/PageClient;->shell:Lorg/match3/game/MainActivity;
    invoke-virtual {v1, v0}, Lorg/match3/game/MainActivity;->openOutside(Landroid/net/Uri;)V
    const/4 v1, 0x1
    return v1
.end method

.method public onPageFinished(Landroid/webkit/WebView;Ljava/lang/String;)V
    .registers 4
    iget-object v0, p0, Lorg/match3/game/PageClient;->shell:Lorg/match3/game/MainActivity;
    invoke-virtual {v0, p2}, Lorg/match3/game/MainActivity;->pageLoaded(Ljava/lang/String;)V
    return-void
.end method
