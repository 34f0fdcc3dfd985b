// Plain text to HTML: entity-encoded characters, with line breaks turned into paragraphs,
// list items, BR tags or blanks by the settings of the current paste.

#include "runmodel/HTMLGenerator.h"

#include "mfc/CException.h"
#include "mfc/CFile.h"

#include <string>

namespace
{
bool HasParagraphs(std::u16string_view text)
{
    return text.find(u"\n\n") != std::u16string_view::npos ||
           text.find(u"\r\r") != std::u16string_view::npos ||
           text.find(u"\r\n\r\n") != std::u16string_view::npos;
}

int SmartQuotePreference()
{
    const auto& s = GetHTMLGeneratorServices();
    return s.preference ? s.preference(u"General Preferences", u"External Paste Convert Smart Quotes", 0) : 0;
}
} // namespace

void HTMLGenerator::EmitBreaks(int n, bool listItems, bool retainBreaks, bool& paragraphOpen)
{
    if (n % 2 == 1)
    {
        PutMarkup(retainBreaks ? u"<BR>" : u" ");
        --n;
    }
    if (n == 0)
        return;
    if (listItems)
        PutMarkup(u"</LI>");
    else if (paragraphOpen)
        PutMarkup(u"</P>");
    for (int i = 0; i < n / 2 - 1; ++i)
        PutMarkup(listItems ? u"<LI>&nbsp;</LI>" : u"<P>&nbsp;</P>");
    PutMarkup(listItems ? u"<LI>" : u"<P>");
    paragraphOpen = !listItems;
}

bool HTMLGenerator::TextToHTML(const char16_t* text, std::size_t length, bool verbatim, bool listItems,
                               bool fromFile)
{
    Reset();
    m_mode = kModeWrite;
    m_innermostFlags = 0;
    const auto& services = GetHTMLGeneratorServices();
    const int pasteType = services.pasteType ? services.pasteType() : -1;
    const bool structured = pasteType > 0;
    const bool retainBreaks =
        structured && services.pasteRetainsLineBreaks && services.pasteRetainsLineBreaks();

    std::u16string_view source(text ? text : u"", text ? length : 0);
    // A NUL ends the text.
    if (std::size_t nul = source.find(u'\0'); nul != std::u16string_view::npos)
        source = source.substr(0, nul);
    std::u16string converted;
    if (fromFile && SmartQuotePreference())
    {
        converted.assign(source);
        for (char16_t& c : converted)
        {
            if (c == 0x2018 || c == 0x2019)
                c = u'\'';
            else if (c == 0x201C || c == 0x201D || c == 0x201E)
                c = u'"';
        }
        source = converted;
    }
    const bool paragraphs = HasParagraphs(source);
    bool paragraphOpen = false;
    try
    {
        if (structured && paragraphs)
        {
            PutMarkup(listItems ? u"<LI>" : u"<P>");
            paragraphOpen = !listItems;
        }
        char16_t pending = 0; // the break character still waiting for its partner
        int breaks = 0;
        for (char16_t c : source)
        {
            if (verbatim)
            {
                PutEncoded(&c, 1, false);
                continue;
            }
            if (c == 13 || c == 10)
            {
                if (pending)
                {
                    breaks += pending == 13 && c == 10 ? 1 : 2;
                    pending = 0;
                }
                else
                    pending = c;
                continue;
            }
            if (pending)
            {
                EmitBreaks(structured ? breaks + 1 : 1, listItems, retainBreaks, paragraphOpen);
                pending = 0;
            }
            else if (breaks != 0)
                EmitBreaks(structured ? breaks : 1, listItems, retainBreaks, paragraphOpen);
            PutEncoded(&c, 1, false);
            breaks = 0;
        }
        if (structured && paragraphs)
        {
            if (listItems)
                PutMarkup(u"</LI>");
            else if (paragraphOpen)
                PutMarkup(u"</P>");
        }
        Flush();
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

bool HTMLGenerator::TextToHTMLString(CString& out, const char16_t* text, bool verbatim, bool listItems)
{
    HTMLGenTargetString target(out);
    m_file = nullptr;
    m_target = &target;
    bool ok =
        TextToHTML(text, text ? std::char_traits<char16_t>::length(text) : 0, verbatim, listItems, false);
    m_target = nullptr;
    return ok;
}

bool HTMLGenerator::TextToHTMLFile(CFile* out, const char16_t* text, bool verbatim, bool listItems)
{
    m_file = out;
    m_target = nullptr;
    bool ok =
        TextToHTML(text, text ? std::char_traits<char16_t>::length(text) : 0, verbatim, listItems, false);
    m_file = nullptr;
    return ok;
}

bool HTMLGenerator::TextFileToHTML(CFile* out, CFile* in, bool verbatim, bool listItems)
{
    std::u16string text;
    try
    {
        ULONGLONG bytes = in->GetLength() - in->GetPosition();
        text.resize(static_cast<std::size_t>(bytes / 2));
        UINT read = in->Read(text.data(), static_cast<UINT>(text.size() * 2));
        text.resize(read / 2);
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    m_file = out;
    m_target = nullptr;
    bool ok = TextToHTML(text.data(), text.size(), verbatim, listItems, true);
    m_file = nullptr;
    return ok;
}
