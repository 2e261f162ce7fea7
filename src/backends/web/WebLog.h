#pragma once
// The log in a browser: each line goes to the page's console whole ("[info] text", as on
// stderr elsewhere). Through stderr the runtime hands a line over one character at a time,
// which at start cost a slow phone some tens of milliseconds before the first frame.
namespace web_log {
void WriteToConsole();
}  // namespace web_log
