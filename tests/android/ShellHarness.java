import android.FakeEvents;
import android.content.res.AssetManager;
import android.net.Uri;
import android.webkit.ServiceWorkerClient;
import android.webkit.ServiceWorkerController;
import android.webkit.WebResourceRequest;
import android.webkit.WebResourceResponse;
import android.webkit.WebView;
import android.webkit.WebViewClient;
import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpsConfigurator;
import com.sun.net.httpserver.HttpsServer;
import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.io.PrintStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.security.KeyStore;
import java.security.MessageDigest;
import java.util.Base64;
import java.util.Enumeration;
import java.util.concurrent.Executors;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import javax.net.ssl.KeyManagerFactory;
import javax.net.ssl.SSLContext;
import org.match3.game.MainActivity;

// The shell taken from the APK (its dex turned back into classes) standing in for a phone's
// WebView, for Debian's Chromium: it fills the activity's assets from the APK, starts the
// activity as the framework would, and answers HTTPS on 127.0.0.1 through the shell's own
// request handling, each request through the client a WebView would give it to. What the
// shell does to the view (go back, post to the page) is printed for the browser test to carry
// out in the page; what the page says, and the framework's callbacks, come in on stdin.
//
//   java ShellHarness APK KEYSTORE.p12 PASSWORD [LEADERBOARD]
// (LEADERBOARD: the address a build with one would carry)
// prints "ready PORT SPKI-HASH", then one line per request and per framework call.
public final class ShellHarness {
    private static final PrintStream out = new PrintStream(System.out, true, StandardCharsets.UTF_8);

    public static void main(String[] args) throws Exception {
        MainActivity activity = new MainActivity();
        fillAssets(activity.getAssets(), args[0]);
        if (args.length > 3) activity.fakeSetLeaderboard(args[3]);
        FakeEvents.fakeListen((event) -> say("framework " + event));
        call(activity, "onCreate", true);
        call(activity, "onResume", false);
        WebView view = WebView.fakeLast();
        WebViewClient pageClient = view.fakeClient();
        ServiceWorkerClient workerClient = ServiceWorkerController.fakeClient();

        KeyStore keys = KeyStore.getInstance("PKCS12");
        try (InputStream in = new FileInputStream(args[1])) { keys.load(in, args[2].toCharArray()); }
        KeyManagerFactory managers = KeyManagerFactory.getInstance(KeyManagerFactory.getDefaultAlgorithm());
        managers.init(keys, args[2].toCharArray());
        SSLContext tls = SSLContext.getInstance("TLS");
        tls.init(managers.getKeyManagers(), null, null);
        String alias = keys.aliases().nextElement();
        byte[] spki = keys.getCertificate(alias).getPublicKey().getEncoded();
        String pin = Base64.getEncoder().encodeToString(MessageDigest.getInstance("SHA-256").digest(spki));

        HttpsServer server = HttpsServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
        server.setHttpsConfigurator(new HttpsConfigurator(tls));
        server.setExecutor(Executors.newFixedThreadPool(4));
        server.createContext("/", (exchange) -> answer(exchange, view, pageClient, workerClient));
        server.start();
        say("ready " + server.getAddress().getPort() + " " + pin);

        BufferedReader commands = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        // The framework's main thread: every callback and every message from the page, in turn.
        for (String line; (line = commands.readLine()) != null;) {
            if (line.equals("pause")) call(activity, "onPause", false);
            else if (line.equals("resume")) call(activity, "onResume", false);
            else if (line.equals("back")) activity.onBackPressed();
            else if (line.startsWith("history ")) view.fakeSetCanGoBack(Integer.parseInt(line.substring("history ".length())) > 1);
            else if (line.startsWith("loaded ")) pageClient.onPageFinished(view, line.substring("loaded ".length()));
            else if (line.startsWith("page ")) view.fakeShellEnd().fakeFromPage(line.substring("page ".length()));
            else if (line.equals("state")) {
                boolean screenOn = (activity.getWindow().fakeFlags() & android.view.WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON) != 0;
                say("state screenOn=" + screenOn + " finished=" + activity.fakeFinished());
            }
        }
        server.stop(0);
        System.exit(0);
    }

    private static void fillAssets(AssetManager assets, String apk) throws Exception {
        try (ZipFile zip = new ZipFile(apk)) {
            for (Enumeration<? extends ZipEntry> entries = zip.entries(); entries.hasMoreElements();) {
                ZipEntry entry = entries.nextElement();
                if (entry.isDirectory() || !entry.getName().startsWith("assets/")) continue;
                try (InputStream in = zip.getInputStream(entry)) {
                    assets.fakePut(entry.getName().substring("assets/".length()), in.readAllBytes());
                }
            }
        }
    }

    // A WebView gives the service worker's requests (its script, and its fetches, which name
    // the script as their referrer) to the worker's client, and the page's to the page's.
    private static void answer(HttpExchange exchange, WebView view, WebViewClient pageClient, ServiceWorkerClient workerClient)
            throws java.io.IOException {
        String host = exchange.getRequestHeaders().getFirst("Host");
        Uri url = Uri.parse("https://" + host + exchange.getRequestURI().toString());
        String referrer = String.valueOf(exchange.getRequestHeaders().getFirst("Referer"));
        boolean fromWorker = "serviceworker".equals(exchange.getRequestHeaders().getFirst("Sec-Fetch-Dest")) || referrer.endsWith("/sw.js");
        String method = exchange.getRequestMethod();
        WebResourceRequest request = new WebResourceRequest() {
            @Override public Uri getUrl() { return url; }
            @Override public String getMethod() { return method; }
        };
        String client = fromWorker && workerClient != null ? "worker" : "page";
        WebResourceResponse response = client.equals("worker") ? workerClient.shouldInterceptRequest(request)
                                                               : pageClient.shouldInterceptRequest(view, request);
        if (response == null) {
            // The shell would let this one go to the network; here nothing does.
            say("request " + client + " " + method + " " + url + " 502 network");
            exchange.sendResponseHeaders(502, -1);
            exchange.close();
            return;
        }
        byte[] body = response.getData().readAllBytes();
        String type = response.getMimeType() + (response.getEncoding() == null ? "" : "; charset=" + response.getEncoding());
        exchange.getResponseHeaders().set("Content-Type", type);
        exchange.getResponseHeaders().set("Cache-Control", "no-store");
        say("request " + client + " " + method + " " + url + " " + response.getStatusCode() + " " + response.getMimeType());
        boolean head = method.equals("HEAD");
        exchange.sendResponseHeaders(response.getStatusCode(), head || body.length == 0 ? -1 : body.length);
        if (!head && body.length > 0) {
            try (OutputStream sent = exchange.getResponseBody()) { sent.write(body); }
        }
        exchange.close();
    }

    private static void call(MainActivity activity, String callback, boolean withBundle) {
        try {
            java.lang.reflect.Method method = withBundle ? MainActivity.class.getDeclaredMethod(callback, android.os.Bundle.class)
                                                         : MainActivity.class.getDeclaredMethod(callback);
            method.setAccessible(true);
            if (withBundle) method.invoke(activity, (Object) null); else method.invoke(activity);
        } catch (ReflectiveOperationException e) {
            throw new RuntimeException(callback + ": " + e, e);
        }
    }

    private static final Object saying = new Object();

    private static void say(String line) {
        synchronized (saying) { out.println(line); }
    }
}
