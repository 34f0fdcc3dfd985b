#include "document/ElementSourceEdit.h"

#include "document/KernoDoc.h"
#include "foundation/U16Bridge.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagRules.h"

#include <algorithm>
#include <climits>

namespace
{

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool IsNameEnd(char16_t c)
{
    return IsSpace(c) || c == u'=' || c == u'>' || c == u'/' || c == u'<' || c == u'"' || c == u'\'';
}

} // namespace

bool StartTagText::Read(std::u16string_view s, std::size_t offset)
{
    attributes.clear();
    if (offset + 1 >= s.size() || s[offset] != u'<')
        return false;
    std::size_t i = offset + 1;
    const std::size_t nameStart = i;
    while (i < s.size() && !IsNameEnd(s[i]))
        ++i;
    if (i == nameStart)
        return false;
    start = offset;
    nameEnd = i;
    for (;;)
    {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        if (i >= s.size())
            return false;
        if (s[i] == u'>' || (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'>'))
        {
            close = i;
            return true;
        }
        // A tag that holds server markup or broken quoting is not edited by hand.
        if (s[i] == u'<' || s[i] == u'"' || s[i] == u'\'' || s[i] == u'=' || s[i] == u'/')
            return false;
        Attribute a;
        a.start = i;
        while (i < s.size() && !IsNameEnd(s[i]))
            ++i;
        a.nameEnd = i;
        std::size_t j = i;
        while (j < s.size() && IsSpace(s[j]))
            ++j;
        if (j < s.size() && s[j] == u'=')
        {
            ++j;
            while (j < s.size() && IsSpace(s[j]))
                ++j;
            if (j >= s.size())
                return false;
            a.hasValue = true;
            if (s[j] == u'"' || s[j] == u'\'')
            {
                a.quote = s[j];
                std::size_t endQuote = s.find(a.quote, j + 1);
                if (endQuote == std::u16string_view::npos)
                    return false;
                a.valueStart = j + 1;
                a.valueEnd = endQuote;
                a.end = endQuote + 1;
            }
            else
            {
                a.valueStart = j;
                while (j < s.size() && !IsSpace(s[j]) && s[j] != u'>')
                    ++j;
                a.valueEnd = a.end = j;
            }
            i = a.end;
        }
        else
        {
            a.valueStart = a.valueEnd = a.end = a.nameEnd;
        }
        attributes.push_back(a);
    }
}

const StartTagText::Attribute* StartTagText::Find(std::u16string_view s, std::u16string_view name) const
{
    for (const Attribute& a : attributes)
        if (zv::EqualsNoCase(s.substr(a.start, a.nameEnd - a.start), name))
            return &a;
    return nullptr;
}

std::u16string EncodeAttributeValue(std::u16string_view value, char16_t quote)
{
    std::u16string out;
    out.reserve(value.size());
    for (char16_t c : value)
    {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'"' && quote == u'"')
            out += u"&quot;";
        else if (c == u'\'' && quote == u'\'')
            out += u"&#39;";
        else
            out += c;
    }
    return out;
}

ElementSourceEdit::ElementSourceEdit(KernoDoc& document) : m_document(document)
{
    document.GenerateSource(m_source);
}

bool ElementSourceEdit::prepareGenerator()
{
    if (m_lineEndMode > 0)
        return true;
    if (m_lineEndMode < 0)
        return false;
    RunList* root = m_document.GetRoot();
    m_lineEndMode = -1;
    if (!root)
        return false;
    // Offsets of the tree are offsets of the source only while the tree writes it back exactly.
    EntityCodec codec(m_document.GetCodePage());
    for (int mode : {10, 3338, 13})
    {
        HTMLGenerator generator(&TagInfoTable::DocumentTable(), &codec, nullptr, mode, true, false);
        CString out;
        if (generator.GenerateRangeToString(out, ContentRange(root), 0) &&
            std::u16string_view(out.GetString(), static_cast<std::size_t>(out.GetLength())) == m_source)
        {
            m_lineEndMode = mode;
            return true;
        }
    }
    return false;
}

bool ElementSourceEdit::GetOffsets(const std::vector<std::pair<RunPosition, RunPosition>>& spans,
                                   std::vector<std::int64_t>& starts, std::vector<std::int64_t>& ends)
{
    if (spans.empty() || !prepareGenerator())
        return false;
    std::vector<RunCaret> carets;
    carets.reserve(spans.size());
    for (const auto& [a, b] : spans)
        carets.push_back(RunCaret{a, b});
    EntityCodec codec(m_document.GetCodePage());
    HTMLGenerator generator(&TagInfoTable::DocumentTable(), &codec, nullptr, m_lineEndMode, true, false);
    if (!generator.CaretsToSourceOffsets(carets, starts, ends, true))
        return false;
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (starts[i] < 0 || ends[i] < starts[i] || static_cast<std::size_t>(ends[i]) > m_source.size())
            return false;
    return true;
}

