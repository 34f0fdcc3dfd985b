#include "prefs/KernoPreferences.h"
#include "prefs/PreferenceProfile.h"

#include "win/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace
{
const char16_t kGeneral[] = u"General Preferences";

class PrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto folder = std::filesystem::path(tmp ? tmp : "/tmp/zv-prefs") / "registry" / info->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        RegistryStore::setFolder(folder.string());
        SetPreferenceProfile(
            std::make_unique<RegistryPreferenceProfile>(CString(u"Ostrane"), CString(u"Test")));
        PreferenceStoreServices services;
        services.documentsFolder = [] { return CString(u"/home/u/Documents"); };
        services.notifyCurrentDocument = [this] { ++notifications; };
        services.logUsageData = [this](LPCTSTR feature, LPCTSTR text) {
            events.push_back(CString(feature).ToUtf8() + ": " + CString(text).ToUtf8());
        };
        SetPreferenceStoreServices(services);
    }
    void TearDown() override
    {
        SetPreferenceStoreServices({});
        SetPreferenceSyncNotes({});
        SetPreferencesDialogCommitting(false);
        SetBidirectionalTextOn(false);
        SetPreferenceProfile(nullptr);
    }
    static void put(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
    {
        GetPreferenceProfile().WriteProfileString(section, entry, value);
    }
    static std::string get(LPCTSTR section, LPCTSTR entry)
    {
        return GetPreferenceProfile().GetProfileString(section, entry, u"<missing>").ToUtf8();
    }
    // What a later start of the program reads.
    static void restart()
    {
        RegistryStore::flush();
        RegistryStore::reload();
    }

    int notifications = 0;
    std::vector<std::string> events;
};

TEST_F(PrefsTest, ValueForms)
{
    struct Case
    {
        const char* name;
        const char16_t* stored; // null: value missing
        int boolValue;          // with default false
        long intDefault;        // with default 7
        int autoManual;         // with default 5
    };
    const Case cases[] = {
        {"TRUE", u"TRUE", 1, 0, 2},
        {"lower-case true", u"true", 1, 0, 2},
        {"one is not true", u"1", 0, 1, 2},
        {"sentinel", u"_DEFAULT_", 0, 7, 2},
        {"sentinel in lower case is a number", u"_default_", 0, 0, 2},
        {"leading number", u"12abc", 0, 12, 2},
        {"manual with blanks", u"  Manual ", 0, 0, 1},
        {"automatic", u"AUTOMATIC", 0, 0, 0},
        {"auto is other", u"auto", 0, 0, 2},
        {"empty", u"", 0, 0, 5},
        {"missing", nullptr, 0, 7, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.stored)
            put(u"Forms", u"v", c.stored);
        else
            GetPreferenceProfile().WriteProfileString(u"Forms", u"v", nullptr);
        EXPECT_EQ(GetProfileBool(u"Forms", u"v", false), c.boolValue != 0);
        EXPECT_EQ(GetProfileIntDefault(u"Forms", u"v", 7), c.intDefault);
        EXPECT_EQ(GetProfileAutoManual(u"Forms", u"v", 5), c.autoManual);
    }
    GetPreferenceProfile().WriteProfileString(u"Forms", u"v", nullptr);
    EXPECT_TRUE(GetProfileBool(u"Forms", u"v", true)) << "a missing boolean takes its default";

    WriteProfileDouble(u"Forms", u"d", 3.14159);
    EXPECT_EQ(get(u"Forms", u"d"), "3.14");
    EXPECT_DOUBLE_EQ(GetProfileDouble(u"Forms", u"d", 9), 3.14);
    put(u"Forms", u"d", u"x");
    EXPECT_DOUBLE_EQ(GetProfileDouble(u"Forms", u"d", 9), 0.0);
    WriteProfileLong(u"Forms", u"l", -42);
    EXPECT_EQ(get(u"Forms", u"l"), "-42");

    // A value stored with another type gives the default.
    GetPreferenceProfile().WriteProfileInt(u"Forms", u"typed", 5);
    EXPECT_EQ(get(u"Forms", u"typed"), "<missing>");
    put(u"Forms", u"text", u"17");
    EXPECT_EQ(GetPreferenceProfile().GetProfileInt(u"Forms", u"text", 3), 3);
}

