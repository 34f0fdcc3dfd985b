#pragma once
// The in-memory form of a hive and its text file. The file is UTF-8, one key header per key
// ("[Software\Ostrane]", with %XXXX for the few characters a header cannot show) followed by
// its values, one per line:
//
//   ZELVANE REGISTRY 1
//   [Software\Ostrane\Zelvane]
//   @=sz:"default value"
//   "Window Count"=dword:00000002
//   "Recent"=multi:"a.html","b.html"
//   "Blob"=hex:00,ff
//
// Any value whose bytes the typed forms cannot reproduce exactly is written as hex(type).

#include "win/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace RegistryFile
{
struct Value
{
    std::u16string name;
    std::u16string folded; // the name compared case-insensitively
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key
{
    std::u16string name;
    std::map<std::u16string, std::unique_ptr<Key>> subkeys; // by folded name
    std::vector<Value> values;
    FILETIME lastWrite{};
    bool isVolatile = false;
};

struct ParseReport
{
    std::size_t damagedLines = 0;
    std::size_t firstDamagedLine = 0; // 1-based
};

std::u16string fold(std::u16string_view name);
std::string serialize(const Key& root);
// Adds what the text holds to root; unreadable lines are skipped and counted.
ParseReport parse(std::string_view text, Key& root, FILETIME loadTime);
} // namespace RegistryFile
