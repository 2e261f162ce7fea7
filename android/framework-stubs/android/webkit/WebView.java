package android.webkit;

import android.FakeEvents;
import android.content.Context;
import android.net.Uri;
import android.view.View;

public class WebView extends View {
    private static WebView last;
    private final WebSettings settings = new WebSettings() {};
    private WebViewClient client;
    private boolean canGoBack;
    private int channels;
    private WebMessagePort shellEnd;

    public WebView(Context context) {
        super(context);
        last = this;
        FakeEvents.fakeRecord("WebView.new");
    }
    public WebSettings getSettings() { return settings; }
    public void setWebViewClient(WebViewClient client) {
        this.client = client;
        FakeEvents.fakeRecord("WebView.setWebViewClient");
    }
    public void loadUrl(String url) { FakeEvents.fakeRecord("WebView.loadUrl " + url); }
    public boolean canGoBack() { return canGoBack; }
    public void goBack() { FakeEvents.fakeRecord("WebView.goBack"); }
    public void onPause() { FakeEvents.fakeRecord("WebView.onPause"); }
    public void onResume() { FakeEvents.fakeRecord("WebView.onResume"); }
    public void destroy() { FakeEvents.fakeRecord("WebView.destroy"); }
    public WebMessagePort[] createWebMessageChannel() {
        ++channels;
        WebMessagePort shell = new WebMessagePort("shell" + channels) {};
        WebMessagePort page = new WebMessagePort("page" + channels) {};
        shellEnd = shell;
        return new WebMessagePort[] {shell, page};
    }
    public void postWebMessage(WebMessage message, Uri targetOrigin) {
        WebMessagePort[] ports = message.getPorts();
        String handed = ports == null || ports.length == 0 ? "" : " handing " + (ports[0] == shellEnd ? "the shell's end" : "the page's end");
        FakeEvents.fakeRecord("WebView.postWebMessage " + message.getData() + " to " + targetOrigin + handed);
    }

    public static WebView fakeLast() { return last; }
    public WebViewClient fakeClient() { return client; }
    public void fakeSetCanGoBack(boolean can) { canGoBack = can; }
    public WebMessagePort fakeShellEnd() { return shellEnd; }
}
