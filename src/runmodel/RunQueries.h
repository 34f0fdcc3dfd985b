#pragma once
// Yes-or-no questions about a range answered by scanning it, and the classification and
// naming of element runs that edit contexts, inspectors and the live view ask for.

#include "runmodel/RunPosition.h"

#include <cstdint>
#include <string>

class TagInfoTable;

// ---- scanning queries ----------------------------------------------------------------
int RangeHasTemplateTag(const RunRange& range);
int RangeHasOnlyTextAndInlineTags(const RunRange& range);
int RunHasOnlyBlankInlineContent(Run* run, TagInfoTable& tags);
int RangeHasBlockTag(const RunRange& range, TagInfoTable& tags);
inline int RangeHasBlockElement(const RunRange& range, TagInfoTable& tags)
{
    return RangeHasBlockTag(range, tags);
}
// A block or text-container tag that is, or lies inside, a tag of the ThirdPartyTags definitions.
int RangeHasThirdPartyBlock(const RunRange& range, TagInfoTable& tags);
int RunHasBlockTagInside(Run* run, TagInfoTable& tags, bool* formFound);
int RangeHasSubstantiveContent(const RunRange& range, TagInfoTable& tags);
int MapHasBlockContent(Run* run, TagInfoTable& tags);

// The attribute that plays the part of CLASS (asked with 45) or STYLE (331) on a run's tag,
// from the tag libraries; 0 when the tag has none. Until the tag libraries register, or for
// other ids, the default.
using TagStyleAttrProvider = bool (*)(const Run* run, std::int64_t asked, std::int64_t* answer);
void SetTagStyleAttrProvider(TagStyleAttrProvider provider);
std::int64_t GetTagStyleAttrId(std::int64_t asked, const Run* run, std::int64_t def);

// ---- classification ------------------------------------------------------------------

// Positioning comes from the cascade; until the style engine registers its test, the
// parser's positioning marks on the run decide.
struct RunPositioningHooks
{
    bool (*isAbsolutelyPositioned)(const Run* run) = nullptr;
    bool (*isRelativelyPositioned)(const Run* run) = nullptr;
};
void SetRunPositioningHooks(const RunPositioningHooks& hooks);

int IsTransparentFormattingTag(const Run* run);
int IsTextBlockTag(const Run* run);
inline int IsCollapsibleParagraph(const Run* run)
{
    return IsTextBlockTag(run);
}
int IsBlankTextBlock(const Run* run);
int IsDocumentFrameTag(const Run* run);
int IsSectioningTagId(std::uint16_t tagId);
int IsImpliedElement(const Run* run);
int IsNamedAnchor(const Run* run);
int RunOrFollowingSiblingHasTag(const Run* run, std::uint16_t tagId);
Run* SkipProductMarkupAncestors(Run* run);
const char16_t* GetFormElementName(const Run* run, bool preferId);
int IsValidIdentifierText(const char16_t* text, bool skipServerMarkup);
unsigned SameTagSiblingIndex(const Run* run);
std::u16string BuildSelectorPath(const Run* run);

// Labels of the tag selector. The language id comes from the document's document-type
// context; 1 (XML) labels by the name as written and without ids or selectors.
std::u16string ElementSelectorLabel(const Run* run, int languageId);
std::u16string ElementTagLabel(const Run* run, int languageId, bool abbreviated);
