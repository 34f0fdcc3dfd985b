#pragma once
// A scratch set of Configuration folders (application, locale, user; no all-users folder)
// under the test's scratch folder, installed for the duration of a test.

#include "foundation/ConfigurationFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ConfigFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root =
            std::filesystem::path(tmp ? tmp : "/tmp/zv-foundation") / info->test_suite_name() / info->name();
        std::filesystem::remove_all(root);
        for (const char* d : {"app", "locale", "user"})
            std::filesystem::create_directories(root / d);
        ConfigurationFolderSettings s;
        s.appFolder = folder("app");
        s.localeFolder = folder("locale");
        s.userFolder = folder("user");
        s.allUsersFolder = folder("allusers");
        SetConfigurationFolders(s);
    }
    void TearDown() override { SetConfigurationFolders({}); }

    CString folder(const char* name) const { return CString::FromUtf8((root / name).string() + "/"); }
    CString path(const char* folderName, const char* relative) const { return folder(folderName) + relative; }
    void write(const char* folderName, const char* relative, const std::string& content) const
    {
        auto p = root / folderName / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    bool has(const char* folderName, const char* relative) const
    {
        return std::filesystem::exists(root / folderName / relative);
    }
    std::string read(const char* folderName, const char* relative) const
    {
        std::ifstream in(root / folderName / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path root;
};
