// The crash test's child: opens the store in the given folder and flushes one numbered set of
// values after another, continuing from the number it finds, until it is killed. Before each
// flush it reports "begin N" and after it "done N" on stdout, written straight to the pipe so a
// report is never held in a buffer the kill throws away.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "reliability/FlushPlan.h"

namespace {
void Report(const char* what, int n) {
    const std::string line = std::string(what) + " " + std::to_string(n) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: match3_store_writer FOLDER\n");
        return 2;
    }
    auto store = PreferenceStore::OpenFolder(argv[1]);
    if (!store->OnDisk()) return 3;
    try {
        for (int n = store->GetInt(flushplan::kSequenceKey, 0) + 1; n < 1'000'000; ++n) {
            Report("begin", n);
            flushplan::Write(*store, n);
            store->Flush();
            Report("done", n);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "match3_store_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
