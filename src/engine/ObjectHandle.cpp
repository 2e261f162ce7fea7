/*
 * Gives objects slots and takes them back, reusing the slot freed last and telling its successive
 * holders apart by generation.
 */
#include "engine/ObjectHandle.h"

#include <atomic>

namespace {
// Only tells tables apart; table 0 is none.
std::atomic<std::uint32_t> g_lastSerial{0};
}  // namespace

ObjectTable::ObjectTable() : serial_(++g_lastSerial) {}

ObjectHandle ObjectTable::Register(SceneObject* object) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Slot{});
    }
    slots_[index].object = object;
    ++live_;
    return {index, slots_[index].generation, serial_};
}

void ObjectTable::Release(ObjectHandle handle) {
    if (!handle || handle.table != serial_ || handle.index >= slots_.size()) return;
    Slot& slot = slots_[handle.index];
    // A second release of one handle stops here, so its index is not put in free_ twice.
    if (slot.generation != handle.generation || !slot.object) return;
    slot.object = nullptr;
    // Slot 3 released at generation 1 is next handed out at 2, so old copies no longer match.
    ++slot.generation;
    --live_;
    free_.push_back(handle.index);
}
