#pragma once
// A hash table from 32-bit keys to small values whose iteration order is the order of its entry
// slots: insertion order, except that an insert after removals takes the slot of the most
// recently removed entry (removed slots form a stack). Insert, Find and Remove are O(1); Clear is
// O(slots used) and keeps the capacity, so a table that has reached its working size allocates
// no more. Iterate by slot index (0 .. SlotCount()), re-reading SlotCount() each step: a Clear
// during the walk then ends it. Single thread.
#include <cstdint>
#include <utility>
#include <vector>

namespace rk {

template <class V>
class OrderedIntTable {
public:
    OrderedIntTable() = default;

    int32_t Size() const { return m_count - m_freeCount; }
    bool Empty() const { return Size() == 0; }

    // False (and nothing changes) if the key is already present.
    bool Insert(int32_t key, V value) {
        if (FindSlot(key) >= 0) return false;
        int32_t slot;
        if (m_freeList >= 0) {
            slot = m_freeList;
            m_freeList = DecodeFree(m_entries[slot].next);
            --m_freeCount;
        } else {
            if (m_count == static_cast<int32_t>(m_entries.size())) Grow();
            slot = m_count++;
        }
        Entry& e = m_entries[slot];
        int32_t& head = m_buckets[Bucket(key)];
        e.key = key;
        e.next = head;
        e.value = std::move(value);
        head = slot;
        return true;
    }

    V* Find(int32_t key) {
        int32_t slot = FindSlot(key);
        return slot >= 0 ? &m_entries[slot].value : nullptr;
    }
    bool Contains(int32_t key) const { return FindSlot(key) >= 0; }

    bool Remove(int32_t key) {
        if (m_buckets.empty()) return false;
        int32_t* link = &m_buckets[Bucket(key)];
        while (*link >= 0) {
            Entry& e = m_entries[*link];
            if (e.key == key) {
                int32_t slot = *link;
                *link = e.next;
                e.value = V();
                e.next = EncodeFree(m_freeList);
                m_freeList = slot;
                ++m_freeCount;
                return true;
            }
            link = &e.next;
        }
        return false;
    }

    void Clear() {
        for (int32_t i = 0; i < m_count; ++i) {
            Entry& e = m_entries[i];
            if (e.next < kEnd) continue;
            m_buckets[Bucket(e.key)] = kEnd;
            e.value = V();
        }
        m_count = 0;
        m_freeCount = 0;
        m_freeList = kEnd;
    }

    // Slot walk, in iteration order.
    int32_t SlotCount() const { return m_count; }
    bool SlotUsed(int32_t slot) const { return m_entries[slot].next >= kEnd; }
    int32_t SlotKey(int32_t slot) const { return m_entries[slot].key; }
    V& SlotValue(int32_t slot) { return m_entries[slot].value; }
    // The slot of a key (its place in the iteration order), or -1.
    int32_t FindSlot(int32_t key) const {
        if (m_buckets.empty()) return -1;
        for (int32_t i = m_buckets[Bucket(key)]; i >= 0; i = m_entries[i].next) {
            if (m_entries[i].key == key) return i;
        }
        return -1;
    }

    template <class F>
    void ForEach(F&& f) {
        for (int32_t i = 0; i < m_count; ++i) {
            if (SlotUsed(i)) f(m_entries[i].key, m_entries[i].value);
        }
    }

private:
    static constexpr int32_t kEnd = -1;
    // A free slot's next holds the next free slot n (-1 for none) as -3 - n, always <= -2, so a
    // slot is used exactly when next >= -1.
    static int32_t EncodeFree(int32_t nextFree) { return -3 - nextFree; }
    static int32_t DecodeFree(int32_t code) { return -3 - code; }

    struct Entry {
        int32_t key = 0;
        int32_t next = kEnd;
        V value{};
    };

    size_t Bucket(int32_t key) const {
        // Handles are sequential: the low bits spread them evenly; the mix guards other keys.
        uint32_t h = static_cast<uint32_t>(key);
        h ^= h >> 16;
        return h & (m_buckets.size() - 1);
    }

    void Grow() {
        size_t cap = m_entries.empty() ? 8 : m_entries.size() * 2;
        m_entries.resize(cap);
        m_buckets.assign(cap, kEnd);
        for (int32_t i = 0; i < m_count; ++i) {
            Entry& e = m_entries[i];
            if (e.next < kEnd) continue;  // free slots keep their free-list link
            int32_t& head = m_buckets[Bucket(e.key)];
            e.next = head;
            head = i;
        }
    }

    std::vector<Entry> m_entries;
    std::vector<int32_t> m_buckets;  // size is a power of two, equal to m_entries.size()
    int32_t m_count = 0;             // slots ever used since the last Clear
    int32_t m_freeCount = 0;
    int32_t m_freeList = kEnd;
};

}  // namespace rk
