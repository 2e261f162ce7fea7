#include "engine/ClassWide.h"

#include <vector>

namespace {
// Function-local, so that registrations from any file's static initialisation find it made.
std::vector<std::function<void()>>& Resets() {
    static auto* resets = new std::vector<std::function<void()>>;
    return *resets;
}
}  // namespace

void ClassWide::Register(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void ClassWide::ResetAll() {
    for (auto& reset : Resets()) reset();
}
