#pragma once

#include "runmodel/TagIds.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Run;

// One server directive of the definitions (a product's "<% %>", "<?php ?>" and the like).
struct ThirdPartyDirective
{
    KERNO_TAG_ID tagId = 0;     // the pseudo tag "{#XDIRECTIVE-" name "}"
    int kind = 0;               // passed to the parser context with the directive's text
    bool notInText = false;     // detected in attribute values only
    bool insideTags = false;    // detected in attribute values (and tag and attribute names)
    bool allowUnclosed = false; // the end string may be missing
    std::u16string name;
    std::u16string endDelimiter;
    std::u16string serverModel; // empty: any server model
    // Blocks inside the directive (strings, comments): opener -> closer ("" = line end).
    std::vector<std::pair<std::u16string, std::u16string>> quotes;
    bool quoteFirst[128] = {};
};

// "{#XDIRECTIVE-" + name + "}"
std::u16string GetDirectivePseudoTagName(const std::u16string& name);

// The start delimiters as a trie over code units up to 127; node 0 is the root.
class ThirdPartyDirectiveList
{
public:
    struct DirectiveTrieNode
    {
        std::uint16_t children[128] = {};
        std::vector<const ThirdPartyDirective*> directives;
        mutable std::u16string cachedModel;
        mutable const ThirdPartyDirective* cachedDirective = nullptr;
        mutable bool cacheValid = false;

        const ThirdPartyDirective* FindDirective(const std::u16string& serverModel) const;
    };

    ThirdPartyDirectiveList();

    // Start delimiters must be code units up to 127; answers false otherwise.
    bool Add(const std::u16string& startDelimiter, ThirdPartyDirective directive);
    // Adds the blocks whose opener is not known yet and begins below 128.
    static void AddDirectiveBlocks(ThirdPartyDirective& directive,
                                   const std::vector<std::pair<std::u16string, std::u16string>>& blocks);
    const ThirdPartyDirective* FindDirective(KERNO_TAG_ID tagId) const;
    KERNO_TAG_ID AspTagId() const { return m_aspTagId; }
    KERNO_TAG_ID PhpTagId() const { return m_phpTagId; }

    // Server markup in attribute values and URLs: the position after the markup that starts at
    // position (appended to out), or -1. limit -1: to the end of the text.
    std::int64_t MatchServerMarkupAt(const Run* run, const std::u16string& text, std::u16string& out,
                                     std::int64_t position, std::int64_t limit,
                                     const std::u16string& serverModel) const;
    bool ContainsServerMarkup(const Run* run, const std::u16string& text, std::u16string& out,
                              const std::u16string& serverModel) const;
    static std::int64_t MatchGQExpression(const Run* run, const std::u16string& text, std::u16string& out,
                                          std::int64_t position, std::int64_t limit);

    const DirectiveTrieNode& Node(std::uint16_t index) const { return m_nodes[index]; }
    bool CanStart(char16_t c) const { return c < 128 && m_nodes[0].children[c] != 0; }
    bool CanFollowLt(char16_t c) const
    {
        std::uint16_t lt = m_nodes[0].children[u'<'];
        return lt && c < 128 && m_nodes[lt].children[c] != 0;
    }
    bool ServerMarkupAnywhere() const { return m_anywhere; }
    // Neither special nor the first code unit of a start delimiter; everything above 127.
    bool IsOrdinary(char16_t c) const;

    // The process-wide table loaded at start-up; an empty table until one is installed.
    static const ThirdPartyDirectiveList& Current();
    static void SetCurrent(const ThirdPartyDirectiveList* list);

private:
    std::int64_t MatchDirectiveInAttribute(const std::u16string& text, std::u16string& out, std::int64_t p,
                                           std::int64_t end, const std::u16string& serverModel) const;
    static std::int64_t MatchDefinedTagInAttribute(const std::u16string& text, std::u16string& out,
                                                   std::int64_t p, std::int64_t end);

    std::vector<DirectiveTrieNode> m_nodes;
    std::deque<ThirdPartyDirective> m_directives;
    bool m_anywhere = false;
    KERNO_TAG_ID m_aspTagId = static_cast<KERNO_TAG_ID>(-1);
    KERNO_TAG_ID m_phpTagId = static_cast<KERNO_TAG_ID>(-1);
};

// The committed definition of a defined (server or tool) tag or directive.
struct ThirdPartyTagSpec
{
    // Flag bits.
    static constexpr std::uint8_t kRendersContents = 0x1;
    static constexpr std::uint8_t kInAttribute = 0x2;
    static constexpr std::uint8_t kInAttributeOnly = 0x4;
    static constexpr std::uint8_t kParseAttributes = 0x8;
    static constexpr std::uint8_t kNoEndTag = 0x10; // an empty tag
    static constexpr std::uint8_t kVisual = 0x20;
    // Content kinds (kind bits 0-3); entry kind in bits 4-5 (0 tag, 1 directive).
    enum ContentKind
    {
        BlockModel = 0,
        MarkerModel = 1,
        OtherModel = 2,
        ScriptModel = 3,
        DirectiveModel = 4,
        BodyMarkerModel = 5,
    };

    KERNO_TAG_ID tagId = 0;
    KERNO_TAG_ID equivalentTag = 0;
    std::u16string folderUrl;
    std::u16string folderPath;
    std::u16string icon;
    std::u16string serverModel;
    std::uint16_t iconWidth = 16;
    std::uint16_t iconHeight = 16;
    std::uint8_t kind = 0;
    std::uint8_t flags = kParseAttributes | kVisual;

    int ContentKindOf() const { return kind & 0x0F; }
};

// Defined tags by tag id; every definition of an id is kept, the newest first.
class ThirdPartyTagMap
{
public:
    void Define(KERNO_TAG_ID id, ThirdPartyTagSpec definition);
    // The newest definition for the server model (or any, when the newest has none); without an
    // active document (null model) the newest.
    const ThirdPartyTagSpec* Lookup(KERNO_TAG_ID id, const std::u16string* activeServerModel = nullptr) const;
    bool Empty() const { return m_specs.empty(); }
    std::size_t Size() const { return m_specs.size(); }
    KERNO_TAG_ID GetEquivalentTag(KERNO_TAG_ID id) const;
    bool IsBlockModelTag(KERNO_TAG_ID id) const;
    bool IsOtherModelTag(KERNO_TAG_ID id) const;
    bool IsMarkerTag(KERNO_TAG_ID id) const;
    bool IsBodyMarkerTag(KERNO_TAG_ID id) const;
    bool RendersContents(KERNO_TAG_ID id) const;
    bool HidesContents(KERNO_TAG_ID id) const;
    bool ParsesAttributes(KERNO_TAG_ID id) const;
    // Whether a tag of this name may stand inside attribute values, and whether it is read
    // without looking for an end tag (an empty tag).
    bool AllowsInAttribute(const char16_t* name, bool* noEndTag) const;
    template <class Fn> void ForEach(Fn&& fn) const
    {
        for (const auto& entry : m_specs)
            fn(entry.first, entry.second.front());
    }

    static const ThirdPartyTagMap& Current();
    static void SetCurrent(const ThirdPartyTagMap* map);

private:
    std::unordered_map<KERNO_TAG_ID, std::vector<ThirdPartyTagSpec>> m_specs;
    std::unordered_map<std::u16string, KERNO_TAG_ID> m_byFoldedName;
};
