package org.match3.game;

import android.content.res.AssetManager;
import android.net.Uri;
import android.webkit.WebResourceRequest;
import android.webkit.WebResourceResponse;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.HashMap;

// Every request the page or its service worker makes. Our origin is answered from the web
// build in the APK's assets/site; the leaderboard's origin goes to the network; nothing else
// leaves the phone. Called on the WebView's own threads, so it keeps no state that changes.
final class SiteRequests {
    static final String ORIGIN = "https://appassets.androidplatform.net";
    static final String HOST = "appassets.androidplatform.net";

    // Only files of these kinds are served; a browser refuses to compile WebAssembly sent as
    // anything but application/wasm. Binary kinds have no character set.
    private static final String[] TYPES = {
        ".html", "text/html", "utf-8",
        ".js", "text/javascript", "utf-8",
        ".wasm", "application/wasm", null,
        ".data", "application/octet-stream", null,
        ".json", "application/json", "utf-8",
        ".webmanifest", "application/manifest+json", "utf-8",
        ".css", "text/css", "utf-8",
        ".svg", "image/svg+xml", "utf-8",
        ".png", "image/png", null,
        ".ico", "image/x-icon", null,
        ".txt", "text/plain", "utf-8",
    };
    // Each part of a path a name of ours: no "..", no hidden files, nothing but these letters.
    private static final String PLAIN_PATH = "(/[A-Za-z0-9_-][A-Za-z0-9._-]*)+";

    private final AssetManager assets;
    private final String leaderboardOrigin;

    SiteRequests(AssetManager assets, String leaderboard) {
        this.assets = assets;
        this.leaderboardOrigin = leaderboard.isEmpty() ? "" : originOf(Uri.parse(leaderboard));
    }

    static boolean isOurs(Uri address) {
        return "https".equals(address.getScheme()) && HOST.equals(address.getHost()) && address.getPort() == -1;
    }

    WebResourceResponse answer(WebResourceRequest request) {
        Uri address = request.getUrl();
        if (!isOurs(address)) {
            if (!leaderboardOrigin.isEmpty() && leaderboardOrigin.equals(originOf(address))) return null;
            return refusal(404, "Not Found");
        }
        String method = request.getMethod();
        if (!"GET".equals(method) && !"HEAD".equals(method)) return refusal(405, "Method Not Allowed");
        String path = address.getPath();
        if (path == null || path.isEmpty() || path.equals("/")) path = "/index.html";
        if (!path.matches(PLAIN_PATH)) return refusal(404, "Not Found");
        for (int i = 0; i < TYPES.length; i += 3) {
            if (!path.endsWith(TYPES[i])) continue;
            InputStream body;
            try {
                body = assets.open("site".concat(path));
            } catch (IOException missing) {
                return refusal(404, "Not Found");
            }
            return new WebResourceResponse(TYPES[i + 1], TYPES[i + 2], 200, "OK", new HashMap<String, String>(), body);
        }
        return refusal(404, "Not Found");
    }

    private static WebResourceResponse refusal(int status, String reason) {
        return new WebResourceResponse("text/plain", "utf-8", status, reason, new HashMap<String, String>(),
                                       new ByteArrayInputStream(new byte[0]));
    }

    private static String originOf(Uri address) {
        return address.getScheme() + "://" + address.getHost() + ":" + address.getPort();
    }
}
