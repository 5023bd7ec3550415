// Objects returned on a worker thread while the main thread takes them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/ObjectPool.h"
#include "core/pool_record.h"

namespace rk {
namespace {

using test::Record;

TEST(ObjectPoolThreads, WorkerReturnsWhileMainTakesWithoutLosingOrDuplicating) {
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

}  // namespace
}  // namespace rk
