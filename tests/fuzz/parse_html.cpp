// Tokenizes any input and writes the events back: the result must be the input, unit for unit,
// and the tokenizer must end on its own. Then parses it into a run tree with the repairs off,
// writes the tree back and parses that again: the second tree must be the first. The tree as
// parsed must also write back as the input itself, its line ends all in the first one's form.
#include "../runmodel/ParseWriteSupport.h"
#include "../runmodel/TokenEchoContext.h"
#include "runmodel/IEConditional.h"
#include "runmodel/ThirdPartyDirectiveList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
const ThirdPartyDirectiveList& ServerMarkup()
{
    static const ThirdPartyDirectiveList list = [] {
        ThirdPartyDirectiveList l;
        ThirdPartyDirective asp;
        asp.kind = 7;
        asp.insideTags = true;
        asp.endDelimiter = u"%>";
        asp.quotes = {{u"\"", u"\""}, {u"'", u"'"}, {u"//", u""}};
        l.Add(u"<%", asp);
        ThirdPartyDirective php;
        php.kind = 8;
        php.endDelimiter = u"?>";
        php.allowUnclosed = true;
        l.Add(u"<?php", php);
        ThirdPartyDirective cf;
        cf.kind = 9;
        cf.insideTags = true;
        cf.endDelimiter = u"#";
        l.Add(u"#cf:", cf);
        return l;
    }();
    return list;
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view word)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [&](char16_t a, char16_t b) { return lower(a) == lower(b); }) != text.end();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    std::u16string input;
    if (mode & 1)
    {
        // UTF-16 units straight from the bytes: lone surrogates, NULs and U+FFFF included.
        for (std::size_t i = 0; i + 1 < size; i += 2)
            input.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    else
    {
        for (std::size_t i = 0; i < size; ++i)
            input.push_back(data[i]);
    }
    // As the document reader hands them over: 0xFFFF ends the input and NULs are skipped
    // (events carry zero-terminated texts).
    std::size_t end = input.find(u'\xFFFF');
    if (end != std::u16string::npos)
        input.resize(end);
    std::erase(input, u'\0');
    ThirdPartyDirectiveList::SetCurrent(mode & 2 ? &ServerMarkup() : nullptr);
    SetConditionalCommentMode((mode >> 2) & 3);
    int code = 0;
    std::u16string out = EchoTokens(input, &code);
    if (out != input || (code != 0 && code != -1))
        std::abort();

    static zvtest::StNoRewriting noRewriting;
    // A fresh codec per input: a charset one page declares must not carry over to the next.
    EntityCodec codec(65001);
    RunFactory factory(u"_RunFactory_Fuzz", 0x10000);
    RunList root;
    // The writer gives line ends in one form, the page's first: the page with its line ends
    // made alike must come back exactly.
    const int lineEndMode = zvtest::LineEndModeOf(input);
    const std::u16string page = zvtest::WithLineEnds(input, lineEndMode);
    zvtest::ParseWithoutRepairs(factory, root, codec, page);
    const std::u16string tree = zvtest::DescribeTree(&root);
    const std::u16string written = zvtest::WriteTree(root, codec, lineEndMode);
    factory.FreeChildren(&root);
    // Two kinds of page are not written back as they came: one whose declared charset cannot
    // hold its characters (the writer spells them as references), and one holding locked-region
    // markers (a locked region is written as the original text the marker records).
    if (codec.GetCodePage() != 65001 || ContainsNoCase(page, u"lx:beginlock"))
        return 0;
    if (written != page)
        std::abort();
    zvtest::ParseWithoutRepairs(factory, root, codec, written);
    const bool same = zvtest::DescribeTree(&root) == tree;
    factory.FreeChildren(&root);
    if (!same)
        std::abort();
    return 0;
}
