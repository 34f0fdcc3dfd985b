#include "ConfigTestFolders.h"

#include "foundation/MailAndCrashLogs.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{
using MailAndCrashLogsTest = ConfigFoldersTest;

TEST_F(MailAndCrashLogsTest, CrashLogsKeepTheLastFive)
{
    CString folder;
    ASSERT_TRUE(GetCrashLogFolder(folder));
    EXPECT_EQ(folder, path("user", "CrashLogs"));
    for (int n = 1; n <= 5; ++n)
        write("user", ("CrashLogs/Zelvane crash log (" + std::to_string(n) + ").mdmp").c_str(), "old");
    write("user", "CrashLogs/Zelvane crash log (0).mdmp", "ignored");
    ResetCrashDumpOnceFlag();
    EXPECT_TRUE(WriteCrashDump(11));
    EXPECT_FALSE(has("user", "CrashLogs/Zelvane crash log (1).mdmp"));
    EXPECT_TRUE(has("user", "CrashLogs/Zelvane crash log (6).mdmp"));
    EXPECT_NE(read("user", "CrashLogs/Zelvane crash log (6).mdmp").find("signal 11"), std::string::npos);
    EXPECT_FALSE(WriteCrashDump(11)) << "one crash log per run";

    std::filesystem::remove_all(root / "user/CrashLogs");
    ResetCrashDumpOnceFlag();
    EXPECT_TRUE(WriteCrashDump(6));
    EXPECT_TRUE(has("user", "CrashLogs/Zelvane crash log (1).mdmp"));
}

TEST_F(MailAndCrashLogsTest, ZipExtraction)
{
    const std::string zipPath = (root / "a.zip").string();
    zipFile zip = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    const struct
    {
        const char* name;
        const char* content;
    } entries[] = {
        {"img/", ""}, {"a/b/c.txt", "deep"}, {"top.txt", "new"}, {"../evil.txt", "x"}, {"/abs.txt", "x"}};
    for (const auto& e : entries)
    {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, e.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6),
                  ZIP_OK);
        zipWriteInFileInZip(zip, e.content, static_cast<unsigned>(std::strlen(e.content)));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);

    write("out", "top.txt", "old");
    unzFile unz = unzOpen(zipPath.c_str());
    ASSERT_NE(unz, nullptr);
    EXPECT_EQ(ExtractZipArchive(unz, folder("out"), false, false), 0);
    unzClose(unz);
    EXPECT_TRUE(std::filesystem::is_directory(root / "out/img"));
    EXPECT_EQ(read("out", "a/b/c.txt"), "deep");
    EXPECT_EQ(read("out", "top.txt"), "new") << "existing files are replaced";
    EXPECT_FALSE(std::filesystem::exists(root / "evil.txt")) << "names leaving the target are refused";
    EXPECT_FALSE(std::filesystem::exists("/abs.txt"));

    unz = unzOpen(zipPath.c_str());
    EXPECT_EQ(ExtractZipArchive(unz, folder("flat"), true, true), 0);
    unzClose(unz);
    EXPECT_FALSE(std::filesystem::exists(root / "flat/img"));
    EXPECT_EQ(read("flat", "c.txt"), "deep");
}

TEST_F(MailAndCrashLogsTest, LocalFileForURL)
{
    write("app", "x.html", "x");
    CString local;
    void* lock = reinterpret_cast<void*>(1);
    CString url = CString(u"file://") + path("app", "x.html");
    EXPECT_TRUE(GetLocalFileForURL(url, local, &lock, false));
    EXPECT_EQ(local, path("app", "x.html"));
    EXPECT_EQ(lock, nullptr);
    EXPECT_FALSE(GetLocalFileForURL(CString(u"file:///no/such.html"), local, &lock, false));
    EXPECT_TRUE(local.IsEmpty());
}

TEST_F(MailAndCrashLogsTest, MailCommandLine)
{
    MapiMail mail;
    mail.SetSubject(CString(u"Page: a b"));
    mail.SetNoteText(CString(u"see $(rm -rf ~)"));
    mail.AddRecipient(CString(u"--help"));
    mail.AddRecipient(CString(u"c@example.org"), MapiMail::kCc);
    mail.AddAttachment(CString(u"/tmp/a b.html"));
    const std::vector<std::string> expected{"xdg-email", "--utf8",          "--subject", "Page: a b",
                                            "--body",    "see $(rm -rf ~)", "--attach",  "/tmp/a b.html",
                                            "--cc",      "c@example.org",   "--",        "--help"};
    EXPECT_EQ(mail.BuildCommand(), expected);
}
} // namespace
