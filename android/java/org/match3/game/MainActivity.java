package org.match3.game;

import android.app.Activity;
import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.net.Uri;
import android.os.Build;
import android.os.Bundle;
import android.view.WindowManager;
import android.webkit.ServiceWorkerController;
import android.webkit.ServiceWorkerWebSettings;
import android.webkit.WebMessage;
import android.webkit.WebMessagePort;
import android.webkit.WebSettings;
import android.webkit.WebView;

// The game's one screen: the web game in a WebView, its files answered from the APK's assets
// (SiteRequests). The page and the shell talk over a message port the shell hands the page
// once it has loaded: the page says which scene shows and when the game quits, the shell says
// when the app goes to the background and comes back.
public final class MainActivity extends Activity {
    // The leaderboard's address (empty: none), written into res/values at build time; its id
    // is pinned in android/ids.txt.
    static final int LEADERBOARD_ADDRESS = 0x7f020001;

    private WebView page;
    private WebMessagePort toPage;
    private String leaderboard;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        leaderboard = getString(LEADERBOARD_ADDRESS);
        SiteRequests site = new SiteRequests(getAssets(), leaderboard);
        // The service worker's own fetches (its cache of the build) do not pass the page's
        // client; below API 24 there is no way to answer them, and the game plays without it.
        if (Build.VERSION.SDK_INT >= 24) {
            ServiceWorkerController workers = ServiceWorkerController.getInstance();
            ServiceWorkerWebSettings workerSettings = workers.getServiceWorkerWebSettings();
            workerSettings.setAllowFileAccess(false);
            workerSettings.setAllowContentAccess(false);
            workers.setServiceWorkerClient(new WorkerClient(site));
        }
        page = new WebView(this);
        WebSettings settings = page.getSettings();
        settings.setJavaScriptEnabled(true);
        settings.setDomStorageEnabled(true);
        settings.setAllowFileAccess(false);
        settings.setAllowContentAccess(false);
        // The store link opens from a button's delayed click, after the touch's gesture has
        // ended; every address it opens leaves through an intent, never into this view.
        settings.setJavaScriptCanOpenWindowsAutomatically(true);
        page.setWebViewClient(new PageClient(this, site));
        setContentView(page);
        page.loadUrl(SiteRequests.ORIGIN + "/");
    }

    // The page keeps a history entry of its own, and its going back is the game's back key:
    // the game decides (a game goes to the Menu, the Menu quits). With no entry yet the page
    // cannot hear it, and the app closes as any other would.
    @Override
    public void onBackPressed() {
        if (page != null && page.canGoBack()) page.goBack();
        else super.onBackPressed();
    }

    // The page hears "hidden" before the view stops its work: the game stores what it keeps
    // at quit then, since a process in the background may be ended without a word.
    @Override
    protected void onPause() {
        tellPage("hidden");
        if (page != null) page.onPause();
        super.onPause();
    }

    @Override
    protected void onResume() {
        super.onResume();
        if (page != null) page.onResume();
        tellPage("visible");
    }

    @Override
    protected void onDestroy() {
        if (toPage != null) toPage.close();
        toPage = null;
        if (page != null) page.destroy();
        super.onDestroy();
    }

    // Each load of our page gets a new channel; the message with its port reaches our origin
    // only.
    void pageLoaded(String url) {
        if (!SiteRequests.isOurs(Uri.parse(url))) return;
        if (toPage != null) toPage.close();
        WebMessagePort[] ends = page.createWebMessageChannel();
        toPage = ends[0];
        toPage.setWebMessageCallback(new PagePort(this));
        page.postWebMessage(new WebMessage("match3-shell", new WebMessagePort[] {ends[1]}), Uri.parse(SiteRequests.ORIGIN));
        if (!leaderboard.isEmpty()) tellPage("leaderboard " + leaderboard);
    }

    // The screen stays on while a game is played, and may go dark in the Menu.
    void fromPage(String message) {
        if (message == null) return;
        if (message.equals("scene Game")) getWindow().addFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
        else if (message.startsWith("scene ")) getWindow().clearFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
        else if (message.equals("quit")) finish();
    }

    // Web pages and the store open in the phone's own apps; any other scheme goes nowhere.
    void openOutside(Uri address) {
        String scheme = address.getScheme();
        if (!"https".equals(scheme) && !"http".equals(scheme) && !"market".equals(scheme)) return;
        try {
            startActivity(new Intent(Intent.ACTION_VIEW, address));
        } catch (ActivityNotFoundException nothingOpensIt) {
            // No app on this phone takes the link: the game goes on.
        }
    }

    private void tellPage(String message) {
        if (toPage != null) toPage.postMessage(new WebMessage(message));
    }
}
