#include "runmodel/RunPtrStack.h"
#include "runmodel/Run.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
::Run* Fake(std::uintptr_t n)
{
    return reinterpret_cast<::Run*>(n * 16);
}
} // namespace

TEST(RunPtrStackTest, GrowsTo16ThenFourfoldWithAGuard)
{
    RunPtrStack s;
    EXPECT_EQ(s.Pop(), nullptr);
    for (std::uintptr_t i = 1; i <= 16; ++i)
        ASSERT_EQ(s.Push(Fake(i)), 1);
    EXPECT_EQ(s.Capacity(), 16);
    s.Push(Fake(17));
    EXPECT_EQ(s.Capacity(), 64);
    std::uint64_t guard = 0;
    std::memcpy(&guard, s.endOfCapacity, sizeof guard);
    EXPECT_EQ(guard, kRunPtrGuard);
    EXPECT_EQ(s.Top(), Fake(17));
    EXPECT_EQ(s.RemoveAt(s.begin), Fake(1));
    EXPECT_EQ(s.At(0), Fake(2));
    EXPECT_EQ(s.RemoveAt(s.top), nullptr) << "a slot outside the entries";
    ::Run** cursor = s.top;
    EXPECT_EQ(s.IterateBackward(cursor), Fake(17));
    cursor = s.begin;
    EXPECT_EQ(s.IterateForward(cursor), Fake(2));
}

TEST(RunPtrStackTest, Reverse)
{
    RunPtrStack one;
    one.Push(Fake(1));
    one.Reverse();
    EXPECT_EQ(one.Top(), Fake(1));
    RunPtrStack three;
    for (std::uintptr_t i = 1; i <= 3; ++i)
        three.Push(Fake(i));
    three.Reverse();
    EXPECT_EQ(three.Pop(), Fake(1));
    EXPECT_EQ(three.Pop(), Fake(2));
    EXPECT_EQ(three.Pop(), Fake(3));
    ::Run* array[] = {Fake(1), Fake(2), reinterpret_cast<::Run*>(static_cast<std::intptr_t>(-1))};
    ReverseRunPtrArray(array);
    EXPECT_EQ(array[0], Fake(2));
}
