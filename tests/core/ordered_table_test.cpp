// The ordered table against a plain model of its order rule: slots in insertion order, removed
// slots reused most recent first.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "core/OrderedIntTable.h"

namespace rk {
namespace {

struct Model {
    // A place never moves: a removed pair leaves an empty slot behind, and its index goes on the
    // freed stack.
    std::vector<std::optional<std::pair<int, int>>> slots;
    std::vector<size_t> freed;  // stack

    void Insert(int k, int v) {
        // A plain scan is enough for a model. A key that is present keeps its old value, as the
        // table is expected to do.
        for (auto& s : slots)
            if (s && s->first == k) return;
        if (!freed.empty()) {
            slots[freed.back()] = std::make_pair(k, v);
            freed.pop_back();
        } else {
            slots.emplace_back(std::make_pair(k, v));
        }
    }
    void Remove(int k) {
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] && slots[i]->first == k) {
                slots[i].reset();
                freed.push_back(i);
                return;
            }
        }
    }
    std::vector<std::pair<int, int>> Order() const {
        std::vector<std::pair<int, int>> out;
        for (auto& s : slots)
            if (s) out.push_back(*s);
        return out;
    }
};

std::vector<std::pair<int, int>> Order(OrderedIntTable<int>& t) {
    std::vector<std::pair<int, int>> out;
    t.ForEach([&](int32_t k, int v) { out.emplace_back(k, v); });
    return out;
}

TEST(OrderedIntTable, InsertAfterRemovalsTakesTheMostRecentlyRemovedSlot) {
    OrderedIntTable<int> t;
    for (int k = 1; k <= 5; ++k) t.Insert(k, k * 10);
    t.Remove(2);
    t.Remove(4);
    t.Insert(6, 60);  // takes 4's place
    t.Insert(7, 70);  // then 2's
    t.Insert(8, 80);  // then the end
    // Keys 1 to 5 fill slots 0 to 4. Removing 2 and then 4 frees slots 1 and 3, so 6 goes to 3, 7
    // to 1, and 8 to the new slot 5; 5 - 2 + 3 = 6 entries remain.
    std::vector<std::pair<int, int>> want{{1, 10}, {7, 70}, {3, 30}, {6, 60}, {5, 50}, {8, 80}};
    EXPECT_EQ(Order(t), want);
    ASSERT_NE(t.Find(7), nullptr);
    EXPECT_EQ(*t.Find(7), 70);
    EXPECT_EQ(t.Find(2), nullptr);
    EXPECT_FALSE(t.Insert(7, 1)) << "a present key is not inserted twice";
    EXPECT_EQ(t.Size(), 6);
}

TEST(OrderedIntTable, RandomOperationsMatchTheModelThroughGrowthAndClear) {
    // The fixed seed repeats the same operations in each run, so a reported step can be
    // reproduced.
    std::mt19937 rng(7);
    OrderedIntTable<int> t;
    Model m;
    for (int step = 0; step < 20000; ++step) {
        int op = static_cast<int>(rng() % 100);
        // Keys run from -50 to 549. Of the 100 op values, 55 insert, 44 remove and 1 clears.
        int k = static_cast<int>(rng() % 600) - 50;  // negative keys too
        if (op < 55) {
            t.Insert(k, step);
            m.Insert(k, step);
        } else if (op < 99) {
            t.Remove(k);
            m.Remove(k);
        } else {
            t.Clear();
            // A cleared table forgets its freed slots too, so the model starts over instead of
            // just emptying its slots.
            m = Model();
        }
        if (step % 97 == 0) {
            ASSERT_EQ(Order(t), m.Order()) << "step " << step;
        }
    }
    EXPECT_EQ(Order(t), m.Order());
    for (auto& [k, v] : m.Order()) {
        ASSERT_NE(t.Find(k), nullptr);
        EXPECT_EQ(*t.Find(k), v);
    }
}

TEST(OrderedIntTable, ClearDuringASlotWalkEndsIt) {
    OrderedIntTable<int> t;
    for (int k = 0; k < 10; ++k) t.Insert(k, k);
    int visited = 0;
    // Count and use of a slot are read anew each turn, so after the Clear in the third visit no
    // further slot counts as used.
    for (int32_t i = 0; i < t.SlotCount(); ++i) {
        if (!t.SlotUsed(i)) continue;
        ++visited;
        if (visited == 3) t.Clear();
    }
    EXPECT_EQ(visited, 3);
    EXPECT_TRUE(t.Empty());
    t.Insert(42, 1);
    EXPECT_EQ(t.Size(), 1);
    EXPECT_EQ(t.FindSlot(42), 0) << "a cleared table starts from its first slot";
}

}  // namespace
}  // namespace rk
