# The Dalvik form of android/java/org/match3/game/PagePort.java, line for line; the checks
# fail when the two differ.
.class final Lorg/match3/game/PagePort;
.super Landroid/webkit/WebMessagePort$WebMessageCallback;

.field private final shell:Lorg/match3/game/MainActivity;

.method constructor <init>(Lorg/match3/game/MainActivity;)V
    .registers 2
    invoke-direct {p0}, Landroid/webkit/WebMessagePort$WebMessageCallback;-><init>()V
    iput-object p1, p0, Lorg/match3/game/PagePort;->shell:Lorg/match3/game/MainActivity;
    return-void
.end method

.method public onMessage(Landroid/webkit/WebMessagePort;Landroid/webkit/WebMessage;)V
    .registers 5
    iget-object v0, p0, Lorg/match3/game/PagePort;->shell:Lorg/match3/game/MainActivity;
    invoke-virtual {p2}, Landroid/webkit/WebMessage;->getData()Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Lorg/match3/game/MainActivity;->fromPage(Ljava/lang/String;)V
    return-void
.end method
