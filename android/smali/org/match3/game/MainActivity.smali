# The Dalvik form of android/java/org/match3/game/MainActivity.java, statement for statement;
# the checks fail when the two differ.
.class public final Lorg/match3/game/MainActivity;
.super Landroid/app/Activity;

.field static final LEADERBOARD_ADDRESS:I = 0x7f020001

.field private page:Landroid/webkit/WebView;
.field private toPage:Landroid/webkit/WebMessagePort;
.field private leaderboard:Ljava/lang/String;

.method public constructor <init>()V
    .registers 1
    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    return-void
.end method

# v0 the site's requests, v1 the service workers and then the page's settings, v2 scratch.
.method protected onCreate(Landroid/os/Bundle;)V
    .registers 6
    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V
    const v0, 0x7f020001
    invoke-virtual {p0, v0}, Lorg/match3/game/MainActivity;->getString(I)Ljava/lang/String;
    move-result-object v0
    iput-object v0, p0, Lorg/match3/game/MainActivity;->leaderboard:Ljava/lang/String;
    new-instance v0, Lorg/match3/game/SiteRequests;
    invoke-virtual {p0}, Lorg/match3/game/MainActivity;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v1
    iget-object v2, p0, Lorg/match3/game/MainActivity;->leaderboard:Ljava/lang/String;
    invoke-direct {v0, v1, v2}, Lorg/match3/game/SiteRequests;-><init>(Landroid/content/res/AssetManager;Ljava/lang/String;)V

    sget v1, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v2, 0x18
    if-lt v1, v2, :no_workers
    invoke-static {}, Landroid/webkit/ServiceWorkerController;->getInstance()Landroid/webkit/ServiceWorkerController;
    move-result-object v1
    invoke-virtual {v1}, Landroid/webkit/ServiceWorkerController;->getServiceWorkerWebSettings()Landroid/webkit/ServiceWorkerWebSettings;
    move-result-object v2
    const/4 v3, 0x0
    invoke-virtual {v2, v3}, Landroid/webkit/ServiceWorkerWebSettings;->setAllowFileAccess(Z)V
    invoke-virtual {v2, v3}, Landroid/webkit/ServiceWorkerWebSettings;->setAllowContentAccess(Z)V
    new-instance v2, Lorg/match3/game/WorkerClient;
    invoke-direct {v2, v0}, Lorg/match3/game/WorkerClient;-><init>(Lorg/match3/game/SiteRequests;)V
    invoke-virtual {v1, v2}, Landroid/webkit/ServiceWorkerController;->setServiceWorkerClient(Landroid/webkit/ServiceWorkerClient;)V
    :no_workers

    new-instance v1, Landroid/webkit/WebView;
    invoke-direct {v1, p0}, Landroid/webkit/WebView;-><init>(Landroid/content/Context;)V
    iput-object v1, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    invoke-virtual {v1}, Landroid/webkit/WebView;->getSettings()Landroid/webkit/WebSettings;
    move-result-object v1
    const/4 v2, 0x1
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setJavaScriptEnabled(Z)V
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setDomStorageEnabled(Z)V
    const/4 v3, 0x0
    invoke-virtual {v1, v3}, Landroid/webkit/WebSettings;->setAllowFileAccess(Z)V
    invoke-virtual {v1, v3}, Landroid/webkit/WebSettings;->setAllowContentAccess(Z)V
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setJavaScriptCanOpenWindowsAutomatically(Z)V

    iget-object v1, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    new-instance v2, Lorg/match3/game/PageClient;
    invoke-direct {v2, p0, v0}, Lorg/match3/game/PageClient;-><init>(Lorg/match3/game/MainActivity;Lorg/match3/game/SiteRequests;)V
    invoke-virtual {v1, v2}, Landroid/webkit/WebView;->setWebViewClient(Landroid/webkit/WebViewClient;)V
    invoke-virtual {p0, v1}, Lorg/match3/game/MainActivity;->setContentView(Landroid/view/View;)V
    const-string v2, "https://appassets.androidplatform.net/"
    invoke-virtual {v1, v2}, Landroid/webkit/WebView;->loadUrl(Ljava/lang/String;)V
    return-void
