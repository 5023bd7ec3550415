// Reads of one package archive from many threads take turns on the one kept archive: each gets
// its own entry's bytes whole.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/PackageArchive.h"
#include "support/TestSupport.h"
#include "support/ZipFixture.h"

namespace rk::engine {
namespace {

TEST(PackageArchiveThreads, ConcurrentReadsEachGetTheirEntry) {
    rk::test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 8; ++i)
        entries.emplace_back("e" + std::to_string(i), std::string(40000 + i * 999, 'a' + i));
    std::string zip = (dir.Path() / "pkg.zip").string();
    rk::test::WriteZip(zip, entries);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const auto& [name, content] = entries[static_cast<size_t>((t + round) % 8)];
                auto bytes = PackageArchive::ReadAll(zip, name);
                if (!bytes || std::string(bytes->begin(), bytes->end()) != content) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    PackageArchive::CloseAll();
}

}  // namespace
}  // namespace rk::engine
