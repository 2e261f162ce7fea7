package android.view;

public abstract class Window {
    private int flags;

    public Window(android.content.Context context) {}
    public void addFlags(int flags) {
        this.flags |= flags;
        android.FakeEvents.fakeRecord("Window.addFlags " + flags);
    }
    public void clearFlags(int flags) {
        this.flags &= ~flags;
        android.FakeEvents.fakeRecord("Window.clearFlags " + flags);
    }
    public int fakeFlags() { return flags; }
}