.end method

.method public onBackPressed()V
    .registers 2
    iget-object v0, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    if-eqz v0, :close
    invoke-virtual {v0}, Landroid/webkit/WebView;->canGoBack()Z
    move-result v0
    if-eqz v0, :close
    iget-object v0, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    invoke-virtual {v0}, Landroid/webkit/WebView;->goBack()V
    return-void
    :close
    invoke-super {p0}, Landroid/app/Activity;->onBackPressed()V
    return-void
.end method

.method protected onPause()V
    .registers 2
    const-string v0, "hidden"
    invoke-direct {p0, v0}, Lorg/match3/game/MainActivity;->tellPage(Ljava/lang/String;)V
    iget-object v0, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    if-eqz v0, :paused
    invoke-virtual {v0}, Landroid/webkit/WebView;->onPause()V
    :paused
    invoke-super {p0}, Landroid/app/Activity;->onPause()V
    return-void
.end method

.method protected onResume()V
    .registers 2
    invoke-super {p0}, Landroid/app/Activity;->onResume()V
    iget-object v0, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    if-eqz v0, :resumed
    invoke-virtual {v0}, Landroid/webkit/WebView;->onResume()V
    :resumed
    const-string v0, "visible"
    invoke-direct {p0, v0}, Lorg/match3/game/MainActivity;->tellPage(Ljava/lang/String;)V
    return-void
.end method

.method protected onDestroy()V
    .registers 2
    iget-object v0, p0, Lorg/match3/game/MainActivity;->toPage:Landroid/webkit/WebMessagePort;
    if-eqz v0, :no_port
    invoke-virtual {v0}, Landroid/webkit/WebMessagePort;->close()V
    :no_port
    const/4 v0, 0x0
    iput-object v0, p0, Lorg/match3/game/MainActivity;->toPage:Landroid/webkit/WebMessagePort;
    iget-object v0, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    if-eqz v0, :no_page
    invoke-virtual {v0}, Landroid/webkit/WebView;->destroy()V
    :no_page
    invoke-super {p0}, Landroid/app/Activity;->onDestroy()V
    return-void
.end method

