#include "runmodel/TagIds.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
constexpr TagNameRow kTagTable[] = {
#include "runmodel/TagTable.inc"
};
constexpr TagNameRow kAttrTable[] = {
#include "runmodel/AttrTable.inc"
};
static_assert(std::size(kTagTable) == kBuiltInTagCount);
static_assert(std::size(kAttrTable) == kBuiltInAttrCount);

// Attribute rows outside the name maps are reached by id only (ABBR and the internal marks).
constexpr std::uint64_t kFirstMappedAttr = 2;
constexpr std::uint64_t kLastMappedAttr = 378;
constexpr KERNO_TAG_ID kFirstTemplateTag = 168;
constexpr KERNO_TAG_ID kLastTemplateTag = 180;
constexpr KERNO_TAG_ID kFirstInstanceTag = 181;
constexpr KERNO_TAG_ID kLastInstanceTag = 185;

struct FoldHash
{
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const
    {
        std::size_t h = 0;
        for (char16_t c : s)
            h = h * 33 + FoldNameChar(c);
        return h;
    }
};

struct FoldEqual
{
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (FoldNameChar(a[i]) != FoldNameChar(b[i]))
                return false;
        return true;
    }
};

using FoldMap = std::unordered_map<std::u16string_view, std::uint64_t, FoldHash, FoldEqual>;

// Open-addressing index over a built-in table, keyed by the case-folded name: one probe
// sequence serves exact and folded lookups. Rows go in by ascending id, so among names equal
// but for case the lowest id is met first.
class BuiltInMaps
{
public:
    BuiltInMaps(const TagNameRow* rows, std::uint64_t first, std::uint64_t last) : m_rows(rows)
    {
        std::size_t size = 64;
        while (size < 4 * (last - first + 1))
            size *= 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        m_foldedAt.assign(last + 1, 0);
        for (std::uint64_t i = first; i <= last; ++i)
        {
            std::u16string_view name = rows[i].name;
            std::uint32_t hash = Hash(name);
            std::size_t at = hash & m_mask;
            while (m_slots[at].used)
                at = (at + 1) & m_mask;
            m_slots[at] = {hash, static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(i),
                           true};
            // The folded spelling, zero-padded to whole words, for the word-wise compare.
            m_foldedAt[i] = static_cast<std::uint32_t>(m_folded.size());
            std::uint64_t word = 0;
            for (std::size_t k = 0; k < name.size(); ++k)
            {
                word |= static_cast<std::uint64_t>(FoldNameChar(name[k])) << (16 * (k % 4));
                if (k % 4 == 3)
                {
                    m_folded.push_back(word);
                    word = 0;
                }
            }
            if (name.size() % 4)
                m_folded.push_back(word);
        }
    }

    const std::uint64_t* Find(std::u16string_view name, bool exactCase) const
    {
        const std::uint32_t hash = Hash(name);
        for (std::size_t at = hash & m_mask; m_slots[at].used; at = (at + 1) & m_mask)
        {
            const Slot& s = m_slots[at];
            if (s.hash != hash || s.length != name.size())
                continue;
            const TagNameRow& row = m_rows[s.row];
            // The slot holds the name's length: no need to measure the row's name again.
            const std::u16string_view rowName(row.name, s.length);
            if (exactCase ? name == rowName : FoldEqual{}(name, rowName))
                return &row.id;
        }
        return nullptr;
    }

