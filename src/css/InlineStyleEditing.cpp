#include "css/InlineStyleEditing.h"

#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSetWriter.h"
#include "css/StyleSheetElement.h"

#include <memory>

namespace css
{

namespace
{

constexpr STYLE_PROPERTY_ID kLayerBackgroundColor = 128;
constexpr STYLE_PROPERTY_ID kLayerBackgroundImage = 129;
constexpr char16_t kLayerBorder[] = u"1px none #000000";

bool IsBlank(std::u16string_view text)
{
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f')
            return false;
    return true;
}

// Rewrites the property's winning declaration with or without "!important", keeping its
// place and the separator after it.
void SetImportant(DeclarationList& list, STYLE_PROPERTY_ID property, bool important)
{
    Declaration* declaration = list.FindDeclaration(property);
    if (!declaration || declaration->m_important == important)
        return;
    std::u16string text = declaration->GetPropertyName();
    text += u": ";
    text += declaration->GetValueText();
    if (important)
        text += u" !important";
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Declaration> replacement;
    if (!builder.ParseDeclaration(replacement) || !replacement || !builder.AtEnd())
        return;
    // Keep the spacing that stood before and after the old declaration.
    if (StyleTokenNode* first = replacement->GetFirstToken())
        first->token.leading = declaration->GetFirstToken()->token.leading;
    if (StyleTokenNode* last = replacement->GetLastToken())
        last->token.trailing = declaration->GetLastToken()->token.trailing;
    ReplaceStyleElement(declaration, std::move(replacement));
}

} // namespace

bool SetInlineStyleProperty(const std::u16string* currentText, STYLE_PROPERTY_ID property,
                            std::u16string_view value, const InlineStyleEditOptions& options,
                            std::u16string& newText)
{
    newText.clear();
    const char16_t* name = GetStylePropertyName(property);
    if (!name || !*name)
        return false;
    if (!currentText)
    {
        if (value.empty())
            return false;
        newText = name;
        newText += u": ";
        newText += value;
        return true;
    }

    StyleParser::UnderConstructionStack builder(*currentText);
    std::unique_ptr<DeclarationList> list = builder.BuildDeclarationList();
    if (!list)
        return false;
    StyleSet set;
    set.AddInlineEntry(list.get());

    const Declaration* existing = list->FindDeclaration(property);
    const bool unchanged = existing && EqualsNoCase(existing->GetValueText(), value);

    // The layer background follows the background only while nothing set it apart.
    STYLE_PROPERTY_ID layerProperty = 0;
    if (!options.noLayerSync && (property == SP_BACKGROUND_COLOR || property == SP_BACKGROUND_IMAGE))
    {
        STYLE_PROPERTY_ID layer =
            property == SP_BACKGROUND_COLOR ? kLayerBackgroundColor : kLayerBackgroundImage;
        ValueListCursor cursor;
        int answer = set.GetPropertyValue(property, cursor);
        ValueListCursor layerCursor;
        if (answer == 0 || (answer == 1 && set.GetPropertyValue(layer, layerCursor) == 1))
            layerProperty = layer;
    }

    StyleSetWriter writer(set);
    const bool removing = options.removeWhenEmpty && !options.force && !unchanged && IsBlank(value);
    writer.SetPropertyValue(property, value, nullptr, false, false, true, removing, false, false);

    if (layerProperty)
    {
        ValueListCursor cursor;
        std::u16string border;
        if (set.GetPropertyValue(SP_BORDER, cursor) != 0)
            border = cursor.GetURLText();
        if (!value.empty())
        {
            if (border.empty())
                border = kLayerBorder;
        }
        else if (EqualsNoCase(border, kLayerBorder))
            border.clear();
        const bool plain = unchanged || options.force;
        for (auto [target, text] : {std::pair<STYLE_PROPERTY_ID, std::u16string_view>{layerProperty, value},
                                    std::pair<STYLE_PROPERTY_ID, std::u16string_view>{SP_BORDER, border}})
        {
            if (plain)
                writer.SetDeclaration(target, text, nullptr, false, false);
            else
                writer.SetPropertyValue(target, text, nullptr, false, false, true, false, false, false);
        }
    }

    if (list->IsImportant(property) != options.important)
        SetImportant(*list, property, options.important);

    // The edited list is laid out by the source format like any edited block; an attribute
    // keeps its own ending rather than the block's line break.
    std::u16string text = list->GetSourceText();
    const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
    size_t keep = currentText->size();
    while (keep > 0 && isSpace((*currentText)[keep - 1]))
        --keep;
    text.append(*currentText, keep, std::u16string::npos);
    if (text == *currentText)
        return false;
    newText = std::move(text);
    return true;
}

} // namespace css
