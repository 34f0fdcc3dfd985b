#pragma once
// Small text and platform utilities shared across the program.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Bucket count for a hash table expected to hold n entries: the first of a fixed list
// of primes not below 6n/5.
std::uint32_t PickHashTableSize(std::uint32_t expected);

void SplitTokens(std::u16string_view text, std::vector<std::u16string>& out, std::u16string_view delimiters);
void SplitLines(std::u16string_view text, std::vector<std::u16string>& out);
void SplitWords(std::u16string_view text, std::vector<std::u16string>& out);
std::u16string JoinNames(const std::vector<std::u16string>* names);

class CStringArray;
// SplitWords into a string array (emptied first).
void SplitWordsToArray(std::u16string_view text, CStringArray& out);

// Current local date (short form) and time without seconds.
std::u16string GetDateTimeText();

// Shortens the text with "..." until its measured width fits; from the start or the end.
// The measure gives a text's width in pixels in the caller's device context.
void EllipsizeTextToWidth(const std::function<int(std::u16string_view)>& measure, std::u16string& text,
                          int width, bool fromStart);

// Line-end modes: 10 (LF), 13 (CR), 0x0D0A (CR LF). Returns the new length.
std::size_t ConvertLineEndings(std::u16string& text, int mode);
void RemoveLineBreaks(std::u16string& text);
void StripLeadingChar(std::u16string& text, char16_t c);
// The user-interface language decides how mnemonics are stripped ("jpn" keeps text before "(&").
void StripMenuMnemonic(std::u16string& text, std::u16string_view uiLanguage = u"");
// Flag 1: any line break matches any line break; flag 2: compare without case.
bool CompareTextFlags(const char16_t* a, const char16_t* b, int flags);
bool GetNamePrefix(std::u16string_view name, std::u16string& out);
bool GetLocalName(std::u16string_view name, std::u16string& out);
bool IsProgramCommentMarker(std::u16string_view keyword);
bool IsSSIDirective(std::u16string_view keyword);
// Pairs of upper-case hex digits to bytes, followed by a 0 byte.
std::vector<std::uint8_t> HexPairsToBytes(std::size_t count, const char16_t* chars);
inline int ClampNonNegative(int v)
{
    return v < 0 ? 0 : v;
}

struct BackgroundInfo
{
    BackgroundInfo();
    std::uint32_t colour;
    std::uint32_t position;
    float opacity;
    std::u16string image;
    std::uint8_t flags;
};

struct JSArgumentInfo
{
    std::u16string text;
    long long offset; // negative when offsets are not tracked
    long long length;
};

// A script argument list split at top-level commas.
class JSArgumentList
{
public:
    JSArgumentList(const char16_t* text, long long startOffset);
    const std::vector<JSArgumentInfo>& GetArguments() const { return m_args; }
    const std::u16string& GetSource() const { return m_source; }

private:
    std::u16string m_source;
    std::vector<JSArgumentInfo> m_args;
};
