#include "foundation/XmlArchive.h"

#include "foundation/CodePageConversion.h"
#include "foundation/EncodingDetection.h"
#include "foundation/U16Bridge.h"
#include "foundation/URLEscaping.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace Serialization
{
void ValueTable::Add(const CString& text, std::int32_t value)
{
    m_values.emplace(text, value);
    m_texts.emplace(value, text);
}

std::int32_t ValueTable::ValueOf(const CString& text) const
{
    auto it = m_values.find(text);
    if (it == m_values.end())
        throw ConversionException("no value for the text");
    return it->second;
}

CString ValueTable::TextOf(std::int32_t value) const
{
    auto it = m_texts.find(value);
    if (it == m_texts.end())
        throw ConversionException("no text for the value");
    return it->second;
}

namespace
{
struct TableRow
{
    int kind;
    const char16_t* text;
    std::int32_t value;
};
constexpr TableRow kTableRows[] = {
    {1, u"FALSE", 0},
    {1, u"TRUE", 1},
    {4, u"SITE", 0},
    {4, u"DOCUMENT", 1},
    {5, u"ftp", 0},
    {5, u"lan", 1},
    {5, u"none", 2},
    {5, u"sourcecontrol", 3},
    {5, u"webdav", 4},
    {6, u"0", 0},
    {6, u"1", 1},
    {6, u"2", 2},
    {7, u"webserver", 1},
    {7, u"appserver", 2},
    {8, u"left", 0},
    {8, u"right", 1},
    {8, u"center", 2},
    {9, u"ENCRYPTION_ONLY", 0},
    {9, u"TRUSTED_CERTIFICATE", 1},
    {10, u"sameFolder", 0},
    {10, u"specificFolder", 1},
    {10, u"segmentPath", 2},
    {11, u"compassConfigFile", 0},
    {11, u"compassManualConfig", 1},
    {11, u"compassInstalledFiles", 2},
    {12, u"bourbonBuiltInFiles", 0},
    {12, u"bourbonUsingCustomFiles", 1},
    {12, u"bourbonUsingInstalledFiles", 2},
    {13, u"bourbonNeatBuiltInFiles", 0},
    {13, u"bourbonNeatUsingCustomFiles", 1},
    {13, u"bourbonNeatUsingInstalledFiles", 2},
    {14, u"bourbonBittersBuiltInFiles", 0},
    {14, u"bourbonBittersUsingCustomFiles", 1},
    {14, u"bourbonBittersUsingInstalledFiles", 2},
};

template <EBasicSerializationType K> ValueNode<K>* as(Node* node)
{
    return node && node->GetKind() == K ? static_cast<ValueNode<K>*>(node) : nullptr;
}

void writeElement(const Node& node, int depth, std::string& out)
{
    out.append(static_cast<size_t>(depth) * 4, ' ');
    out += "<" + node.GetName();
    bool containers = false;
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const Node* child = node.GetChild(i);
        if (child->GetKind() == kText)
            out += " " + child->GetName() + "=\"" +
                   static_cast<const ValueNode<kText>*>(child)->m_value.ToUtf8() + "\"";
        else if (child->GetKind() == kContainer)
            containers = true;
    }
    if (!containers)
    {
        out += " />\r\n";
        return;
    }
    out += ">\r\n";
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (node.GetChild(i)->GetKind() == kContainer)
            writeElement(*node.GetChild(i), depth + 1, out);
    out += "</" + node.GetName() + ">\r\n";
}

// A lenient reader for the files the writer makes: elements and their attributes, in
// order. Attribute texts may hold a bare '&' or quote of the other kind; comments,
// declarations and processing instructions are skipped; text content is ignored.
class LenientXmlReader
{
public:
    explicit LenientXmlReader(const std::u16string& text) : m_text(text) {}

    std::unique_ptr<Node> Read()
    {
        std::unique_ptr<Node> root;
        Node* current = nullptr;
        size_t i = 0;
        while ((i = m_text.find(u'<', i)) != std::u16string::npos)
        {
            if (m_text.compare(i, 4, u"<!--") == 0)
            {
                i = skipPast(i, u"-->");
                continue;
            }
            if (m_text.compare(i, 2, u"<?") == 0)
            {
                i = skipPast(i, u"?>");
                continue;
            }
            if (m_text.compare(i, 2, u"<!") == 0)
            {
                i = skipPast(i, u">");
                continue;
            }
            if (m_text.compare(i, 2, u"</") == 0)
            {
                i = skipPast(i, u">");
                if (current)
                    current = current->GetParent();
                if (!current && root)
                    break; // the root element has ended
                continue;
            }
            size_t j = i + 1;
            std::u16string name = readName(j);
            if (name.empty())
            {
                ++i;
                continue;
            }
            auto* element = new ValueNode<kContainer>(zv::ToCString(name).ToUtf8());
            if (!root)
                root.reset(element);
            else if (current)
                current->AddChild(element);
            else
            {
                delete element; // a second top-level element is not part of the document
                break;
            }
            bool empty = readAttributes(j, *element);
            if (!empty)
                current = element;
            i = j;
            if (empty && !current)
                break;
        }
        return root;
    }

private:
    size_t skipPast(size_t from, const char16_t* end) const
    {
        size_t at = m_text.find(end, from);
        return at == std::u16string::npos ? m_text.size() : at + std::char_traits<char16_t>::length(end);
    }
    static bool isNameChar(char16_t c)
    {
        return !(c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'/' || c == u'>' || c == u'=' ||
                 c == u'"' || c == u'\'' || c == u'<');
    }
    std::u16string readName(size_t& j) const
    {
        size_t start = j;
        while (j < m_text.size() && isNameChar(m_text[j]))
            ++j;
        return m_text.substr(start, j - start);
    }
    void skipSpace(size_t& j) const
    {
        while (j < m_text.size() &&
               (m_text[j] == u' ' || m_text[j] == u'\t' || m_text[j] == u'\r' || m_text[j] == u'\n'))
            ++j;
    }
    // Reads attributes up to the end of the start tag; true for an empty element.
    bool readAttributes(size_t& j, Node& element) const
    {
        for (;;)
        {
            skipSpace(j);
            if (j >= m_text.size())
                return true;
            if (m_text[j] == u'>')
            {
                ++j;
                return false;
            }
            if (m_text.compare(j, 2, u"/>") == 0)
            {
                j += 2;
                return true;
            }
            std::u16string attr = readName(j);
            if (attr.empty())
            {
                ++j;
                continue;
            }
            skipSpace(j);
            std::u16string value;
            if (j < m_text.size() && m_text[j] == u'=')
            {
                ++j;
                skipSpace(j);
                if (j < m_text.size() && (m_text[j] == u'"' || m_text[j] == u'\''))
                {
                    const char16_t quote = m_text[j++];
                    size_t end = m_text.find(quote, j);
                    if (end == std::u16string::npos)
                        end = m_text.size();
                    value = m_text.substr(j, end - j);
                    j = std::min(end + 1, m_text.size());
                }
                else
                {
                    size_t start = j;
                    while (j < m_text.size() && isNameChar(m_text[j]))
                        ++j;
                    value = m_text.substr(start, j - start);
                }
            }
            auto* text = new ValueNode<kText>(zv::ToCString(attr).ToUtf8());
            text->m_value = zv::ToCString(value);
            element.AddChild(text);
        }
    }

    const std::u16string& m_text;
};
} // namespace