    // The folded lookup of Find for a short ASCII name: one pass measures it and packs it four
    // characters to a word, which are folded, hashed and compared a word at a time. False when
    // the name is not such a name; Find answers those.
    bool FindShortAscii(const char16_t* name, const std::uint64_t*& found, std::size_t& length) const
    {
        std::uint64_t words[kShortName / 4];
        std::uint64_t word = 0;
        unsigned shift = 0;
        unsigned seen = 0;
        std::size_t n = 0;
        for (char16_t c; (c = name[n]) != 0; ++n)
        {
            seen |= c;
            word |= static_cast<std::uint64_t>(c) << shift;
            shift += 16;
            if (shift == 64)
            {
                if (n >= kShortName)
                    return false;
                words[n / 4] = word;
                word = 0;
                shift = 0;
            }
        }
        if (seen >= 0x80 || n > kShortName)
            return false;
        const std::size_t wordCount = (n + 3) / 4;
        if (n % 4)
            words[n / 4] = word;
        for (std::size_t k = 0; k < wordCount; ++k)
            words[k] = FoldAsciiWord(words[k]);
        length = n;
        found = nullptr;
        const std::uint32_t hash = HashWords(words, wordCount, n);
        for (std::size_t at = hash & m_mask; m_slots[at].used; at = (at + 1) & m_mask)
        {
            const Slot& s = m_slots[at];
            if (s.hash != hash || s.length != n)
                continue;
            const std::uint64_t* rowWords = m_folded.data() + m_foldedAt[s.row];
            std::size_t k = 0;
            while (k < wordCount && rowWords[k] == words[k])
                ++k;
            if (k == wordCount)
            {
                found = &m_rows[s.row].id;
                break;
            }
        }
        return true;
    }

private:
    static constexpr std::size_t kShortName = 32;
    static constexpr std::uint64_t kHashSeed = 0xCBF29CE484222325ull;
    static constexpr std::uint64_t kHashPrime = 0x9E3779B97F4A7C15ull;

    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t length = 0;
        std::uint32_t row = 0;
        bool used = false;
    };

    // Folds the four ASCII characters of a word (padding zeros stay zeros): a lane holds an
    // upper-case letter when adding 0x3F sets its bit 7 and adding 0x25 does not.
    static std::uint64_t FoldAsciiWord(std::uint64_t w)
    {
        constexpr std::uint64_t kLanes = 0x0001000100010001ull;
        const std::uint64_t atLeastA = w + 0x3F * kLanes;
        const std::uint64_t pastZ = w + 0x25 * kLanes;
        return w | ((atLeastA & ~pastZ & 0x80 * kLanes) >> 2);
    }

    // Over the folded name packed four characters to a word, the last word zero-padded.
    static std::uint32_t HashWords(const std::uint64_t* words, std::size_t count, std::size_t length)
    {
        std::uint64_t h = kHashSeed ^ length;
        for (std::size_t k = 0; k < count; ++k)
            h = (h ^ words[k]) * kHashPrime;
        return static_cast<std::uint32_t>(h ^ (h >> 29));
    }

    static std::uint32_t Hash(std::u16string_view s)
    {
        std::uint64_t words[8];
        std::size_t count = 0;
        std::uint64_t word = 0;
        std::uint64_t h = kHashSeed ^ s.size();
        for (std::size_t k = 0; k < s.size(); ++k)
        {
            word |= static_cast<std::uint64_t>(FoldNameChar(s[k])) << (16 * (k % 4));
            if (k % 4 == 3)
            {
                words[count++] = word;
                word = 0;
            }
            if (count == 8)
            {
                for (std::uint64_t w : words)
                    h = (h ^ w) * kHashPrime;
                count = 0;
            }
        }
        if (s.size() % 4)
            words[count++] = word;
        for (std::size_t k = 0; k < count; ++k)
            h = (h ^ words[k]) * kHashPrime;
        return static_cast<std::uint32_t>(h ^ (h >> 29));
    }

    const TagNameRow* m_rows;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<std::uint64_t> m_folded;
    std::vector<std::uint32_t> m_foldedAt; // by row: where its folded words start
};

const BuiltInMaps& TagMaps()
{
    static const BuiltInMaps maps(kTagTable, 1, kBuiltInTagCount - 1);
    return maps;
}

const BuiltInMaps& AttrMaps()
{
    static const BuiltInMaps maps(kAttrTable, kFirstMappedAttr, kLastMappedAttr);
    return maps;
}

