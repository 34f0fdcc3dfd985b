#include "mfc/CTime.h"

#include <gtest/gtest.h>

namespace
{

TEST(CTime, ConvertsBetweenItsForms)
{
    const CTime epoch(static_cast<std::int64_t>(0));
    EXPECT_EQ(epoch.FormatGmt(u"%Y-%m-%d %H:%M:%S").ToUtf8(), "1970-01-01 00:00:00");

    // 2001-09-09 01:46:40 UTC as a file time.
    FILETIME ft{};
    ASSERT_TRUE(CTime(static_cast<std::int64_t>(1000000000)).GetAsFileTime(ft));
    EXPECT_EQ((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime,
              126444736000000000ULL);
    EXPECT_EQ(CTime(ft).GetTime(), 1000000000);

    // Local parts survive the way through the broken-down form.
    const CTime local(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(local.GetYear(), 2024);
    EXPECT_EQ(local.GetMonth(), 2);
    EXPECT_EQ(local.GetDay(), 29);
    EXPECT_EQ(local.GetHour(), 13);
    EXPECT_EQ(local.GetMinute(), 5);
    EXPECT_EQ(local.GetSecond(), 9);
    EXPECT_EQ(local.GetDayOfWeek(), 5) << "a Thursday";
    SYSTEMTIME st{};
    ASSERT_TRUE(local.GetAsSystemTime(st));
    EXPECT_EQ(CTime(st).GetTime(), local.GetTime());
}

TEST(CTime, SpansAndArithmetic)
{
    const CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    const CTime t(static_cast<std::int64_t>(1000));
    EXPECT_EQ((t + span) - t, span);
    EXPECT_TRUE(t < t + span);
}

} // namespace
