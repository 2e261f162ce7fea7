package org.match3.game;

import android.net.Uri;
import android.webkit.WebResourceRequest;
import android.webkit.WebResourceResponse;
import android.webkit.WebView;
import android.webkit.WebViewClient;

// The page's requests and navigations. Only our origin is shown in the view; any other
// address opens outside. (The older form of the navigation callback is the one every level
// from 23 calls.)
final class PageClient extends WebViewClient {
    private final MainActivity shell;
    private final SiteRequests site;

    PageClient(MainActivity shell, SiteRequests site) {
        this.shell = shell;
        this.site = site;
    }

    @Override
    public WebResourceResponse shouldInterceptRequest(WebView view, WebResourceRequest request) {
        return site.answer(request);
    }

    @Override
    public boolean shouldOverrideUrlLoading(WebView view, String url) {
        Uri address = Uri.parse(url);
        if (SiteRequests.isOurs(address)) return false;
        shell.openOutside(address);
        return true;
    }

    @Override
    public void onPageFinished(WebView view, String url) {
        shell.pageLoaded(url);
    }
}
