#include "runmodel/ParserSource.h"

#include "foundation/ZVFileWrapper.h"
#include "mfc/CMemFile.h"
#include "runmodel/EntityCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
bool g_japaneseSystem = false;
// A detecting source over a file reads its raw bytes in chunks of this size.
constexpr std::int32_t kDetectChunk = 64 * 1024;
// A document reader as a file source sees it. The reader decodes the file to UTF-16; a memory
// file already holds UTF-16 text and answers its reads in bytes.
class ReaderSourceFile : public IParserSourceFile
{
public:
    explicit ReaderSourceFile(ZVFileWrapper& reader) : m_reader(reader) {}
    std::int64_t GetLength() override { return static_cast<std::int64_t>(m_reader.GetLength()); }
    std::int64_t Read(char16_t* units, std::int64_t maxUnits) override
    {
        const std::int64_t bytes = std::min<std::int64_t>(maxUnits, UINT_MAX / 2) * 2;
        const UINT got = m_reader.Read(units, static_cast<UINT>(bytes));
        return InMemory() ? got / 2 : got;
    }
    std::int64_t ReadBytes(std::uint8_t* bytes, std::int64_t maxBytes) override
    {
        return m_reader.ReadBytes(bytes, static_cast<UINT>(std::min<std::int64_t>(maxBytes, UINT_MAX)));
    }
    std::int64_t GetPosition() override { return static_cast<std::int64_t>(m_reader.GetPosition()); }
    void Seek(std::int64_t position) override { m_reader.Seek(position, CFile::begin); }

private:
    bool InMemory() const { return dynamic_cast<CMemFile*>(m_reader.GetFile()) != nullptr; }
    ZVFileWrapper& m_reader;
};
} // namespace

ParserSource::ParserSource(ZVFileWrapper* reader)
    : ParserSource(reader && reader->GetFile() ? new ReaderSourceFile(*reader) : nullptr)
{
    m_ownedFile.reset(m_file);
}

ParserSource::ParserSource(IParserSourceFile* file) : m_file(file)
{
    if (m_file)
    {
        try
        {
            m_startPosition = m_file->GetPosition();
        }
        catch (...)
        {
            m_startPosition = 0;
        }
    }
}

ParserSource::~ParserSource() = default;

int ParserSource::Fill()
{
    // A text source keeps its length: characters pushed back after the end are read again.
    if (!m_file)
        return 0;
    m_length = 0;
    try
    {
        std::int64_t fileLength = m_file->GetLength();
        std::int64_t wanted = 2 * fileLength;
        if (wanted <= 0 || wanted > INT32_MAX)
            return 0;
        if (m_capacity != wanted || !m_ownedBuffer)
        {
            m_ownedBuffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(wanted));
            m_capacity = static_cast<std::int32_t>(wanted);
        }
        else if (m_fileTextBytes > 0)
        {
            // The whole text is in the buffer already; keep it for units pushed back.
            m_length = static_cast<std::int32_t>(m_fileTextBytes);
            return 0;
        }
        m_start = m_cursor = m_ownedBuffer.get();
        m_position = 0;
        std::int64_t units = m_file->Read(reinterpret_cast<char16_t*>(m_start), fileLength);
        if (units < 0)
            units = 0;
        m_length = static_cast<std::int32_t>(2 * units);
        m_fileTextBytes = m_length;
    }
    catch (...)
    {
        m_length = 0;
    }
    return m_length;
}

bool ParserSource::ReadText(std::u16string& text)
{
    text.clear();
    if (!m_file)
        return false;
    Rewind();
    if (m_position >= m_length)
        Fill();
    // A file source holds the whole text once filled; U+FFFF in it is text, not the end.
    const std::int32_t units = m_length > m_position ? (m_length - m_position) / 2 : 0;
    text.resize(static_cast<std::size_t>(units));
    if (units > 0)
        std::memcpy(text.data(), m_cursor, 2 * static_cast<std::size_t>(units));
    m_cursor += 2 * units;
    m_position += 2 * units;
    return true;
}

