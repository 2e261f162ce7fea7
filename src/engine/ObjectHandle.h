#pragma once
// Generation-checked handles: a reference to a destroyed scene object reads as absent instead
// of dangling. Index 0 is never used, so a default handle is null. Each engine has its own
// table, and a handle names the table it came from, so that a reference kept from an earlier
// engine (a test's, a class-wide field's) reads as absent in the next rather than finding a
// new object in the same slot.
#include <cstdint>
#include <vector>

class SceneObject;

struct ObjectHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    std::uint32_t table = 0;
    std::uint32_t pad = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(ObjectHandle, ObjectHandle) = default;
};

class ObjectTable {
public:
    ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    ObjectHandle Register(SceneObject* object);
    // After this the handle resolves to nothing; the slot is reused with a new generation.
    void Release(ObjectHandle handle);
    std::size_t LiveCount() const { return live_; }

    // The running engine's table; none between engines (every handle then reads as absent).
    static ObjectTable* Current() { return current_; }
    static void SetCurrent(ObjectTable* table) { current_ = table; }
    // Inline: every reference is checked through here, thousands of times a frame.
    static SceneObject* Resolve(ObjectHandle handle) {
        const ObjectTable* table = current_;
        if (!table || !handle || handle.table != table->serial_ || handle.index >= table->slots_.size()) return nullptr;
        const Slot& slot = table->slots_[handle.index];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }

private:
    struct Slot {
        SceneObject* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 stays empty: the null handle
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
    std::uint32_t serial_;
    static inline ObjectTable* current_ = nullptr;
};
