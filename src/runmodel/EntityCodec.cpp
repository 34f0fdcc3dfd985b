#include "runmodel/EntityCodec.h"

#include <string_view>
#include <unordered_map>

namespace
{
constexpr EntityCodec::Entry kHtmlEntities[] = {
#include "runmodel/EntityTable.inc"
};
static_assert(std::size(kHtmlEntities) == 252);

constexpr EntityCodec::Entry kBasicEntities[] = {{34, u"quot"}, {38, u"amp"}, {60, u"lt"}, {62, u"gt"}};
constexpr EntityCodec::Entry kBaseDecode[] = {{38, u"amp"}, {39, u"apos"}, {62, u"gt"},
                                              {60, u"lt"},  {32, u"nbsp"}, {34, u"quot"}};

constexpr EntityCodec::CodeMapping kWindows1252[] = {
#include "runmodel/Windows1252Map.inc"
};

bool g_bidirectionalLocale = false;
int g_systemDefaultCodePage = 1252;

template <typename T, std::size_t N> constexpr std::pair<const T*, std::size_t> Span(const T (&a)[N])
{
    return {a, N};
}
} // namespace

struct EntityCodec::Encode
{
    const char16_t* low[128] = {};
    std::unordered_map<char16_t, const char16_t*> high;

    explicit Encode(std::pair<const Entry*, std::size_t> source)
    {
        high.reserve(250);
        for (const Entry& e : kBasicEntities)
            Put(e);
        for (std::size_t i = 0; i < source.second; ++i)
            Put(source.first[i]);
    }
    void Put(const Entry& e)
    {
        char16_t c = static_cast<char16_t>(e.code & 0xFFFF);
        if (c < 128)
            low[c] = e.name;
        else
            high[c] = e.name;
    }
    const char16_t* Find(char16_t c) const
    {
        if (c < 128)
            return low[c];
        auto it = high.find(c);
        return it == high.end() ? nullptr : it->second;
    }
};

struct EntityCodec::Decode
{
    std::unordered_map<std::u16string_view, Entry> byName;
    // The map's own entries for the references pages use most, found without hashing.
    const Entry* amp = nullptr;
    const Entry* lt = nullptr;
    const Entry* gt = nullptr;
    const Entry* quot = nullptr;
    const Entry* nbsp = nullptr;

    explicit Decode(std::pair<const Entry*, std::size_t> source)
    {
        byName.reserve(250);
        for (const Entry& e : kBaseDecode)
            byName[e.name] = e;
        for (std::size_t i = 0; i < source.second; ++i)
            byName[source.first[i].name] = source.first[i];
        amp = &byName.at(u"amp");
        lt = &byName.at(u"lt");
        gt = &byName.at(u"gt");
        quot = &byName.at(u"quot");
        nbsp = &byName.at(u"nbsp");
    }
    const Entry* Find(std::u16string_view name) const
    {
        using namespace std::string_view_literals;
        switch (name.size())
        {
        case 2:
            if (name == u"lt"sv)
                return lt;
            if (name == u"gt"sv)
                return gt;
            break;
        case 3:
            if (name == u"amp"sv)
                return amp;
            break;
        case 4:
            if (name == u"quot"sv)
                return quot;
            if (name == u"nbsp"sv)
                return nbsp;
            break;
        }
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : &it->second;
    }
};

struct EntityCodec::CharCodeMap
{
    char16_t low[128] = {};
    std::unordered_map<char16_t, char16_t> high;

    explicit CharCodeMap(std::pair<const CodeMapping*, std::size_t> source)
    {
        for (std::size_t i = 0; i < source.second; ++i)
        {
            char16_t code = static_cast<char16_t>(source.first[i].code & 0xFFFF);
            char16_t ch = static_cast<char16_t>(source.first[i].character & 0xFFFF);
            if (code < 128)
                low[code] = ch;
            else
                high[code] = ch;
        }
    }
    char16_t Find(std::uint32_t code) const
    {
        char16_t c = static_cast<char16_t>(code & 0xFFFF);
        if (c < 128)
            return low[c];
        auto it = high.find(c);
        return it == high.end() ? 0 : it->second;
    }
};

namespace
{
// Each distinct table is built once and shared by every codec.
const EntityCodec::Encode& FullEncode()
{
    static const EntityCodec::Encode table(Span(kHtmlEntities));
    return table;
}
const EntityCodec::Encode& BasicEncode()
{
    static const EntityCodec::Encode table({nullptr, 0});
    return table;
}
const EntityCodec::Decode& FullDecode()
{
    static const EntityCodec::Decode table(Span(kHtmlEntities));
    return table;
}
const EntityCodec::CharCodeMap& Windows1252Map()
{
    static const EntityCodec::CharCodeMap table(Span(kWindows1252));
    return table;
}
const EntityCodec::CharCodeMap& EmptyMap()
{
    static const EntityCodec::CharCodeMap table({nullptr, 0});
    return table;
}

// Code pages of one family share the entity choice; only UTF-8 writes few entities. The
// code-page service that answers families for other pages is wired in with the conversions.
int FamilyCodePage(int codePage)
{
    return codePage;
}
} // namespace

EntityCodec::EntityCodec(int codePage)
{
    SetCodePage(codePage);
}

EntityCodec::~EntityCodec() = default;

void EntityCodec::SetCodePage(int codePage)
{
    m_isDefault = codePage == -1;
    if (codePage == -1)
        codePage = GetDefaultCodePage();
    if (codePage == m_codePage)
        return;
    m_codePage = codePage;
    m_encode = FamilyCodePage(codePage) == 65001 ? &BasicEncode() : &FullEncode();
    m_decode = &FullDecode();
    m_numericMap = &Windows1252Map();
    m_secondMap = &EmptyMap();
}

const char16_t* EntityCodec::GetEntityForChar(char16_t c)
{
    if (const char16_t* name = m_encode->Find(c))
        return name;
    if (!g_bidirectionalLocale && m_codePage == 1252 && c >= 128)
    {
        m_scratch = u"#";
        for (char ch : std::to_string(static_cast<unsigned>(c)))
            m_scratch.push_back(static_cast<char16_t>(ch));
        return m_scratch.c_str();
    }
    return nullptr;
}

const char16_t* const* EntityCodec::AsciiEntityNames() const
{
    return m_encode->low;
}

const EntityCodec::Entry* EntityCodec::LookupEntity(const char16_t* name) const
{
    if (!name)
        return nullptr;
    std::u16string_view view(name);
    if (!view.empty() && view.front() == u'&')
        view.remove_prefix(1);
    if (!view.empty() && view.back() == u';')
        view.remove_suffix(1);
    if (view.empty())
        return nullptr;
    return m_decode->Find(view);
}

char16_t EntityCodec::MapNumericCharacter(std::uint32_t code) const
{
    return m_numericMap->Find(code);
}

const EntityCodec::Entry* EntityCodec::HtmlEntities(std::size_t& count)
{
    count = std::size(kHtmlEntities);
    return kHtmlEntities;
}

void EntityCodec::SetBidirectionalLocale(bool on)
{
    g_bidirectionalLocale = on;
}

void EntityCodec::SetSystemDefaultCodePage(int codePage)
{
    g_systemDefaultCodePage = codePage;
}

int EntityCodec::GetDefaultCodePage()
{
    return g_systemDefaultCodePage;
}
