// Store links on platforms that cannot open "market://": the same page on the store's site.
#include <gtest/gtest.h>

#include "backends/shared/AppStoreAddress.h"

// Each link goes through WebAddressOf and must give exactly the address beside it, so parameter
// order and escaping count too.
TEST(AppStoreAddress, MarketLinksBecomeTheStoresWebPagesAndOthersStayAsTheyAre) {
    struct Case {
        const char* link;
        const char* address;
    };
    // A search gains "&c=apps" only when the link lacks it, and its space becomes %20 while the
    // colon stays; "market:/broken", one slash short of the prefix, passes through unchanged.
    const Case cases[] = {
        {"market://search?q=pub:Some Studio", "https://play.google.com/store/search?q=pub:Some%20Studio&c=apps"},
        {"market://details?id=com.example.game", "https://play.google.com/store/apps/details?id=com.example.game"},
        {"market://search?q=pub:X&c=apps", "https://play.google.com/store/search?q=pub:X&c=apps"},
        {"https://example.com/more", "https://example.com/more"},
        {"", ""},
        {"market:/broken", "market:/broken"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebAddressOf(c.link), c.address) << c.link;
}
