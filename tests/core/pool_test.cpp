/*
 * Exercises the object pool and the singleton base through effects a caller can see. Pool tests
 * take and return shared pointers, then compare the idle count, pointer identity and the number of
 * Record constructions to tell a pooled object from a fresh one. That number is a static shared by
 * the whole process, so the fixture zeroes it before each pool test. The singleton test keeps its
 * own counter and needs to be the first user of its class.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <vector>

#include "core/ObjectPool.h"
#include "core/Singleton.h"
#include "core/pool_record.h"

namespace rk {
namespace {

using test::Record;

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override { Record::constructed = 0; }
};

TEST_F(ObjectPoolTest, FilledUpFrontThenMakesNewOnMiss) {
    ObjectPool<Record> pool(16, nullptr, nullptr);
    EXPECT_EQ(pool.Count(), 16);
    EXPECT_EQ(Record::constructed, 16);

    // Holding all 16 pointers keeps their addresses from being reused, so 16 entries in the set
    // mean 16 distinct objects.
    std::vector<std::shared_ptr<Record>> held;
    std::set<Record*> handed;
    for (int i = 0; i < 16; ++i) {
        held.push_back(pool.GetObject());
        handed.insert(held.back().get());
    }
    EXPECT_EQ(handed.size(), 16u);
    EXPECT_EQ(pool.Count(), 0);

    auto seventeenth = pool.GetObject();
    ASSERT_NE(seventeenth, nullptr);
    EXPECT_EQ(Record::constructed, 17);
    EXPECT_FALSE(handed.contains(seventeenth.get()));
    EXPECT_EQ(pool.Count(), 0);
}

TEST_F(ObjectPoolTest, FactoryAndResetAreNotUsed) {
    int creates = 0, resets = 0;
    ObjectPool<Record> pool(
        2,
        [&] {
            ++creates;
            return std::make_shared<Record>();
        },
        [&](const auto&) { ++resets; });
    auto a = pool.GetObject();
    auto b = pool.GetObject();
    auto c = pool.GetObject();  // miss
    pool.ReleaseObject(a);
    EXPECT_EQ(creates, 0);
    EXPECT_EQ(resets, 0);
}

TEST_F(ObjectPoolTest, MissingObjectIsIgnored) {
    ObjectPool<Record> pool(3);
    pool.ReleaseObject(nullptr);
    EXPECT_EQ(pool.Count(), 3);
}

TEST_F(ObjectPoolTest, ReturnedObjectComesBackUnchangedLastInFirstOut) {
    ObjectPool<Record> pool(1);
    auto a = pool.GetObject();
    // The one idle object went to a, so b is made new. Both are then returned, b last, which puts
    // it at the front.
    auto b = pool.GetObject();  // miss
    a->value = 7;
    b->value = 8;
    pool.ReleaseObject(a);
    pool.ReleaseObject(b);

    std::vector<int> walked;
    for (const auto& obj : pool.GetIter()) walked.push_back(obj->value);
    EXPECT_EQ(walked, (std::vector<int>{8, 7}));

    EXPECT_EQ(pool.GetObject(), b);
    auto again = pool.GetObject();
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->value, 7);  // no reset on return
}

TEST_F(ObjectPoolTest, HasNoUpperBound) {
    ObjectPool<Record> pool(2);
    for (int i = 0; i < 10; ++i) pool.ReleaseObject(std::make_shared<Record>());
    EXPECT_EQ(pool.Count(), 12);
}

TEST_F(ObjectPoolTest, ClearAndInitReplaceTheIdleObjects) {
    ObjectPool<Record> pool(4);
    auto kept = pool.GetObject();
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_TRUE(pool.GetIter().empty());
    EXPECT_NE(pool.GetObject(), nullptr);  // an emptied pool still serves

    // kept is now the only idle object. Init(5) has to drop it, giving 5 and not 6.
    pool.ReleaseObject(kept);
    pool.Init(5);
    EXPECT_EQ(pool.Count(), 5);
    for (const auto& obj : pool.GetIter()) EXPECT_NE(obj, kept);

    pool.Init(-1);
    EXPECT_EQ(pool.Count(), 0);
}

class Grading : public Singleton<Grading> {
public:
    Grading() { ++constructed; }
    int level = 0;
    static inline int constructed = 0;
};

TEST(Singleton, MadeOnFirstUseOnceAndSameEveryTime) {
    // Holds only on the first run in a process: repeating the test would find the count already at
    // 1.
    EXPECT_EQ(Grading::constructed, 0);
    Grading& first = Grading::Instance();
    first.level = 3;
    EXPECT_EQ(Grading::constructed, 1);
    EXPECT_EQ(&Grading::Instance(), &first);
    EXPECT_EQ(Grading::Instance().level, 3);
    EXPECT_EQ(Grading::constructed, 1);
}

}  // namespace
}  // namespace rk
