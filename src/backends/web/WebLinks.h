#pragma once
// Opens links in a new tab; a store link opens the store's web page, which a phone hands to
// its store app.
#include <string>

#include "engine/Services.h"

class WebLinks : public LinkOpener {
public:
    void Open(const std::string& url) override;
};
