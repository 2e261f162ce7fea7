package android.content;

import android.content.res.AssetManager;

public abstract class Context {
    public Context() {}
    public abstract AssetManager getAssets();
    public final String getString(int resId) { return fakeString(resId); }
    public abstract void startActivity(Intent intent);
    protected String fakeString(int resId) { return ""; }
}
