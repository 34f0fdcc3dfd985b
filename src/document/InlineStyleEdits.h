#pragma once
// Single style properties of one element, set through its STYLE attribute as undoable
// attribute edits, and the layer marks of positioned elements.

#include "css/InlineStyleEditing.h"
#include "css/StyleIdentifiers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IStyleDocument;
class KernoDoc;
class Run;
struct RunRange;

// The element's STYLE text after the property is set; false when the text would not
// change or the run is no element that carries inline style (STYLE and LINK elements hold
// sheets, not inline style).
bool BuildElementStyleText(const Run* run, css::STYLE_PROPERTY_ID property, std::u16string_view value,
                           const css::InlineStyleEditOptions& options, std::u16string& newText);

// Sets the property on the element as one edit of `editType`; true when the page changed.
bool SetElementStyleProperty(KernoDoc& document, const Run* run, css::STYLE_PROPERTY_ID property,
                             std::u16string_view value, const css::InlineStyleEditOptions& options,
                             int editType = 4);
bool SetElementStylePropertySimple(KernoDoc& document, const Run* run, css::STYLE_PROPERTY_ID property,
                                   std::u16string_view value, bool important);
// The property alone: the layer background is left as it is.
bool SetElementStyleAttribute(KernoDoc& document, const Run* run, css::STYLE_PROPERTY_ID property,
                              std::u16string_view value);

// Elements inside BODY whose layer mark must change: with `attributeIds` 380 (absolutely
// positioned), 400 (relatively positioned) or 0 (clear the mark). True when there is one.
bool CollectLayerMarkChanges(IStyleDocument& styles, const RunRange& range, std::vector<Run*>& runs,
                             std::vector<std::int64_t>& attributeIds);
