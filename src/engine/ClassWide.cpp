#include "engine/ClassWide.h"

#include <vector>

namespace {
struct Field {
    std::function<void()> reset;
    std::function<std::function<void()>()> capture;  // null for a field that cannot be copied
};
// Function-local, so that registrations from any file's static initialisation find it made.
std::vector<Field>& Fields() {
    static auto* fields = new std::vector<Field>;
    return *fields;
}
}  // namespace

void ClassWide::Register(std::function<void()> reset, Capturer capture) {
    Fields().push_back({std::move(reset), std::move(capture)});
}

void ClassWide::ResetAll() {
    for (auto& field : Fields()) field.reset();
}

ClassWide::Snapshot ClassWide::Capture() {
    Snapshot snapshot;
    for (auto& field : Fields())
        if (field.capture) snapshot.restores_.push_back(field.capture());
    return snapshot;
}
