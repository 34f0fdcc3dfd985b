#pragma once
// The page's source text as a gap buffer: the free space sits where the last change was,
// so typing near the previous keystroke moves no text. Readers that want one contiguous
// stretch (the parser, saving) get it by View(), which closes the gap at the end.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class SourceText
{
public:
    SourceText() = default;
    explicit SourceText(std::u16string_view text) { Assign(text); }
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;

    std::size_t size() const { return m_capacity - (m_gapEnd - m_gapStart); }
    bool empty() const { return size() == 0; }
    char16_t operator[](std::size_t i) const
    {
        return i < m_gapStart ? m_buffer[i] : m_buffer[i + GapSize()];
    }

    void Assign(std::u16string_view text);
    void Clear() { Assign({}); }
    void Swap(SourceText& other) noexcept;
    // Replaces `count` characters at `offset` by `inserted`; both are clipped to the text.
    void Replace(std::size_t offset, std::size_t count, std::u16string_view inserted);

    // The whole text in one piece, NUL-terminated; valid until the next change.
    std::u16string_view View() const;
    const char16_t* CStr() const { return View().data(); }
    std::u16string ToString() const { return std::u16string(View()); }
    std::u16string Substr(std::size_t offset, std::size_t count) const;
    // Whether `text` stands at `offset`.
    bool Matches(std::size_t offset, std::u16string_view text) const;
    bool Equals(std::u16string_view text) const;
    // The length of the common head with `text`, and of the common tail that does not
    // reach into the first `headLimit` characters of either.
    std::size_t CommonPrefix(std::u16string_view text) const;
    std::size_t CommonSuffix(std::u16string_view text, std::size_t headLimit) const;
    // Moves the gap to `offset`, where the next edits are expected: a reader that took the
    // text in one piece left it at the end. Changes no character.
    void PrepareForEditsAt(std::size_t offset) const { MoveGap(offset < size() ? offset : size()); }

private:
    std::size_t GapSize() const { return m_gapEnd - m_gapStart; }
    // Moves the gap to `offset` (the first character after it becomes the one at `offset`).
    void MoveGap(std::size_t offset) const;
    // Makes the gap hold at least `needed` characters, leaving it where it is.
    void Reserve(std::size_t needed);

    // Mutable: moving the gap changes no character of the text, so const readers may.
    mutable std::unique_ptr<char16_t[]> m_buffer;
    std::size_t m_capacity = 0;
    mutable std::size_t m_gapStart = 0;
    mutable std::size_t m_gapEnd = 0;
};
