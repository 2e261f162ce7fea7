#pragma once
// Opens links with the desktop's own handler (a browser, or the store app where there is one).
#include <string>

#include "engine/Services.h"

class SdlLinks : public LinkOpener {
public:
    void Open(const std::string& url) override;
};
