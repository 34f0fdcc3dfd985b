#pragma once

#include <string>
#include <string_view>

namespace css
{

class StyleSheetElement;
class MediaQueryList;
class MediaQuery;
class MediaQueryExprList;
class MediaQueryExpr;

// Script object literals (single-quoted strings, bare keys) that extension scripts evaluate.
std::u16string ElementToScriptShallow(StyleSheetElement& element);
bool AppendElementScript(StyleSheetElement* element, std::u16string* out);
std::u16string EscapeForScript(std::u16string_view text);
std::u16string MediaQueryListToScript(const MediaQueryList& list);
std::u16string MediaQueryToScript(const MediaQuery& query);
std::u16string MediaQueryExprListToScript(const MediaQueryExprList& list);
std::u16string MediaQueryExprToScript(const MediaQueryExpr& expression);

} // namespace css
