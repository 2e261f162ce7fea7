package android;

import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;

// What the shell asked of the framework, in order: the desktop checks read it. Nothing in the
// app may use this class (the dex's API check would refuse it).
public final class FakeEvents {
    private static final List<String> events = new ArrayList<>();

    private static Consumer<String> listener;

    private FakeEvents() {}

    public static synchronized void fakeRecord(String event) {
        events.add(event);
        if (listener != null) listener.accept(event);
    }
    public static synchronized void fakeListen(Consumer<String> heard) { listener = heard; }
    public static synchronized List<String> fakeAll() { return new ArrayList<>(events); }
    public static synchronized void fakeClear() { events.clear(); }
}
