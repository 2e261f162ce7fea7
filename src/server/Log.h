#pragma once
// The server's log: one line a call, to standard error, whole lines even from many threads.
#include <string_view>

namespace server {

void LogLine(std::string_view line);
// Quiet: tests and benchmarks that expect many refusals keep the log short.
void SetLogQuiet(bool quiet);

}  // namespace server
