#include <gtest/gtest.h>

#include "engine/Object.h"

namespace rk::engine {
namespace {

TEST(ObjectTable, HandleOfDestroyedObjectResolvesToNull) {
    auto* a = new Object();
    Ref<Object> ref(a);
    EXPECT_EQ(ref.Get(), a);
    delete a;
    EXPECT_EQ(ref.Get(), nullptr);
    // The freed slot is reused with a new generation, so the old handle stays dead.
    Object b;
    EXPECT_EQ(b.Id().index, ref.Id().index);
    EXPECT_EQ(ref.Get(), nullptr);
}

}  // namespace
}  // namespace rk::engine
