# The Dalvik form of android/java/org/match3/game/SiteRequests.java, statement for statement;
# the checks fail when the two differ.
.class final Lorg/match3/game/SiteRequests;
.super Ljava/lang/Object;

.field static final ORIGIN:Ljava/lang/String; = "https://appassets.androidplatform.net"
.field static final HOST:Ljava/lang/String; = "appassets.androidplatform.net"
.field private static final TYPES:[Ljava/lang/String;
.field private static final PLAIN_PATH:Ljava/lang/String; = "(/[A-Za-z0-9_-][A-Za-z0-9._-]*)+"

.field private final assets:Landroid/content/res/AssetManager;
.field private final leaderboardOrigin:Ljava/lang/String;

# The kinds served, three strings a kind: the name's ending, the type, the character set.
.method static constructor <clinit>()V
    .registers 3
    const/16 v0, 0x21
    new-array v0, v0, [Ljava/lang/String;
    const/4 v1, 0x0
    const-string v2, ".html"
    aput-object v2, v0, v1
    const/4 v1, 0x1
    const-string v2, "text/html"
    aput-object v2, v0, v1
    const/4 v1, 0x2
    const-string v2, "utf-8"
    aput-object v2, v0, v1
    const/4 v1, 0x3
    const-string v2, ".js"
    aput-object v2, v0, v1
    const/4 v1, 0x4
    const-string v2, "text/javascript"
    aput-object v2, v0, v1
    const/4 v1, 0x5
    const-string v2, "utf-8"
    aput-object v2, v0, v1
    const/4 v1, 0x6
    const-string v2, ".wasm"
    aput-object v2, v0, v1
    const/4 v1, 0x7
    const-string v2, "application/wasm"
    aput-object v2, v0, v1
    const/16 v1, 0x8
    const/4 v2, 0x0
    aput-object v2, v0, v1
    const/16 v1, 0x9
    const-string v2, ".data"
    aput-object v2, v0, v1
    const/16 v1, 0xa
    const-string v2, "application/octet-stream"
    aput-object v2, v0, v1
    const/16 v1, 0xb
    const/4 v2, 0x0
    aput-object v2, v0, v1
    const/16 v1, 0xc
    const-string v2, ".json"
    aput-object v2, v0, v1
    const/16 v1, 0xd
    const-string v2, "application/json"
    aput-object v2, v0, v1
    const/16 v1, 0xe
    const-string v2, "utf-8"
    aput-object v2, v0, v1
    const/16 v1, 0xf
    const-string v2, ".webmanifest"
    aput-object v2, v0, v1
    const/16 v1, 0x10
    const-string v2, "application/manifest+json"
    aput-object v2, v0, v1
    const/16 v1, 0x11
    const-string v2, "utf-8"
    aput-object v2, v0, v1
    const/16 v1, 0x12
    const-string v2, ".css"
    aput-object v2, v0, v1
    const/16 v1, 0x13
    const-string v2, "text/css"
    aput-object v2, v0, v1
    const/16 v1, 0x14
    const-string v2, "utf-8"
    aput-object v2, v0, v1
    const/16 v1, 0x15
    const-string v2, ".svg"
    aput-object v2, v0, v1
    const/16 v1, 0x16
    const-string v2, "image/svg+xml"
    aput-object v2, v0, v1
    const/16 v1, 0x17
    const-string v2, "utf-8"
    aput-object v2, v0, v1
    const/16 v1, 0x18
    const-string v2, ".png"
    aput-object v2, v0, v1
    const/16 v1, 0x19
    const-string v2, "image/png"
    aput-object v2, v0, v1
    const/16 v1, 0x1a
    const/4 v2, 0x0
    aput-object v2, v0, v1
    const/16 v1, 0x1b
    const-string v2, ".ico"
    aput-object v2, v0, v1
    const/16 v1, 0x1c
    const-string v2, "image/x-icon"
    aput-object v2, v0, v1
    const/16 v1, 0x1d
    const/4 v2, 0x0
    aput-object v2, v0, v1
    const/16 v1, 0x1e
    const-string v2, ".txt"
    aput-object v2, v0, v1
    const/16 v1, 0x1f
    const-string v2, "text/plain"
    aput-object v2, v0, v1
    const/16 v1, 0x20
    const-string v2, "utf-8"
    aput-object v2, v0, v1
    sput-object v0, Lorg/match3/game/SiteRequests;->TYPES:[Ljava/lang/String;
    return-void
.end method

.method constructor <init>(Landroid/content/res/AssetManager;Ljava/lang/String;)V
    .registers 4
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lorg/match3/game/SiteRequests;->assets:Landroid/content/res/AssetManager;
    invoke-virtual {p2}, Ljava/lang/String;->isEmpty()Z
    move-result v0
    if-eqz v0, :has_leaderboard
    const-string v0, ""
    goto :keep
    :has_leaderboard
    invoke-static {p2}, Landroid/net/Uri;->parse(Ljava/lang/String;)Landroid/net/Uri;
    move-result-object v0
    invoke-static {v0}, Lorg/match3/game/SiteRequests;->originOf(Landroid/net/Uri;)Ljava/lang/String;
    move-result-object v0
    :keep
    iput-object v0, p0, Lorg/match3/game/SiteRequests;->leaderboardOrigin:Ljava/lang/String;
    return-void
.end method

.method static isOurs(Landroid/net/Uri;)Z
    .registers 3
    const-string v0, "https"
    invoke-virtual {p0}, Landroid/net/Uri;->getScheme()Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :no
    const-string v0, "appassets.androidplatform.net"
    invoke-virtual {p0}, Landroid/net/Uri;->getHost()Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :no
    invoke-virtual {p0}, Landroid/net/Uri;->getPort()I
    move-result v0
    const/4 v1, -0x1
    if-ne v0, v1, :no
    const/4 v0, 0x1
    return v0
    :no
    const/4 v0, 0x0
    return v0
.end method

# v0 the address, v1 the method and then the path, v2 scratch, v3 the row, v4 the kinds,
# v5-v11 the answer's constructor and its arguments.
.method answer(Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    .registers 14
    invoke-interface {p1}, Landroid/webkit/WebResourceRequest;->getUrl()Landroid/net/Uri;
    move-result-object v0
    invoke-static {v0}, Lorg/match3/game/SiteRequests;->isOurs(Landroid/net/Uri;)Z
    move-result v2
    if-nez v2, :ours
    iget-object v2, p0, Lorg/match3/game/SiteRequests;->leaderboardOrigin:Ljava/lang/String;
    invoke-virtual {v2}, Ljava/lang/String;->isEmpty()Z
    move-result v2
    if-nez v2, :not_found
    iget-object v2, p0, Lorg/match3/game/SiteRequests;->leaderboardOrigin:Ljava/lang/String;
    invoke-static {v0}, Lorg/match3/game/SiteRequests;->originOf(Landroid/net/Uri;)Ljava/lang/String;
    move-result-object v3
    invoke-virtual {v2, v3}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-eqz v2, :not_found
    const/4 v2, 0x0
    return-object v2

    :ours
    invoke-interface {p1}, Landroid/webkit/WebResourceRequest;->getMethod()Ljava/lang/String;
    move-result-object v1
    const-string v2, "GET"
    invoke-virtual {v2, v1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-nez v2, :method_allowed
    const-string v2, "HEAD"
    invoke-virtual {v2, v1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-nez v2, :method_allowed
    const/16 v2, 0x195
    const-string v3, "Method Not Allowed"
    invoke-static {v2, v3}, Lorg/match3/game/SiteRequests;->refusal(ILjava/lang/String;)Landroid/webkit/WebResourceResponse;
    move-result-object v2
    return-object v2

    :method_allowed
    invoke-virtual {v0}, Landroid/net/Uri;->getPath()Ljava/lang/String;
    move-result-object v1
    if-eqz v1, :index
    invoke-virtual {v1}, Ljava/lang/String;->isEmpty()Z
    move-result v2
    if-nez v2, :index
    const-string v2, "/"
    invoke-virtual {v1, v2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-eqz v2, :has_path
    :index
    const-string v1, "/index.html"
    :has_path
    const-string v2, "(/[A-Za-z0-9_-][A-Za-z0-9._-]*)+"
    invoke-virtual {v1, v2}, Ljava/lang/String;->matches(Ljava/lang/String;)Z
    move-result v2
    if-eqz v2, :not_found

    sget-object v4, Lorg/match3/game/SiteRequests;->TYPES:[Ljava/lang/String;
    const/4 v3, 0x0
    :next_kind
    array-length v2, v4
    if-ge v3, v2, :not_found
    aget-object v2, v4, v3
    invoke-virtual {v1, v2}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v2
    if-nez v2, :serve
    add-int/lit8 v3, v3, 0x3
    goto :next_kind

    :serve
    const-string v2, "site"
    invoke-virtual {v2, v1}, Ljava/lang/String;->concat(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v2
    :try_open
    iget-object v11, p0, Lorg/match3/game/SiteRequests;->assets:Landroid/content/res/AssetManager;
    invoke-virtual {v11, v2}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v11
    :opened
    .catch Ljava/io/IOException; {:try_open .. :opened} :not_found
    new-instance v5, Landroid/webkit/WebResourceResponse;
    add-int/lit8 v2, v3, 0x1
    aget-object v6, v4, v2
    add-int/lit8 v2, v3, 0x2
    aget-object v7, v4, v2
    const/16 v8, 0xc8
    const-string v9, "OK"
    new-instance v10, Ljava/util/HashMap;
    invoke-direct {v10}, Ljava/util/HashMap;-><init>()V
    invoke-direct/range {v5 .. v11}, Landroid/webkit/WebResourceResponse;-><init>(Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;Ljava/util/Map;Ljava/io/InputStream;)V
    return-object v5

    :not_found
    const/16 v2, 0x194
    const-string v3, "Not Found"
    invoke-static {v2, v3}, Lorg/match3/game/SiteRequests;->refusal(ILjava/lang/String;)Landroid/webkit/WebResourceResponse;
    move-result-object v2
    return-object v2
.end method

.method private static refusal(ILjava/lang/String;)Landroid/webkit/WebResourceResponse;
    .registers 9
    new-instance v0, Landroid/webkit/WebResourceResponse;
    const-string v1, "text/plain"
    const-string v2, "utf-8"
    move v3, p0
    move-object v4, p1
    new-instance v5, Ljava/util/HashMap;
    invoke-direct {v5}, Ljava/util/HashMap;-><init>()V
    new-instance v6, Ljava/io/ByteArrayInputStream;
    const/4 p0, 0x0
    new-array p0, p0, [B
    invoke-direct {v6, p0}, Ljava/io/ByteArrayInputStream;-><init>([B)V
    invoke-direct/range {v0 .. v6}, Landroid/webkit/WebResourceResponse;-><init>(Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;Ljava/util/Map;Ljava/io/InputStream;)V
    return-object v0
.end method

.method private static originOf(Landroid/net/Uri;)Ljava/lang/String;
    .registers 3
    new-instance v0, Ljava/lang/StringBuilder;
    invoke-direct {v0}, Ljava/lang/StringBuilder;-><init>()V
    invoke-virtual {p0}, Landroid/net/Uri;->getScheme()Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    const-string v1, "://"
    invoke-virtual {v0, v1}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {p0}, Landroid/net/Uri;->getHost()Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    const-string v1, ":"
    invoke-virtual {v0, v1}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {p0}, Landroid/net/Uri;->getPort()I
    move-result v1
    invoke-virtual {v0, v1}, Ljava/lang/StringBuilder;->append(I)Ljava/lang/StringBuilder;
    invoke-virtual {v0}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v0
    return-object v0
.end method
