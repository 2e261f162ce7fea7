import android.FakeEvents;
import android.content.Intent;
import android.net.Uri;
import android.os.Build;
import android.view.WindowManager;
import android.webkit.ServiceWorkerController;
import android.webkit.WebMessagePort;
import android.webkit.WebResourceRequest;
import android.webkit.WebResourceResponse;
import android.webkit.WebView;
import android.webkit.WebViewClient;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.match3.game.MainActivity;

// The Android shell's behaviour on the desktop JVM, against fakes of the framework
// (android/framework-stubs). scripts/android runs it on javac's classes and on the dex turned
// back into classes, at API 23 and at API 29 (-Dfake.sdk).
public final class ShellChecks {
    private static final String ORIGIN = "https://appassets.androidplatform.net";
    private static int passed, failed;

    public static void main(String[] args) {
        String reading = args.length > 0 ? args[0] : "classes";
        String at = reading + " at API " + Build.VERSION.SDK_INT;
        check(at, "starting: the view's settings, its clients, then the page", ShellChecks::starting);
        check(at, "the page gets its port once our page has loaded", ShellChecks::handshake);
        check(at, "pause and resume reach the page, in the framework's order", ShellChecks::pauseAndResume);
        check(at, "the back key goes to the page while it can go back", ShellChecks::backKey);
        check(at, "the screen stays on in a game only; quit closes the app", ShellChecks::screenOn);
        check(at, "our files with their types", ShellChecks::types);
        check(at, "404 and 405 for anything that is not a file of ours", ShellChecks::refusals);
        check(at, "the leaderboard's origin alone goes to the network", ShellChecks::leaderboard);
        check(at, "other addresses open through an intent, unsafe ones nowhere", ShellChecks::navigation);
        System.out.println(reading + " at API " + Build.VERSION.SDK_INT + ": " + passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }

    interface Check { void run() throws Exception; }

    private static void check(String at, String name, Check body) {
        FakeEvents.fakeClear();
        ServiceWorkerController.fakeReset();
        try {
            body.run();
            ++passed;
        } catch (Throwable e) {
            ++failed;
            System.out.println("FAILED (" + at + "): " + name + ": " + e);
        }
    }

    // An activity as the framework drives it (its callbacks are protected, so through
    // reflection, as the framework reaches them), with a small site in its assets and one file
    // beside the site that no request may reach.
    private static final class Shell {
        final MainActivity activity = new MainActivity();

        void start() {
            android.content.res.AssetManager assets = activity.getAssets();
            assets.fakePut("site/index.html", bytes("<!doctype html>"));
            assets.fakePut("site/index.js", bytes("// js"));
            assets.fakePut("site/index.wasm", new byte[] {0, 'a', 's', 'm'});
            assets.fakePut("site/index.data", new byte[] {1, 2});
            assets.fakePut("site/sw.js", bytes("// worker"));
            assets.fakePut("site/manifest.webmanifest", bytes("{}"));
            assets.fakePut("site/icons/icon-192.png", new byte[] {(byte) 0x89, 'P'});
            assets.fakePut("site/notes.exe", new byte[] {1});
            assets.fakePut("secret.txt", bytes("not for the page"));
            callback("onCreate", android.os.Bundle.class, null);
            callback("onResume", null, null);
        }
        void load() {
            view().fakeSetCanGoBack(true);
            client().onPageFinished(view(), ORIGIN + "/");
        }
        WebView view() { return WebView.fakeLast(); }
        WebViewClient client() { return view().fakeClient(); }
        WebMessagePort port() { return view().fakeShellEnd(); }
        WebResourceResponse get(String url) { return client().shouldInterceptRequest(view(), request("GET", url)); }
        void pause() { callback("onPause", null, null); }
        void resume() { callback("onResume", null, null); }
        void destroy() { callback("onDestroy", null, null); }
        void back() { activity.onBackPressed(); }

        private void callback(String name, Class<?> parameter, Object argument) {
            try {
                java.lang.reflect.Method method = parameter == null ? MainActivity.class.getDeclaredMethod(name)
                                                                    : MainActivity.class.getDeclaredMethod(name, parameter);
                method.setAccessible(true);
                if (parameter == null) method.invoke(activity); else method.invoke(activity, argument);
            } catch (java.lang.reflect.InvocationTargetException e) {
                throw new RuntimeException(e.getCause());
            } catch (ReflectiveOperationException e) {
                throw new AssertionError("no callback " + name + ": " + e);
            }
        }
    }

    private static Shell started() {
        Shell shell = new Shell();
        shell.start();
        return shell;
    }

    private static void starting() {
        started();
        List<String> events = FakeEvents.fakeAll();
        List<String> expected = new ArrayList<>(Arrays.asList("Activity.onCreate"));
        if (Build.VERSION.SDK_INT >= 24) {
            expected.addAll(Arrays.asList("ServiceWorkerWebSettings.setAllowFileAccess false",
                "ServiceWorkerWebSettings.setAllowContentAccess false", "ServiceWorkerController.setServiceWorkerClient"));
        }
        expected.addAll(Arrays.asList("WebView.new", "WebSettings.setJavaScriptEnabled true",
            "WebSettings.setDomStorageEnabled true", "WebSettings.setAllowFileAccess false",
            "WebSettings.setAllowContentAccess false", "WebSettings.setJavaScriptCanOpenWindowsAutomatically true",
            "WebView.setWebViewClient", "Activity.setContentView", "WebView.loadUrl " + ORIGIN + "/", "Activity.onResume", "WebView.onResume"));
        same(expected, events);
        same(Build.VERSION.SDK_INT >= 24, ServiceWorkerController.fakeClient() != null);
    }

    private static void handshake() {
        Shell shell = started();
        shell.client().onPageFinished(shell.view(), "https://elsewhere.example/");
        same(null, shell.port());
        FakeEvents.fakeClear();
        shell.load();
        same(Arrays.asList("WebView.postWebMessage match3-shell to " + ORIGIN + " handing the page's end"), FakeEvents.fakeAll());
        // A reload gets a new channel, and the old one is closed.
        WebMessagePort first = shell.port();
        shell.load();
        same(true, first.fakeClosed());
        same(false, shell.port().fakeClosed());
    }

    private static void pauseAndResume() {
        Shell shell = started();
        FakeEvents.fakeClear();
        shell.pause();
        shell.resume();
        // Before the page has its port there is nobody to tell, and the framework still hears.
        same(Arrays.asList("WebView.onPause", "Activity.onPause", "Activity.onResume", "WebView.onResume"), FakeEvents.fakeAll());
        shell.load();
        FakeEvents.fakeClear();
        shell.pause();
        shell.resume();
        same(Arrays.asList("WebMessagePort.postMessage shell1 hidden", "WebView.onPause", "Activity.onPause",
                           "Activity.onResume", "WebView.onResume", "WebMessagePort.postMessage shell1 visible"),
             FakeEvents.fakeAll());
        FakeEvents.fakeClear();
        shell.destroy();
        same(Arrays.asList("WebMessagePort.close shell1", "WebView.destroy", "Activity.onDestroy"), FakeEvents.fakeAll());
    }

    private static void backKey() {
        Shell shell = started();
        shell.load();
        FakeEvents.fakeClear();
        shell.back();
        same(Arrays.asList("WebView.goBack"), FakeEvents.fakeAll());
        same(false, shell.activity.fakeFinished());
        shell.view().fakeSetCanGoBack(false);
        shell.back();
        same(true, shell.activity.fakeFinished());
    }

    private static void screenOn() {
        Shell shell = started();
        shell.load();
        int on = WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON;
        String[][] steps = {
            {"scene Menu", "off"}, {"scene Game", "on"}, {"something else", "on"}, {null, "on"},
            {"scene Menu", "off"}, {"scene Game", "on"}, {"scene Other", "off"},
        };
        for (String[] step : steps) {
            shell.port().fakeFromPage(step[0]);
            same(step[1] + " after " + step[0], ((shell.activity.getWindow().fakeFlags() & on) != 0 ? "on" : "off") + " after " + step[0]);
        }
        same(false, shell.activity.fakeFinished());
        shell.port().fakeFromPage("quit");
        same(true, shell.activity.fakeFinished());
    }

    private static void types() throws Exception {
        Shell shell = started();
        String[][] table = {
            {"/", "text/html", "utf-8", "<!doctype html>"},
            {"/index.html", "text/html", "utf-8", "<!doctype html>"},
            {"/index.js", "text/javascript", "utf-8", "// js"},
            {"/index.wasm", "application/wasm", null, "\0asm"},
            {"/index.data", "application/octet-stream", null, "\1\2"},
            {"/sw.js", "text/javascript", "utf-8", "// worker"},
            {"/manifest.webmanifest", "application/manifest+json", "utf-8", "{}"},
            {"/icons/icon-192.png?v=1", "image/png", null, "\u0089P"},
        };
        for (String[] row : table) {
            WebResourceResponse answer = shell.get(ORIGIN + row[0]);
            same(row[0] + " 200 " + row[1] + " " + row[2] + " " + row[3],
                 row[0] + " " + answer.getStatusCode() + " " + answer.getMimeType() + " " + answer.getEncoding() + " " + body(answer));
            if (Build.VERSION.SDK_INT >= 24) {
                WebResourceResponse fromWorker = ServiceWorkerController.fakeClient().shouldInterceptRequest(request("GET", ORIGIN + row[0]));
                same(answer.getMimeType() + " " + answer.getStatusCode(), fromWorker.getMimeType() + " " + fromWorker.getStatusCode());
            }
        }
        same(200, shell.client().shouldInterceptRequest(shell.view(), request("HEAD", ORIGIN + "/index.js")).getStatusCode());
    }

    private static void refusals() throws Exception {
        Shell shell = started();
        String[][] table = {
            {"GET", ORIGIN + "/missing.js", "404"},
            {"GET", ORIGIN + "/../secret.txt", "404"},
            {"GET", ORIGIN + "/%2e%2e/secret.txt", "404"},
            {"GET", ORIGIN + "/site/../../secret.txt", "404"},
            {"GET", ORIGIN + "/.hidden.js", "404"},
            {"GET", ORIGIN + "/icons//icon-192.png", "404"},
            {"GET", ORIGIN + "/notes.exe", "404"},
            {"GET", ORIGIN + "/icons", "404"},
            {"GET", "http://appassets.androidplatform.net/index.js", "404"},
            {"GET", "https://appassets.androidplatform.net:8443/index.js", "404"},
            {"GET", "https://elsewhere.example/index.js", "404"},
            {"POST", ORIGIN + "/index.js", "405"},
            {"PUT", ORIGIN + "/", "405"},
        };
        for (String[] row : table) {
            WebResourceResponse answer = shell.client().shouldInterceptRequest(shell.view(), request(row[0], row[1]));
            same(row[0] + " " + row[1] + " " + row[2] + " text/plain ", row[0] + " " + row[1] + " " + (answer == null ? "the network" :
                 answer.getStatusCode() + " " + answer.getMimeType() + " " + body(answer)));
        }
        for (String event : FakeEvents.fakeAll()) {
            if (event.startsWith("AssetManager.open ") && !event.startsWith("AssetManager.open site/")) throw new AssertionError("opened " + event);
        }
    }

    private static void leaderboard() {
        Shell shell = new Shell();
        shell.activity.fakeSetLeaderboard("https://scores.example.net");
        shell.start();
        same(null, shell.get("https://scores.example.net/v1/top"));
        same(404, shell.get("https://scores.example.net:444/v1/top").getStatusCode());
        same(404, shell.get("http://scores.example.net/v1/top").getStatusCode());
        same(404, shell.get("https://other.example.net/v1/top").getStatusCode());
        shell.load();
        same(true, FakeEvents.fakeAll().contains("WebMessagePort.postMessage shell1 leaderboard https://scores.example.net"));
        // With no address set, nothing at all goes to the network.
        same(404, started().get("https://scores.example.net/v1/top").getStatusCode());
    }

    private static void navigation() {
        Shell shell = started();
        shell.activity.fakeNoAppFor("market");
        String[][] table = {
            {ORIGIN + "/index.html", "shown", ""},
            {"https://play.google.com/store/search?q=pub:Someone", "outside", "https://play.google.com/store/search?q=pub:Someone"},
            {"http://example.org/", "outside", "http://example.org/"},
            {"market://search?q=pub:Someone", "outside", ""},
            {"javascript:alert(1)", "outside", ""},
            {"file:///sdcard/Download/x.html", "outside", ""},
            {"intent://scan/#Intent;scheme=zxing;end", "outside", ""},
        };
        for (String[] row : table) {
            int before = shell.activity.fakeStarted().size();
            boolean kept = shell.client().shouldOverrideUrlLoading(shell.view(), row[0]);
            String opened = shell.activity.fakeStarted().size() > before ? shell.activity.fakeStarted().get(before).getData().toString() : "";
            same(row[0] + " " + row[1] + " " + row[2], row[0] + " " + (kept ? "outside" : "shown") + " " + opened);
        }
        for (Intent intent : shell.activity.fakeStarted()) same(Intent.ACTION_VIEW, intent.getAction());
        // The store had no app here: the intent was tried, and the game went on.
        same(true, FakeEvents.fakeAll().contains("Activity.startActivity android.intent.action.VIEW market://search?q=pub:Someone"));
        same(false, shell.activity.fakeFinished());
    }

    private static WebResourceRequest request(String method, String url) {
        Uri address = Uri.parse(url);
        return new WebResourceRequest() {
            @Override public Uri getUrl() { return address; }
            @Override public String getMethod() { return method; }
        };
    }

    private static byte[] bytes(String text) { return text.getBytes(StandardCharsets.UTF_8); }

    private static String body(WebResourceResponse answer) throws Exception {
        return new String(answer.getData().readAllBytes(), StandardCharsets.ISO_8859_1);
    }

    private static void same(Object expected, Object actual) {
        if (expected == null ? actual != null : !expected.equals(actual))
            throw new AssertionError("expected <" + expected + "> but got <" + actual + ">");
    }
}
