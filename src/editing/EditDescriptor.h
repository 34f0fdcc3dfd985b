#pragma once
// The label, arguments and replay script of one undo step. Commands build one on the
// stack and hand it to the document's BeginEdit; the undo history keeps a copy per
// step. Copies share the broadcaster and the listeners that outlive the step's copies.

#include "editing/EditTypeTable.h"
#include "foundation/Broadcaster.h"
#include "foundation/RefCounted.h"
#include "mfc/CArray.h"
#include "mfc/CString.h"

#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>

class CArchive;
class EditHistory;
class EditReplayDocument;

// One value handed to a replay template: %S reads the text, %d and %B the number.
struct ReplayValue
{
    const char16_t* text = nullptr;
    std::int32_t number = 0;

    ReplayValue(const CString& s) : text(s.GetString()) {}
    ReplayValue(const char16_t* s) : text(s) {}
    ReplayValue(int n) : number(n) {}
    ReplayValue(bool b) : number(b ? 1 : 0) {}
};

// Where a value read back from a script goes; an output not read keeps its value.
struct ReplayOutput
{
    CString* text = nullptr;
    std::int32_t* number = nullptr;
};

class EditDescriptor
{
public:
    // Sent to a descriptor's listeners.
    enum DescriptorEvent : int
    {
        kWillUndo = 0,
        kDidUndo = 1,
        kWillRedo = 2,
        kDidRedo = 3,
        kCancelled = 4,
    };
    using EventBroadcaster = Broadcaster<EditDescriptor*, DescriptorEvent>;
    using EventListener = Listener<EditDescriptor*, DescriptorEvent>;
    using ListenerList = std::list<std::shared_ptr<EventListener>>;

    // Remembers whether the step it listens to is undone.
    class UndoneState : public EventListener
    {
    public:
        bool ListenToMessage(EditDescriptor* sender, DescriptorEvent event) override;
        std::uint32_t m_undone = 0;
    };

    EditDescriptor();
    explicit EditDescriptor(std::int32_t editType);
    // Formats the template with the text when it takes exactly one string or one number.
    EditDescriptor(std::int32_t editType, const CString& text);
    EditDescriptor(const EditDescriptor& other);
    EditDescriptor& operator=(const EditDescriptor& other);
    ~EditDescriptor();

    bool operator==(const EditDescriptor& other) const;
    bool operator!=(const EditDescriptor& other) const { return !(*this == other); }

    // ---- type and table -------------------------------------------------------------
    std::int32_t GetEditType() const { return m_editType; }
    void SetEditType(std::int32_t editType);
    std::uint32_t GetEditTypeFlags() const;
    bool IsSelectionOnly() const;
    bool CanMergeWith(const EditDescriptor& other) const;
    // The template's specifiers (%, optional *, letter) equal the pattern, e.g. "%S".
    bool TemplateArgumentsAre(const char16_t* pattern) const;

    // ---- descriptors of common operations ---------------------------------------------
    // Setting or clearing an attribute; explicitType 0 lets the attribute choose.
    void InitForOperation(std::int64_t attrId, const CString& value, std::int32_t explicitType,
                          bool keepCache);
    void InitForStyleProperty(std::int64_t propertyId, const CString& value);

    // ---- scripts ----------------------------------------------------------------------
    void FormatReplayScript(int count, const ReplayValue* values);
    void FormatReplayScript(std::initializer_list<ReplayValue> values)
    {
        FormatReplayScript(static_cast<int>(values.size()), values.begin());
    }
    // Reads values back out of the script by matching it against the template.
    int ParseReplayArguments(int count, ReplayOutput* outputs) const;
    void ResolveOptionalArguments();
    bool HasScript() const { return !m_script.IsEmpty(); }
    void SetScript(const CString& script) { m_script = script; }
    const CString& GetScript() const { return m_script; }
    void MergeWith(const EditDescriptor& later);
    // 0 when it did not run on that document, 1 otherwise.
    int ReplayInDocument(EditReplayDocument* document);

