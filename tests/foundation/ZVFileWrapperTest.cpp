#include "foundation/ZVFileWrapper.h"
#include "foundation/EncodingDetection.h"

#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
class ZVFileWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        auto dir = std::filesystem::path(tmp ? tmp : "/tmp/zv-foundation") / "wrapper";
        std::filesystem::create_directories(dir);
        path = CString::FromUtf8(
            (dir / ::testing::UnitTest::GetInstance()->current_test_info()->name()).string());
    }
    void put(const std::string& bytes) const { std::ofstream(path.ToUtf8(), std::ios::binary) << bytes; }
    CString path;
};

TEST_F(ZVFileWrapperTest, MemoryFilesHoldUtf16Text)
{
    CMemFile mem;
    const std::u16string text = u"<?xml version=\"1.0\"?><a/>";
    mem.Write(text.data(), static_cast<UINT>(text.size() * 2));
    ZVFileWrapper wrapper;
    wrapper.Attach(&mem);
    EXPECT_EQ(wrapper.DetermineEncoding(), 1200);
    wrapper.SetEncoding(932);
    EXPECT_EQ(wrapper.DetermineEncoding(), 1200) << "SetEncoding is ignored";
    EXPECT_FALSE(wrapper.DetectBOMEncoding());
    CString all;
    EXPECT_GT(wrapper.ReadAllText(all), 0);
    EXPECT_EQ(all, CString(text.c_str()));
    CString declaration;
    EXPECT_TRUE(wrapper.GetXmlDeclaration(declaration));
    EXPECT_EQ(declaration.ToUtf8(), "<?xml version=\"1.0\"?>");
}

TEST_F(ZVFileWrapperTest, PlainFilesGetAZVFile)
{
    put("\xEF\xBB\xBF"
        "caf\xC3\xA9 \xE9");
    CString direct;
    {
        ZVFile file(path.GetString(), CFile::modeRead, 65001);
        file.ReadAllText(direct, false);
    }
    CFile plain(path.GetString(), CFile::modeRead);
    {
        ZVFileWrapper wrapper;
        wrapper.Attach(&plain);
        ASSERT_NE(dynamic_cast<ZVFile*>(wrapper.GetFile()), nullptr);
        CString viaWrapper;
        wrapper.ReadAllText(viaWrapper);
        EXPECT_EQ(viaWrapper, direct);
        EXPECT_EQ(wrapper.GetFilePath(), plain.GetFilePath());
    }
    EXPECT_EQ(plain.GetPosition(), 0u) << "the plain file stays open and usable";
    plain.Close();
}

TEST_F(ZVFileWrapperTest, UiLanguageFallbackOnRead)
{
    put("caf\xE9 ok");
    SetEncodingPolicyServices({nullptr, nullptr, nullptr, [] { return 1251; }, nullptr});
    ZVFile file(path.GetString(), CFile::modeRead, 65001);
    ZVFileWrapper wrapper(true);
    wrapper.Attach(&file);
    char16_t buffer[16] = {};
    const UINT n = wrapper.Read(buffer, sizeof buffer);
    EXPECT_EQ(std::u16string(buffer, n), u"caf\u0439 ok");
    SetEncodingPolicyServices({});
}

TEST_F(ZVFileWrapperTest, ReadTextFile)
{
    CString text(u"junk");
    int cp = -7;
    EXPECT_EQ(ReadTextFile(CString(u"/no/such/file"), text, cp), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(cp, -7);

    put(std::string("\xFF\xFEh\0i\0!\0!\0!\0", 12));
    bool bom = false;
    EXPECT_EQ(ReadTextFile(path, text, cp, bom), 5);
    EXPECT_EQ(text.ToUtf8(), "hi!!!");
    EXPECT_EQ(cp, 1200);
    EXPECT_TRUE(bom);
}
} // namespace

#include "foundation/LocalizedFormat.h"
#include "foundation/ZVFWStream.h"

namespace
{
TEST_F(ZVFileWrapperTest, StreamOpensOnDemandAndReportsLockedFiles)
{
    put("0123456789");
    ZVFWStream reader(CString(u":") + path, false, false);
    EXPECT_EQ(CString(reader.GetPath()), path);
    char buffer[4];
    EXPECT_EQ(reader.Read(4, buffer), 4u);
    EXPECT_EQ(reader.GetLength(), 10u);
    reader.Seek(8);
    EXPECT_EQ(reader.GetPosition(), 8u);

    std::vector<CString> shown;
    SetMessageBoxPresenter([&](const MessageBoxRequest& r) {
        shown.push_back(r.text);
        return 1;
    });
    ZVFWStream locked(CString(u"/no/such/folder/x.png"), true, true);
    EXPECT_EQ(locked.Read(4, buffer), 0u);
    EXPECT_EQ(locked.GetLength(), 0u);
    EXPECT_EQ(shown.size(), 2u) << "each attempt reports the failure";
    SetMessageBoxPresenter(nullptr);
}
} // namespace
