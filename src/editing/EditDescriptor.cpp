#include "editing/EditDescriptor.h"

#include "css/StyleIdentifiers.h"
#include "editing/EditHistory.h"
#include "editing/EditingServices.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "runmodel/TagIds.h"

#include <stdexcept>
#include <string>

namespace
{
// One-entry cache: consecutive steps of one kind (typing) skip the resource lookup.
std::int32_t g_cachedLabelId = -1;
CString g_cachedLabel;

const CString& LabelForId(std::int32_t labelId)
{
    if (labelId != g_cachedLabelId)
    {
        CString text;
        text.LoadString(static_cast<UINT>(labelId));
        g_cachedLabel = text;
        g_cachedLabelId = labelId;
    }
    return g_cachedLabel;
}

bool NeedsEscaping(const char16_t* s)
{
    for (; *s; ++s)
        if (*s == u'\\' || *s == u'\'' || *s == u'"' || *s == u'\r' || *s == u'\n')
            return true;
    return false;
}

// Quoted for a script string literal; line breaks become \n.
std::u16string EscapeScriptString(const char16_t* s)
{
    if (!NeedsEscaping(s))
        return s;
    std::u16string out;
    for (; *s; ++s)
    {
        switch (*s)
        {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\'':
            out += u"\\'";
            break;
        case u'"':
            out += u"\\\"";
            break;
        case u'\r':
        case u'\n':
            out += u"\\n";
            break;
        default:
            out += *s;
        }
    }
    return out;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The integer at the start of a text: leading blanks and a sign allowed, 0 without digits.
std::int32_t ParseLeadingInteger(const char16_t* s)
{
    while (*s == u' ' || *s == u'\t' || *s == u'\r' || *s == u'\n')
        ++s;
    bool negative = false;
    if (*s == u'-' || *s == u'+')
        negative = *s++ == u'-';
    long long value = 0;
    for (; IsDigit(*s); ++s)
    {
        value = value * 10 + (*s - u'0');
        if (value > 0x80000000LL)
            value = 0x80000000LL;
    }
    if (negative)
        value = -value;
    if (value > 0x7FFFFFFFLL)
        value = 0x7FFFFFFFLL;
    return static_cast<std::int32_t>(value);
}

CString DecimalText(std::int32_t n)
{
    std::string s = std::to_string(n);
    return CString(std::u16string(s.begin(), s.end()).c_str());
}

void WriteText(CArchive& ar, const CString& text)
{
    int length = text.GetLength();
    ar << static_cast<std::int32_t>(length);
    const char16_t* chars = text.GetString();
    for (int i = 0; i < length; ++i)
        ar << chars[i];
}

CString ReadText(CArchive& ar)
{
    std::int32_t length = 0;
    ar >> length;
    if (length < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    std::u16string text;
    // Character by character: a corrupt length ends at the archive's end, not in a huge allocation.
    for (std::int32_t i = 0; i < length; ++i)
    {
        char16_t c;
        ar >> c;
        text += c;
    }
    return CString(text.c_str(), static_cast<int>(text.size()));
}
} // namespace

// ---- UndoneState ---------------------------------------------------------------------

bool EditDescriptor::UndoneState::ListenToMessage(EditDescriptor*, DescriptorEvent event)
{
    if (event == kDidUndo || event == kCancelled)
        m_undone = 1;
    else if (event == kDidRedo)
        m_undone = 0;
    return false;
}

// ---- construction --------------------------------------------------------------------

EditDescriptor::EditDescriptor() : m_label(u"???")
{}

EditDescriptor::EditDescriptor(std::int32_t editType) : EditDescriptor()
{
    SetEditType(editType);
}

EditDescriptor::EditDescriptor(std::int32_t editType, const CString& text) : EditDescriptor()
{
    SetEditType(editType);
    if (TemplateArgumentsAre(u"%S"))
        FormatReplayScript({ReplayValue(text)});
    else if (TemplateArgumentsAre(u"%d"))
        FormatReplayScript({ReplayValue(static_cast<int>(ParseLeadingInteger(text.GetString())))});
}

EditDescriptor::EditDescriptor(const EditDescriptor& other)
    : m_label(other.m_label), m_argumentText(other.m_argumentText), m_script(other.m_script),
      m_thirdText(other.m_thirdText), m_fourthText(other.m_fourthText), m_broadcaster(other.m_broadcaster),
      m_listeners(other.m_listeners), m_image(other.m_image), m_sealed(other.m_sealed),
      m_absorbing(other.m_absorbing), m_takeOver(other.m_takeOver), m_undoneOnce(other.m_undoneOnce),
      m_displayState(2), m_editType(other.m_editType), m_reserved(other.m_reserved), m_serial(other.m_serial),
      m_textUndoIndex(other.m_textUndoIndex), m_carriesData(other.m_carriesData)
{}

EditDescriptor& EditDescriptor::operator=(const EditDescriptor& other)
{
    if (this == &other)
        return *this;
    m_displayState = m_editType == other.m_editType ? 1 : 2;
    m_label = other.m_label;
    m_argumentText = other.m_argumentText;
    m_script = other.m_script;
    m_thirdText = other.m_thirdText;
    m_fourthText = other.m_fourthText;
    m_broadcaster = other.m_broadcaster;
    m_listeners = other.m_listeners;
    m_image = other.m_image;
    m_sealed = other.m_sealed;
    m_absorbing = other.m_absorbing;
    m_takeOver = other.m_takeOver;
    m_undoneOnce = other.m_undoneOnce;
    m_editType = other.m_editType;
    m_reserved = other.m_reserved;
    m_serial = other.m_serial;
    m_textUndoIndex = other.m_textUndoIndex;
    m_carriesData = other.m_carriesData;
    return *this;
}

EditDescriptor::~EditDescriptor() = default;

void EditDescriptor::CopyKeepingBroadcaster(const EditDescriptor& other)
{
    auto broadcaster = m_broadcaster;
    auto listeners = m_listeners;
    *this = other;
    m_broadcaster = std::move(broadcaster);
    m_listeners = std::move(listeners);
}

bool EditDescriptor::operator==(const EditDescriptor& other) const
{
    return m_label == other.m_label && m_argumentText == other.m_argumentText && m_script == other.m_script &&
           m_thirdText == other.m_thirdText && m_fourthText == other.m_fourthText &&
           m_image.get() == other.m_image.get() && m_sealed == other.m_sealed &&
           m_absorbing == other.m_absorbing && m_editType == other.m_editType &&
           m_undoneOnce == other.m_undoneOnce && m_takeOver == other.m_takeOver &&
           m_serial == other.m_serial && m_carriesData == other.m_carriesData &&
           m_textUndoIndex == other.m_textUndoIndex;
}

// ---- type and table ------------------------------------------------------------------

void EditDescriptor::SetEditType(std::int32_t editType)
{
    const EditTypeRow* row = FindEditTypeRow(editType);
    if (!row)
        return;
    m_editType = editType;
    m_script = row->replayTemplate;
    m_label = LabelForId(row->labelId);
}

std::uint32_t EditDescriptor::GetEditTypeFlags() const
{
    return ::GetEditTypeFlags(m_editType);
}

bool EditDescriptor::IsSelectionOnly() const
{
    return (GetEditTypeFlags() & kEditFlagSelectionOnly) != 0;
}

bool EditDescriptor::CanMergeWith(const EditDescriptor& other) const
{
    if (m_sealed || m_editType != other.m_editType)
        return false;
    const EditTypeRow* row = FindEditTypeRow(m_editType);
    return row && row->mergeMode != kMergeNever;
}

bool EditDescriptor::TemplateArgumentsAre(const char16_t* pattern) const
{
    const EditTypeRow* row = FindEditTypeRow(m_editType);
    if (!row)
        return false;
    std::u16string specifiers;
    for (const char16_t* p = row->replayTemplate; *p; ++p)
    {
        if (*p != u'%')
            continue;
        specifiers += u'%';
        if (p[1] == u'*')
            specifiers += *++p;
        if (p[1])
            specifiers += *++p;
    }
    return specifiers == pattern;
}

// ---- scripts -------------------------------------------------------------------------

void EditDescriptor::FormatReplayScript(int count, const ReplayValue* values)
{
    const EditTypeRow* row = FindEditTypeRow(m_editType);
    if (!row)
        return;
    std::u16string script;
    std::u16string arguments;
    int j = 0;
    bool lastWasValue = false;
    for (const char16_t* p = row->replayTemplate; *p;)
    {
        if (*p != u'%')
        {
            script += *p++;
            lastWasValue = false;
            continue;
        }
        ++p;
        bool optional = false;
        if (*p == u'*')
        {
            optional = true;
            ++p;
        }
        char16_t letter = *p;
        if (letter)
            ++p;
        bool hasDefault = false;
        std::u16string defaultText;
        if (optional && *p == u'=')
        {
            hasDefault = true;
            for (++p; *p && *p != u',' && *p != u')'; ++p)
                defaultText += *p;
        }
        if (j < count || hasDefault)
        {
            std::u16string token;
            std::u16string valueText;
            if (j < count)
            {
                const ReplayValue& value = values[j];
                if (letter == u'd')
                {
                    CString n = DecimalText(value.number);
                    valueText = n.GetString();
                    token = valueText;
                }
                else if (letter == u'S')
                {
                    const char16_t* text = value.text ? value.text : u"";
                    valueText = text;
                    token = u"'" + EscapeScriptString(text) + u"'";
                }
                else if (letter == u'B')
                {
                    valueText = value.number ? u"true" : u"false";
                    token = valueText;
                }
            }
            else
            {
                token = defaultText;
            }
            if (lastWasValue)
                script += u", ";
            script += token;
            if (j > 0)
                arguments += u", ";
            arguments += valueText;
            ++j;
            lastWasValue = true;
        }
        else
        {
            lastWasValue = false;
        }
    }
    m_script = CString(script.c_str(), static_cast<int>(script.size()));
    m_argumentText = CString(arguments.c_str(), static_cast<int>(arguments.size()));
}

int EditDescriptor::ParseReplayArguments(int count, ReplayOutput* outputs) const
{
    const EditTypeRow* row = FindEditTypeRow(m_editType);
    if (!row || count <= 0)
        return 0;
    const char16_t* t = row->replayTemplate;
    const char16_t* s = m_script.GetString();
    int reached = 0;
    while (*t && reached < count)
    {
        if (*t != u'%')
        {
            if (!*s || *s != *t)
                break;
            ++s;
            ++t;
            continue;
        }
        ++t;
        if (*t == u'*')
            ++t;
        char16_t letter = *t;
        if (letter)
            ++t;
        ReplayOutput& out = outputs[reached++];
        if (letter == u'd')
        {
            const char16_t* start = s;
            bool negative = false;
            if (*s == u'-')
            {
                negative = true;
                ++s;
            }
            long long value = 0;
            bool digits = false;
            for (; IsDigit(*s); ++s)
            {
                digits = true;
                if (value < 0x80000000LL)
                    value = value * 10 + (*s - u'0');
            }
            if (s != start && out.number)
            {
                if (digits)
                {
                    if (negative)
                        value = -value;
                    if (value > 0x7FFFFFFFLL)
                        value = 0x7FFFFFFFLL;
                    if (value < -0x80000000LL)
                        value = -0x80000000LL;
                    *out.number = static_cast<std::int32_t>(value);
                }
                else
                {
                    *out.number = 0; // a lone minus sign reads as 0
                }
            }
        }
        else if (letter == u'S' && (*s == u'\'' || *s == u'"'))
        {
            const char16_t quote = *s++;
            std::u16string text;
            char16_t inner = 0; // the other kind of quote while inside one
            while (*s)
            {
                char16_t c = *s++;
                if (c == u'\\' && *s)
                {
                    // "\n" stands for a line break, as the escaping wrote it.
                    char16_t next = *s++;
                    text += next == u'n' ? u'\n' : next;
                    continue;
                }
                if (inner)
                {
                    if (c == inner)
                        inner = 0;
                    text += c;
                    continue;
                }
                if (c == quote)
                    break;
                if (c == u'\'' || c == u'"')
                    inner = c;
                text += c;
            }
            if (out.text)
                *out.text = CString(text.c_str(), static_cast<int>(text.size()));
        }
        // Skip the default of an optional specifier in the template.
        if (*t == u'=')
            while (*t && *t != u',' && *t != u')')
                ++t;
    }
    return reached;
}

void EditDescriptor::ResolveOptionalArguments()
{
    if (m_script.Find(u"%*") >= 0)
        FormatReplayScript(0, nullptr);
}

void EditDescriptor::MergeWith(const EditDescriptor& later)
{
    const EditTypeRow* row = FindEditTypeRow(m_editType);
    if (row && !m_sealed && later.m_editType == m_editType && row->mergeMode != kMergeNever)
    {
        if (!*row->replayTemplate)
            return;
        if (row->mergeMode == kMergeText)
        {
            CString first;
            CString second;
            ReplayOutput a{&first, nullptr};
            ReplayOutput b{&second, nullptr};
            ParseReplayArguments(1, &a);
            later.ParseReplayArguments(1, &b);
            CString joined = first + second;
            FormatReplayScript({ReplayValue(joined)});
            m_argumentText = joined;
        }
        else
        {
            std::int32_t first = 1;
            std::int32_t second = 1;
            ReplayOutput a{nullptr, &first};
            ReplayOutput b{nullptr, &second};
            ParseReplayArguments(1, &a);
            later.ParseReplayArguments(1, &b);
            std::int32_t sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) +
                                                         static_cast<std::uint32_t>(second));
            FormatReplayScript({ReplayValue(static_cast<int>(sum))});
            m_argumentText = DecimalText(sum);
        }
        return;
    }
    if (later.m_editType == ET_SCRIPT_CONTINUE)
        return;
    m_editType = ET_SCRIPT_COMMAND;
    if (const EditTypeRow* command = FindEditTypeRow(ET_SCRIPT_COMMAND))
        m_label = LabelForId(command->labelId);
    m_argumentText.Empty();
    m_script += u";\n";
    m_script += later.m_script;
}