TEST_F(PrefsTest, GeneralRoundTrip)
{
    KREGeneral general;
    general.m_historySteps = 12;
    general.m_newFileExtension = u".html";
    general.m_lastDirectory = u"/srv/site";
    general.m_unicodeNormalizationForm = 5;
    general.m_fluidMedia = KREGeneral::kFluidAlways;
    general.m_discoverDynamicRelatedFiles = KREGeneral::kDisabled;
    general.m_showTableHeaders = 0;
    general.m_openFileDialogEncoding = 1252;
    general.Save(false);
    EXPECT_EQ(general.m_changed, 0);
    EXPECT_EQ(get(u"Unicode Preferences", u"Unicode Normalization Form"), "KC");
    EXPECT_EQ(get(kGeneral, u"Use Fluid Media"), "always");
    EXPECT_EQ(get(kGeneral, u"Discover Dynamic Related Docs Method"), "disabled");
    EXPECT_EQ(get(u"Settings", u"ShowTableHeaders"), "FALSE");
    EXPECT_EQ(get(kGeneral, u"Show Start Page"), "TRUE");
    EXPECT_EQ(get(u"Settings", u"RenderToStandards"), "<missing>") << "read but never written";

    restart();
    KREGeneral loaded;
    loaded.Load(false);
    EXPECT_EQ(loaded.m_changed, 0);
    EXPECT_EQ(loaded.m_historySteps, 12);
    EXPECT_EQ(loaded.m_newFileExtension.ToUtf8(), ".html");
    EXPECT_EQ(loaded.m_lastDirectory.ToUtf8(), "/srv/site");
    EXPECT_EQ(loaded.m_unicodeNormalizationForm, 5);
    EXPECT_EQ(loaded.m_fluidMedia, KREGeneral::kFluidAlways);
    EXPECT_EQ(loaded.m_discoverDynamicRelatedFiles, KREGeneral::kDisabled);
    EXPECT_EQ(loaded.m_showTableHeaders, 0);
    EXPECT_EQ(loaded.m_openFileDialogEncoding, 1252);
}

