#pragma once
// Generation-checked handles: a reference to a destroyed scene object reads as absent instead
// of dangling. Index 0 is never used, so a default handle is null.
#include <cstdint>
#include <vector>

class SceneObject;

struct ObjectHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(ObjectHandle, ObjectHandle) = default;
};

class ObjectTable {
public:
    static ObjectHandle Register(SceneObject* object);
    // After this the handle resolves to nothing; the slot is reused with a new generation.
    static void Release(ObjectHandle handle);
    // Inline: every reference is checked through here, thousands of times a frame.
    static SceneObject* Resolve(ObjectHandle handle) {
        const Slots& slots = TheSlots();
        if (!handle || handle.index >= slots.size()) return nullptr;
        const Slot& slot = slots[handle.index];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }
    static std::size_t LiveCount();

private:
    struct Slot {
        SceneObject* object = nullptr;
        std::uint32_t generation = 1;
    };
    using Slots = std::vector<Slot>;
    static Slots& TheSlots() { return *slots_; }
    static Slots* const slots_;
};
