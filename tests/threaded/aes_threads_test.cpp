// The cipher on several threads at once, each with keys of its own and some shared: the key
// caches are per thread, so no thread ever decrypts with another's schedule.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/AESManager.h"

namespace rk {
namespace {

TEST(AESManagerThreads, ConcurrentCallsWithMixedKeysAllRoundTrip) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                // Six keys per thread, two of them shared by every thread: more than a cache holds.
                const std::string key = (i % 3 == 0)
                                            ? "shared" + std::to_string(i % 2)
                                            : "t" + std::to_string(t) + "k" + std::to_string(i % 4);
                const std::string text = key + " entry " + std::to_string(i);
                const std::vector<uint8_t> plain(text.begin(), text.end());
                if (AESManager::Decrypt(key, AESManager::Encrypt(key, plain)) != plain) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace rk
