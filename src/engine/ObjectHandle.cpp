#include "engine/ObjectHandle.h"

namespace {
struct Slot {
    SceneObject* object = nullptr;
    std::uint32_t generation = 1;
};
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: the null handle
    std::vector<std::uint32_t> free;
    std::size_t live = 0;
};
// Constructed before main and never destroyed, so that objects torn down at exit can still
// release their handles, and so that a look-up needs no first-use check.
Table& g_table = *new Table;
Table& TheTable() { return g_table; }
}  // namespace

ObjectHandle ObjectTable::Register(SceneObject* object) {
    Table& t = TheTable();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = object;
    ++t.live;
    return {index, t.slots[index].generation};
}

void ObjectTable::Release(ObjectHandle handle) {
    Table& t = TheTable();
    if (!handle || handle.index >= t.slots.size()) return;
    Slot& slot = t.slots[handle.index];
    if (slot.generation != handle.generation || !slot.object) return;
    slot.object = nullptr;
    ++slot.generation;
    --t.live;
    t.free.push_back(handle.index);
}

SceneObject* ObjectTable::Resolve(ObjectHandle handle) {
    Table& t = TheTable();
    if (!handle || handle.index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

std::size_t ObjectTable::LiveCount() { return TheTable().live; }
