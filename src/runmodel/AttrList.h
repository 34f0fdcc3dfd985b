#pragma once
// Interned strings (atoms) and the two lists every run holds: its attributes
// (attribute id, value atom, source atom) and its translated values (key, atom).
// Equal texts share one atom, so values compare by id.

#include "runmodel/PairList.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::int64_t kNoAtom = -1;

struct ValueString
{
    std::int32_t count;
    char16_t* text; // null while the entry is free
};

class AtomTable
{
public:
    AtomTable(std::int64_t tableNumber);
    ~AtomTable();
    AtomTable(const AtomTable&) = delete;
    AtomTable& operator=(const AtomTable&) = delete;

    static std::int64_t Intern(AtomTable& table, std::u16string_view text);
    static std::int64_t Intern(AtomTable& table, const char16_t* text);
    static void Clear(AtomTable& table);

    std::int64_t GetBaseId() const { return m_baseId; }
    std::int64_t GetCapacity() const { return m_capacity; }
    std::int64_t GetUsed() const { return m_used; }
    // Entry by index within the table; null past the capacity.
    ValueString* EntryAt(std::int64_t index) const
    {
        return index >= 0 && index < m_capacity ? &m_entries[index] : nullptr;
    }
    std::int32_t RefCountOf(std::int64_t id) const;
    bool AddRefIndex(std::int64_t index);
    void ReleaseIndex(std::int64_t index)
    {
        // Most releases only drop the count of a shared atom.
        if (index >= 0 && index < m_capacity && m_entries[index].count > 1)
            --m_entries[index].count;
        else
            ReleaseLastReference(index);
    }

private:
    void ReleaseLastReference(std::int64_t index);
    struct Impl;
    std::int64_t m_tableNumber;
    std::int64_t m_baseId;
    ValueString* m_entries = nullptr;
    Impl* m_impl;
    std::int64_t m_capacity = 0;
    std::int64_t m_used = 0;
    std::int64_t m_growth = 64;
};

// Each table is made on first use; after that, finding it is one load and no call: every
// property set and every dying run's list asks for one.
namespace atomtables
{
enum Which
{
    kAttrValues,
    kAttrSources,
    kRunProperties,
    kTableCount
};
extern std::atomic<AtomTable*> g_tables[kTableCount];
AtomTable& Make(Which which);
} // namespace atomtables

inline AtomTable& AttrValueAtomTable()
{
    AtomTable* t = atomtables::g_tables[atomtables::kAttrValues].load(std::memory_order_acquire);
    return t ? *t : atomtables::Make(atomtables::kAttrValues);
}

inline AtomTable& AttrSourceAtomTable()
{
    AtomTable* t = atomtables::g_tables[atomtables::kAttrSources].load(std::memory_order_acquire);
    return t ? *t : atomtables::Make(atomtables::kAttrSources);
}

inline AtomTable& RunPropertyAtomTable()
{
    AtomTable* t = atomtables::g_tables[atomtables::kRunProperties].load(std::memory_order_acquire);
    return t ? *t : atomtables::Make(atomtables::kRunProperties);
}

std::int64_t InternAttrValue(std::int64_t attrId, std::u16string_view text);
std::int64_t AddRefAtom(std::int64_t atom);
void ReleaseAtom(std::int64_t atom);
const char16_t* GetAtomString(std::int64_t atom, const char16_t* def);
const char16_t* GetTranslatedAtomString(std::int64_t atom, const char16_t* def);
void ClearAtomTableRegistry();

// Server-markup recognition belongs to the script host's translators; until they register,
// no text counts as server markup.
using ServerMarkupMatcher = bool (*)(const char16_t* text);
void SetServerMarkupMatcher(ServerMarkupMatcher matcher);
bool AnyTranslatorMatches(const char16_t* text);

struct AttrTriple
{
    std::int64_t id;     // -1 ends the block, -2 marks a free slot
    std::int64_t value;  // value atom
    std::int64_t source; // source atom, or -1
};

struct AttrList
{
    AttrTriple* block = nullptr;
    std::int32_t reorderPending = 0;

    static void Init(AttrList& h);
    static void InitCopy(AttrList& h, const AttrList& src);
    static bool Assign(AttrList& h, const AttrList& src);
    static void Free(AttrList& h);
    static void ReleaseAtoms(AttrList& h);
    static bool Set(AttrList& h, std::int64_t attrId, std::int64_t valueAtom, std::int64_t sourceAtom);
    static bool SetStrings(AttrList& h, std::int64_t attrId, std::u16string_view value,
                           const char16_t* source, bool keepFlag);
    static bool SetValueKeepFlag(AttrList& h, std::int64_t attrId, std::u16string_view value);
    static int Remove(AttrList& h, std::int64_t attrId);
    static bool Merge(AttrList& h, const AttrList& src);
    static void SetNameAndId(AttrList& h, std::u16string_view text, bool alsoId, bool idFirst);
    static int ValueEqualsNoCase(const AttrList& h, std::int64_t attrId, std::u16string_view text);
    static std::int64_t Count(const AttrTriple* block);
    static bool NextEntry(const AttrTriple*& cursor, std::int64_t& id, std::int64_t& value);
    static bool NextTriple(const AttrTriple*& cursor, std::int64_t& id, std::int64_t& value,
                           std::int64_t& source);
    static AttrTriple* CloneBlock(const AttrTriple* block, std::int64_t spare);
    static AttrTriple* CloneBlockAddRef(const AttrTriple* block);
    // The tag's declared attribute names in declared order; null fails.
    static bool ReorderForTag(AttrList& h, const std::vector<std::u16string>* declaredNames);
    static int EqualsIgnoringLiveEditId(const AttrTriple* a, const AttrTriple* b);
    static int HasTranslatedAttrs(const AttrList& h);
    static int HasOnlyTranslatedAttrs(const AttrList& h);
    static void RemoveTranslatedAttrAfter(AttrList& h, std::int64_t attrId);
    static void RemoveTranslatedAttrs(AttrList& h);
    static int HasServerMarkup(const AttrList& h);
    static int AttrHasServerMarkup(const AttrList& h, std::int64_t attrId);