// Names met at run time; each keeps the letter case of its first arrival and an id that never
// changes while the program runs.
class DynamicNameTable
{
public:
    explicit DynamicNameTable(std::uint64_t base) : m_base(base), m_map(601) {}

    std::uint64_t LookupOrAdd(std::u16string_view name, bool add)
    {
        auto it = m_map.find(name);
        if (it != m_map.end())
            return it->second;
        if (!add)
            return 0;
        // A deque keeps every stored name at its address, so names handed out stay valid.
        m_names.emplace_back(name);
        std::uint64_t id = m_base + (m_names.size() - 1);
        m_map.emplace(std::u16string_view(m_names.back()), id);
        return id;
    }

    const char16_t* Name(std::uint64_t id) const
    {
        if (id < m_base || id - m_base >= m_names.size())
            return nullptr;
        return m_names[id - m_base].c_str();
    }

    void Clear()
    {
        m_map.clear();
        m_names.clear();
    }

private:
    std::uint64_t m_base;
    std::deque<std::u16string> m_names;
    FoldMap m_map;
};

DynamicNameTable& DynamicTags()
{
    static DynamicNameTable table(kFirstDynamicTagId);
    return table;
}

DynamicNameTable& DynamicAttrs()
{
    static DynamicNameTable table(kFirstDynamicAttrId);
    return table;
}

// Parsers look up the few names of a page over and over: each thread keeps the built-in ids
// it found last with the names as written, two for each hash of the name. Built-in ids never
// change, so a kept answer stays right; other names are not kept.
class NameIdMemos
{
public:
    [[gnu::always_inline]] std::uint64_t Find(const char16_t* name) const
    {
        // One pass packs the name; a name too long to be kept has nothing kept.
        Packed packed;
        if (!Pack(name, packed))
            return 0;
        const Memo* pair = m_memos + PairOf(packed);
        if (Same(pair[0], packed))
            return pair[0].id;
        if (Same(pair[1], packed))
            return pair[1].id;
        return 0;
    }

    void Keep(const char16_t* name, std::uint64_t id)
    {
        Packed packed;
        if (!id || !name[0] || !Pack(name, packed))
            return;
        // The newest first; the older of the pair gives way.
        Memo* pair = m_memos + PairOf(packed);
        pair[1] = pair[0];
        pair[0] = {packed, id};
    }

private:
    static constexpr std::size_t kCount = 256;

    // A name of up to 16 units, four to a word from the first, zero-padded: padding keeps
    // names apart by length too, so equal words are the same name.
    struct Packed
    {
        std::uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    };

    struct Memo
    {
        Packed name; // all zero: nothing kept (no kept name is empty)
        std::uint64_t id = 0;
    };

    // Packs the units of one word into word; true when all four are there, the name going on.
    [[gnu::always_inline]] static bool TakeWord(const char16_t* units, std::uint64_t& word)
    {
        std::uint64_t c;
        if (!(c = units[0]))
            return false;
        word = c;
        if (!(c = units[1]))
            return false;
        word |= c << 16;
        if (!(c = units[2]))
            return false;
        word |= c << 32;
        if (!(c = units[3]))
            return false;
        word |= c << 48;
        return true;
    }

    // Reads the name up to its terminator and no further; false for a name too long to keep.
    [[gnu::always_inline]] static bool Pack(const char16_t* name, Packed& p)
    {
        return !TakeWord(name, p.w0) || !TakeWord(name + 4, p.w1) || !TakeWord(name + 8, p.w2) ||
               !TakeWord(name + 12, p.w3) || name[16] == 0;
    }

    // The last factor keeps some hundred common tag and attribute names at most two to a pair.
    static std::size_t PairOf(const Packed& p)
    {
        const std::uint64_t h = (p.w0 ^ p.w1 * 0xC2B2AE3D27D4EB4Full ^ p.w2 * 0x165667B19E3779F9ull ^
                                 p.w3 * 0xD6E8FEB86659FD93ull) *
                                0xF8C8A7BF8DBB9EC9ull;
        return (h >> 56) & ~std::size_t(1);
    }

