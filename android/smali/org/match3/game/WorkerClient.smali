# The Dalvik form of android/java/org/match3/game/WorkerClient.java, line for line; the
# checks fail when the two differ.
.class final Lorg/match3/game/WorkerClient;
.super Landroid/webkit/ServiceWorkerClient;

.field private final site:Lorg/match3/game/SiteRequests;

.method constructor <init>(Lorg/match3/game/SiteRequests;)V
    .registers 2
    invoke-direct {p0}, Landroid/webkit/ServiceWorkerClient;-><init>()V
    iput-object p1, p0, Lorg/match3/game/WorkerClient;->site:Lorg/match3/game/SiteRequests;
    return-void
.end method

.method public shouldInterceptRequest(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    .registers 3
    iget-object v0, p0, Lorg/match3/game/WorkerClient;->site:Lorg/match3/game/SiteRequests;
    invoke-virtual {v0, p1}, Lorg/match3/game/SiteRequests;->answer(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    move-result-object v0
    return-object v0
.end method