int EditDescriptor::ReplayInDocument(EditReplayDocument* document)
{
    EditingServices& services = GetEditingServices();
    EditReplayDocument* scriptDocument = services.GetCurrentScriptDocument();
    if (m_script.IsEmpty() || !scriptDocument)
        return 0;
    EditReplayDocument* active = nullptr;
    if (!services.GetActiveViewDocument(active) || !active)
        return 1;
    if (active != document)
        return 0;
    document->BeginReplayEdit(*this);
    const bool alignSetting = services.IsCJKInterface();
    int savedSetting = 0;
    if (alignSetting)
    {
        savedSetting = scriptDocument->GetCJKSetting();
        scriptDocument->SetCJKSetting(document->GetCJKSetting());
    }
    services.RunScriptInDocument(scriptDocument, m_script);
    if (alignSetting)
        scriptDocument->SetCJKSetting(savedSetting);
    if (EditReplayDocument* selected = services.GetSelectedDocument())
        if (selected->GetEditState() == 2)
            selected->EndReplayEdit();
    return 1;
}

// ---- display ---------------------------------------------------------------------------

CString EditDescriptor::GetDisplayText() const
{
    CString text = m_label;
    if (!m_argumentText.IsEmpty())
    {
        text += u": ";
        text += m_argumentText;
    }
    return text;
}

