#pragma once
// A store link ("market://…") as the address of the same page on the store's web site, for
// platforms with no store app to open that scheme (a desktop, a browser). Any other link is
// given back as it is.
#include <string>

std::string WebAddressOf(const std::string& link);
