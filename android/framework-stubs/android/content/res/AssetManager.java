package android.content.res;

import java.io.ByteArrayInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.util.Map;
import java.util.TreeMap;

// The APK's assets folder, from files the checks put in (or the APK itself).
public final class AssetManager {
    private final Map<String, byte[]> files = new TreeMap<>();

    private AssetManager() {}

    public static AssetManager fakeNew() { return new AssetManager(); }

    public InputStream open(String fileName) throws IOException {
        android.FakeEvents.fakeRecord("AssetManager.open " + fileName);
        byte[] bytes;
        synchronized (files) { bytes = files.get(fileName); }
        if (bytes == null) throw new FileNotFoundException(fileName);
        return new ByteArrayInputStream(bytes);
    }
    public void fakePut(String fileName, byte[] bytes) {
        synchronized (files) { files.put(fileName, bytes); }
    }
}