void ParserSource::Rewind()
{
    if (m_file)
    {
        if (m_ownedBuffer && m_fileTextBytes > 0)
        {
            m_cursor = m_start;
            m_position = 0;
            m_length = static_cast<std::int32_t>(m_fileTextBytes);
            return;
        }
        try
        {
            m_file->Seek(m_startPosition);
        }
        catch (...)
        {}
        m_length = 0;
        m_position = 0;
        m_cursor = m_start;
        return;
    }
    m_cursor = m_start;
    m_position = 0;
    m_length = m_unitWidth == 1 ? m_textUnits : 2 * m_textUnits;
}

int ParserSource::SetBytes(const std::uint8_t* data, std::int32_t count)
{
    if (m_file || m_start || !data || count <= 0)
        return 0;
    m_start = m_cursor = const_cast<std::uint8_t*>(data);
    m_length = count;
    m_position = 0;
    m_textUnits = count;
    m_unitWidth = 1;
    return 1;
}

int ParserSource::SetWide(const char16_t* data, std::int32_t count)
{
    if (m_file || m_start || !data || count <= 0 || count > INT32_MAX / 2)
        return 0;
    m_start = m_cursor = reinterpret_cast<std::uint8_t*>(const_cast<char16_t*>(data));
    m_length = 2 * count;
    m_position = 0;
    m_textUnits = count;
    m_unitWidth = 2;
    return 1;
}

int ParserSource::PushBack(const char16_t* units, std::int32_t count)
{
    if (!m_start || count < 0)
        return 0;
    const std::int32_t bytes = 2 * count;
    if (m_position >= bytes)
    {
        m_cursor -= bytes;
        m_position -= bytes;
        return 1;
    }
    const std::int32_t unread = m_length - m_position;
    if (!m_ownedBuffer || m_capacity - unread < bytes)
        return 0;
    std::memmove(m_start + bytes, m_cursor, static_cast<std::size_t>(unread));
    std::memcpy(m_start, units, static_cast<std::size_t>(bytes));
    m_cursor = m_start;
    m_position = 0;
    m_length = bytes + unread;
    return 1;
}

char16_t ParserSource::GetChar()
{
    if (m_position >= m_length && Fill() == 0)
        return kEnd;
    char16_t c;
    if (m_unitWidth == 1 || m_length - m_position < 2)
    {
        c = *m_cursor; // a byte text, or the odd last byte of a UTF-16 buffer
        m_cursor += 1;
        m_position += 1;
        return c;
    }
    std::memcpy(&c, m_cursor, 2);
    m_cursor += 2;
    m_position += 2;
    return c;
}

char16_t ParserSource::GetByte()
{
    if (m_position >= m_length && Fill() == 0)
        return kEnd;
    char16_t c = *m_cursor;
    m_cursor += 1;
    m_position += 1;
    return c;
}

char16_t ParserSource::PeekChar()
{
    if (m_position >= m_length && Fill() == 0)
        return kEnd;
    if (m_unitWidth == 1 || m_length - m_position < 2)
        return *m_cursor;
    char16_t c;
    std::memcpy(&c, m_cursor, 2);
    return c;
}

EcodingDetectParserSource::EcodingDetectParserSource()
{
    m_unitWidth = 1;
    ResetStatistics();
}

EcodingDetectParserSource::EcodingDetectParserSource(IParserSourceFile* file) : ParserSource(file)
{
    m_unitWidth = 1;
    ResetStatistics();
}

int EcodingDetectParserSource::Fill()
{
    if (!m_file)
        return 0;
    m_length = 0;
    if (!m_ownedBuffer)
    {
        m_ownedBuffer = std::make_unique<std::uint8_t[]>(kDetectChunk);
        m_capacity = kDetectChunk;
    }
    m_start = m_cursor = m_ownedBuffer.get();
    m_position = 0;
    try
    {
        std::int64_t n = m_file->ReadBytes(m_start, m_capacity);
        m_length = n > 0 ? static_cast<std::int32_t>(n) : 0;
    }
    catch (...)
    {
        m_length = 0;
    }
    return m_length;
}

void EcodingDetectParserSource::Rewind()
{
    if (m_file)
    {
        try
        {
            m_file->Seek(m_startPosition);
        }
        catch (...)
        {}
        m_length = 0;
        m_position = 0;
        m_cursor = m_start;
    }
    else
        ParserSource::Rewind();
    ResetStatistics();
}

