package android.webkit;

import android.FakeEvents;

// One end of a channel to the page: what the shell posts is recorded; what the page posts
// the checks deliver with fakeFromPage.
public abstract class WebMessagePort {
    private WebMessageCallback callback;
    private boolean closed;
    private final String fakeName;

    WebMessagePort(String name) { fakeName = name; }

    public void postMessage(WebMessage message) {
        FakeEvents.fakeRecord("WebMessagePort.postMessage " + fakeName + " " + message.getData() + (closed ? " (closed)" : ""));
    }
    public void close() {
        closed = true;
        FakeEvents.fakeRecord("WebMessagePort.close " + fakeName);
    }
    public void setWebMessageCallback(WebMessageCallback callback) { this.callback = callback; }

    public boolean fakeClosed() { return closed; }
    public void fakeFromPage(String data) {
        if (callback != null && !closed) callback.onMessage(this, new WebMessage(data));
    }

    public abstract static class WebMessageCallback {
        public WebMessageCallback() {}
        public void onMessage(WebMessagePort port, WebMessage message) {}
    }
}
