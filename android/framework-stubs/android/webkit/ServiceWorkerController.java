package android.webkit;

import android.FakeEvents;

// From API 24: below it the class is not there, which a call shows as a phone would.
public abstract class ServiceWorkerController {
    private static final ServiceWorkerController instance = new ServiceWorkerController() {};
    private static ServiceWorkerClient client;
    private final ServiceWorkerWebSettings settings = new ServiceWorkerWebSettings() {};

    public ServiceWorkerController() {}

    public static ServiceWorkerController getInstance() {
        if (android.os.Build.VERSION.SDK_INT < 24) throw new NoClassDefFoundError("android/webkit/ServiceWorkerController");
        return instance;
    }
    public ServiceWorkerWebSettings getServiceWorkerWebSettings() { return settings; }
    public void setServiceWorkerClient(ServiceWorkerClient serviceWorkerClient) {
        client = serviceWorkerClient;
        FakeEvents.fakeRecord("ServiceWorkerController.setServiceWorkerClient");
    }
    public static ServiceWorkerClient fakeClient() { return client; }
    public static void fakeReset() { client = null; }
}
