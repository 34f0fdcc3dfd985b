#include "document/ReformatSource.h"
#include "document/ReformatSourceInternal.h"
#include "runmodel/AttrList.h"
#include "runmodel/RunFactory.h"
#include "runmodel/TagRules.h"


using namespace reformat_internal;

// The older versions format in one walk: they simulate the columns the writer would produce
// and owe line breaks until the next output, where they are written with the indentation of
// the current nesting level. Counts come from the tag formats only; the recorded layout
// marks of version 3 are not consulted.
class ReformatSource::LegacyWalk
{
public:
    explicit LegacyWalk(ReformatSource& rf) : m_rf(rf) {}
    void Walk();

private:
    // Where pending output goes: before a run, or at the end of a list's contents.
    struct Output
    {
        ::Run* before = nullptr;
        RunList* list = nullptr;
    };

    static constexpr int kBeforeTagCount = 0;
    static constexpr int kBeforeContentsCount = 3;
    static constexpr int kAfterContentsCount = 6;
    static constexpr int kAfterTagCount = 9;

    int Count(::Run* run, int index) { return m_rf.GetFormat(run).record.bytes[index]; }
    void Owe(int count) { m_pending = std::max(m_pending, count); }
    bool LineOnlyWhite() const { return m_whiteColumns == m_column; }
    bool Unformatted() const { return !m_unformatted.empty(); }
    // A level is the indent size in spaces, or in tabs when tabs are used.
    int ColumnsOf(int levels) const
    {
        const bool tabs = (m_rf.m_indentFlags & 2) != 0;
        return levels * std::max(m_rf.m_indentSize, 0) * (tabs ? std::max(m_rf.m_tabSize, 1) : 1);
    }

    void Advance(char16_t c);
    void AdvanceMarkup(std::u16string_view text);
    void AdvanceText(const RunText* text, std::size_t from, std::size_t to);
    std::u16string StartTagText(::Run* run) const;
    std::u16string EndTagText(::Run* run) const;
    std::u16string Indentation(int fromColumn, int toColumn) const;
    bool FirstInCell(::Run* run) const;
    bool LastInCell(::Run* run) const;
    int OwedAfterLineBreaks();
    bool OnlyWhiteBeforeDocument(::Run* run) { return m_rf.OnlyWhiteBefore(run); }
    static std::u16string DirectiveText(const ::Run* run);

    void PrimeLine(const RunPosition& start);
    void PrimeLevels(const RunPosition& start);
    void Emit(const Output& out);
    void Insert(const Output& out, std::u16string text);
    void EnterTag(::Run* run);
    void LeaveList(::Run* run);
    void Leaf(::Run* run);
    void Text(RunText* run, std::size_t from, std::size_t to);
    void FinishRange(const RunRange& range);
    void EmitAfter(const RunPosition& end);

    ReformatSource& m_rf;
    int m_pending = 0;
    int m_column = 0;
    int m_whiteColumns = 0;
    int m_blankLines = 0;
    int m_indentLevel = 0;
    int m_indentColumn = 0;
    std::vector<std::pair<::Run*, int>> m_indentStack;
    std::vector<::Run*> m_unformatted;
};

void ReformatSource::LegacyWalk::Advance(char16_t c)
{
    const int tab = std::max(m_rf.m_tabSize, 1);
    const bool white = LineOnlyWhite();
    switch (c)
    {
    case u'\n':
        m_blankLines = white ? m_blankLines + 1 : 1;
        m_column = m_whiteColumns = 0;
        return;
    case u'\r':
        return;
    case u'\t':
        m_column = (m_column / tab + 1) * tab;
        break;
    default:
        ++m_column;
        if (c != u' ')
            return;
    }
    if (white)
        m_whiteColumns = m_column;
}

void ReformatSource::LegacyWalk::AdvanceMarkup(std::u16string_view text)
{
    for (char16_t c : text)
    {
        if (c == u'\n')
            Advance(c);
        else
            ++m_column;
    }
}

