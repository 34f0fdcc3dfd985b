// Descriptors of the common operations: each picks the specific edit type of a known
// attribute, tag or property, and the general one with the name otherwise.

#include "css/StyleIdentifiers.h"
#include "editing/EditDescriptor.h"
#include "runmodel/TagIds.h"

#include <stdexcept>
#include <string>

namespace
{
struct NamedTypes
{
    const char16_t* name;
    std::int32_t setType;
    std::int32_t clearType;
};

// Attributes with a step type of their own.
constexpr NamedTypes kAttributeTypes[] = {
    {u"align", ET_VIEWITEM_SET_ALIGN, ET_VIEWITEM_CLEAR_ALIGN},
    {u"alt", ET_VIEWITEM_SET_ALT, ET_VIEWITEM_CLEAR_ALT},
    {u"background", ET_VIEWITEM_SET_BG_IMAGE, ET_VIEWITEM_CLEAR_BG_IMAGE},
    {u"bgcolor", ET_VIEWITEM_SET_BG_COLOR, ET_VIEWITEM_CLEAR_BG_COLOR},
    {u"border", ET_VIEWITEM_SET_BORDER, ET_VIEWITEM_CLEAR_BORDER},
    {u"height", ET_VIEWITEM_SET_HEIGHT, ET_VIEWITEM_CLEAR_HEIGHT},
    {u"id", ET_VIEWITEM_SET_ID, ET_VIEWITEM_CLEAR_ID},
    {u"name", ET_VIEWITEM_SET_NAME, ET_VIEWITEM_CLEAR_NAME},
    {u"src", ET_VIEWITEM_SET_SRC, ET_VIEWITEM_CLEAR_SRC},
    {u"width", ET_VIEWITEM_SET_WIDTH, ET_VIEWITEM_CLEAR_WIDTH},
};

// Style properties with a step type of their own (-1: no arguments).
constexpr NamedTypes kStylePropertyTypes[] = {
    {u"background-color", ET_VIEWITEM_SET_BG_COLOR, 0},
    {u"background-image", ET_VIEWITEM_SET_BG_IMAGE, 0},
    {u"height", ET_LAYER_SET_HEIGHT, 0},
    {u"left", ET_LAYER_SET_LEFT, 0},
    {u"top", ET_LAYER_SET_TOP, 0},
    {u"visibility", ET_LAYER_SET_VISIBILITY, 0},
    {u"width", ET_LAYER_SET_WIDTH, 0},
    {u"z-index", ET_LAYER_REORDER, -1},
};

template <size_t N> const NamedTypes* FindNamed(const NamedTypes (&table)[N], const std::u16string& name)
{
    for (const NamedTypes& row : table)
        if (name == row.name)
            return &row;
    return nullptr;
}

CString ToCString(const std::u16string& s)
{
    return CString(s.c_str(), static_cast<int>(s.size()));
}

std::u16string LowerAscii(const char16_t* s)
{
    std::u16string out = s ? s : u"";
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

std::u16string AttrName(std::int64_t attrId)
{
    return GetAttrNameLower(static_cast<KERNO_ATTR_ID>(attrId));
}

std::u16string TagName(std::int64_t tagId)
{
    return LowerAscii(GetTagName(static_cast<KERNO_TAG_ID>(tagId)));
}

std::u16string StylePropertyName(std::int64_t propertyId)
{
    try
    {
        return LowerAscii(css::GetStylePropertyName(static_cast<css::STYLE_PROPERTY_ID>(propertyId)));
    }
    catch (const std::invalid_argument&)
    {
        return {};
    }
}

EditDescriptor Formatted(std::int32_t type, std::initializer_list<ReplayValue> values)
{
    EditDescriptor d(type);
    d.FormatReplayScript(values);
    return d;
}
} // namespace

void EditDescriptor::InitForOperation(std::int64_t attrId, const CString& value, std::int32_t explicitType,
                                      bool keepCache)
{
    const std::u16string name = AttrName(attrId);
    const CString attr = ToCString(name);
    const bool clearing = value.IsEmpty();
    if (const NamedTypes* row = FindNamed(kAttributeTypes, name))
    {
        if (clearing)
        {
            SetEditType(row->clearType);
            FormatReplayScript(0, nullptr);
        }
        else
        {
            SetEditType(row->setType);
            FormatReplayScript({ReplayValue(value)});
        }
        return;
    }
    std::int32_t type = explicitType;
    if (type == 0)
    {
        if (clearing)
            type = keepCache ? ET_VIEWITEM_CLEAR_ATTRIBUTE_KEEP_CACHE : ET_VIEWITEM_CLEAR_ATTRIBUTE;
        else
            type = keepCache ? ET_VIEWITEM_SET_ATTRIBUTE_KEEP_CACHE : ET_VIEWITEM_SET_ATTRIBUTE;
    }
    SetEditType(type);
    if (clearing)
        FormatReplayScript({ReplayValue(attr)});
    else
        FormatReplayScript({ReplayValue(attr), ReplayValue(value)});
}

void EditDescriptor::InitForStyleProperty(std::int64_t propertyId, const CString& value)
{
    const std::u16string name = StylePropertyName(propertyId);
    if (const NamedTypes* row = FindNamed(kStylePropertyTypes, name))
    {
        SetEditType(row->setType);
        if (row->clearType == -1)
            FormatReplayScript(0, nullptr);
        else
            FormatReplayScript({ReplayValue(value)});
        return;
    }
    SetEditType(ET_VIEWITEM_SET_ATTRIBUTE);
    FormatReplayScript({ReplayValue(ToCString(name)), ReplayValue(value)});
}

EditDescriptor MakeCharMarkupApplyDescriptor(std::int64_t tagId)
{
    const std::u16string name = TagName(tagId);
    if (name == u"b")
        return Formatted(ET_CHAR_MARKUP_APPLY_B, {});
    if (name == u"i")
        return Formatted(ET_CHAR_MARKUP_APPLY_I, {});
    return Formatted(ET_CHAR_MARKUP_APPLY, {ReplayValue(ToCString(name))});
}

EditDescriptor MakeCharMarkupRemoveDescriptor(std::int64_t tagId)
{
    const std::u16string name = TagName(tagId);
    if (name == u"b")
        return Formatted(ET_CHAR_MARKUP_REMOVE_B, {});
    if (name == u"i")
        return Formatted(ET_CHAR_MARKUP_REMOVE_I, {});
    return Formatted(ET_CHAR_MARKUP_REMOVE, {ReplayValue(ToCString(name))});
}

EditDescriptor MakeFontMarkupApplyDescriptor(std::int64_t attrId, const CString& value)
{
    const std::u16string name = AttrName(attrId);
    if (name == u"color")
        return Formatted(ET_FONT_MARKUP_APPLY_COLOR, {ReplayValue(value)});
    if (name == u"face")
        return Formatted(ET_FONT_MARKUP_APPLY_FACE, {ReplayValue(value)});
    if (name == u"size")
        return Formatted(ET_FONT_MARKUP_APPLY_SIZE, {ReplayValue(value)});
    return Formatted(ET_FONT_MARKUP_APPLY, {ReplayValue(ToCString(name)), ReplayValue(value)});
}

EditDescriptor MakeFontMarkupRemoveDescriptor(std::int64_t attrId)
{
    const std::u16string name = AttrName(attrId);
    if (name == u"color")
        return Formatted(ET_FONT_MARKUP_REMOVE_COLOR, {});
    if (name == u"face")
        return Formatted(ET_FONT_MARKUP_REMOVE_FACE, {});
    if (name == u"size")
        return Formatted(ET_FONT_MARKUP_REMOVE_SIZE, {});
    return Formatted(ET_FONT_MARKUP_REMOVE, {ReplayValue(ToCString(name))});
}

EditDescriptor MakeSpanMarkupDescriptor(std::int64_t attrId, const CString& value)
{
    const std::u16string name = AttrName(attrId);
    if (name == u"class")
        return Formatted(ET_SPAN_MARKUP_APPLY, {ReplayValue(value)});
    return Formatted(ET_SPAN_MARKUP_APPLY, {ReplayValue(value), ReplayValue(ToCString(name))});
}

EditDescriptor MakeResizeDescriptor(const CString& width, const CString& height)
{
    if (!width.IsEmpty() && !height.IsEmpty())
        return Formatted(ET_VIEWITEM_RESIZE, {ReplayValue(width), ReplayValue(height)});
    if (!width.IsEmpty())
        return Formatted(ET_VIEWITEM_SET_WIDTH, {ReplayValue(width)});
    return Formatted(ET_VIEWITEM_SET_HEIGHT, {ReplayValue(height)});
}

EditDescriptor MakeInsertObjectDescriptor(bool insideLayer, bool layoutObject, const CString& objectName,
                                          RefCounted* image)
{
    EditDescriptor d(insideLayer ? ET_INSERT_OBJECT_INSIDE_LAYER
                                 : (layoutObject ? ET_LAYOUT_DRAW_LAYOUT_OBJECT : ET_INSERT_OBJECT));
    d.SetLabel(objectName);
    d.SetImageObject(image);
    return d;
}

EditDescriptor MakeRunCommandDescriptor(const CString& commandFile)
{
    EditDescriptor d = Formatted(ET_SCRIPT_RUN_COMMAND_FILE, {ReplayValue(commandFile)});
    d.SetLabel(commandFile);
    d.SetArgumentText(CString());
    return d;
}

EditDescriptor MakeCropDescriptor(int left, int top, int right, int bottom)
{
    return Formatted(ET_VIEWITEM_CROP, {left, top, right, bottom});
}