SmartPointer<RefCounted> EditDescriptor::GetIcon() const
{
    const EditTypeRow* row = FindEditTypeRow(m_editType);
    if (!row || row->iconId == 0)
        return {};
    const std::uint32_t id = static_cast<std::uint32_t>(row->iconId);
    if (id >= 0xFFFFFFFEu)
        return m_image;
    return GetEditingServices().LoadResourceImage(id, 0xFF0000);
}

// ---- events ------------------------------------------------------------------------------

EditDescriptor::EventBroadcaster* EditDescriptor::GetBroadcaster()
{
    if (!m_broadcaster)
        m_broadcaster = std::make_shared<EventBroadcaster>();
    return m_broadcaster.get();
}

bool EditDescriptor::Broadcast(DescriptorEvent event)
{
    if (!m_broadcaster)
        return true;
    // Holds the broadcaster when a listener drops the last copy of this descriptor.
    std::shared_ptr<EventBroadcaster> keep = m_broadcaster;
    return keep->Broadcast(this, event);
}

void EditDescriptor::AddListener(std::shared_ptr<EventListener> listener)
{
    if (!m_listeners)
        m_listeners = std::make_shared<ListenerList>();
    m_listeners->push_back(std::move(listener));
}

void AttachToCurrentStep(EditDescriptor::EventListener* listener, EditHistory* history)
{
    if (!listener || !history)
        return;
    if (EditDescriptor* descriptor = history->GetCurrentDescriptor())
        listener->ListenTo(descriptor->GetBroadcaster());
}

// ---- stream record -----------------------------------------------------------------------

void EditDescriptor::Write(CArchive& ar) const
{
    WriteText(ar, m_label);
    WriteText(ar, m_argumentText);
    WriteText(ar, m_script);
    ar << static_cast<std::int32_t>(m_sealed);
    ar << static_cast<std::int32_t>(m_editType);
}

void EditDescriptor::Read(CArchive& ar)
{
    m_label = ReadText(ar);
    m_argumentText = ReadText(ar);
    m_script = ReadText(ar);
    std::int32_t sealed = 0;
    std::int32_t editType = 0;
    ar >> sealed >> editType;
    m_sealed = sealed;
    m_editType = editType;
}

void EditDescriptorArray::Write(CArchive& ar) const
{
    ar << static_cast<std::int32_t>(GetSize());
    for (INT_PTR i = 0; i < GetSize(); ++i)
        GetAt(i).Write(ar);
}

void EditDescriptorArray::Read(CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    RemoveAll();
    for (std::int32_t i = 0; i < count; ++i)
    {
        EditDescriptor descriptor;
        descriptor.Read(ar);
        Add(descriptor);
    }
}
