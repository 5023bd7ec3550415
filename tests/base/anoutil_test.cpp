/*
 * Checks three small helpers: reading a stream byte by byte, copying a list, and taking the last
 * element with a default once the list is empty.
 */
#include "base/AnoUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rk {
namespace {

TEST(AnoUtil, ReadByteBufferGivesBytesThenMinusOne) {
    // The length 3 is needed: without it the text would end at its leading zero byte and be empty.
    std::istringstream in(std::string("\x00\x7f\xff", 3));
    EXPECT_EQ(AnoUtil::ReadByteBuffer(in), 0);
    EXPECT_EQ(AnoUtil::ReadByteBuffer(in), 127);
    EXPECT_EQ(AnoUtil::ReadByteBuffer(in), 255);  // unsigned, never negative
    EXPECT_EQ(AnoUtil::ReadByteBuffer(in), -1);
    EXPECT_EQ(AnoUtil::ReadByteBuffer(in), -1);
}

TEST(AnoUtil, CopyIsIndependentAndOrdered) {
    std::vector<std::string> list{"a", "b", "c"};
    auto copy = AnoUtil::Copy(list);
    // Changing the source afterwards shows that the copy shares no elements.
    list[0] = "z";
    EXPECT_EQ(copy, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AnoUtil, PopTakesTheLastAndGivesTheDefaultWhenEmpty) {
    std::vector<int> list{1, 2};
    EXPECT_EQ(AnoUtil::Pop(list), 2);
    EXPECT_EQ(AnoUtil::Pop(list), 1);
    EXPECT_EQ(AnoUtil::Pop(list), 0);
    EXPECT_TRUE(list.empty());
    std::vector<std::string> texts;
    EXPECT_EQ(AnoUtil::Pop(texts), "");
    EXPECT_TRUE(texts.empty());
}

}  // namespace
}  // namespace rk