    static bool Same(const Memo& kept, const Packed& p)
    {
        return ((kept.name.w0 ^ p.w0) | (kept.name.w1 ^ p.w1) | (kept.name.w2 ^ p.w2) |
                (kept.name.w3 ^ p.w3)) == 0;
    }

    Memo m_memos[kCount];
};

// Initial-exec: the memos are reached without a call, which would make the lookups save and
// restore registers around it. The library is linked into programs, not opened later.
[[gnu::tls_model("initial-exec")]] thread_local NameIdMemos t_tagIdMemos;
[[gnu::tls_model("initial-exec")]] thread_local NameIdMemos t_attrIdMemos;

TagLibraryDetailHook g_tagLibraryDetail = nullptr;

bool IsTemplateOrInstanceId(std::uint64_t id)
{
    return id >= kFirstTemplateTag && id <= kLastInstanceTag;
}

// The built-in id of a name, or 0; template and instance names count in their exact case only.
KERNO_TAG_ID FindBuiltInTag(std::u16string_view name, bool exactCase)
{
    const std::uint64_t* found = TagMaps().Find(name, exactCase);
    if (!found)
        return 0;
    if (IsTemplateOrInstanceId(*found) && name != std::u16string_view(kTagTable[*found].name))
        return 0;
    return *found;
}

bool StartsWithFolded(const char16_t* name, std::u16string_view prefix)
{
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        if (name[i] == 0 || FoldNameChar(name[i]) != prefix[i])
            return false;
    }
    return true;
}

std::u16string Lowered(const char16_t* name)
{
    std::u16string out;
    if (name)
        for (const char16_t* p = name; *p; ++p)
            out.push_back(FoldNameChar(*p));
    return out;
}
} // namespace

const TagNameRow* BuiltInTagTable()
{
    return kTagTable;
}

const TagNameRow* BuiltInAttrTable()
{
    return kAttrTable;
}

namespace
{
// LookupTagId past its memo, out of line so that a name found there costs no larger frame.
[[gnu::noinline]] KERNO_TAG_ID LookupTagIdUnkept(const char16_t* name, bool exactCase)
{
    const std::uint64_t* found = nullptr;
    std::size_t length = 0;
    if (name && !exactCase && TagMaps().FindShortAscii(name, found, length))
    {
        const std::u16string_view view(name, length);
        if (found && !(IsTemplateOrInstanceId(*found) && view != std::u16string_view(kTagTable[*found].name)))
        {
            t_tagIdMemos.Keep(name, *found);
            return *found;
        }
        return DynamicTags().LookupOrAdd(view, true);
    }
    std::u16string_view view = name ? std::u16string_view(name) : std::u16string_view();
    if (KERNO_TAG_ID id = FindBuiltInTag(view, exactCase))
        return id;
    return DynamicTags().LookupOrAdd(view, true);
}

// LookupAttrId past its memo (name not null), out of line as LookupTagIdUnkept is.
[[gnu::noinline]] KERNO_ATTR_ID LookupAttrIdUnkept(const char16_t* name, bool exactCase, bool add)
{
    const std::uint64_t* found = nullptr;
    std::size_t length = 0;
    if (!exactCase && AttrMaps().FindShortAscii(name, found, length))
    {
        if (!found)
            return DynamicAttrs().LookupOrAdd(std::u16string_view(name, length), add);
        t_attrIdMemos.Keep(name, *found);
        return *found;
    }
    std::u16string_view view(name);
    if (const std::uint64_t* row = AttrMaps().Find(view, exactCase))
        return *row;
    return DynamicAttrs().LookupOrAdd(view, add);
}
} // namespace

KERNO_TAG_ID LookupTagId(const char16_t* name, bool exactCase)
{
    if (name && !exactCase)
        if (KERNO_TAG_ID id = t_tagIdMemos.Find(name))
            return id;
    return LookupTagIdUnkept(name, exactCase);
}