bool ElementSourceEdit::GetOffset(const RunPosition& position, std::int64_t& offset)
{
    std::vector<std::int64_t> starts, ends;
    if (!GetOffsets({{position, position}}, starts, ends))
        return false;
    offset = starts[0];
    return true;
}

bool ElementSourceEdit::ReadStartTag(const Run* element, StartTagText& tag)
{
    if (!element || !element->IsElement())
        return false;
    std::int64_t offset = 0;
    Run* run = const_cast<Run*>(element);
    if (!GetOffset(RunPosition(run, 0), offset))
        return false;
    if (!tag.Read(m_source, static_cast<std::size_t>(offset)))
        return false;
    // The tag read must be the element's own (an implied start tag writes nothing).
    const char16_t* name = GetTagName(element->GetTagId());
    std::u16string_view written(m_source.data() + tag.start + 1, tag.nameEnd - tag.start - 1);
    return name && zv::EqualsNoCase(written, name);
}

bool ElementSourceEdit::GetElementSpans(const Run* element, std::size_t& outerStart, std::size_t& outerEnd,
                                        std::size_t& contentStart, std::size_t& contentEnd)
{
    if (!element || !element->IsElement())
        return false;
    Run* run = const_cast<Run*>(element);
    std::vector<std::int64_t> starts, ends;
    std::vector<std::pair<RunPosition, RunPosition>> spans{{RunPosition(run, 0), RunPosition(run, -1)}};
    if (element->IsListRun())
        spans.emplace_back(RunPosition(run, kOffsetInsideStart), RunPosition(run, kOffsetInsideEnd));
    if (!GetOffsets(spans, starts, ends))
        return false;
    outerStart = static_cast<std::size_t>(starts[0]);
    outerEnd = static_cast<std::size_t>(ends[0]);
    contentStart = spans.size() > 1 ? static_cast<std::size_t>(starts[1]) : outerEnd;
    contentEnd = spans.size() > 1 ? static_cast<std::size_t>(ends[1]) : outerEnd;
    return true;
}

bool ElementSourceEdit::GetWrittenAttribute(const Run* element, std::u16string_view name,
                                            std::u16string& value)
{
    StartTagText tag;
    if (!ReadStartTag(element, tag))
        return false;
    const StartTagText::Attribute* a = tag.Find(m_source, name);
    if (!a)
        return false;
    value.assign(m_source, a->valueStart, a->valueEnd - a->valueStart);
    return true;
}

bool ElementSourceEdit::SetAttribute(const Run* element, std::u16string_view name, std::u16string_view value)
{
    StartTagText tag;
    if (!ReadStartTag(element, tag))
        return false;
    if (const StartTagText::Attribute* a = tag.Find(m_source, name))
    {
        if (a->quote)
        {
            Replace(a->valueStart, a->valueEnd - a->valueStart, EncodeAttributeValue(value, a->quote));
            return true;
        }
        // A bare or unquoted attribute is written again with quotes.
        std::u16string text(m_source, a->start, a->nameEnd - a->start);
        text += u"=\"";
        text += EncodeAttributeValue(value, u'"');
        text += u'"';
        Replace(a->start, a->end - a->start, text);
        return true;
    }
    // A new attribute goes last, before any "/" of an empty tag and the white space before it.
    std::size_t at = tag.close;
    while (at > tag.nameEnd && IsSpace(m_source[at - 1]))
        --at;
    std::u16string text = u" ";
    text += name;
    text += u"=\"";
    text += EncodeAttributeValue(value, u'"');
    text += u'"';
    Insert(at, text);
    return true;
}

bool ElementSourceEdit::RemoveAttribute(const Run* element, std::u16string_view name)
{
    StartTagText tag;
    if (!ReadStartTag(element, tag))
        return false;
    const StartTagText::Attribute* a = tag.Find(m_source, name);
    if (!a)
        return false;
    std::size_t from = a->start;
    while (from > tag.nameEnd && IsSpace(m_source[from - 1]))
        --from;
    Replace(from, a->end - from, {});
    return true;
}

void ElementSourceEdit::Replace(std::size_t offset, std::size_t count, std::u16string_view text)
{
    offset = std::min(offset, m_source.size());
    count = std::min(count, m_source.size() - offset);
    m_splices.push_back(Splice{offset, count, std::u16string(text), m_splices.size()});
}

bool ElementSourceEdit::Commit(int editType)
{
    std::vector<Splice> splices;
    splices.swap(m_splices);
    if (splices.empty())
        return false;
    // Insertions at one offset land in the order they were asked for.
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });
    std::u16string text;
    text.reserve(m_source.size());
    std::size_t done = 0;
    for (const Splice& s : splices)
    {
        if (s.offset < done)
            return false;
        text.append(m_source, done, s.offset - done);
        text += s.text;
        done = s.offset + s.count;
    }
    text.append(m_source, done, std::u16string::npos);
    if (text == m_source)
        return false;
    m_document.ReplaceSourceText(text.data(), text.size(), editType, FALSE);
    m_source.swap(text);
    m_lineEndMode = 0;
    return true;
}
