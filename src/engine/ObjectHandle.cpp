#include "engine/ObjectHandle.h"

// Never destroyed, so that objects torn down at exit can still release their handles. Slot 0
// stays empty: the null handle.
ObjectTable::Slots* const ObjectTable::slots_ = new ObjectTable::Slots(1);

namespace {
std::vector<std::uint32_t>& FreeSlots() {
    static auto* free = new std::vector<std::uint32_t>;
    return *free;
}
std::size_t g_live = 0;
}  // namespace

ObjectHandle ObjectTable::Register(SceneObject* object) {
    Slots& slots = TheSlots();
    std::vector<std::uint32_t>& free = FreeSlots();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back(Slot{});
    }
    slots[index].object = object;
    ++g_live;
    return {index, slots[index].generation};
}

void ObjectTable::Release(ObjectHandle handle) {
    Slots& slots = TheSlots();
    if (!handle || handle.index >= slots.size()) return;
    Slot& slot = slots[handle.index];
    if (slot.generation != handle.generation || !slot.object) return;
    slot.object = nullptr;
    ++slot.generation;
    --g_live;
    FreeSlots().push_back(handle.index);
}

std::size_t ObjectTable::LiveCount() { return g_live; }