# v0 the channel's ends, v1 scratch, v2-v5 the message with the page's end.
.method pageLoaded(Ljava/lang/String;)V
    .registers 8
    invoke-static {p1}, Landroid/net/Uri;->parse(Ljava/lang/String;)Landroid/net/Uri;
    move-result-object v0
    invoke-static {v0}, Lorg/match3/game/SiteRequests;->isOurs(Landroid/net/Uri;)Z
    move-result v0
    if-nez v0, :ours
    return-void
    :ours
    iget-object v0, p0, Lorg/match3/game/MainActivity;->toPage:Landroid/webkit/WebMessagePort;
    if-eqz v0, :no_old_port
    invoke-virtual {v0}, Landroid/webkit/WebMessagePort;->close()V
    :no_old_port
    iget-object v0, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    invoke-virtual {v0}, Landroid/webkit/WebView;->createWebMessageChannel()[Landroid/webkit/WebMessagePort;
    move-result-object v0
    const/4 v1, 0x0
    aget-object v1, v0, v1
    iput-object v1, p0, Lorg/match3/game/MainActivity;->toPage:Landroid/webkit/WebMessagePort;
    new-instance v2, Lorg/match3/game/PagePort;
    invoke-direct {v2, p0}, Lorg/match3/game/PagePort;-><init>(Lorg/match3/game/MainActivity;)V
    invoke-virtual {v1, v2}, Landroid/webkit/WebMessagePort;->setWebMessageCallback(Landroid/webkit/WebMessagePort$WebMessageCallback;)V

    iget-object v2, p0, Lorg/match3/game/MainActivity;->page:Landroid/webkit/WebView;
    new-instance v3, Landroid/webkit/WebMessage;
    const-string v4, "match3-shell"
    const/4 v1, 0x1
    new-array v5, v1, [Landroid/webkit/WebMessagePort;
    aget-object v1, v0, v1
    const/4 v0, 0x0
    aput-object v1, v5, v0
    invoke-direct {v3, v4, v5}, Landroid/webkit/WebMessage;-><init>(Ljava/lang/String;[Landroid/webkit/WebMessagePort;)V
    const-string v4, "https://appassets.androidplatform.net"
    invoke-static {v4}, Landroid/net/Uri;->parse(Ljava/lang/String;)Landroid/net/Uri;
    move-result-object v4
    invoke-virtual {v2, v3, v4}, Landroid/webkit/WebView;->postWebMessage(Landroid/webkit/WebMessage;Landroid/net/Uri;)V

    iget-object v0, p0, Lorg/match3/game/MainActivity;->leaderboard:Ljava/lang/String;
    invoke-virtual {v0}, Ljava/lang/String;->isEmpty()Z
    move-result v1
    if-nez v1, :done
    const-string v1, "leaderboard "
    invoke-virtual {v1, v0}, Ljava/lang/String;->concat(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v1
    invoke-direct {p0, v1}, Lorg/match3/game/MainActivity;->tellPage(Ljava/lang/String;)V
    :done
    return-void
.end method

.method fromPage(Ljava/lang/String;)V
    .registers 4
    if-nez p1, :heard
    return-void
    :heard
    const-string v0, "scene Game"
    invoke-virtual {p1, v0}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :not_a_game
    invoke-virtual {p0}, Lorg/match3/game/MainActivity;->getWindow()Landroid/view/Window;
    move-result-object v0
    const/16 v1, 0x80
    invoke-virtual {v0, v1}, Landroid/view/Window;->addFlags(I)V
    return-void
    :not_a_game
    const-string v0, "scene "
    invoke-virtual {p1, v0}, Ljava/lang/String;->startsWith(Ljava/lang/String;)Z
    move-result v0
    if-eqz v0, :not_a_scene
    invoke-virtual {p0}, Lorg/match3/game/MainActivity;->getWindow()Landroid/view/Window;
    move-result-object v0
    const/16 v1, 0x80
    invoke-virtual {v0, v1}, Landroid/view/Window;->clearFlags(I)V
    return-void
    :not_a_scene
    const-string v0, "quit"
    invoke-virtual {p1, v0}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :unknown
    invoke-virtual {p0}, Lorg/match3/game/MainActivity;->finish()V
    :unknown
    return-void
.end method

.method openOutside(Landroid/net/Uri;)V
    .registers 5
    invoke-virtual {p1}, Landroid/net/Uri;->getScheme()Ljava/lang/String;
    move-result-object v0
    const-string v1, "https"
    invoke-virtual {v1, v0}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v1
    if-nez v1, :open
    const-string v1, "http"
    invoke-virtual {v1, v0}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v1
    if-nez v1, :open
    const-string v1, "market"
    invoke-virtual {v1, v0}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v1
    if-nez v1, :open
    return-void
    :open
    :try_start
    new-instance v1, Landroid/content/Intent;
    const-string v2, "android.intent.action.VIEW"
    invoke-direct {v1, v2, p1}, Landroid/content/Intent;-><init>(Ljava/lang/String;Landroid/net/Uri;)V
    invoke-virtual {p0, v1}, Lorg/match3/game/MainActivity;->startActivity(Landroid/content/Intent;)V
    :try_end
    .catch Landroid/content/ActivityNotFoundException; {:try_start .. :try_end} :nothing_opens_it
    return-void
    :nothing_opens_it
    return-void
.end method

.method private tellPage(Ljava/lang/String;)V
    .registers 4
    iget-object v0, p0, Lorg/match3/game/MainActivity;->toPage:Landroid/webkit/WebMessagePort;
    if-eqz v0, :nobody
    new-instance v1, Landroid/webkit/WebMessage;
    invoke-direct {v1, p1}, Landroid/webkit/WebMessage;-><init>(Ljava/lang/String;)V
    invoke-virtual {v0, v1}, Landroid/webkit/WebMessagePort;->postMessage(Landroid/webkit/WebMessage;)V
    :nobody
    return-void
.end method
