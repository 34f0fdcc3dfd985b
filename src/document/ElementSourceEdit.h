#pragma once
// Attribute and content edits of elements, made on the page's source text so that every
// byte outside the changed stretch stays as the user wrote it. The changes are collected
// against the source as the run tree shows it and land together as one document edit
// (one undo step); the tree follows when the edit closes. Inside an open edit that has
// already changed the text, the tree no longer writes back to it and nothing is placed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KernoDoc;
class Run;
struct RunPosition;

// The written form of one start tag.
struct StartTagText
{
    struct Attribute
    {
        std::size_t start = 0;      // first character of the name
        std::size_t nameEnd = 0;    // just after the name
        std::size_t valueStart = 0; // first character of the value (inside the quotes)
        std::size_t valueEnd = 0;   // just after the value (before the closing quote)
        std::size_t end = 0;        // just after the attribute (closing quote included)
        char16_t quote = 0;         // 0 for an unquoted value or none
        bool hasValue = false;
    };

    std::size_t start = 0;   // the "<"
    std::size_t nameEnd = 0; // just after the tag name
    std::size_t close = 0;   // the "/>" or ">" that ends the tag
    std::vector<Attribute> attributes;

    // Reads the start tag whose "<" is at `offset`; false when the text there is none.
    bool Read(std::u16string_view source, std::size_t offset);
    // The attribute named `name` (without regard to case), or null.
    const Attribute* Find(std::u16string_view source, std::u16string_view name) const;
};

// An attribute value as written between `quote`s: "&" and the quote as references.
std::u16string EncodeAttributeValue(std::u16string_view value, char16_t quote);

class ElementSourceEdit
{
public:
    explicit ElementSourceEdit(KernoDoc& document);
    ElementSourceEdit(const ElementSourceEdit&) = delete;
    ElementSourceEdit& operator=(const ElementSourceEdit&) = delete;

    KernoDoc& GetDocument() const { return m_document; }
    // The source the collected changes refer to.
    const std::u16string& GetSource() const { return m_source; }

    // Source offsets of positions of the run tree; false when the tree does not write back
    // to exactly the source (the changes could not be placed safely) or a position is not met.
    bool GetOffsets(const std::vector<std::pair<RunPosition, RunPosition>>& spans,
                    std::vector<std::int64_t>& starts, std::vector<std::int64_t>& ends);
    bool GetOffset(const RunPosition& position, std::int64_t& offset);
    // The start tag as written; false for an element whose start tag was implied.
    bool ReadStartTag(const Run* element, StartTagText& tag);
    // The element's outer span and its content's span.
    bool GetElementSpans(const Run* element, std::size_t& outerStart, std::size_t& outerEnd,
                         std::size_t& contentStart, std::size_t& contentEnd);
    // The attribute's value as written (references not decoded); false when it has none.
    bool GetWrittenAttribute(const Run* element, std::u16string_view name, std::u16string& value);

    // Sets (or, for an absent attribute, adds at the end of the start tag) the value, encoded
    // for the quotes it stands in. Removal takes the white space before the attribute.
    bool SetAttribute(const Run* element, std::u16string_view name, std::u16string_view value);
    bool RemoveAttribute(const Run* element, std::u16string_view name);
    void Replace(std::size_t offset, std::size_t count, std::u16string_view text);
    void Insert(std::size_t offset, std::u16string_view text) { Replace(offset, 0, text); }

    bool HasChanges() const { return !m_splices.empty(); }
    // Lands every change as one edit of `editType`; false when two changes overlap or nothing
    // changed. The collected changes are dropped either way.
    bool Commit(int editType);

private:
    struct Splice
    {
        std::size_t offset;
        std::size_t count;
        std::u16string text;
        std::size_t order;
    };
    bool prepareGenerator();

    KernoDoc& m_document;
    std::u16string m_source;
    int m_lineEndMode = 0; // 0 until the tree is found to write back to the source; -1 when it does not
    std::vector<Splice> m_splices;
};
