#include "css/StyleIdentifiers.h"

#include "foundation/U16Bridge.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace css
{
namespace
{

struct NameRow
{
    int32_t id;
    const char16_t* name;
};

constexpr NameRow kPropertyRows[] = {
#include "css/StylePropertyTable.inc"
};
constexpr NameRow kValueRows[] = {
#include "css/StyleValueTable.inc"
};
constexpr NameRow kFeatureRows[] = {
#include "css/MediaFeatureTable.inc"
};
static_assert(std::size(kPropertyRows) == kStylePropertyCount);
static_assert(std::size(kValueRows) == kStyleValueKeywordCount);
static_assert(std::size(kFeatureRows) == kMediaQueryFeatureCount);

struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>()(s); }
};
using NameMap = std::unordered_map<std::u16string, int32_t, NameHash, std::equal_to<>>;

// Lower-cases a short name into a buffer, so that most lookups allocate nothing.
class LowerKey
{
public:
    explicit LowerKey(std::u16string_view name, bool dropHyphens = false)
    {
        if (name.size() > kInline)
        {
            m_long = LowerAscii(name);
            if (dropHyphens)
                std::erase(m_long, u'-');
            m_view = m_long;
            return;
        }
        size_t n = 0;
        for (char16_t c : name)
        {
            if (dropHyphens && c == u'-')
                continue;
            m_buffer[n++] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        }
        m_view = std::u16string_view(m_buffer, n);
    }
    std::u16string_view view() const { return m_view; }

private:
    static constexpr size_t kInline = 64;
    char16_t m_buffer[kInline];
    std::u16string m_long;
    std::u16string_view m_view;
};

NameMap buildMap(const NameRow* rows, size_t count, bool dropHyphens)
{
    NameMap map;
    map.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        std::u16string key = LowerAscii(rows[i].name);
        if (dropHyphens)
            std::erase(key, u'-');
        map.emplace(std::move(key), rows[i].id);
    }
    return map;
}

constexpr char16_t fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Open addressing over the lower-cased names of one table, for the lookups every parsed
// identifier makes: the name is hashed and compared as given, letters folded, never copied.
// The first row of a name keeps it, as with the maps.
class NameIndex
{
public:
    NameIndex(const NameRow* rows, size_t count)
    {
        size_t size = 16;
        while (size < count * 4)
            size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
        for (size_t i = 0; i < count; ++i)
        {
            std::u16string key = LowerAscii(rows[i].name);
            size_t at = hash(key) & m_mask;
            while (m_slots[at].used && m_slots[at].key != key)
                at = (at + 1) & m_mask;
            if (!m_slots[at].used)
                m_slots[at] = {std::move(key), rows[i].id, true};
        }
    }

    int32_t Find(std::u16string_view name) const
    {
        for (size_t at = hash(name) & m_mask;; at = (at + 1) & m_mask)
        {
            const Slot& slot = m_slots[at];
            if (!slot.used)
                return 0;
            if (slot.key.size() == name.size() && sameFolded(name, slot.key))
                return slot.id;
        }
    }

private:
    struct Slot
    {
        std::u16string key;
        int32_t id = 0;
        bool used = false;
    };

    static size_t hash(std::u16string_view name)
    {
        uint32_t h = 2166136261u;
        for (char16_t c : name)
        {
            h ^= fold(c);
            h *= 16777619u;
        }
        return h ^ (h >> 15);
    }
    static bool sameFolded(std::u16string_view name, const std::u16string& lowerKey)
    {
        for (size_t i = 0; i < name.size(); ++i)
            if (fold(name[i]) != lowerKey[i])
                return false;
        return true;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

const NameIndex& propertyIndex()
{
    static const NameIndex index(kPropertyRows, std::size(kPropertyRows));
    return index;
}

// Several names collide once their hyphens are gone; the first row keeps the key.
const NameMap& hyphenFreePropertyMap()
{
    static const NameMap map = buildMap(kPropertyRows, std::size(kPropertyRows), true);
    return map;
}

struct DynamicRegistry
{
    NameMap ids;
    std::vector<std::u16string> names;
};

DynamicRegistry& dynamicRegistry()
{
    static DynamicRegistry registry;
    return registry;
}

int32_t find(const NameMap& map, std::u16string_view key)
{
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

} // namespace

std::u16string LowerAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return zv::EqualsNoCase(a, b);
}

STYLE_PROPERTY_ID LookupStylePropertyId(std::u16string_view name)
{
    if (int32_t id = propertyIndex().Find(name))
        return id;
    LowerKey key(name);
    if (int32_t id = find(hyphenFreePropertyMap(), LowerKey(name, true).view()))
        return id;
    return find(dynamicRegistry().ids, key.view());
}

const char16_t* GetStylePropertyName(STYLE_PROPERTY_ID id)
{
    if (id == kStylePropertyNone)
        throw std::invalid_argument("style property id");
    if (id <= 0)
        return nullptr;
    if (id <= kStylePropertyCount)
        return kPropertyRows[id - 1].name;
    const auto& names = dynamicRegistry().names;
    size_t index = static_cast<size_t>(id - kFirstDynamicStyleProperty);
    if (index >= names.size() || names[index].empty())
        return nullptr;
    return names[index].c_str();
}

const std::vector<std::u16string>& GetAllStylePropertyNames()
{
    static const std::vector<std::u16string> names = [] {
        std::vector<std::u16string> all;
        for (const NameRow& row : kPropertyRows)
            all.emplace_back(row.name);
        for (const auto& name : dynamicRegistry().names)
            all.push_back(name);
        return all;
    }();
    return names;
}

STYLE_PROPERTY_ID RegisterExtraStyleProperty(std::u16string_view name)
{
    if (name.empty())
        return 0;
    if (propertyIndex().Find(name))
        return 0;
    std::u16string key = LowerAscii(name);
    DynamicRegistry& registry = dynamicRegistry();
    if (int32_t id = find(registry.ids, key))
        return id;
    int32_t id = kFirstDynamicStyleProperty + static_cast<int32_t>(registry.names.size());
    registry.names.emplace_back(name);
    registry.ids.emplace(std::move(key), id);
    return id;
}

size_t GetExtraStylePropertyCount()
{
    return dynamicRegistry().names.size();
}

STYLE_VALUE_ID LookupStyleValueId(std::u16string_view keyword)
{
    static const NameIndex index(kValueRows, std::size(kValueRows));
    return index.Find(keyword);
}

const char16_t* GetStyleValueName(STYLE_VALUE_ID id)
{
    return id >= 1 && id <= kStyleValueKeywordCount ? kValueRows[id - 1].name : nullptr;
}

MEDIA_QUERY_FEATURE_ID LookupMediaQueryFeatureId(std::u16string_view name)
{
    static const NameIndex index(kFeatureRows, std::size(kFeatureRows));
    return index.Find(name);
}

const char16_t* GetMediaQueryFeatureName(MEDIA_QUERY_FEATURE_ID id)
{
    return id >= 1 && id <= kMediaQueryFeatureCount ? kFeatureRows[id - 1].name : nullptr;
}

bool IsShorthandProperty(STYLE_PROPERTY_ID id)
{
    switch (id)
    {
    case SP_BACKGROUND:
    case SP_BORDER:
    case SP_BORDER_BOTTOM:
    case SP_BORDER_LEFT:
    case SP_BORDER_RIGHT:
    case SP_BORDER_TOP:
    case SP_FONT:
    case SP_MARGIN:
    case SP_OUTLINE:
    case SP_PADDING:
        return true;
    default:
        return false;
    }
}

} // namespace css
