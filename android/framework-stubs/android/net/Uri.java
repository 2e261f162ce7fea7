package android.net;

import java.net.URI;
import java.net.URISyntaxException;

// Read with java.net.URI, as Android's parser reads the addresses the shell meets: the path
// comes back decoded, an absent port is -1.
public abstract class Uri {
    private Uri() {}

    public static Uri parse(String uriString) { return new Parsed(uriString); }
    public abstract String getScheme();
    public abstract String getHost();
    public abstract String getPath();
    public abstract int getPort();
    public abstract String toString();

    private static final class Parsed extends Uri {
        private final String text;
        private final URI uri;
        Parsed(String text) {
            this.text = text;
            URI parsed;
            try { parsed = new URI(text); } catch (URISyntaxException e) { parsed = null; }
            this.uri = parsed;
        }
        @Override public String getScheme() { return uri == null ? null : uri.getScheme(); }
        @Override public String getHost() { return uri == null ? null : uri.getHost(); }
        @Override public String getPath() { return uri == null ? null : uri.getPath(); }
        @Override public int getPort() { return uri == null ? -1 : uri.getPort(); }
        @Override public String toString() { return text; }
    }
}
