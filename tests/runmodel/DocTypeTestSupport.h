#pragma once
// Scratch Configuration folders for the document-type tests, with an empty registry
// and profile list before and after each test, and the message boxes captured.

#include "foundation/ConfigurationFolders.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/LocalizedText.h"
#include "runmodel/BlankDocumentProfile.h"
#include "runmodel/DocumentTypeDeclarationProfile.h"
#include "runmodel/DocumentTypeParserContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zvtest
{
class DocTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(tmp ? tmp : "/tmp/zv-runmodel") / "doctypes" / info->test_suite_name() /
               info->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "app");
        std::filesystem::create_directories(root / "user");
        UseAppFolder(folder("app"));
        SetLocalizedResourceFolder(CString::FromUtf8(std::string(ZV_SOURCE_DIR) + "/resources/en_US/"));
        SetMessageBoxPresenter([this](const MessageBoxRequest& r) {
            messages.push_back(r.text.ToUtf8());
            return 1;
        });
        ResetRegistry();
    }
    void TearDown() override
    {
        ResetRegistry();
        SetMessageBoxPresenter({});
        SetDocumentTypeServices({});
        SetDeclarationProfileServices({});
        SetConfigurationFolders({});
        SetLocalizedResourceFolder(CString());
    }

    static void ResetRegistry()
    {
        ClearDocumentTypes();
        ClearDeclarationProfiles();
        SetNewDocumentDoctypeDefaults({{{CString(u"HTML"), CString(u"lx_html_5")}}});
    }
    void UseAppFolder(const CString& appFolder)
    {
        ConfigurationFolderSettings s;
        s.appFolder = appFolder;
        s.userFolder = folder("user");
        SetConfigurationFolders(s);
    }
    // The project's own shipped Configuration folder.
    void UseProjectConfiguration()
    {
        UseAppFolder(CString::FromUtf8(std::string(ZV_SOURCE_DIR) + "/Configuration/"));
    }

    CString folder(const char* name) const { return CString::FromUtf8((root / name).string() + "/"); }
    void write(const char* folderName, const char* relative, const std::string& content) const
    {
        auto p = root / folderName / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // Writes one definition file into the scratch application folder and loads it.
    bool LoadTypes(const std::string& body)
    {
        write("app", "DocumentTypes/test.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body);
        return LoadDocumentTypeFile(folder("app") + u"DocumentTypes/test.xml",
                                    folder("app") + u"DocumentTypes/NewDocuments/");
    }

    std::filesystem::path root;
    std::vector<std::string> messages;
};

inline std::string S8(const CString& s)
{
    return s.ToUtf8();
}

inline std::string Join(const std::vector<CString>& list)
{
    std::string out;
    for (const CString& s : list)
        out += (out.empty() ? "" : ",") + s.ToUtf8();
    return out;
}
} // namespace zvtest
