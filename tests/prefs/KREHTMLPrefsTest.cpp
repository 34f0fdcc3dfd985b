#include "prefs/KREHTMLPrefs.h"
#include "prefs/PreferenceProfile.h"
#include "runmodel/HTMLParserContext.h"

#include "win/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const char16_t kHTML[] = u"HTML Preferences";

class KREHTMLPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto folder =
            std::filesystem::path(tmp ? tmp : "/tmp/zv-prefs") / "registry-html" / info->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        RegistryStore::setFolder(folder.string());
        SetPreferenceProfile(
            std::make_unique<RegistryPreferenceProfile>(CString(u"Ostrane"), CString(u"Test")));
    }
    void TearDown() override { SetPreferenceProfile(nullptr); }

    static void put(LPCTSTR entry, LPCTSTR value)
    {
        GetPreferenceProfile().WriteProfileString(kHTML, entry, value);
    }
    static std::string get(LPCTSTR entry)
    {
        return GetPreferenceProfile().GetProfileString(kHTML, entry, u"<missing>").ToUtf8();
    }
};
} // namespace

TEST_F(KREHTMLPrefsTest, DefaultsWhenNothingIsStored)
{
    KREHTMLPrefs prefs;
    prefs.Load(false);
    EXPECT_EQ(prefs.m_changed, 0);
    EXPECT_EQ(prefs.m_fixInvalidNesting, 0);
    EXPECT_EQ(prefs.m_throwAwayExtraEndTags, 0);
    EXPECT_EQ(prefs.m_warnWhenRewriting, 0);
    EXPECT_EQ(prefs.m_neverRewriteCertainFiles, 1);
    EXPECT_EQ(prefs.m_encodeEntitiesInAttributeValues, 1);
    EXPECT_EQ(prefs.m_fixupActiveContent, 1);
    EXPECT_EQ(prefs.m_checkActiveContentOnOpen, 1);
    EXPECT_EQ(prefs.m_neverRewriteExtensions, CString(KREHTMLPrefs::DefaultNeverRewriteExtensions()));
    EXPECT_EQ(prefs.m_wrapStyleTags, KREHTMLPrefs::kWrapNone);
}

TEST_F(KREHTMLPrefsTest, StoredValuesAndTheirForms)
{
    put(u"Fix Invalid Nesting", u"TRUE");
    put(u"Throw Away Extra End Tags", u"true");
    put(u"Warn When Rewriting Invalid HTML", u"1"); // not a boolean text
    put(u"Never Rewrite Extension List", u"");
    put(u"Wrap Style Tags", u"CDATA");
    put(u"Wrap Style Tags - XHTML", u"cdata ");
    put(u"Wrap Script Tags", u"Comment");
    GetPreferenceProfile().WriteProfileInt(kHTML, u"Encode Special Characters in URLs", 7);
    KREHTMLPrefs prefs;
    prefs.Load(false);
    EXPECT_EQ(prefs.m_fixInvalidNesting, 1);
    EXPECT_EQ(prefs.m_throwAwayExtraEndTags, 1);
    EXPECT_EQ(prefs.m_warnWhenRewriting, 0);
    EXPECT_TRUE(prefs.m_neverRewriteExtensions.IsEmpty()) << "an empty list stays empty";
    EXPECT_EQ(prefs.m_wrapStyleTags, KREHTMLPrefs::kWrapCData);
    EXPECT_EQ(prefs.m_wrapStyleTagsXHTML, KREHTMLPrefs::kWrapNone);
    EXPECT_EQ(prefs.m_wrapScriptTags, KREHTMLPrefs::kWrapComment);
    EXPECT_EQ(prefs.m_encodeSpecialCharsInURLs, 7);

    // The first-run migration keeps five keys at their defaults; the others are read.
    KREHTMLPrefs migrated;
    migrated.Load(true);
    EXPECT_EQ(migrated.m_fixInvalidNesting, 0);
    EXPECT_EQ(migrated.m_throwAwayExtraEndTags, 0);
    EXPECT_EQ(migrated.m_encodeSpecialCharsInURLs, 0);
    EXPECT_EQ(migrated.m_wrapStyleTags, KREHTMLPrefs::kWrapCData);
}

TEST_F(KREHTMLPrefsTest, SaveWritesWhenChangedOrForced)
{
    KREHTMLPrefs prefs;
    prefs.Load(false);
    prefs.Save(false);
    EXPECT_EQ(get(u"Fix Invalid Nesting"), "<missing>") << "unchanged: nothing written";

    KREHTMLPrefs edited;
    edited.Load(false);
    edited.m_fixInvalidNesting = 1;
    edited.m_wrapScriptTagsXHTML = KREHTMLPrefs::kWrapCData;
    edited.m_wrapStyleTags = 9;
    prefs.Assign(edited);
    EXPECT_EQ(prefs.m_changed, 1);
    prefs.Save(false);
    EXPECT_EQ(prefs.m_changed, 0);
    EXPECT_EQ(get(u"Fix Invalid Nesting"), "TRUE");
    EXPECT_EQ(get(u"Throw Away Extra End Tags"), "FALSE");
    EXPECT_EQ(get(u"Wrap Script Tags - XHTML"), "cdata");
    EXPECT_EQ(get(u"Wrap Style Tags"), "none");

    KREHTMLPrefs reread;
    reread.Load(false);
    EXPECT_EQ(reread.m_fixInvalidNesting, 1);
    EXPECT_EQ(reread.m_wrapScriptTagsXHTML, KREHTMLPrefs::kWrapCData);
    EXPECT_EQ(reread.m_neverRewriteExtensions, prefs.m_neverRewriteExtensions);
}

TEST_F(KREHTMLPrefsTest, ParseSettingsOfOpeningAndPasting)
{
    struct Case
    {
        const char* name;
        const char16_t* fix; // null: not stored
        const char16_t* toss;
        const char16_t* warn;
        bool forPaste;
        int expected[3];
    };
    const Case cases[] = {
        {"opening, nothing stored", nullptr, nullptr, nullptr, false, {1, 1, 0}},
        {"pasting, nothing stored", nullptr, nullptr, nullptr, true, {0, 0, 0}},
        {"opening, all switched", u"FALSE", u"FALSE", u"TRUE", false, {0, 0, 1}},
        {"pasting, all on", u"TRUE", u"TRUE", u"TRUE", true, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.fix)
            put(u"Fix Invalid Nesting", c.fix);
        if (c.toss)
            put(u"Throw Away Extra End Tags", c.toss);
        if (c.warn)
            put(u"Warn When Rewriting Invalid HTML", c.warn);
        HTMLParseSettings settings;
        settings.fixInvalidNesting = settings.throwAwayExtraEndTags = settings.warnRewrite = 5;
        settings.warnInvalidMarkup = 5;
        ReadHTMLParseSettings(settings, c.forPaste);
        EXPECT_EQ(settings.fixInvalidNesting, c.expected[0]);
        EXPECT_EQ(settings.throwAwayExtraEndTags, c.expected[1]);
        EXPECT_EQ(settings.warnRewrite, c.expected[2]);
        EXPECT_EQ(settings.warnInvalidMarkup, 5) << "other settings are left alone";
    }
}