    // ---- display ------------------------------------------------------------------------
    CString GetDisplayText() const;
    const CString& GetLabel() const { return m_label; }
    void SetLabel(const CString& label) { m_label = label; }
    const CString& GetArgumentText() const { return m_argumentText; }
    void SetArgumentText(const CString& text) { m_argumentText = text; }
    // The History image: a resource image, the descriptor's own image, or null.
    SmartPointer<RefCounted> GetIcon() const;
    const SmartPointer<RefCounted>& GetImageObject() const { return m_image; }
    void SetImageObject(RefCounted* image) { m_image = image; }
    const CString& GetThirdText() const { return m_thirdText; }
    void SetThirdText(const CString& text) { m_thirdText = text; }
    const CString& GetFourthText() const { return m_fourthText; }
    void SetFourthText(const CString& text) { m_fourthText = text; }

    // ---- state words ----------------------------------------------------------------------
    void SetDisplayState(std::int32_t state) { m_displayState = state; }
    std::int32_t GetDisplayState() const { return m_displayState; }
    void SetAbsorbing(std::int32_t on) { m_absorbing = on; }
    std::int32_t IsAbsorbing() const { return m_absorbing; }
    void SetTakeOver(std::int32_t on) { m_takeOver = on; }
    std::int32_t IsTakeOver() const { return m_takeOver; }
    void Seal() { m_sealed = 1; }
    std::int32_t IsSealed() const { return m_sealed; }
    void MarkUndoneOnce() { m_undoneOnce = 1; }
    std::int32_t WasUndoneOnce() const { return m_undoneOnce; }
    std::int32_t GetSerial() const { return m_serial; }
    void SetSerial(std::int32_t serial) { m_serial = serial; }
    std::int32_t GetTextUndoIndex() const { return m_textUndoIndex; }
    void SetTextUndoIndex(std::int32_t index) { m_textUndoIndex = index; }
    bool CarriesData() const { return m_carriesData; }
    void SetCarriesData(bool on) { m_carriesData = on; }

    // ---- events -------------------------------------------------------------------------------
    EventBroadcaster* GetBroadcaster();
    bool HasBroadcaster() const { return m_broadcaster != nullptr; }
    // Stops at the first listener that handles the event; true when there is no broadcaster.
    bool Broadcast(DescriptorEvent event);
    // The descriptor keeps the listener alive as long as any copy lives.
    void AddListener(std::shared_ptr<EventListener> listener);
    // Keeps this descriptor's broadcaster and listeners while taking everything else.
    void CopyKeepingBroadcaster(const EditDescriptor& other);

    // ---- stream record ------------------------------------------------------------------------
    void Write(CArchive& ar) const;
    void Read(CArchive& ar);

private:
    CString m_label;
    CString m_argumentText;
    CString m_script;
    CString m_thirdText;
    CString m_fourthText;
    std::shared_ptr<EventBroadcaster> m_broadcaster;
    std::shared_ptr<ListenerList> m_listeners;
    SmartPointer<RefCounted> m_image;
    std::int32_t m_sealed = 0;
    std::int32_t m_absorbing = 0;
    std::int32_t m_takeOver = 0;
    std::int32_t m_undoneOnce = 0;
    std::int32_t m_displayState = 2;
    std::int32_t m_editType = 0;
    std::uint32_t m_reserved = 0;
    std::int32_t m_serial = -1;
    std::int32_t m_textUndoIndex = -1;
    bool m_carriesData = false;
};

// The History panel's copies of the undo and redo lists.
class EditDescriptorArray : public CArray<EditDescriptor>
{
public:
    void Write(CArchive& ar) const;
    void Read(CArchive& ar);
};

// Links the listener to the step being recorded, else to the newest done step.
void AttachToCurrentStep(EditDescriptor::EventListener* listener, EditHistory* history);

// ---- descriptors of common operations --------------------------------------------------
// Attribute, tag and property identifiers are those of the built-in tables.
EditDescriptor MakeCharMarkupApplyDescriptor(std::int64_t tagId);
EditDescriptor MakeCharMarkupRemoveDescriptor(std::int64_t tagId);
EditDescriptor MakeFontMarkupApplyDescriptor(std::int64_t attrId, const CString& value);
EditDescriptor MakeFontMarkupRemoveDescriptor(std::int64_t attrId);
EditDescriptor MakeSpanMarkupDescriptor(std::int64_t attrId, const CString& value);
EditDescriptor MakeResizeDescriptor(const CString& width, const CString& height);
EditDescriptor MakeInsertObjectDescriptor(bool insideLayer, bool layoutObject, const CString& objectName,
                                          RefCounted* image);
EditDescriptor MakeRunCommandDescriptor(const CString& commandFile);
EditDescriptor MakeCropDescriptor(int left, int top, int right, int bottom);
