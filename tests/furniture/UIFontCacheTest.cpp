#include "furniture/UIFontCache.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

namespace
{
class UIFontCacheTest : public ::testing::Test
{
protected:
    void TearDown() override { DestroyUIFontCache(); }

    static LOGFONT logFontOf(CFont* font)
    {
        LOGFONT lf{};
        if (font)
            font->GetLogFont(&lf);
        return lf;
    }
};

TEST_F(UIFontCacheTest, KindsFollowTheInterfaceCharacterSet)
{
    struct Case
    {
        const char* name;
        UIFontEnvironment env;
        UINT kind;
        LONG height;
        std::u16string face;
    };
    UIFontEnvironment western;
    western.uiFaceName = u"DejaVu Sans";
    UIFontEnvironment shellDlg = western;
    shellDlg.uiFaceName = u"MS Shell Dlg 2";
    UIFontEnvironment japanese = western;
    japanese.uiCharSet = SHIFTJIS_CHARSET;
    japanese.uiFaceName = u"Noto Sans CJK JP";
    const Case cases[] = {
        {"Western small font", western, 1, -9, u"Small Fonts"},
        {"Japanese small font", japanese, 1, -12, u"Noto Sans CJK JP"},
        {"dialog face takes a pixel more", shellDlg, 10, -11, u"MS Shell Dlg 2"},
        {"Western heading", western, 3, -13, u"Arial"},
        {"Japanese heading as kind 9", japanese, 3, -17, u"Noto Sans CJK JP"},
        {"large font", western, 11, -26, u"Arial"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DestroyUIFontCache();
        SetUIFontEnvironment(c.env);
        UIFontCache* cache = GetUIFontCache();
        ASSERT_EQ(cache->GetDpi(), 96);
        const LOGFONT lf = logFontOf(cache->GetFont(c.kind, 0));
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(std::u16string(lf.lfFaceName), c.face);
        EXPECT_EQ(lf.lfCharSet, c.env.uiCharSet);
    }
    SetUIFontEnvironment(UIFontEnvironment{});
}

TEST_F(UIFontCacheTest, VariantsAreMadeOnceAndShareFonts)
{
    UIFontCache* cache = GetUIFontCache();
    EXPECT_EQ(cache->GetFont(12, 0), nullptr);
    EXPECT_EQ(cache->GetFont(0, 16), nullptr);
    CFont* bold = cache->GetFont(0, 1);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(cache->GetFont(0, 1), bold);
    // Kinds 0, 2, 4 and 5 are one font.
    EXPECT_EQ(cache->GetFont(2, 0)->GetSafeHandle(), cache->GetFont(0, 0)->GetSafeHandle());
    EXPECT_EQ(cache->GetFont(5, 0)->GetSafeHandle(), cache->GetFont(4, 0)->GetSafeHandle());
    const LOGFONT boldUnderline = logFontOf(cache->GetFont(0, 9));
    EXPECT_EQ(boldUnderline.lfWeight, FW_BOLD);
    EXPECT_EQ(boldUnderline.lfUnderline, 1);
    EXPECT_EQ(boldUnderline.lfItalic, 0);
    EXPECT_EQ(cache->GetFontHandle(boldUnderline), cache->GetFont(0, 9)->GetSafeHandle());
    EXPECT_EQ(cache->GetFont(2, 9)->GetSafeHandle(), cache->GetFont(0, 9)->GetSafeHandle());
    EXPECT_EQ(cache->PointsToPixels(-12), -16);
    EXPECT_EQ(cache->PixelsToPoints(16), 12);
}

TEST_F(UIFontCacheTest, FaceTableAnswersInstalledNames)
{
    UIFontCache* cache = GetUIFontCache();
    EXPECT_EQ(cache->GetInstalledFaceNameOrEmpty(u"dejavu sans"), u"DejaVu Sans");
    EXPECT_EQ(cache->GetInstalledFaceNameOrEmpty(u"MS Shell Dlg 2"), u"MS Shell Dlg 2");
    EXPECT_EQ(cache->GetInstalledFaceName(u"No Such Face"), nullptr);
    // Names with characters above 128 are looked up as they are.
    EXPECT_EQ(cache->FindFaceInfo(u"D\u00c9JAVU SANS"), nullptr);
    const FontFaceInfo* latin = cache->FindFaceForCharset(u"DejaVu Sans", ANSI_CHARSET);
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(latin->scriptName, u"Western");
    std::u16string face = u"DejaVu Sans";
    cache->AppendScriptName(face, ANSI_CHARSET);
    EXPECT_EQ(face, u"dejavu sans (Western)");
    int count = 0;
    EXPECT_FALSE(cache->ForEachFace([&](const std::u16string&) { return ++count < 1; }, 0));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(cache->IsSourceCodeFaceUsable());
    EXPECT_TRUE(cache->IsFaceUsable(u"DejaVu Sans Mono"));
}
} // namespace