KERNO_ATTR_ID LookupAttrId(const char16_t* name, bool exactCase, bool add)
{
    if (!name)
        return 0;
    if (!exactCase)
        if (KERNO_ATTR_ID id = t_attrIdMemos.Find(name))
            return id;
    return LookupAttrIdUnkept(name, exactCase, add);
}

const char16_t* GetTagName(KERNO_TAG_ID id)
{
    if (id < kBuiltInTagCount)
        return kTagTable[id].name;
    return DynamicTags().Name(id);
}

const char16_t* GetAttrName(KERNO_ATTR_ID id)
{
    if (id < kBuiltInAttrCount)
        return kAttrTable[id].name;
    return DynamicAttrs().Name(id);
}

const char16_t* GetTagNameForOutput(KERNO_TAG_ID id)
{
    if (id == 279)
        return u"lx:custom";
    if (id == 281)
        return u"lx:libitem";
    return GetTagName(id);
}

std::u16string GetTagNameLower(KERNO_TAG_ID id)
{
    return Lowered(GetTagNameForOutput(id));
}

std::u16string GetAttrNameLower(KERNO_ATTR_ID id)
{
    return Lowered(GetAttrName(id));
}

bool IsBuiltInTagName(const char16_t* name)
{
    return name && FindBuiltInTag(name, false) != 0;
}

std::vector<std::int64_t> ParseTagIdList(const char16_t* text)
{
    std::vector<std::int64_t> ids;
    if (text)
    {
        std::u16string_view rest(text);
        while (true)
        {
            std::size_t comma = rest.find(u',');
            std::u16string item(rest.substr(0, comma));
            if (!item.empty())
                ids.push_back(static_cast<std::int64_t>(LookupTagId(item.c_str(), false)));
            if (comma == std::u16string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    ids.push_back(-1);
    return ids;
}

bool IsGqTagName(const char16_t* name)
{
    return name && (name[0] == u'g' || name[0] == u'G') && (name[1] == u'q' || name[1] == u'Q') &&
           name[2] != 0;
}

bool IsGqTagId(KERNO_TAG_ID id)
{
    const char16_t* name = GetTagName(id);
    return name && IsGqTagName(name);
}

bool IsLxTagId(KERNO_TAG_ID id)
{
    const char16_t* name = GetTagName(id);
    return name && (StartsWithFolded(name, u"lx:") || StartsWithFolded(name, u"lxtemplate:") ||
                    StartsWithFolded(name, u"lxtinstance:"));
}

bool IsTemplateTagId(KERNO_TAG_ID id)
{
    return id >= kFirstTemplateTag && id <= kLastTemplateTag;
}

bool IsInstanceTagId(KERNO_TAG_ID id)
{
    return id >= kFirstInstanceTag && id <= kLastInstanceTag;
}

bool IsXslRootTagId(KERNO_TAG_ID id)
{
    const char16_t* name = GetTagName(id);
    if (!name)
        return false;
    std::u16string_view view(name);
    return view == u"xsl:template" || view == u"xsl:stylesheet" || view == u"xsl:transform";
}

void SetTagLibraryDetailHook(TagLibraryDetailHook hook)
{
    g_tagLibraryDetail = hook;
}

bool HasTagLibraryDetail(KERNO_TAG_ID id, bool acceptTabbedOutline)
{
    if (id == 162 && acceptTabbedOutline)
        return true;
    return g_tagLibraryDetail && g_tagLibraryDetail(id);
}

bool ShouldTrackOutputItem(KERNO_TAG_ID id, int reasonCode)
{
    if (reasonCode == 2 && !HasTagLibraryDetail(id, true))
        return false;
    if (reasonCode == 1 && id == 153)
        return false;
    return reasonCode != 0 && reasonCode != 5 && reasonCode != 6;
}

void ClearDynamicTagNames()
{
    DynamicTags().Clear();
}

void ClearDynamicAttrNames()
{
    DynamicAttrs().Clear();
}
