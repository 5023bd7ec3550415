#pragma once
// What Instantiate hands to each cloned component: the original hierarchy's objects, transforms
// and components paired with their copies. A component points its own reference fields that
// name something inside the copied hierarchy at the copy (Component::RemapReferences); fields
// naming anything else keep their target. Main thread only.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace rk::engine {

class ReferenceRemap {
public:
    void Add(const Object& original, Object& copy) { m_pairs.emplace_back(original.Id(), &copy); }

    // The copy of the object `id` names; null when it lies outside the copied hierarchy.
    Object* CopyOf(ObjectId id) const {
        for (const auto& [from, to] : m_pairs)
            if (from == id) return to;
        return nullptr;
    }

    template <class T>
    void operator()(Ref<T>& ref) const {
        if (T* copy = dynamic_cast<T*>(CopyOf(ref.Id()))) ref = Ref<T>(copy);
    }
    template <class T>
    void operator()(T*& pointer) const {
        if (pointer)
            if (T* copy = dynamic_cast<T*>(CopyOf(pointer->Id()))) pointer = copy;
    }
    template <class T>
    void operator()(std::vector<Ref<T>>& refs) const {
        for (Ref<T>& r : refs) (*this)(r);
    }

    size_t size() const { return m_pairs.size(); }

private:
    std::vector<std::pair<ObjectId, Object*>> m_pairs;
};

}  // namespace rk::engine
