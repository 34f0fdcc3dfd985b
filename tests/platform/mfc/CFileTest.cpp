#include "mfc/CFile.h"
#include "mfc/CArchive.h"
#include "mfc/CMemFile.h"
#include "mfc/CStdioFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace
{

namespace fs = std::filesystem;

class CFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("ZV_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(root ? root : fs::temp_directory_path().string()) / "CFileTest" / info->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }

    CString path(const char* name) const { return CString::FromUtf8((m_dir / name).string()); }

    std::string contents(const char* name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void put(const char* name, const std::string& text) const
    {
        std::ofstream out(m_dir / name, std::ios::binary);
        out << text;
    }

    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    fs::path m_dir;
};

TEST_F(CFileTest, WritesReadsSeeksAndReportsNames)
{
    {
        CFile f(path("data.bin"), CFile::modeCreate | CFile::modeReadWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
        EXPECT_STREQ(buf, "world");
        EXPECT_EQ(f.GetFileName().ToUtf8(), "data.bin");
        EXPECT_EQ(f.GetFileTitle().ToUtf8(), "data");
        EXPECT_EQ(f.GetFilePath().ToUtf8(), (m_dir / "data.bin").string());
        f.Close();
    }
    EXPECT_EQ(contents("data.bin"), "hello world");

    CFile f(path("data.bin"), CFile::modeWrite | CFile::modeNoTruncate | CFile::modeCreate);
    f.SeekToEnd();
    f.Write("!", 1);
    f.SetLength(5);
    f.Close();
    EXPECT_EQ(contents("data.bin"), "hello");

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path("data.bin"), status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(CString(status.m_szFullName).ToUtf8(), (m_dir / "data.bin").string());
    EXPECT_FALSE(status.m_attribute & CFile::directory);
    EXPECT_FALSE(CFile::GetStatus(path("missing"), status));
}

TEST_F(CFileTest, SharedHandleReadsTheSameFileAndLeavesItOpen)
{
    put("shared.txt", "abcdef");
    CFile owner(path("shared.txt"), CFile::modeRead);
    owner.Seek(2, CFile::begin);
    {
        CFile borrower(owner.m_hFile);
        char buf[2] = {};
        EXPECT_EQ(borrower.Read(buf, 2), 2u);
        EXPECT_EQ(std::string(buf, 2), "cd");
    }
    char c = 0;
    EXPECT_EQ(owner.Read(&c, 1), 1u) << "the owner's handle is still open";
    EXPECT_EQ(c, 'e');
}

TEST_F(CFileTest, OpenFailuresGiveTheirCause)
{
    put("plain", "x");
    struct Case
    {
        const char* name;
        const char* file;
        UINT flags;
        int cause;
    };
    const Case cases[] = {
        {"missing file", "missing.txt", CFile::modeRead, CFileException::fileNotFound},
        {"missing folder", "nofolder/x.txt", CFile::modeCreate | CFile::modeWrite,
         CFileException::fileNotFound},
        {"file used as folder", "plain/x.txt", CFile::modeRead, CFileException::badPath},
        {"folder opened as file", ".", CFile::modeRead, CFileException::accessDenied},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFile f;
        CFileException error;
        EXPECT_FALSE(f.Open(path(c.file), c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        try
        {
            CFile thrown(path(c.file), c.flags);
            ADD_FAILURE() << "the constructor must throw";
        }
        catch (CFileException* e)
        {
            EXPECT_EQ(e->m_cause, c.cause);
            e->Delete();
        }
    }
}

TEST_F(CFileTest, AFailedRewriteLeavesThePreviousFileIntact)
{
    put("doc.txt", "original");
    struct Case
    {
        const char* name;
        std::function<void(CFile&)> finish;
        const char* expected;
    };
    const Case cases[] = {
        {"abort", [](CFile& f) { f.Abort(); }, "original"},
        {"exception unwinding", [](CFile&) { AfxThrowArchiveException(CArchiveException::genericException); },
         "original"},
        {"close replaces", [](CFile& f) { f.Close(); }, "replacement"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        put("doc.txt", "original");
        try
        {
            CFile f(path("doc.txt"), CFile::modeCreate | CFile::modeWrite);
            f.Write("replacement", 11);
            EXPECT_EQ(contents("doc.txt"), "original") << "not replaced while writing";
            c.finish(f);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        EXPECT_EQ(contents("doc.txt"), c.expected);
        EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
    }

    // A file closed by its destructor in normal flow is written.
    {
        CFile f(path("doc.txt"), CFile::modeCreate | CFile::modeWrite);
        f.Write("by destructor", 13);
    }
    EXPECT_EQ(contents("doc.txt"), "by destructor");
}

// Holds the file-size limit low, so that writes fail as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit low = m_old;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(CFileTest, AWriteErrorIsReportedAndKeepsThePreviousFile)
{
    put("big.txt", "previous");
    const std::string block(4096, 'x');
    int writeCause = -1;
    int closeCause = -1;
    {
        CFile f(path("big.txt"), CFile::modeCreate | CFile::modeWrite);
        FileSizeLimit limit(1024);
        try
        {
            f.Write(block.data(), static_cast<UINT>(block.size()));
        }
        catch (CFileException* e)
        {
            writeCause = e->m_cause;
            e->Delete();
        }
        try
        {
            f.Close();
        }
        catch (CFileException* e)
        {
            closeCause = e->m_cause;
            e->Delete();
        }
    }
    EXPECT_EQ(writeCause, CFileException::diskFull);
    EXPECT_NE(closeCause, -1) << "closing after a failed write does not report success";
    EXPECT_EQ(contents("big.txt"), "previous");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(CFileTest, ArchiveRoundTripThroughAFile)
{
    {
        CFile f(path("store.bin"), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        ar << CString(u"name") << static_cast<DWORD>(7);
        ar.WriteCount(3);
        ar.Close();
        f.Close();
    }
    CFile f(path("store.bin"), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString name;
    DWORD value = 0;
    ar >> name >> value;
    EXPECT_EQ(name.ToUtf8(), "name");
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(ar.ReadCount(), 3u);
    ar.Close();
    EXPECT_EQ(f.GetPosition(), f.GetLength()) << "closing a loading archive gives back its read-ahead";
}

TEST_F(CFileTest, StdioFileReadsLinesAndWritesUtf8)
{
    put("lines.txt", "first\r\nsecond\n\nl\xC3\xA4st");
    CStdioFile in(path("lines.txt"), CFile::modeRead | CFile::typeText);
    std::vector<std::string> lines;
    CString line;
    while (in.ReadString(line))
    {
        lines.push_back(line.ToUtf8());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "l\xC3\xA4st"}));

    CStdioFile binary(path("lines.txt"), CFile::modeRead | CFile::typeBinary);
    ASSERT_TRUE(binary.ReadString(line));
    EXPECT_EQ(line.ToUtf8(), "first\r");
    EXPECT_EQ(binary.GetPosition(), 7u) << "the position counts only what was handed out";
    char c = 0;
    EXPECT_EQ(binary.Read(&c, 1), 1u);
    EXPECT_EQ(c, 's');

    {
        CStdioFile out(path("out.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        out.WriteString(u"\u00E9t\u00E9\n");
        out.WriteString(u"two\n");
    }
    EXPECT_EQ(contents("out.txt"), "\xC3\xA9t\xC3\xA9\ntwo\n");
}

TEST(CMemFile, GrowsSeeksAndHandsOverItsBuffer)
{
    CMemFile file(4);
    file.Write("abcdef", 6);
    EXPECT_EQ(file.GetLength(), 6u);
    file.Seek(-2, CFile::end);
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, sizeof buf), 2u);
    EXPECT_STREQ(buf, "ef");
    file.Seek(10, CFile::begin);
    EXPECT_EQ(file.GetLength(), 10u) << "seeking past the end extends the file";
    try
    {
        file.Seek(-11, CFile::current);
        ADD_FAILURE() << "a seek before the start must raise";
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
    const auto n = file.GetLength();
    BYTE* p = file.Detach();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 6), "abcdef");
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(file.GetLength(), 0u);
    free(p);
}

TEST(CMemFile, AttachedFixedBufferIsReadableAndNeverGrows)
{
    BYTE storage[4] = {'w', 'x', 'y', 'z'};
    CMemFile file(storage, sizeof storage);
    char buf[4] = {};
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "wxyz");
    file.SeekToBegin();
    file.Write("AB", 2);
    EXPECT_EQ(storage[0], 'A');
    try
    {
        file.Write("CDEF", 4);
        ADD_FAILURE() << "a fixed buffer must not grow";
    }
    catch (CMemoryException* e)
    {
        e->Delete();
    }
    EXPECT_TRUE(file.IsKindOf(RUNTIME_CLASS(CFile)));
}

} // namespace
