#pragma once
// The XML file archive of the serialization framework (site export and import). Every
// value is held as text in the file; typed values convert through fixed tables.

#include "foundation/Serialization.h"

#include <map>
#include <stdexcept>

namespace Serialization
{
class ConversionException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Text <-> value pairs of one value kind, compared case-sensitively.
class ValueTable
{
public:
    void Add(const CString& text, std::int32_t value);
    std::int32_t ValueOf(const CString& text) const; // throws ConversionException
    CString TextOf(std::int32_t value) const;        // throws ConversionException

private:
    std::map<CString, std::int32_t> m_values;
    std::map<std::int32_t, CString> m_texts;
};

class XmlArchive : public Archive
{
public:
    XmlArchive(const CString& path, int mode, bool writeToText = false);
    bool Load() override;
    bool Save() override;
    ArchiveIteratorPtr CreateIterator(int mode) override;
    bool ConvertValue(EBasicSerializationType kind, Node* typed, Node* text) override;

    const CString& GetOutputText() const { return m_outputText; }
    Node* GetRoot() const { return m_root.get(); }

private:
    std::map<int, ValueTable> m_tables;
    bool m_loaded = false;
    bool m_writeToText;
    CString m_outputText;
    std::unique_ptr<Node> m_root;
    CString m_path;
};
} // namespace Serialization
