#include "css/StyleTables.h"

#include "css/SelectorMatching.h"

#include <set>

namespace css
{
namespace
{

constexpr const char16_t* kLayoutProperties[] = {u"border",
                                                 u"border-bottom",
                                                 u"border-bottom-width",
                                                 u"border-collapse",
                                                 u"border-left",
                                                 u"border-left-width",
                                                 u"border-right",
                                                 u"border-right-width",
                                                 u"border-spacing",
                                                 u"border-top",
                                                 u"border-top-width",
                                                 u"border-width",
                                                 u"bottom",
                                                 u"clear",
                                                 u"clip",
                                                 u"display",
                                                 u"float",
                                                 u"font",
                                                 u"font-family",
                                                 u"font-size",
                                                 u"font-size-adjust",
                                                 u"font-stretch",
                                                 u"font-style",
                                                 u"font-variant",
                                                 u"font-weight",
                                                 u"height",
                                                 u"left",
                                                 u"letter-spacing",
                                                 u"line-height",
                                                 u"list-style",
                                                 u"list-style-image",
                                                 u"list-style-position",
                                                 u"list-style-type",
                                                 u"margin",
                                                 u"margin-bottom",
                                                 u"margin-left",
                                                 u"margin-right",
                                                 u"margin-top",
                                                 u"max-height",
                                                 u"max-width",
                                                 u"min-height",
                                                 u"min-width",
                                                 u"overflow",
                                                 u"padding",
                                                 u"padding-bottom",
                                                 u"padding-left",
                                                 u"padding-right",
                                                 u"padding-top",
                                                 u"position",
                                                 u"right",
                                                 u"text-align",
                                                 u"text-indent",
                                                 u"text-transform",
                                                 u"top",
                                                 u"vertical-align",
                                                 u"visibility",
                                                 u"white-space",
                                                 u"width",
                                                 u"word-spacing",
                                                 u"word-wrap",
                                                 u"z-index"};
static_assert(std::size(kLayoutProperties) == 61);

std::set<STYLE_PROPERTY_ID>& layoutProperties()
{
    static std::set<STYLE_PROPERTY_ID> set;
    return set;
}

} // namespace

void InitStyleTables()
{
    std::set<STYLE_PROPERTY_ID>& set = layoutProperties();
    set.clear();
    for (const char16_t* name : kLayoutProperties)
        set.insert(LookupStylePropertyId(name));
}

void ReleaseStyleTables()
{
    ReleaseClassNameLists();
    layoutProperties().clear();
}

bool IsLayoutProperty(STYLE_PROPERTY_ID id)
{
    if (layoutProperties().empty())
        InitStyleTables();
    return layoutProperties().count(id) != 0;
}

} // namespace css
