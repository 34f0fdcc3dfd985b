#include "css/StyleScriptDump.h"

#include "css/StyleSheetElement.h"

#include <string>

namespace css
{
namespace
{

bool isListKind(int32_t kind)
{
    switch (kind)
    {
    case SET_STYLE_SHEET:
    case SET_IMPORT_LIST:
    case SET_RULE_LIST:
    case SET_SELECTOR_LIST:
    case SET_VALUE_LIST:
    case SET_MEDIA_QUERY_LIST:
    case SET_MEDIA_QUERY_EXPR_LIST:
    case SET_DECLARATION_LIST:
        return true;
    default:
        return false;
    }
}

void appendNumber(std::u16string& out, long n)
{
    std::string digits = std::to_string(n);
    out.append(digits.begin(), digits.end());
}

void replaceAll(std::u16string& text, std::u16string_view placeholder, std::u16string_view value)
{
    for (size_t at = text.find(placeholder); at != std::u16string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

bool appendChild(StyleSheetElement* child, void* out)
{
    return AppendElementScript(child, static_cast<std::u16string*>(out));
}

} // namespace

std::u16string EscapeForScript(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
    {
        switch (c)
        {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\'':
            out += u"\\'";
            break;
        default:
            out.push_back(c);
            break;
        }
    }
    return out;
}

std::u16string ElementToScriptShallow(StyleSheetElement& element)
{
    std::u16string out = u"{type:'";
    out += GetStyleElementKindName(element.GetType());
    out += u"',children:[";
    element.ForEachChild(appendChild, &out);
    out += u"]}";
    return out;
}

bool AppendElementScript(StyleSheetElement* element, std::u16string* out)
{
    if (!element || !out)
        return false;
    if (!out->empty() && out->back() == u'}')
        *out += u',';
    int32_t kind = element->GetType();
    *out += u"{type:'";
    *out += GetStyleElementKindName(kind);
    *out += u"',";
    bool list = isListKind(kind);
    if (!list && element->GetFirstToken())
    {
        *out += u"offset:";
        appendNumber(*out, element->GetFirstToken()->token.offset);
        *out += u',';
    }
    if (kind == SET_RULE)
    {
        auto* rule = static_cast<Rule*>(element);
        const MediaQueryList* media = rule->m_media.get();
        const auto& contexts = rule->GetMediaContexts();
        if (!contexts.empty() && contexts.front().block)
            media = contexts.front().block->m_media.get();
        if (media)
        {
            *out += u"mediaQueryListText:'";
            *out += EscapeForScript(media->GetSourceText());
            *out += u"',";
        }
        *out += u"mediaQueryListOffset:";
        appendNumber(*out, media && media->GetFirstToken() ? media->GetFirstToken()->token.offset : -1);
        *out += u',';
    }
    if (list)
    {
        *out += u"list:[";
        element->ForEachChild(appendChild, out);
        *out += u']';
    }
    else
    {
        *out += u"text:'";
        *out += EscapeForScript(element->GetSourceText());
        *out += u'\'';
    }
    *out += u'}';
    return true;
}

std::u16string MediaQueryListToScript(const MediaQueryList& list)
{
    std::u16string out = u"[";
    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        if (i)
            out += u',';
        const MediaQuery* q = list.GetItem(i);
        out += q ? MediaQueryToScript(*q) : u"{}";
    }
    return out + u"]";
}

std::u16string MediaQueryToScript(const MediaQuery& query)
{
    std::u16string out = u"{restrictor : '_RESTRICTOR_',";
    replaceAll(out, u"_RESTRICTOR_", query.m_not ? u"not" : query.m_only ? u"only" : u"");
    out += u"mediaType : '_MEDIATYPE_',";
    replaceAll(out, u"_MEDIATYPE_",
               query.m_mediaType ? GetTokenText(query.m_mediaType->GetFirstToken()) : u"");
    out += u"mediaFeatures : ";
    out += query.m_expressions ? MediaQueryExprListToScript(*query.m_expressions) : u"[]";
    return out + u"}";
}

std::u16string MediaQueryExprListToScript(const MediaQueryExprList& list)
{
    std::u16string out = u"[";
    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        if (i)
            out += u',';
        const MediaQueryExpr* e = list.GetItem(i);
        out += e ? MediaQueryExprToScript(*e) : u"{}";
    }
    return out + u"]";
}

std::u16string MediaQueryExprToScript(const MediaQueryExpr& expression)
{
    std::u16string out = u"{feature:'_FEATURE_',";
    const char16_t* name = GetMediaQueryFeatureName(expression.m_feature);
    replaceAll(out, u"_FEATURE_", name ? name : u"{MQFEATURE_UNKNOWN}");
    out += u"comparisonType:'_COMPARISONTYPE_',";
    replaceAll(out, u"_COMPARISONTYPE_",
               expression.m_comparison == 1   ? u"min"
               : expression.m_comparison == 2 ? u"max"
                                              : u"exact");
    out += u"value:'_VALUE_'";
    bool hasValue = expression.m_value && expression.m_value->GetCount() > 0;
    replaceAll(out, u"_VALUE_", hasValue ? expression.m_value->GetNormalizedText() : u"");
    return out + u"}";
}

} // namespace css
