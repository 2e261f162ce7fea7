package org.match3.game;

import android.webkit.WebMessage;
import android.webkit.WebMessagePort;

// What the page says over its port, on the main thread.
final class PagePort extends WebMessagePort.WebMessageCallback {
    private final MainActivity shell;

    PagePort(MainActivity shell) {
        this.shell = shell;
    }

    @Override
    public void onMessage(WebMessagePort port, WebMessage message) {
        shell.fromPage(message.getData());
    }
}
