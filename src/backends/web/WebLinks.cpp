/*
 * Turns an address into its web form and has the browser open it.
 */
#include "backends/web/WebLinks.h"

#include <emscripten.h>

#include "backends/shared/AppStoreAddress.h"

EM_JS(void, match3_open_link, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

void WebLinks::Open(const std::string& url) { match3_open_link(WebAddressOf(url).c_str()); }
