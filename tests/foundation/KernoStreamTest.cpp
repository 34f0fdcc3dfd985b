#include "foundation/KernoStream.h"

#include "mfc/CException.h"
#include "mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records each write as one block; can be told to fail.
class RecordingFile : public CMemFile
{
public:
    void Write(const void* data, UINT count) override
    {
        if (fail)
            AfxThrowFileException(CFileException::diskFull, 28, u"out.htm");
        writes.push_back(count);
        CMemFile::Write(data, count);
    }
    std::vector<UINT> writes;
    bool fail = false;
};
} // namespace

TEST(KernoStreamTest, StringStreamAssignsOrAppendsOnDetach)
{
    struct Case
    {
        const char* name;
        const char16_t* before;
        const char16_t* after;
    };
    const Case cases[] = {{"empty target takes the text", u"", u"abc"}, {"text is appended", u"x", u"xabc"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString target(c.before);
        KernoStreamCString stream(-1, 64);
        ASSERT_TRUE(stream.Attach(&target));
        stream.PutChar(u'a');
        stream.PutString(u"bc");
        EXPECT_EQ(target, CString(c.before)) << "the target is touched only on detach";
        EXPECT_EQ(stream.Detach(), &target);
        EXPECT_EQ(target, CString(c.after));
        EXPECT_EQ(stream.Detach(), nullptr);
        EXPECT_EQ(stream.GetCodePage(), -1);
    }
}

TEST(KernoStreamTest, StringStreamDestructorDetaches)
{
    CString target;
    {
        KernoStreamCString stream;
        stream.Attach(&target);
        stream.PutString(u"pending");
    }
    EXPECT_EQ(target, CString(u"pending"));
}

TEST(KernoStreamTest, FileStreamWritesFullBuffersAndLongStringsDirectly)
{
    RecordingFile file;
    KernoStreamCFile stream(4, nullptr); // below 16 behaves as 16
    ASSERT_TRUE(stream.Attach(&file));
    for (int i = 0; i < 13; ++i)
        stream.PutChar(static_cast<char16_t>(u'a' + i));
    EXPECT_TRUE(file.writes.empty());
    stream.PutChar(u'n');
    ASSERT_EQ(file.writes.size(), 1u);
    EXPECT_EQ(file.writes[0], 28u) << "14 characters, two bytes each";

    stream.PutString(u"xy");
    stream.PutString(u"0123456789abcdef");
    ASSERT_EQ(file.writes.size(), 3u);
    EXPECT_EQ(file.writes[1], 4u) << "the buffer goes first";
    EXPECT_EQ(file.writes[2], 32u) << "then the string itself";
    EXPECT_EQ(stream.BufferedCount(), 0);
    EXPECT_EQ(stream.Detach(), &file);
    EXPECT_EQ(file.GetLength(), 64u);
}

TEST(KernoStreamTest, FileErrorIsReportedAndBufferDropped)
{
    RecordingFile file;
    StreamFileError error;
    KernoStreamCFile stream(16, &error);
    stream.Attach(&file);
    stream.PutString(u"abc");
    file.fail = true;
    EXPECT_FALSE(stream.Flush());
    EXPECT_EQ(error.cause, CFileException::diskFull);
    EXPECT_EQ(error.osError, 28);
    EXPECT_EQ(error.fileName, CString(u"out.htm"));
    EXPECT_EQ(stream.BufferedCount(), 0);
    file.fail = false;
    stream.PutString(u"ok");
    EXPECT_TRUE(stream.Flush());
    EXPECT_EQ(file.GetLength(), 4u) << "the stream stays usable";
    stream.Detach();
}