int EcodingDetectParserSource::PushBack(const char16_t* units, std::int32_t count)
{
    m_skipCount = 2 * count;
    return ParserSource::PushBack(units, count);
}

char16_t EcodingDetectParserSource::GetChar()
{
    char16_t c = ParserSource::GetChar();
    if (m_skipCount > 1)
        --m_skipCount;
    else
        Count(c);
    return c;
}

char16_t EcodingDetectParserSource::GetByte()
{
    char16_t c = ParserSource::GetByte();
    if (m_skipCount > 1)
        --m_skipCount;
    else
        Count(c);
    return c;
}

void EcodingDetectParserSource::Count(char16_t b)
{
    if (b == kEnd)
        return;
    ++m_total;
    if (b <= 0x7F)
    {
        ++m_ascii;
        if (b <= 8 || b == 11 || b == 12 || (b >= 14 && b <= 31))
            ++m_control;
    }
    if (m_japaneseKind == 0 && m_japaneseState != 5)
    {
        switch (m_japaneseState)
        {
        case 0:
            if (b == 0x1B)
                m_japaneseKind = 1;
            else if ((b >= 0x81 && b <= 0x8D) || (b >= 0x8F && b <= 0x9F))
                m_japaneseKind = 2;
            else if (b == 0x8E)
                m_japaneseState = 1;
            else if (b >= 0xA1 && b <= 0xDF)
                m_japaneseState = 4;
            else if (b >= 0xE0 && b <= 0xEF)
                m_japaneseState = 2;
            else if (b >= 0xF0 && b <= 0xFE)
                m_japaneseKind = 3;
            break;
        case 1:
            if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xA0) || (b >= 0xE0 && b <= 0xFC))
                m_japaneseKind = 2;
            break;
        case 2:
            if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xA0))
                m_japaneseKind = 2;
            else if (b == 0xFD || b == 0xFE)
                m_japaneseKind = 3;
            break;
        case 4:
            if (b >= 0xF0 && b <= 0xFE)
                m_japaneseKind = 3;
            else if (b >= 0xE0 && b <= 0xEF)
                m_japaneseState = 3;
            break;
        case 3:
            if (b > 0x80 && b < 0xA0 && b != 0x8E)
                m_japaneseKind = 2;
            else if (b == 0xFD || b == 0xFE)
                m_japaneseKind = 3;
            break;
        }
    }
    if (m_utf8Pending >= 1 && m_utf8Pending <= 3)
    {
        if (b >= 0x80 && b <= 0xBF)
        {
            if (m_utf8Pending == 1)
                m_utf8Valid += 2;
            else if (m_utf8Pending == 2)
            {
                m_utf8Pending = 3;
                return;
            }
            else
                m_utf8Valid += 3;
        }
        m_utf8Pending = 0;
        return;
    }
    if (b > 0x7F)
    {
        if (b >= 0xC0 && b <= 0xDF)
            m_utf8Pending = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            m_utf8Pending = 2;
    }
}

int EcodingDetectParserSource::DetectedCodePage() const
{
    if (m_total <= 1)
        return -1;
    if (m_ascii == m_total)
        return m_control == 0 ? EntityCodec::GetDefaultCodePage() : -1;
    if (static_cast<double>(m_utf8Valid) / (m_total - m_ascii) * 100.0 >= 98.0)
        return 65001;
    if (m_japaneseKind == 2)
        return 932;
    if (m_japaneseKind == 3)
        return 51932;
    return -1;
}

void EcodingDetectParserSource::ResetStatistics()
{
    m_skipCount = 0;
    m_japaneseKind = 0;
    m_utf8Pending = 0;
    m_total = m_ascii = m_control = m_utf8Valid = 0;
    // A UTF-16 text keeps its unit width, or rewinding for a second pass would read it as bytes.
    if (m_file || !m_start)
        m_unitWidth = 1;
    m_japaneseState = g_japaneseSystem ? 0 : 5;
}

void EcodingDetectParserSource::SetJapaneseSystem(bool japanese)
{
    g_japaneseSystem = japanese;
}
