package org.match3.game;

import android.webkit.ServiceWorkerClient;
import android.webkit.WebResourceRequest;
import android.webkit.WebResourceResponse;

// The service worker's requests, answered as the page's are.
final class WorkerClient extends ServiceWorkerClient {
    private final SiteRequests site;

    WorkerClient(SiteRequests site) {
        this.site = site;
    }

    @Override
    public WebResourceResponse shouldInterceptRequest(WebResourceRequest request) {
        return site.answer(request);
    }
}
