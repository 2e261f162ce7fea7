// Version text shown by --version and in the log at start.
extern const char* const kMatch3Version = "0.1.0";