TEST_F(PrefsTest, GeneralValueTexts)
{
    struct Case
    {
        const char* name;
        const char16_t* section;
        const char16_t* entry;
        const char16_t* stored;
        int KREGeneral::*member;
        int value;
        const char* written;
    };
    const Case cases[] = {
        {"normalisation kc", u"Unicode Preferences", u"Unicode Normalization Form", u"kc",
         &KREGeneral::m_unicodeNormalizationForm, 5, "KC"},
        {"normalisation none", u"Unicode Preferences", u"Unicode Normalization Form", u"none",
         &KREGeneral::m_unicodeNormalizationForm, 1, "None"},
        {"fluid TRUE", kGeneral, u"Use Fluid Media", u"TRUE", &KREGeneral::m_fluidMedia, 1, "always"},
        {"fluid other", kGeneral, u"Use Fluid Media", u"sometimes", &KREGeneral::m_fluidMedia, 2, "check"},
        {"fluid false", kGeneral, u"Use Fluid Media", u"False", &KREGeneral::m_fluidMedia, 0, "never"},
        {"related disabled", kGeneral, u"Show Related Files from the Live View Browser", u"disabled",
         &KREGeneral::m_relatedFilesFromLiveView, 2, "disabled"},
        {"related automatic", kGeneral, u"Discover Dynamic Related Docs Method", u"Automatic",
         &KREGeneral::m_discoverDynamicRelatedFiles, 0, "automatic"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        put(c.section, c.entry, c.stored);
        KREGeneral g;
        g.Load(false);
        EXPECT_EQ(g.*c.member, c.value);
        g.Save(true);
        EXPECT_EQ(get(c.section, c.entry), c.written);
    }
}

TEST_F(PrefsTest, DefaultsOnlyKeepsThreeValues)
{
    put(kGeneral, u"Autorename Form Items", u"FALSE");
    put(kGeneral, u"Show Last Open Documents", u"FALSE");
    put(u"Unicode Preferences", u"Unicode Normalization Form", u"D");
    put(kGeneral, u"Show Dialog", u"FALSE");
    KREGeneral g;
    g.m_openFileDialogEncoding = 932;
    g.Load(true);
    EXPECT_EQ(g.m_autoRenameFormItems, 1);
    EXPECT_EQ(g.m_showLastOpenDocuments, 1);
    EXPECT_EQ(g.m_unicodeNormalizationForm, 3);
    EXPECT_EQ(g.m_showDialogWhenInserting, 0) << "every other value is read";
    EXPECT_EQ(g.m_openFileDialogEncoding, -1) << "a missing encoding gives -1 whatever the member held";
    EXPECT_EQ(g.m_lastDirectory.ToUtf8(), "/home/u/Documents");
}

TEST_F(PrefsTest, AssignNoticesChanges)
{
    KREGeneral a, b;
    a.m_changed = 0;
    a.Assign(a);
    EXPECT_EQ(a.m_changed, 0);
    b.m_changed = 0;
    a.Assign(b);
    EXPECT_EQ(a.m_changed, 0) << "equal values raise nothing";
    b.m_dropOfficeAction = u"link";
    a.Assign(b);
    EXPECT_EQ(a.m_changed, 1);
    EXPECT_EQ(a.m_dropOfficeAction.ToUtf8(), "link");
    EXPECT_EQ(a.m_newFileExtension.ToUtf8(), ".htm");
}

TEST_F(PrefsTest, SaveWritesOnlyWhenChangedOrForced)
{
    KREGeneral g;
    g.m_changed = 0;
    SetPreferencesDialogCommitting(true);
    g.Save(false);
    EXPECT_EQ(get(kGeneral, u"File Extension"), "<missing>");
    EXPECT_TRUE(events.empty());
    g.Save(true);
    EXPECT_EQ(get(kGeneral, u"File Extension"), ".htm") << "forced saves write defaults too";
    EXPECT_TRUE(events.empty()) << "an unchanged group logs nothing";
    g.m_changed = 1;
    g.Save(false);
    EXPECT_EQ(events, std::vector<std::string>{"Edit Preferences: Preference - General Changed"});
}

TEST_F(PrefsTest, SettersNotifyAndSaveOnRequest)
{
    KernoPreferences store;
    KREGeneral value = store.m_general;
    value.m_historySteps = 99;
    store.SetGeneral(value, false);
    EXPECT_EQ(store.m_general.m_historySteps, 99);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(get(kGeneral, u"Max number of history steps"), "<missing>");
    store.SetGeneral(value, true);
    EXPECT_EQ(notifications, 2) << "an unchanged group still notifies";
    EXPECT_EQ(GetPreferenceProfile().GetProfileInt(kGeneral, u"Max number of history steps", 0), 99);

    store.SetShowTableHeaders(false, true);
    EXPECT_EQ(get(u"Settings", u"ShowTableHeaders"), "FALSE");
    EXPECT_EQ(notifications, 3);

    int panels = 0;
    PreferenceStoreServices services = GetPreferenceStoreServices();
    services.notifyExtensionPanels = [&] { ++panels; };
    SetPreferenceStoreServices(services);
    BroadcastPreferenceSettingChanged();
    EXPECT_EQ(notifications, 4);
    EXPECT_EQ(panels, 1);
}

TEST_F(PrefsTest, SyncedValuesAreNoted)
{
    std::map<std::string, std::string> noted;
    SetPreferenceSyncNotes({[&](LPCTSTR s, LPCTSTR e, LPCTSTR v) {
                                noted[CString(s).ToUtf8() + "/" + CString(e).ToUtf8()] = CString(v).ToUtf8();
                            },
                            [&](LPCTSTR s, LPCTSTR e, int v) {
                                noted[CString(s).ToUtf8() + "/" + CString(e).ToUtf8()] = std::to_string(v);
                            }});
    KREGeneral g;
    g.Load(false);
    EXPECT_EQ(noted["General Preferences/File Extension"], ".htm");
    EXPECT_EQ(noted["General Preferences/Typing OnIdle Delay"], "333");
    g.m_newFileExtension = u".php";
    g.Save(true);
    EXPECT_EQ(noted["General Preferences/File Extension"], ".php");
    EXPECT_EQ(noted.count("General Preferences/Show Dialog"), 0u) << "plain booleans are not synced";
}

TEST_F(PrefsTest, LoadAllReadsTheStoreFlagsAndTheFirstRunLocale)
{
    put(u"HTML Preferences", u"Double Byte NBSP", u"TRUE");
    PreferenceStoreServices services = GetPreferenceStoreServices();
    services.productLanguageCode = [] { return CString(u"en_IL"); };
    SetPreferenceStoreServices(services);
    KernoPreferences store;
    store.LoadAll(false, true, false);
    EXPECT_EQ(store.m_doubleByteNBSP, 1);
    EXPECT_EQ(store.m_addXMLPrologueForXHTML, 0);
    EXPECT_EQ(store.m_general.m_bidirectionalLocale, 1);
    EXPECT_TRUE(IsBidirectionalTextOn());

    store.SaveAll(true); // a first run is saved forced
    restart();
    KernoPreferences later;
    later.LoadAll(false, false, false);
    EXPECT_EQ(later.m_general.m_bidirectionalLocale, 1) << "later runs keep the stored option";
}

TEST_F(PrefsTest, UsageDataGroup)
{
    std::vector<std::string> pairs;
    UsageDataGroupSink sink{[&](LPCTSTR, LPCTSTR feature, LPCTSTR group) {
                                pairs.push_back(CString(feature).ToUtf8() + "/" + CString(group).ToUtf8());
                            },
                            [&](LPCTSTR name, const CString& value) {
                                pairs.push_back(CString(name).ToUtf8() + "=" + value.ToUtf8());
                            }};
    KernoPreferences store;
    store.m_general.m_relatedFilesFromLiveView = KREGeneral::kDisabled;
    store.LogUsageDataGroups(sink);
    ASSERT_EQ(pairs.size(), 20u);
    EXPECT_EQ(pairs[0], "Prefs/General Prefs");
    EXPECT_EQ(pairs[1], "Show Start Page=yes");
    EXPECT_EQ(pairs[4], "Liveview DRF=yes");
    EXPECT_EQ(pairs[19], "Preference-Limit_undo_to_active_document=no");
}
} // namespace
