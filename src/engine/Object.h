#pragma once
// Base of every engine-owned object (scene objects, components). Each live object has a slot in
// one table; an ObjectId names slot + generation, so a handle to a destroyed object resolves to
// null instead of dangling. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rk::engine {

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return generation != 0; }
};

class Object;

class ObjectTable {
public:
    static ObjectId Add(Object* object);
    static void Remove(ObjectId id);
    static Object* Resolve(ObjectId id) {
        auto& slots = Slots();
        if (id.index >= slots.size()) return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
};

class Object {
public:
    Object() : m_id(ObjectTable::Add(this)) {}
    virtual ~Object() { ObjectTable::Remove(m_id); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return m_id; }

private:
    ObjectId m_id;
};

// A weak reference to an engine object: null once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) : m_id(object ? object->Id() : ObjectId{}) {}  // NOLINT: implicit on purpose
    T* Get() const { return static_cast<T*>(ObjectTable::Resolve(m_id)); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return m_id; }
    bool operator==(const Ref& o) const { return m_id == o.m_id; }

private:
    ObjectId m_id;
};

}  // namespace rk::engine
