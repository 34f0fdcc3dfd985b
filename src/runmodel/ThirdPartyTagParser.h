#pragma once

#include "runmodel/TagIds.h"
#include "runmodel/TagRules.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ThirdPartyDirectiveList;
class ThirdPartyTagMap;

// Reads the definitions of other servers' tags and directives (tagspec, directive_spec and
// directive_cdata_block elements of the ThirdPartyTags XML files) and commits them into the
// tag rule sets, the tag map and the directive list.
class ThirdPartyTagParser
{
public:
    // One entry: a tag (kind word bits 8-9 = 0) or a directive (1).
    struct ThirdPartyTagSpec
    {
        KERNO_TAG_ID tagId = 0;
        KERNO_TAG_ID equivalentTag = 0;
        std::u16string tagName, startString, endString, icon, serverModel;
        std::vector<std::pair<std::u16string, std::u16string>> blocks;
        std::uint16_t iconWidth = 16;
        std::uint16_t iconHeight = 16;
        std::uint32_t kindWord = 0;  // bits 0-3 content kind, 4-7 end-tag kind, 8-9 entry kind
        std::uint8_t flags = kEmpty; // see below

        static constexpr std::uint8_t kEmpty = 0x1;
        static constexpr std::uint8_t kRendersContents = 0x2;
        static constexpr std::uint8_t kInAttribute = 0x4;
        static constexpr std::uint8_t kInAttributeOnly = 0x8;
        static constexpr std::uint8_t kParseAttributes = 0x10;
        static constexpr std::uint8_t kEndOptional = 0x20;
        static constexpr std::uint8_t kVisual = 0x40;

        int ContentKind() const { return kindWord & 0xF; }
        int EndTagKind() const { return (kindWord >> 4) & 0xF; }
        bool IsDirective() const { return ((kindWord >> 8) & 0x3) == 1; }
    };

    // Attribute names in lower case, values as decoded by the tokenizer.
    using Attributes = std::map<std::u16string, std::u16string>;

    explicit ThirdPartyTagParser(std::u16string folderPath);

    // 0 when every "*.xml" file of the folder was read to its end; 2 when a definition was
    // refused (everything read is dropped then).
    int LoadFolder(const std::u16string& folderPath);
    // One definition file's text; 0 or 2 as above (entries are kept on success).
    int LoadText(const std::u16string& text);
    // One start tag; 1 to go on, 0 to stop (a refused definition).
    int VisitTag(const std::u16string& name, const Attributes& attributes);

    // The seven name texts for the tag lists, by TagInfoTable::List (LabelTags stays empty).
    struct NameTexts
    {
        std::u16string texts[TagInfoTable::ListCount];
    };
    int Commit(TagRuleSet& documentRules, TagRuleSet& permissiveRules, ThirdPartyTagMap& map,
               ThirdPartyDirectiveList& directives, NameTexts& names);

    const std::vector<ThirdPartyTagSpec>& Entries() const { return m_entries; }

private:
    void CommitTagRecord(TagRuleSet& rules, const ThirdPartyTagSpec& entry);

    std::u16string m_folderPath;
    std::vector<ThirdPartyTagSpec> m_entries;
};
