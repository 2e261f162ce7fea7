package android.os;

public class Build {
    public Build() {}

    public static class VERSION {
        public VERSION() {}
        // The level the checks run at ("fake.sdk"): final, as on a phone, but no constant.
        public static final int SDK_INT = Integer.getInteger("fake.sdk", 29);
    }
}
