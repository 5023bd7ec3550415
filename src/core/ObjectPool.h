#pragma once
// A stack of idle objects handed out and taken back instead of being made anew.
// GetObject and ReleaseObject may be called from any thread (the pool's own lock); Init, Clear,
// Count and GetIter belong to the owning thread. Objects are shared: the pool and whoever took
// one hold it through std::shared_ptr, and a null pointer is a missing object.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ranges>
#include <type_traits>
#include <vector>

namespace rk {

template <typename T>
class ObjectPool {
    static_assert(std::is_default_constructible_v<T>, "pooled types need a default constructor");

public:
    using Ptr = std::shared_ptr<T>;
    using CreateFunc = std::function<Ptr()>;
    using ResetAction = std::function<void(const Ptr&)>;
    using Stack = std::vector<Ptr>;  // back() is the top
    using Iter = std::ranges::subrange<typename Stack::const_reverse_iterator>;

    explicit ObjectPool(int32_t poolSize, CreateFunc createFunc = {},
                        ResetAction resetAction = {}) {
        Init(poolSize, std::move(createFunc), std::move(resetAction));
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Replaces the idle objects by poolSize new ones (none for poolSize <= 0). createFunc and
    // resetAction are accepted for callers' sake but not used: objects come from T's default
    // constructor and go back unchanged.
    void Init(int32_t poolSize, CreateFunc createFunc = {}, ResetAction resetAction = {}) {
        Stack fresh;
        fresh.reserve(poolSize > 0 ? static_cast<size_t>(poolSize) : 0);
        for (int32_t i = 0; i < poolSize; ++i) fresh.push_back(std::make_shared<T>());
        std::lock_guard lock(m_lock);
        m_objStack.swap(fresh);
    }

    // The most recently returned idle object, or a new one when none is idle.
    Ptr GetObject() {
        {
            std::lock_guard lock(m_lock);
            if (!m_objStack.empty()) {
                Ptr obj = std::move(m_objStack.back());
                m_objStack.pop_back();
                return obj;
            }
        }
        return std::make_shared<T>();  // outside the lock: construction may be slow
    }

    // Keeps obj as idle, unchanged; a null obj is ignored. There is no upper bound.
    void ReleaseObject(Ptr obj) {
        if (!obj) return;
        std::lock_guard lock(m_lock);
        m_objStack.push_back(std::move(obj));
    }

    void Clear() {
        Stack dropped;
        {
            std::lock_guard lock(m_lock);
            dropped.swap(m_objStack);
        }
    }

    int32_t Count() const {
        std::lock_guard lock(m_lock);
        return static_cast<int32_t>(m_objStack.size());
    }

    // The idle objects from the top down (most recently returned first). A live view: any
    // GetObject, ReleaseObject, Init or Clear invalidates it.
    Iter GetIter() const { return Iter(m_objStack.crbegin(), m_objStack.crend()); }

private:
    Stack m_objStack;
    mutable std::mutex m_lock;
};

}  // namespace rk
