#pragma once

#include <cstdint>

class CArchive;

// How many line breaks go around a tag and its contents: four groups (before the start tag,
// before the contents, after the contents, after the end tag) of count, minimum and maximum.
// A second value of the same shape serves as the mask of the numbers that were given.
struct TagLineBreaks
{
    std::uint8_t bytes[12] = {};

    std::uint8_t* Group(int index) { return bytes + 3 * index; }

    static bool Equals(const TagLineBreaks& a, const TagLineBreaks& b);
    static void Fill(TagLineBreaks& value, std::uint8_t byte);
    static void FillGroup(std::uint8_t* group, std::uint8_t byte);
    // Loads or stores the twelve bytes in order; archive errors are the archive's exceptions.
    static void Serialize(TagLineBreaks& value, CArchive& archive);
};

// The tag files' entityencode keyword: 1 "always", 2 "never" (any case), 0 otherwise.
int ParseEntityEncodeKeyword(const char16_t* text);