// Characters the writer encodes take the width of their entity.
void ReformatSource::LegacyWalk::AdvanceText(const RunText* text, std::size_t from, std::size_t to)
{
    if (IsProtectedText(text))
    {
        const char16_t* name = text->GetProperty(attrid::TEXT_ENTITY_NAME);
        if (name && text->GetLength() <= 2)
        {
            AdvanceMarkup(u"&" + std::u16string(name) + u";");
            return;
        }
    }
    std::u16string_view view = text->GetTextView();
    for (std::size_t i = from; i < to && i < view.size(); ++i)
    {
        switch (view[i])
        {
        case u'<':
        case u'>':
            AdvanceMarkup(u"&lt;");
            break;
        case u'&':
            AdvanceMarkup(u"&amp;");
            break;
        case 0x00A0:
            AdvanceMarkup(u"&nbsp;");
            break;
        default:
            Advance(view[i]);
        }
    }
}

std::u16string ReformatSource::LegacyWalk::StartTagText(::Run* run) const
{
    const bool hasAttributes = AttrList::Count(run->m_attrs.block) > 0;
    if (run->HasProperty(attrid::OMIT_START_TAG) && !hasAttributes)
        return {};
    const char16_t* original = run->GetProperty(attrid::ORIG_START_TAG_NAME);
    const char16_t* name = original ? original : GetTagName(run->m_tagId);
    std::u16string out = u"<" + std::u16string(name ? name : u"");
    const AttrTriple* cursor = run->m_attrs.block;
    std::int64_t id = 0, value = 0, source = 0;
    while (cursor && AttrList::NextTriple(cursor, id, value, source))
    {
        const char16_t* attrName = GetAttrNameById(id);
        out += u" ";
        out += attrName ? attrName : u"";
        const char16_t* text = GetAtomString(value, nullptr);
        if (!text)
            continue;
        out += u"=\"";
        for (const char16_t* c = text; *c; ++c)
        {
            if (!m_rf.m_encodeEntities)
                out += *c;
            else if (*c == u'&')
                out += u"&amp;";
            else if (*c == u'"')
                out += u"&quot;";
            else if (*c == u'<')
                out += u"&lt;";
            else if (*c == u'>')
                out += u"&gt;";
            else
                out += *c;
        }
        out += u"\"";
    }
    if (const char16_t* trailer = run->GetProperty(attrid::START_TAG_TRAILER))
        out += trailer;
    return out + u">";
}

std::u16string ReformatSource::LegacyWalk::EndTagText(::Run* run) const
{
    const char16_t* original = run->GetProperty(attrid::ORIG_END_TAG_NAME);
    const char16_t* name = original ? original : GetTagName(run->m_tagId);
    std::u16string out = u"</" + std::u16string(name ? name : u"");
    if (const char16_t* trailer = run->GetProperty(attrid::END_TAG_TRAILER))
        out += trailer;
    return out + u">";
}

// Tabs of the tab size, then spaces, when tabs are used and not inserted as spaces.
std::u16string ReformatSource::LegacyWalk::Indentation(int fromColumn, int toColumn) const
{
    std::u16string out;
    const int tab = std::max(m_rf.m_tabSize, 1);
    int column = fromColumn;
    if ((m_rf.m_indentFlags & 2) && !(m_rf.m_indentFlags & 4))
        while ((column / tab + 1) * tab <= toColumn)
        {
            out += u'\t';
            column = (column / tab + 1) * tab;
        }
    if (column < toColumn)
        out.append(static_cast<std::size_t>(toColumn - column), u' ');
    return out;
}

bool ReformatSource::LegacyWalk::FirstInCell(::Run* run) const
{
    if (!m_rf.m_ignoreInCell || !m_rf.IsCell(Run::GetParent(run)))
        return false;
    return PrevNonBlank(run) == nullptr;
}

bool ReformatSource::LegacyWalk::LastInCell(::Run* run) const
{
    if (!m_rf.m_ignoreInCell || !m_rf.IsCell(Run::GetParent(run)))
        return false;
    return NextNonBlank(run) == nullptr;
}

