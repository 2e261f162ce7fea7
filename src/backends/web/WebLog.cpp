#include "backends/web/WebLog.h"

#include <emscripten.h>

#include <string>
#include <string_view>

#include "engine/Log.h"

// Where the runtime's stderr ends up too (console.warn unless the page says otherwise).
EM_JS(void, match3_log_line, (const char* text, int length), { err(UTF8ToString(text, length)); });

namespace web_log {
void WriteToConsole() {
    Log::SetSink([](LogLevel level, std::string_view text) {
        std::string line = std::string("[") + Log::LevelName(level) + "] ";
        line.append(text);
        match3_log_line(line.data(), static_cast<int>(line.size()));
    });
}
}  // namespace web_log
