#pragma once
// Opens links with the desktop's own handler (a browser); a store link opens the store's web
// page.
#include <string>

#include "engine/Services.h"

class SdlLinks : public LinkOpener {
public:
    void Open(const std::string& url) override;
};