// The line breaks still owed once those already in a row on a white line are counted.
int ReformatSource::LegacyWalk::OwedAfterLineBreaks()
{
    int owed = m_pending;
    m_pending = 0;
    if (LineOnlyWhite())
        owed = std::max(0, owed - m_blankLines);
    return owed;
}

// The column at the range start: the source from the line's start up to it.
void ReformatSource::LegacyWalk::PrimeLine(const RunPosition& start)
{
    Cursor c{start.run, Cursor::kBefore};
    if (start.run->IsListRun() && start.offset == kOffsetInsideStart)
        c.where = Cursor::kInsideStart;
    else if (start.run->IsListRun() && start.offset == kOffsetInsideEnd)
        c.where = Cursor::kInsideEnd;
    else if (start.offset == -1)
        c.where = Cursor::kAfter;
    std::u16string_view head;
    if (const RunText* text = AsRunText(start.run); text && start.offset > 0)
    {
        head = text->GetTextView().substr(
            0, std::min<std::size_t>(static_cast<std::size_t>(start.offset), text->GetLength()));
        c.where = Cursor::kBefore;
    }
    // Pieces back to the last line feed, then simulated forward.
    std::vector<std::u16string> pieces{std::u16string(head)};
    std::vector<bool> markup{false};
    bool done = head.find(u'\n') != std::u16string_view::npos;
    Piece p;
    while (!done && StepBack(c, p))
    {
        if (p.kind == Piece::kNothing)
            continue;
        if (p.kind == Piece::kMarkup)
        {
            ::Run* r = p.run;
            std::u16string text;
            if (r->IsListRun())
                text = p.startTag ? StartTagText(r) : EndTagText(r);
            else if (r->m_kind == kRunEmptyTag)
                text = StartTagText(r);
            else
                text = DirectiveText(r);
            pieces.push_back(text);
            markup.push_back(true);
            continue;
        }
        std::u16string_view text = TextOf(p.run);
        pieces.emplace_back(text);
        markup.push_back(false);
        done = text.find(u'\n') != std::u16string_view::npos;
    }
    m_column = m_whiteColumns = m_blankLines = 0;
    for (std::size_t i = pieces.size(); i > 0; --i)
    {
        if (markup[i - 1])
            AdvanceMarkup(pieces[i - 1]);
        else
            for (char16_t ch : pieces[i - 1])
                Advance(ch);
    }
}

// The nesting level of the range start, and the unformatted elements around it.
void ReformatSource::LegacyWalk::PrimeLevels(const RunPosition& start)
{
    ::Run* inner =
        start.run->IsListRun() && (start.offset == kOffsetInsideStart || start.offset == kOffsetInsideEnd)
            ? start.run
            : Run::GetParent(start.run);
    std::vector<::Run*> ancestors;
    for (::Run* a = inner; a && !IsRoot(a); a = Run::GetParent(a))
        ancestors.push_back(a);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    {
        if (!m_rf.IsFormattable(*it))
        {
            m_unformatted.push_back(*it);
            continue;
        }
        const int levels = m_rf.m_indentDisabled ? 0 : m_rf.GetFormat(*it).indentContents;
        m_indentStack.emplace_back(*it, levels);
        m_indentLevel += levels;
    }
    m_indentColumn = ColumnsOf(m_indentLevel);
}

void ReformatSource::LegacyWalk::Insert(const Output& out, std::u16string text)
{
    if (m_rf.m_legacyEditMode)
    {
        // Line feeds the following text already begins with are not written twice.
        std::size_t ours = 0;
        while (ours < text.size() && text[ours] == u'\n')
            ++ours;
        std::size_t theirs = 0;
        if (const RunText* next = AsRunText(out.before); next && !IsProtectedText(next))
            for (std::u16string_view v = next->GetTextView(); theirs < v.size() && v[theirs] == u'\n';)
                ++theirs;
        text.erase(0, std::min(ours, theirs));
    }
    if (text.empty() || (!out.before && !out.list))
        return;
    RunText* fresh = m_rf.NewWhiteRun(text);
    if (!fresh)
        return;
    if (out.before)
        Run::InsertBefore(fresh, out.before);
    else
        RunList::AppendChild(out.list, fresh);
}

