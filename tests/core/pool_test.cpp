#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "core/ObjectPool.h"
#include "core/Singleton.h"

namespace rk {
namespace {

struct Record {
    Record() { ++constructed; }
    int value = 0;
    static inline std::atomic<int> constructed{0};
};

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override { Record::constructed = 0; }
};

TEST_F(ObjectPoolTest, FilledUpFrontThenMakesNewOnMiss) {
    ObjectPool<Record> pool(16, nullptr, nullptr);
    EXPECT_EQ(pool.Count(), 16);
    EXPECT_EQ(Record::constructed, 16);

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

    pool.ReleaseObject(kept);
    pool.Init(5);
    EXPECT_EQ(pool.Count(), 5);
    for (const auto& obj : pool.GetIter()) EXPECT_NE(obj, kept);

    pool.Init(-1);
    EXPECT_EQ(pool.Count(), 0);
}

TEST_F(ObjectPoolTest, WorkerReturnsWhileMainTakesWithoutLosingOrDuplicating) {
    constexpr int kInitial = 16;
    constexpr int kReturned = 5000;
    constexpr int kTaken = 5000;
    ObjectPool<Record> pool(kInitial);
    std::vector<std::shared_ptr<Record>> toReturn;
    for (int i = 0; i < kReturned; ++i) toReturn.push_back(std::make_shared<Record>());
    const int before = Record::constructed;

    std::thread worker([&] {
        for (auto& obj : toReturn) pool.ReleaseObject(std::move(obj));
    });
    std::vector<std::shared_ptr<Record>> taken;
    for (int i = 0; i < kTaken; ++i) taken.push_back(pool.GetObject());
    worker.join();

    // Every object made is either held by main or idle, exactly once.
    const int misses = Record::constructed - before;
    EXPECT_EQ(pool.Count(), kInitial + kReturned - kTaken + misses);
    std::set<Record*> all;
    for (const auto& obj : taken) all.insert(obj.get());
    for (const auto& obj : pool.GetIter()) all.insert(obj.get());
    EXPECT_EQ(all.size(), static_cast<size_t>(kInitial + kReturned + misses));
}

class Grading : public Singleton<Grading> {
public:
    Grading() { ++constructed; }
    int level = 0;
    static inline int constructed = 0;
};

TEST(Singleton, MadeOnFirstUseOnceAndSameEveryTime) {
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
