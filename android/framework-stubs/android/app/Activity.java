package android.app;

import android.FakeEvents;
import android.content.ActivityNotFoundException;
import android.content.Context;
import android.content.Intent;
import android.content.res.AssetManager;
import android.os.Bundle;
import android.view.View;
import android.view.Window;

// One activity as the framework drives it: the checks call its callbacks in a phone's order;
// a callback that does not reach its super is caught, as the framework catches it.
public class Activity extends Context {
    private final AssetManager assets = AssetManager.fakeNew();
    private final Window window = new Window(this) {};
    private boolean finished;
    private View content;
    private String fakeLeaderboard = "";
    private final java.util.List<Intent> started = new java.util.ArrayList<>();
    private java.util.Set<String> fakeNoAppFor = new java.util.HashSet<>();

    public Activity() {}

    protected void onCreate(Bundle savedInstanceState) { FakeEvents.fakeRecord("Activity.onCreate"); }
    protected void onResume() { FakeEvents.fakeRecord("Activity.onResume"); }
    protected void onPause() { FakeEvents.fakeRecord("Activity.onPause"); }
    protected void onDestroy() { FakeEvents.fakeRecord("Activity.onDestroy"); }
    public void onBackPressed() {
        FakeEvents.fakeRecord("Activity.onBackPressed");
        finish();
    }
    public void finish() {
        finished = true;
        FakeEvents.fakeRecord("Activity.finish");
    }
    public Window getWindow() { return window; }
    public void setContentView(View view) {
        content = view;
        FakeEvents.fakeRecord("Activity.setContentView");
    }
    @Override public AssetManager getAssets() { return assets; }
    @Override public void startActivity(Intent intent) {
        String scheme = intent.getData() == null ? null : intent.getData().getScheme();
        FakeEvents.fakeRecord("Activity.startActivity " + intent.getAction() + " " + intent.getData());
        if (fakeNoAppFor.contains(scheme)) throw new ActivityNotFoundException("No Activity found to handle " + intent.getData());
        started.add(intent);
    }
    @Override protected String fakeString(int resId) { return resId == 0x7f020001 ? fakeLeaderboard : ""; }

    public boolean fakeFinished() { return finished; }
    public View fakeContent() { return content; }
    public java.util.List<Intent> fakeStarted() { return started; }
    public void fakeSetLeaderboard(String address) { fakeLeaderboard = address; }
    public void fakeNoAppFor(String scheme) { fakeNoAppFor.add(scheme); }
}
