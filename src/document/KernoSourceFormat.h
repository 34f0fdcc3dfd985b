#pragma once
// The source-format profile: how the source writer and the reformatter lay out markup
// (indentation, line breaks, letter case, line breaks around each tag). It keeps no
// settings of its own: it reads the "Source Format" preferences and the tag libraries'
// "tagformat" data live, so a change takes effect on the next question.

#include "win/WinTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class DocTypeContext;
class Run;

// Line breaks before the start tag, before the contents, after the contents and after
// the end tag, each as (count, minimum, maximum).
struct TagFormat
{
    BYTE bytes[12] = {};
};

// The "Source Format" preferences the profile reads.
struct SourceFormatSettings
{
    bool indentEnabled = true;
    bool useTabs = false;
    bool insertTabsAsSpaces = false;
    int indentSize = 2;
    int tabSize = 4;
    int lineBreakType = 0x0D0A;
    bool tagsUpperCase = false;
    bool forceTagCase = false;
    bool attrsUpperCase = false;
    bool forceAttrCase = false;
};

// What the tag libraries know of a tag or an attribute.
struct TagLibraryTag
{
    std::u16string name;
    TagFormat format;
    bool formatContents = false;
    bool preserveAttrCase = false;
    bool indentContents = false;
    bool inHTMLLibrary = false;
};
struct TagLibraryAttribute
{
    std::u16string name;
    int entityEncode = 0; // 1 always, 2 never, 0 neither
};

// The tag libraries and document-type facts the profile asks for. The default knows no
// tag, so every answer falls back to the built-in spellings and defaults.
class ITagFormatSource
{
public:
    virtual ~ITagFormatSource() = default;
    virtual bool FindTag(const DocTypeContext* context, std::uint64_t tagId, TagLibraryTag& out) = 0;
    // The first tag applying to the context whose name starts the markup text.
    virtual bool FindTagForMarkup(const DocTypeContext* context, const std::u16string& markup,
                                  TagLibraryTag& out) = 0;
    virtual bool FindAttribute(const DocTypeContext* context, std::uint64_t tagId,
                               const std::u16string& attribute, TagLibraryAttribute& out) = 0;
    virtual int GetLanguageId(const DocTypeContext* context) = 0;
    virtual bool IsCaseSensitiveMarkup(const DocTypeContext* context) = 0;
};

class IHTMLFormatProfile
{
public:
    virtual ~IHTMLFormatProfile() = default;
    virtual HRESULT GetIndentOptions(int& options) = 0;
    virtual HRESULT GetIndentSize(int& size) = 0;
    virtual HRESULT GetTabSize(int& size) = 0;
    virtual HRESULT GetLineBreakType(int& type) = 0;
    virtual HRESULT SetLineBreakOverride(int type) = 0;
    virtual HRESULT ClearLineBreakOverride() = 0;
    virtual HRESULT GetTagCaseOptions(int& options) = 0;
    virtual HRESULT GetRunFormat(const DocTypeContext* context, const Run* run, const char16_t*& name,
                                 unsigned& flags, TagFormat& format, int& indentContents) = 0;
    virtual HRESULT GetTagNameAndFlags(const DocTypeContext* context, std::uint64_t tagId,
                                       const char16_t*& name, unsigned& flags) = 0;
    virtual HRESULT GetAttributeCaseOptions(int& options) = 0;
    virtual HRESULT GetAttributeName(const DocTypeContext* context, std::uint64_t tagId, std::uint64_t attrId,
                                     const char16_t*& name, int& entityEncode) = 0;
    virtual HRESULT GetMarkupFormat(const DocTypeContext* context, const char16_t* markup,
                                    TagFormat& format) = 0;
};

class KernoSourceFormat : public IHTMLFormatProfile
{
public:
    enum Flags : unsigned
    {
        kNoFormatContents = 0x01,
        kPreserveAttrCase = 0x20,
    };

    // Neither is owned; null settings read the defaults, a null source knows no tag.
    KernoSourceFormat(const SourceFormatSettings* settings, ITagFormatSource* tags);
    ~KernoSourceFormat() override;

    HRESULT GetIndentOptions(int& options) override;
    HRESULT GetIndentSize(int& size) override;
    HRESULT GetTabSize(int& size) override;
    HRESULT GetLineBreakType(int& type) override;
    HRESULT SetLineBreakOverride(int type) override;
    HRESULT ClearLineBreakOverride() override;
    HRESULT GetTagCaseOptions(int& options) override;
    HRESULT GetRunFormat(const DocTypeContext* context, const Run* run, const char16_t*& name,
                         unsigned& flags, TagFormat& format, int& indentContents) override;
    HRESULT GetTagNameAndFlags(const DocTypeContext* context, std::uint64_t tagId, const char16_t*& name,
                               unsigned& flags) override;
    HRESULT GetAttributeCaseOptions(int& options) override;
    HRESULT GetAttributeName(const DocTypeContext* context, std::uint64_t tagId, std::uint64_t attrId,
                             const char16_t*& name, int& entityEncode) override;
    HRESULT GetMarkupFormat(const DocTypeContext* context, const char16_t* markup,
                            TagFormat& format) override;
    // 0 when a tag library knows the tag, 1 otherwise.
    virtual HRESULT GetTagFormat(const DocTypeContext* context, std::uint64_t tagId, const char16_t*& name,
                                 unsigned& flags, TagFormat& format, int& indentContents);

private:
    // One cached spelling and whether it was last made upper case.
    struct CaseCorrectedName
    {
        std::u16string text;
        bool upper = false;
    };
    const SourceFormatSettings& Settings() const;
    const char16_t* CachedTagName(std::uint64_t tagId);
    const char16_t* CachedAttributeName(std::uint64_t attrId);
    const char16_t* Keep(std::map<std::uint64_t, std::u16string>& cache, std::uint64_t id,
                         std::u16string text);

    const SourceFormatSettings* m_settings;
    ITagFormatSource* m_tags;
    int m_lineBreakOverride = -1;
    std::map<std::uint64_t, CaseCorrectedName> m_tagNames;
    std::map<std::uint64_t, CaseCorrectedName> m_attributeNames;
    std::map<std::uint64_t, std::u16string> m_libraryTagNames;      // lower-cased
    std::map<std::uint64_t, std::u16string> m_libraryExactTagNames; // as the library spells them
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::u16string> m_libraryAttributeNames;
    std::map<std::uint64_t, std::u16string> m_lowerAttributeNames;
    std::map<std::uint64_t, std::u16string> m_exactAttributeNames;
};