XmlArchive::XmlArchive(const CString& path, int mode, bool writeToText)
    : Archive(mode), m_writeToText(writeToText), m_path(path)
{
    for (const TableRow& row : kTableRows)
        m_tables[row.kind].Add(CString(row.text), row.value);
}

bool XmlArchive::Load()
{
    if (m_mode != kArchiveReading || m_loaded)
        return false;
    std::ifstream in(m_path.ToUtf8(), std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    int codePage = 65001;
    if (!DetectEncodingFromBytes(data, bytes.size(), codePage, 65001, false))
        codePage = 65001;
    int bomCodePage;
    const size_t bom = static_cast<size_t>(DetectBOMLength(data, bytes.size(), bomCodePage));
    CString text;
    MultiByteToCString(codePage, bytes.data() + bom, static_cast<int>(bytes.size() - bom), text);
    const std::u16string body = zv::ToU16(text);
    m_root = LenientXmlReader(body).Read();
    m_loaded = true;
    return true;
}

bool XmlArchive::Save()
{
    if (m_mode != kArchiveWriting)
        return true;
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";
    if (m_root)
        writeElement(*m_root, 0, out);
    if (m_writeToText)
    {
        m_outputText = CString::FromUtf8(out);
        return true;
    }
    std::ofstream file(m_path.ToUtf8(), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    return static_cast<bool>(file);
}

ArchiveIteratorPtr XmlArchive::CreateIterator(int mode)
{
    if (mode == kArchiveWriting || (mode == kArchiveReading && m_root))
        return std::make_shared<TreeArchiveIterator>(mode, &m_root, &XmlArchiveFactory);
    return nullptr;
}

bool XmlArchive::ConvertValue(EBasicSerializationType kind, Node* typed, Node* textNode)
{
    auto* text = as<kText>(textNode);
    if (!typed || typed->GetKind() != kind || !text)
        return false;
    const bool writing = m_mode == kArchiveWriting;
    try
    {
        switch (kind)
        {
        case kContainer:
            return true;
        case kBoolean: {
            auto* node = as<kBoolean>(typed);
            if (writing)
                text->m_value = m_tables.at(kBoolean).TextOf(node->m_value);
            else
                node->m_value = static_cast<BYTE>(m_tables.at(kBoolean).ValueOf(text->m_value));
            return true;
        }
        case kNumber: {
            auto* node = as<kNumber>(typed);
            if (writing)
                text->m_value.Format(u"%d", node->m_value);
            else
                node->m_value =
                    static_cast<std::int32_t>(std::strtol(text->m_value.ToUtf8().c_str(), nullptr, 10));
            return true;
        }
        case kText: {
            auto* node = as<kText>(typed);
            if (writing)
            {
                CString percentSafe = node->m_value;
                percentSafe.Replace(u"%", u"%25");
                EscapeURL(percentSafe, text->m_value, kEscapeAlways | kEscapeAsBytes | kEscapeNoServerMarkup,
                          65001);
            }
            else
                UnescapeURL(text->m_value, node->m_value, nullptr, -1, 7);
            return true;
        }
        default: {
            if (!IsIntegerKind(kind))
                return false;
            std::int32_t* value = &static_cast<IntegerValueNode*>(typed)->m_value;
            const ValueTable& table = m_tables.at(kind);
            if (writing)
                text->m_value = table.TextOf(*value);
            else
                *value = table.ValueOf(text->m_value);
            return true;
        }
        }
    }
    catch (const ConversionException&)
    {
        return false;
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
}
} // namespace Serialization
