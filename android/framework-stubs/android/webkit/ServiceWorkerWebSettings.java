package android.webkit;

import android.FakeEvents;

public abstract class ServiceWorkerWebSettings {
    public ServiceWorkerWebSettings() {}
    public void setAllowFileAccess(boolean allow) { FakeEvents.fakeRecord("ServiceWorkerWebSettings.setAllowFileAccess " + allow); }
    public void setAllowContentAccess(boolean allow) { FakeEvents.fakeRecord("ServiceWorkerWebSettings.setAllowContentAccess " + allow); }
}
