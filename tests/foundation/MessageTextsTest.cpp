#include "foundation/MessageTexts.h"
#include "foundation/LocalizedText.h"

#include <gtest/gtest.h>

namespace
{
class MessageTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLocalizedResourceFolder(
            CString::FromUtf8(std::string(ZV_FIXTURES_DIR) + "/foundation/resources/"));
    }
    void TearDown() override { SetLocalizedResourceFolder(CString()); }
};

TEST_F(MessageTextsTest, ArgumentsAreShortened)
{
    const std::u16string exact(128, u'a');
    const std::u16string longer(129, u'b');
    EXPECT_EQ(FormatMessageText2(124, exact, longer),
              u"Tag " + exact + u" has attribute " + std::u16string(128, u'b') + u". . ..");
    EXPECT_EQ(FormatMessageText1(124, u"p"), u"Tag p has attribute %s.") << "a missing argument is refused";
    EXPECT_EQ(FormatMessageText2(999, u"x", u"y"), u"") << "a missing resource gives an empty message";
    EXPECT_EQ(LoadMessageText(123), u"Resource text 123");
}
} // namespace
