#include "css/StyleTokenList.h"

namespace css
{

StyleTokenList::StyleTokenList()
{
    m_head.next = &m_tail;
    m_tail.prev = &m_head;
}

StyleTokenList::StyleTokenList(std::u16string_view text) : StyleTokenList()
{
    LexStyleText(text, *this);
}

StyleTokenList::~StyleTokenList()
{
    Clear();
}

void StyleTokenList::Clear()
{
    StyleTokenNode* n = m_head.next;
    while (n != &m_tail)
    {
        StyleTokenNode* next = n->next;
        delete n;
        n = next;
    }
    m_head.next = &m_tail;
    m_tail.prev = &m_head;
    m_count = 0;
}

StyleTokenNode* StyleTokenList::Append(StyleToken token)
{
    return InsertAfter(Last(), std::move(token));
}

StyleTokenNode* StyleTokenList::InsertAfter(StyleTokenNode* after, StyleToken token)
{
    StyleTokenNode* prev = after ? after : &m_head;
    auto* n = new StyleTokenNode;
    n->token = std::move(token);
    n->prev = prev;
    n->next = prev->next;
    prev->next->prev = n;
    prev->next = n;
    ++m_count;
    return n;
}

void StyleTokenList::RemoveRange(StyleTokenNode* first, StyleTokenNode* last)
{
    if (!first || !last)
        return;
    StyleTokenNode* before = first->prev;
    StyleTokenNode* after = last->next;
    StyleTokenNode* n = first;
    while (n && n != after && n->next)
    {
        StyleTokenNode* next = n->next;
        delete n;
        --m_count;
        n = next;
    }
    before->next = after;
    after->prev = before;
}

void StyleTokenList::SpliceAfter(StyleTokenNode* after, StyleTokenList& source)
{
    if (&source == this || source.IsEmpty())
        return;
    StyleTokenNode* first = source.First();
    StyleTokenNode* last = source.Last();
    source.m_head.next = &source.m_tail;
    source.m_tail.prev = &source.m_head;
    StyleTokenNode* prev = after ? after : &m_head;
    last->next = prev->next;
    prev->next->prev = last;
    prev->next = first;
    first->prev = prev;
    m_count += source.m_count;
    source.m_count = 0;
}

bool StyleTokenList::IsAtOrBefore(const StyleTokenNode* a, const StyleTokenNode* b)
{
    for (const StyleTokenNode* n = a; n && n->next; n = n->next)
        if (n == b)
            return true;
    return false;
}

void StyleTokenList::Renumber()
{
    int32_t offset = 0;
    int32_t line = 0;
    auto count = [&](const std::u16string& s) {
        offset += static_cast<int32_t>(s.size());
        for (char16_t c : s)
            line += c == u'\n';
    };
    for (StyleTokenNode* n = First(); n; n = Next(n))
    {
        count(n->token.leading);
        n->token.offset = offset;
        n->token.line = line;
        count(n->token.text);
        count(n->token.trailing);
    }
}

std::u16string StyleTokenList::GetText() const
{
    if (IsEmpty())
        return m_looseText;
    return GetSpanText(First(), Last(), true);
}

void StyleTokenList::Release()
{
    if (--m_refs <= 0 && m_holds <= 0)
        delete this;
}

void StyleTokenList::ReleaseHold()
{
    if (--m_holds <= 0 && m_refs <= 0)
        delete this;
}

int32_t GetTokenKind(const StyleToken& token)
{
    if (token.type == OTHER && token.text.size() == 1)
    {
        switch (token.text[0])
        {
        case u'*':
        case u'>':
        case u'[':
        case u']':
        case u'~':
        case u'|':
            return token.text[0];
        default:
            break;
        }
    }
    return token.type;
}

std::u16string GetTokenText(const StyleTokenNode* node)
{
    return node ? node->token.text : std::u16string();
}

void AppendSpanText(std::u16string& out, const StyleTokenNode* first, const StyleTokenNode* last,
                    bool withTrivia)
{
    const StyleTokenNode* prev = nullptr;
    for (const StyleTokenNode* n = first; n && n->next; n = n->next)
    {
        const StyleToken& t = n->token;
        if (withTrivia)
        {
            out += t.leading;
            out += t.text;
            out += t.trailing;
        }
        else
        {
            if (prev && (!t.leading.empty() || !prev->token.trailing.empty()))
                out += u' ';
            out += t.text;
        }
        prev = n;
        if (n == last)
            break;
    }
}

std::u16string GetSpanText(const StyleTokenNode* first, const StyleTokenNode* last, bool withTrivia)
{
    std::u16string out;
    AppendSpanText(out, first, last, withTrivia);
    return out;
}

} // namespace css
