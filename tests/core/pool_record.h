#pragma once
// A pooled item that counts how often it was constructed.
#include <atomic>

namespace rk::test {

struct Record {
    Record() { ++constructed; }
    int value = 0;
    static inline std::atomic<int> constructed{0};
};

}  // namespace rk::test
