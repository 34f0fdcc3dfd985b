#include "foundationui/LowMemoryHandler.h"

#include <gtest/gtest.h>

namespace
{
TEST(LowMemoryHandlerTest, WarnsOnceWhenWokenAndSleepsAgain)
{
    LowMemoryHandler::Idler& idler = LowMemoryHandler::GetIdler();
    EXPECT_TRUE(IsIdleHandlerRegistered(&idler));
    EXPECT_EQ(idler.GetPriority(), kIdlePrioritySuspended);
    EXPECT_EQ(idler.GetMinimumIdleTime(), 2000);
    EXPECT_EQ(idler.GetRepeatInterval(), 30000);
    EXPECT_FALSE(idler.IsPolling());

    int shown = 0;
    int nestedAnswer = -1;
    LowMemoryHandler::SetShowWarning([&](const LowMemoryHandler::Warning& w) {
        ++shown;
        EXPECT_EQ(w.profileValueNameId, 2104u);
        EXPECT_EQ(w.messageId, 15809u);
        EXPECT_EQ(w.templateId, 20504u);
        EXPECT_TRUE(LowMemoryHandler::IsShowing());
        // The dialog's own message loop runs idle passes: they must not stack a second warning.
        nestedAnswer = idler.OnIdle();
    });
    idler.SetPriority(0);
    EXPECT_EQ(idler.OnIdle(), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(nestedAnswer, 1);
    EXPECT_FALSE(LowMemoryHandler::IsShowing());
    EXPECT_EQ(idler.GetPriority(), kIdlePrioritySuspended);
    LowMemoryHandler::SetShowWarning(nullptr);
}
} // namespace