void ReformatSource::LegacyWalk::Emit(const Output& out)
{
    const int owed = OwedAfterLineBreaks();
    if (owed > 0)
    {
        Insert(out, std::u16string(static_cast<std::size_t>(owed), u'\n') + Indentation(0, m_indentColumn));
        m_blankLines = LineOnlyWhite() ? m_blankLines + owed : owed;
        m_column = m_whiteColumns = m_indentColumn;
    }
    // Only a white line is indented: spaces inside a line of text would change it.
    else if (!m_rf.m_indentDisabled && LineOnlyWhite() && m_column < m_indentColumn)
    {
        Insert(out, Indentation(m_column, m_indentColumn));
        m_column = m_whiteColumns = m_indentColumn;
    }
}

void ReformatSource::LegacyWalk::EnterTag(::Run* run)
{
    const std::u16string start = StartTagText(run);
    if (!start.empty())
    {
        if (!OnlyWhiteBeforeDocument(run) && !FirstInCell(run))
            Owe(Count(run, kBeforeTagCount));
        Emit({run, nullptr});
        AdvanceMarkup(start);
    }
    if (!m_rf.IsFormattable(run))
    {
        m_unformatted.push_back(run);
        return;
    }
    if (!start.empty())
        Owe(Count(run, kBeforeContentsCount));
    const int levels = m_rf.m_indentDisabled ? 0 : m_rf.GetFormat(run).indentContents;
    if (levels > 0)
    {
        m_indentStack.emplace_back(run, levels);
        m_indentLevel += levels;
        m_indentColumn = ColumnsOf(m_indentLevel);
    }
}

void ReformatSource::LegacyWalk::LeaveList(::Run* run)
{
    if (!m_unformatted.empty() && m_unformatted.back() == run)
    {
        m_unformatted.pop_back();
        if (!run->HasProperty(attrid::OMIT_END_TAG) && run->m_kind != kRunList)
            AdvanceMarkup(EndTagText(run));
        if (Unformatted())
            return;
        if (!run->HasProperty(attrid::OMIT_END_TAG) && !LastInCell(run))
            Owe(Count(run, kAfterTagCount));
        return;
    }
    if (Unformatted())
    {
        if (!run->HasProperty(attrid::OMIT_END_TAG) && run->m_kind != kRunList)
            AdvanceMarkup(EndTagText(run));
        return;
    }
    if (!m_indentStack.empty() && m_indentStack.back().first == run)
    {
        m_indentLevel -= m_indentStack.back().second;
        m_indentStack.pop_back();
        m_indentColumn = ColumnsOf(m_indentLevel);
    }
    if (run->HasProperty(attrid::OMIT_END_TAG) || run->m_kind == kRunList)
        return;
    if (!(m_rf.m_ignoreInCell && m_rf.IsCell(run)))
        Owe(Count(run, kAfterContentsCount));
    Emit({nullptr, static_cast<RunList*>(run)});
    AdvanceMarkup(EndTagText(run));
    if (!LastInCell(run))
        Owe(Count(run, kAfterTagCount));
}

void ReformatSource::LegacyWalk::Leaf(::Run* run)
{
    if (run->m_kind == kRunInvalidMarkup)
    {
        AdvanceMarkup(DirectiveText(run));
        return;
    }
    std::u16string text;
    if (run->m_kind == kRunEmptyTag)
        text = StartTagText(run);
    else
        text = DirectiveText(run);
    if (Unformatted())
    {
        AdvanceMarkup(text);
        return;
    }
    if (!OnlyWhiteBeforeDocument(run) && !FirstInCell(run))
        Owe(Count(run, kBeforeTagCount));
    Emit({run, nullptr});
    AdvanceMarkup(text);
    if (!LastInCell(run))
        Owe(Count(run, kAfterTagCount));
}

