#include "backends/shared/AppStoreAddress.h"

#include <string_view>

namespace {
constexpr std::string_view kScheme = "market://";
constexpr std::string_view kStoreSite = "https://play.google.com/store/";
// A publisher's name may hold spaces, which an address may not.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}
}  // namespace

std::string WebAddressOf(const std::string& link) {
    if (link.compare(0, kScheme.size(), kScheme) != 0) return link;
    std::string escaped = Escaped(std::string_view(link).substr(kScheme.size()));
    std::string_view rest = escaped;
    // "details?id=…" is an app's page and "search?q=…" a search, on the site as in the app;
    // a search there lists apps only when asked to.
    if (rest.compare(0, 7, "details") == 0) return std::string(kStoreSite) + "apps/" + std::string(rest);
    if (rest.compare(0, 6, "search") == 0) {
        std::string address = std::string(kStoreSite) + std::string(rest);
        if (rest.find("c=apps") == std::string_view::npos) address += rest.find('?') == std::string_view::npos ? "?c=apps" : "&c=apps";
        return address;
    }
    return std::string(kStoreSite) + std::string(rest);
}
