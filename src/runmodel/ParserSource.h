#pragma once

#include "runmodel/NodeList.h"

#include <cstdint>
#include <memory>
#include <string>

class ZVFileWrapper;

// What a file source needs of the document's file: its length, its text as UTF-16 units, its
// raw bytes, and its position. File errors are thrown as exceptions.
class IParserSourceFile
{
public:
    virtual ~IParserSourceFile() = default;
    virtual std::int64_t GetLength() = 0;
    virtual std::int64_t Read(char16_t* units, std::int64_t maxUnits) = 0;
    virtual std::int64_t ReadBytes(std::uint8_t* bytes, std::int64_t maxBytes) = 0;
    virtual std::int64_t GetPosition() = 0;
    virtual void Seek(std::int64_t position) = 0;
};

// Hands out the code units of a text or a file one at a time; contexts keep a stack of them.
class ParserSource : public Node
{
public:
    static constexpr char16_t kEnd = 0xFFFF;

    ParserSource() = default;
    explicit ParserSource(IParserSourceFile* file);
    // A source over a document reader (not owned): its decoded text, read on the first GetChar.
    explicit ParserSource(ZVFileWrapper* reader);
    virtual ~ParserSource();
    ParserSource(const ParserSource&) = delete;
    ParserSource& operator=(const ParserSource&) = delete;

    virtual int Fill();
    virtual void Rewind();
    virtual int SetBytes(const std::uint8_t* data, std::int32_t count);
    virtual int SetWide(const char16_t* data, std::int32_t count);
    virtual int PushBack(const char16_t* units, std::int32_t count);
    virtual char16_t GetChar();
    virtual char16_t GetByte();
    virtual char16_t PeekChar();

    // The whole decoded text of a file source from its start (the source is left at its end);
    // false for a source without a file.
    bool ReadText(std::u16string& text);

    std::int32_t Position() const { return m_position; }
    std::int32_t UnitWidth() const { return m_unitWidth; }

protected:
    std::uint8_t* m_start = nullptr;
    std::uint8_t* m_cursor = nullptr;
    std::int32_t m_position = 0;
    std::int32_t m_length = 0;
    std::int32_t m_capacity = 0;
    std::int32_t m_unitWidth = 2;
    IParserSourceFile* m_file = nullptr;
    std::unique_ptr<IParserSourceFile> m_ownedFile; // the view of a document reader
    std::unique_ptr<std::uint8_t[]> m_ownedBuffer;
    std::int64_t m_startPosition = 0;
    std::int32_t m_textUnits = 0;
    std::int64_t m_fileTextBytes = 0;
};

// A source that also counts the bytes it hands out and names the likely code page from them.
class EcodingDetectParserSource : public ParserSource
{
public:
    EcodingDetectParserSource();
    explicit EcodingDetectParserSource(IParserSourceFile* file);

    int Fill() override;
    void Rewind() override;
    int PushBack(const char16_t* units, std::int32_t count) override;
    char16_t GetChar() override;
    char16_t GetByte() override;
    virtual int DetectedCodePage() const;
    virtual void ResetStatistics();

    // Whether the system's character set is the Japanese one; set by the platform layer.
    static void SetJapaneseSystem(bool japanese);

private:
    void Count(char16_t unit);

    std::int32_t m_skipCount = 0;
    std::int32_t m_japaneseKind = 0;
    std::int32_t m_japaneseState = 5;
    std::int32_t m_utf8Pending = 0;
    std::int32_t m_total = 0;
    std::int32_t m_ascii = 0;
    std::int32_t m_control = 0;
    std::int32_t m_utf8Valid = 0;
};