    // Names other subsystems know these operations by.
    // Interns the text and stores it under the id, keeping the changed flag.
    static bool SetString(AttrList& h, std::int64_t attrId, std::u16string_view text);
    static bool MergeFrom(AttrList& h, const AttrList& src) { return Merge(h, src); }
    static std::int64_t CountAttributes(const AttrList& h) { return Count(h.block); }
    static int HasOnlyTranslatedValues(const AttrList& h) { return HasOnlyTranslatedAttrs(h); }
    static bool ReorderByTagLibrary(AttrList& h, const std::vector<std::u16string>* declaredNames)
    {
        return ReorderForTag(h, declaredNames);
    }
};

std::int64_t FindAttrValue(std::int64_t attrId, std::int64_t def, const AttrTriple* block);
std::int64_t FindAttrSource(std::int64_t attrId, std::int64_t def, const AttrTriple* block);
inline std::int64_t FindAttrExtra(std::int64_t attrId, std::int64_t def, const AttrTriple* block)
{
    return FindAttrSource(attrId, def, block);
}
bool SetAttributeText(AttrList& h, std::int64_t attrId, std::u16string_view text);
int IsTranslatedAttrId(std::int64_t attrId);
inline int IsTranslatedValueAttribute(std::int64_t attrId)
{
    return IsTranslatedAttrId(attrId);
}
std::int64_t LookupAttrIdAdding(const char16_t* name, bool caseSensitive);
std::int64_t LookupAttrIdNoCase(const char16_t* name, bool add);
const char16_t* GetAttrNameById(std::int64_t id);

struct TranslatedValueList
{
    PairEntry* list = nullptr;

    static bool Set(TranslatedValueList& h, std::int64_t key, std::int64_t atom);
    static bool SetByName(TranslatedValueList& h, const char16_t* attrName, std::u16string_view text);
    static int Remove(TranslatedValueList& h, std::int64_t key);
    static void RemoveTranslationOf(TranslatedValueList& h, std::int64_t attrId);
    static void RemoveForAttr(TranslatedValueList& h, std::int64_t attrId) { RemoveTranslationOf(h, attrId); }
    static void RemoveAllTranslations(TranslatedValueList& h);
    static void ReleaseAtoms(TranslatedValueList& h);
    static void Free(TranslatedValueList& h);
    static PairEntry* CloneAddRef(PairEntry* list);
    static bool CopyFrom(TranslatedValueList& h, const TranslatedValueList& src);
    static bool Merge(TranslatedValueList& h, const TranslatedValueList& src);
    static bool MergeFrom(TranslatedValueList& h, const TranslatedValueList& src) { return Merge(h, src); }
    static int Equals(const TranslatedValueList& a, const TranslatedValueList& b);
    static bool NextPair(PairEntry*& cursor, std::int64_t& key, std::int64_t& atom);
    static bool Next(PairEntry*& cursor, std::int64_t& key, std::int64_t& atom)
    {
        return NextPair(cursor, key, atom);
    }
    // Atom stored under the key, or -1.
    static std::int64_t FindAtom(const TranslatedValueList& h, std::int64_t key);
};

const char16_t* GetTranslatedValueString(const TranslatedValueList& h, std::int64_t key, const char16_t* def);
bool SetTranslatedValueString(TranslatedValueList& h, std::int64_t key, std::u16string_view text);
// For callers that store one text many times: intern it once (the caller holds that reference
// until ReleaseTranslatedValueAtom) and store the atom, which takes a reference of its own.
std::int64_t InternTranslatedValue(std::u16string_view text);
void ReleaseTranslatedValueAtom(std::int64_t atom);
bool SetTranslatedValueAtom(TranslatedValueList& h, std::int64_t key, std::int64_t atom);
// SetTranslatedValueAtom for a list with no pairs yet (a run just made): the same list, made
// without the search.
bool StartTranslatedValueList(TranslatedValueList& h, std::int64_t key, std::int64_t atom);
std::int64_t TranslatedAttrKey(const TranslatedValueList* h, std::int64_t attrId);
inline bool SetTranslatedValueByName(TranslatedValueList& h, const char16_t* name, std::u16string_view text)
{
    return TranslatedValueList::SetByName(h, name, text);
}
std::u16string TranslatedAttrKeyName(const TranslatedValueList* h, std::int64_t attrId);

// Case-insensitive prefix tests of attribute names.
bool NameStartsWithNoCase(const char16_t* name, std::u16string_view prefix);
