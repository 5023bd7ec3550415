// GetStringMD5 shares one hash object and one text builder: calls from many threads at once
// must each get their own input's digest.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "io/FileUtils.h"

namespace rk {
namespace {

TEST(Md5Threads, SharedStringDigestServesEveryThreadItsOwnResult) {
    std::vector<std::string> inputs, expected;
    for (int i = 0; i < 16; ++i) {
        inputs.push_back("key text " + std::to_string(i) + std::string(i * 13, 'x'));
        expected.push_back(FileUtils::GetStringMD5(inputs.back()));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 500; ++round) {
                size_t k = static_cast<size_t>((t * 7 + round) % 16);
                if (FileUtils::GetStringMD5(inputs[k]) != expected[k]) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace rk
