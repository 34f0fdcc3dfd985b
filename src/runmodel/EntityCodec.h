#pragma once

#include <cstdint>
#include <string>

// Named and numeric character references for one document code page: which name stands for a
// character when text is written, which character a name stands for when text is read, and
// what a numeric reference in the Windows-1252 control block really means.
class EntityCodec
{
public:
    struct Entry
    {
        std::int64_t code;
        const char16_t* name;
    };
    struct CodeMapping
    {
        std::int64_t code;
        std::int64_t character;
    };

    // -1 takes the default code page.
    explicit EntityCodec(int codePage = -1);
    ~EntityCodec();
    EntityCodec(const EntityCodec&) = delete;
    EntityCodec& operator=(const EntityCodec&) = delete;

    void SetCodePage(int codePage);
    int GetCodePage() const { return m_codePage; }
    bool IsDefaultCodePage() const { return m_isDefault; }

    // The name without "&" and ";", "#" and the decimal code, or null. The numeric form stays
    // valid until the next call on this codec.
    const char16_t* GetEntityForChar(char16_t c);
    // GetEntityForChar's answers for the ASCII units, indexed by unit.
    const char16_t* const* AsciiEntityNames() const;
    // A leading "&" and a trailing ";" are dropped; names are case-sensitive.
    const Entry* LookupEntity(const char16_t* name) const;
    char16_t MapNumericCharacter(std::uint32_t code) const;

    // The built-in tables, for their tests.
    static const Entry* HtmlEntities(std::size_t& count);

    // Settings owned by later parts of the program; tests may set them.
    static void SetBidirectionalLocale(bool on);
    static void SetSystemDefaultCodePage(int codePage);
    static int GetDefaultCodePage();

    struct Encode;
    struct Decode;
    struct CharCodeMap;

private:
    int m_codePage = -1;
    const Encode* m_encode = nullptr;
    const Decode* m_decode = nullptr;
    const CharCodeMap* m_secondMap = nullptr;
    const CharCodeMap* m_numericMap = nullptr;
    std::u16string m_scratch;
    bool m_isDefault = false;
};
