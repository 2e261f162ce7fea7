package android.webkit;

import android.FakeEvents;

public abstract class WebSettings {
    public WebSettings() {}
    public void setJavaScriptEnabled(boolean flag) { FakeEvents.fakeRecord("WebSettings.setJavaScriptEnabled " + flag); }
    public void setDomStorageEnabled(boolean flag) { FakeEvents.fakeRecord("WebSettings.setDomStorageEnabled " + flag); }
    public void setAllowFileAccess(boolean allow) { FakeEvents.fakeRecord("WebSettings.setAllowFileAccess " + allow); }
    public void setAllowContentAccess(boolean allow) { FakeEvents.fakeRecord("WebSettings.setAllowContentAccess " + allow); }
    public void setJavaScriptCanOpenWindowsAutomatically(boolean flag) {
        FakeEvents.fakeRecord("WebSettings.setJavaScriptCanOpenWindowsAutomatically " + flag);
    }
}
