// Lexer, tree builder and writer on arbitrary text: no crash, no hang, and the text
// written back from the tokens and from the built trees is exactly the input.
#include "css/StyleFormatting.h"
#include "css/StyleParser.h"
#include "css/StyleSheetDiff.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

void checkAt(bool ok, int line)
{
    if (!ok)
    {
        std::fprintf(stderr, "parse_css: check failed at line %d\n", line);
        std::abort();
    }
}
#define check(condition) checkAt((condition), __LINE__)

void roundTrip(const std::u16string& text)
{
    css::StyleTokenList tokens(text);
    check(tokens.GetText() == text);
    {
        css::StyleParser::UnderConstructionStack builder(text);
        std::unique_ptr<css::StyleSheet> sheet = builder.BuildStyleSheet();
        check(sheet && sheet->GetSourceText() == text);
        for (const css::StyleParseError& e : builder.GetErrors())
            check(e.start <= e.end && e.end <= static_cast<int32_t>(text.size()));
        // An edit of the first rule's block keeps every other byte of the sheet.
        if (sheet->GetRules()->GetCount() > 0)
        {
            css::DeclarationList* list = sheet->GetRules()->GetItem(0)->GetDeclarations();
            list->SetDeclarationValue(css::SP_COLOR, u"red");
            // (Another enabled declaration of the property may win afterwards.)
            if (list->SetPropertyDisabled(css::SP_COLOR, true))
                check(list->GetSourceText().find(u"[disabled]") != std::u16string::npos);
            list->SetPropertyDisabled(css::SP_COLOR, false);
            // Taking away an @media block leaves a tree that still covers its tokens.
            if (!sheet->GetMediaContexts().empty())
            {
                css::MediaContextEntry block = sheet->GetMediaContexts().front();
                sheet->GetRules()->RemoveBlockItems(block.block, block.number);
                check(sheet->GetSourceText() == sheet->GetWholeText());
            }
            std::u16string edited = sheet->GetSourceText();
            css::StyleParser::UnderConstructionStack again(edited);
            check(again.BuildStyleSheet()->GetSourceText() == edited);
        }
    }
    // Comparing with a fresh parse of the same text finds no change; formatting only moves
    // white space, so the tree still covers the whole text afterwards.
    {
        css::StyleParser::UnderConstructionStack a(text);
        css::StyleParser::UnderConstructionStack b(text);
        css::StyleSheet* before = a.BuildStyleSheet().release();
        css::StyleSheet* after = b.BuildStyleSheet().release();
        before->AddRef();
        after->AddRef();
        css::StyleSheetDiff diff(before, after);
        check(!diff.IsChanged());
        after->Format(0);
        check(after->GetSourceText() == after->GetWholeText());
        css::StyleChangeSet changes(css::SCL_NOT_GRADED);
        css::StyleSheetDiff compare(before, after);
        compare.Compare(changes);
        changes.GetLevel();
        before->Release();
        after->Release();
    }
    // A block covers what it could read; the text stays whole in its tokens.
    css::StyleParser::UnderConstructionStack block(text);
    std::unique_ptr<css::DeclarationList> list = block.BuildDeclarationList();
    std::u16string covered = list->GetSourceText();
    check(block.GetTokenList()->GetText() == text);
    check(text.find(covered) != std::u16string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // Bytes as Latin-1 text, which reaches every ASCII branch of the lexer quickly...
    roundTrip(std::u16string(data, data + size));
    // ...and pairs of bytes as UTF-16 code units, lone surrogates included.
    std::u16string wide(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        wide[i / 2] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    roundTrip(wide);
    return 0;
}
