/*
 * Stores object pointers in reusable slots; removal bumps the slot's generation, so older ids stop
 * matching when the slot is filled again.
 */
#include "engine/Object.h"

namespace rk::engine {

namespace {
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}
size_t g_live = 0;
}  // namespace

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    static std::vector<Slot> slots;
    return slots;
}

ObjectId ObjectTable::Add(Object* object) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    uint32_t index;
    if (!free.empty()) {
        // The slot freed last is reused first, with the generation Remove left in it.
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].object = object;
    ++g_live;
    return {index, slots[index].generation};
}

void ObjectTable::Remove(ObjectId id) {
    auto& slots = Slots();
    // A stale or repeated id stops here, so a slot is not put on the free list twice.
    if (id.index >= slots.size() || slots[id.index].generation != id.generation) return;
    Slot& s = slots[id.index];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;  // wrapped: 0 stays "never live"
    FreeSlots().push_back(id.index);
    --g_live;
}

size_t ObjectTable::LiveCount() {
    return g_live;
}

}  // namespace rk::engine