void ReformatSource::LegacyWalk::Text(RunText* run, std::size_t from, std::size_t to)
{
    if (Unformatted() || IsProtectedText(run))
    {
        // Owed line breaks wait for the next formattable output.
        if (IsProtectedText(run) && !Unformatted() && m_pending > 0)
            Emit({run, nullptr});
        AdvanceText(run, from, to);
        return;
    }
    std::u16string t(run->GetTextView());
    to = std::min(to, t.size());
    // A lone CR is written as a space; CR LF stays a line end.
    for (std::size_t i = from; i < to; ++i)
        if (t[i] == u'\r' && (i + 1 >= t.size() || t[i + 1] != u'\n'))
            t[i] = u' ';
    std::size_t i = from;
    while (i < to && IsWhite(t[i]))
        Advance(t[i++]);
    if (i < to && (m_pending > 0 || (LineOnlyWhite() && m_column < m_indentColumn && !m_rf.m_indentDisabled)))
    {
        const int owed = OwedAfterLineBreaks();
        // The line's own indentation inside this run gives way to the new one.
        std::size_t lineStart = i;
        while (lineStart > from && IsIndentChar(t[lineStart - 1]))
            --lineStart;
        std::u16string inserted;
        if (owed > 0)
        {
            inserted = std::u16string(static_cast<std::size_t>(owed), u'\n') + Indentation(0, m_indentColumn);
            t.replace(lineStart, i - lineStart, inserted);
        }
        else if (LineOnlyWhite() && m_column < m_indentColumn && !m_rf.m_indentDisabled)
        {
            inserted = Indentation(m_column, m_indentColumn);
            t.insert(i, inserted);
            lineStart = i;
            i = lineStart;
        }
        if (!inserted.empty())
        {
            const std::size_t removed = owed > 0 ? i - lineStart : 0;
            to = to + inserted.size() - removed;
            i = lineStart + inserted.size();
            m_column = m_whiteColumns = m_indentColumn;
        }
    }
    if (t != run->GetTextView())
        m_rf.ReplaceRunText(run, t);
    AdvanceText(run, i, to);
}

std::u16string ReformatSource::LegacyWalk::DirectiveText(const ::Run* run)
{
    const RunVerbatim* v = AsRunVerbatim(run);
    if (!v)
        return {};
    if (run->m_kind != kRunDirective)
        return v->GetText();
    return (run->m_tagId == 1 ? u"<!" : run->m_tagId == 2 ? u"<?" : u"") + v->GetText();
}

// Owed line breaks at the range end go before the next output after it.
void ReformatSource::LegacyWalk::EmitAfter(const RunPosition& endPosition)
{
    RunPosition end = m_rf.m_wholeDocument ? m_rf.WidenEnd(endPosition) : endPosition;
    ::Run* run = end.run;
    if (!run)
        return;
    if (RunText* text = AsRunText(run); text && end.offset >= 0 && !IsProtectedText(run))
    {
        std::u16string_view v = text->GetTextView();
        std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(end.offset), v.size());
        while (at < v.size() && IsWhite(v[at]))
            ++at;
        if (at < v.size())
        {
            Text(text, static_cast<std::size_t>(end.offset), v.size());
            return;
        }
        end = RunPosition(run, -1);
    }
    Output out;
    if (run->IsListRun() && end.offset == kOffsetInsideStart)
        out = Run::GetFirstChild(run) ? Output{Run::GetFirstChild(run), nullptr}
                                      : Output{nullptr, static_cast<RunList*>(run)};
    else if (run->IsListRun() && end.offset == kOffsetInsideEnd)
        out = {nullptr, static_cast<RunList*>(run)};
    else if (end.offset == -1)
    {
        ::Run* next = Run::GetNextSibling(run);
        // The white space that follows counts before the next output.
        while (RunText* white = AsRunText(next))
        {
            if (IsProtectedText(next) || !IsBlankText(next))
                break;
            for (char16_t c : white->GetTextView())
                Advance(c);
            next = Run::GetNextSibling(next);
        }
        if (next)
            out = {next, nullptr};
        else if (RunList* parent = AsRunList(Run::GetParent(run)))
            out = {nullptr, parent};
    }
    else
        out = {run, nullptr};
    if (out.before || out.list)
        Emit(out);
}

void ReformatSource::LegacyWalk::FinishRange(const RunRange& range)
{
    if (Unformatted())
        return;
    ::Run* end = range.end.run;
    if (end->IsElement() && range.end.offset == 0 && !StartTagText(end).empty())
        Owe(Count(end, kBeforeTagCount));
    else if (end->IsTagRun() && range.end.offset == kOffsetInsideEnd)
    {
        if (!m_indentStack.empty() && m_indentStack.back().first == end)
        {
            m_indentLevel -= m_indentStack.back().second;
            m_indentStack.pop_back();
            m_indentColumn = ColumnsOf(m_indentLevel);
        }
        if (!end->HasProperty(attrid::OMIT_END_TAG))
            Owe(Count(end, kAfterContentsCount));
    }
    if (m_pending > 0)
        EmitAfter(range.end);
}

void ReformatSource::LegacyWalk::Walk()
{
    const RunRange range = m_rf.m_range;
    PrimeLine(range.start);
    PrimeLevels(range.start);
    for (const Event& e : CollectEvents(range))
    {
        ::Run* run = e.run;
        if (IsRoot(run) || run->m_kind == kRunRecycled)
            continue;
        if (e.leaving)
        {
            if (run->IsListRun())
                LeaveList(run);
            continue;
        }
        if (RunText* text = AsRunText(run))
        {
            const std::size_t from = run == range.start.run && range.start.offset > 0
                                         ? static_cast<std::size_t>(range.start.offset)
                                         : 0;
            const std::size_t to = run == range.end.run && range.end.offset >= 0
                                       ? static_cast<std::size_t>(range.end.offset)
                                       : text->GetLength();
            Text(text, from, to);
        }
        else if (run->IsListRun())
        {
            if (Unformatted())
            {
                AdvanceMarkup(run->m_kind == kRunList ? u"" : StartTagText(run));
                if (!m_rf.IsFormattable(run))
                    m_unformatted.push_back(run);
                continue;
            }
            if (run->m_kind == kRunList)
                continue;
            EnterTag(run);
        }
        else
            Leaf(run);
    }
    FinishRange(range);
}

void ReformatSource::ExecuteLegacy()
{
    ClearFormatCache(m_range);
    LegacyWalk(*this).Walk();
    if (!m_result.start.run || !m_result.IsCollapsed())
        return;

    // A caret just after a tag whose format breaks the line moves onto the new line.
    RunPosition p = m_result.start;
    for (;;)
    {
        RunText* text = AsRunText(p.run);
        if (!text || IsProtectedText(p.run))
            break;
        std::u16string_view v = text->GetTextView();
        std::size_t k =
            p.offset < 0 ? v.size() : std::min<std::size_t>(static_cast<std::size_t>(p.offset), v.size());
        while (k > 0 && IsWhite(v[k - 1]))
            --k;
        if (k > 0)
        {
            p.offset = static_cast<std::int64_t>(k);
            break;
        }
        if (Run* prev = Run::GetPrevSibling(p.run))
            p = RunPosition(prev, -1);
        else if (Run* parent = Run::GetParent(p.run))
            p = RunPosition(parent, kOffsetInsideStart);
        else
            return;
    }
    int count = 0;
    Run* next = nullptr;
    if (p.offset == -1 && !p.run->IsTextRun() && p.run->m_kind != kRunInvalidMarkup)
    {
        count = GetFormat(p.run).record.bytes[9];
        next = Run::GetNextSibling(p.run);
    }
    else if (p.offset == kOffsetInsideStart && p.run->IsListRun() && !p.run->IsTextRun())
    {
        count = GetFormat(p.run).record.bytes[3];
        next = Run::GetFirstChild(p.run);
    }
    RunText* text = AsRunText(next);
    if (count <= 0 || !text)
        return;
    std::u16string_view v = text->GetTextView();
    std::size_t k = 0;
    while (k < v.size() && static_cast<int>(k) < count && v[k] == u'\n')
        ++k;
    if (k == 0)
        return;
    m_result = RunRange(text, static_cast<std::int64_t>(k), text, static_cast<std::int64_t>(k), 2);
    m_caretMoved = true;
}
