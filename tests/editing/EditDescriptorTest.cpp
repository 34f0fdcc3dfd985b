#include "editing/EditDescriptor.h"

#include "editing/EditingServices.h"
#include "foundation/LocalizedText.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"
#include "runmodel/TagIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Labels come from the locale's string tables.
class LabelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { SetLocalizedResourceFolder(CString(ZV_SOURCE_DIR "/resources/en_US")); }
};
const auto* const g_labels = ::testing::AddGlobalTestEnvironment(new LabelEnvironment);

std::u16string S(const CString& s)
{
    return s.GetString();
}

struct CountingListener : EditDescriptor::EventListener
{
    std::vector<int> events;
    bool handle = false;
    bool ListenToMessage(EditDescriptor*, EditDescriptor::DescriptorEvent event) override
    {
        events.push_back(event);
        return handle;
    }
};
} // namespace

TEST(EditDescriptorTest, FormatsReplayScripts)
{
    struct Case
    {
        const char* name;
        int type;
        std::vector<ReplayValue> values;
        const char16_t* script;
        const char16_t* arguments;
    };
    const Case cases[] = {
        {"apostrophe escaped", 148, {u"It's"}, u"zv.getDocumentDOM().insertText('It\\'s');", u"It's"},
        {"line break alone", 126, {u"\n"}, u"zv.getDocumentDOM().insertText('\\n');", u"\n"},
        {"line breaks inside", 126, {u"a\r\nb"}, u"zv.getDocumentDOM().insertText('a\\n\\nb');", u"a\r\nb"},
        {"backslash and quote",
         126,
         {u"c:\\\"x\""},
         u"zv.getDocumentDOM().insertText('c:\\\\\\\"x\\\"');",
         u"c:\\\"x\""},
        {"adjacent numbers", 50, {3, -4}, u"zv.getDocumentDOM().moveSelectionBy(3, -4);", u"3, -4"},
        {"optional values absent", 299, {}, u"zv.getDocumentDOM().arrowLeft();", u""},
        {"one optional value", 299, {2}, u"zv.getDocumentDOM().arrowLeft(2);", u"2"},
        {"default fills in", 306, {}, u"zv.getDocumentDOM().pageDown(1, true);", u""},
        {"default replaced", 305, {5}, u"zv.getDocumentDOM().pageUp(5, true);", u"5"},
        {"number and boolean",
         122,
         {2, true},
         u"zv.getDocumentDOM().insertTableColumns(2, true);",
         u"2, true"},
        {"missing required value vanishes", 122, {2}, u"zv.getDocumentDOM().insertTableColumns(2, );", u"2"},
        {"extra values ignored", 120, {4, 5}, u"zv.getDocumentDOM().setTableColumns(4);", u"4"},
        {"two statements", 231, {u"q"}, u"zv.setUpComplexFindReplace('q');\nzv.replaceAll();", u"q"},
        {"boolean false",
         290,
         {u"x", false, true, false, true, u"text"},
         u"zv.setUpFind({searchString: 'x', searchSource: false, matchCase: true, ignoreWhitespace: false, "
         u"useRegularExpressions: true, searchWhat: 'text'});\nzv.findNext();",
         u"x, false, true, false, true, text"},
        {"empty template", 185, {1, 2, 3, 4}, u"", u""},
        {"optional string", 156, {u"a.html"}, u"zv.getDocumentDOM().setLinkHref('a.html');", u"a.html"},
        {"optional string given",
         156,
         {u"a.html", u"_top"},
         u"zv.getDocumentDOM().setLinkHref('a.html', '_top');",
         u"a.html, _top"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditDescriptor d(c.type);
        d.FormatReplayScript(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_EQ(std::u16string(c.script), S(d.GetScript()));
        EXPECT_EQ(std::u16string(c.arguments), S(d.GetArgumentText()));
    }
}

TEST(EditDescriptorTest, UnknownTypeChangesNothing)
{
    EditDescriptor d(126);
    d.FormatReplayScript({u"x"});
    d.SetEditType(9999);
    EXPECT_EQ(126, d.GetEditType());
    EXPECT_EQ(u"zv.getDocumentDOM().insertText('x');", S(d.GetScript()));

    // A record of a type this program has no row for.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << std::int32_t(1) << u'L' << std::int32_t(0) << std::int32_t(3) << u'f' << u'(' << u')'
           << std::int32_t(0) << std::int32_t(9999);
        ar.Close();
    }
    file.SeekToBegin();
    EditDescriptor read;
    {
        CArchive ar(&file, CArchive::load);
        read.Read(ar);
    }
    EXPECT_EQ(9999, read.GetEditType());
    read.FormatReplayScript({u"y"});
    EXPECT_EQ(u"f()", S(read.GetScript()));
    EXPECT_EQ(0u, read.GetEditTypeFlags());
    EXPECT_FALSE(read.GetIcon().get());
    EditDescriptor again = read;
    EXPECT_FALSE(read.CanMergeWith(again));
    read.MergeWith(again);
    EXPECT_EQ(106, read.GetEditType()) << "not mergeable: combined";
    EXPECT_EQ(u"f();\nf()", S(read.GetScript()));

    EditDescriptor unknown(9999);
    EXPECT_EQ(u"???", S(unknown.GetLabel()));
    EXPECT_EQ(0, unknown.GetEditType());
}

TEST(EditDescriptorTest, TypeSetsLabelAndRawTemplate)
{
    EditDescriptor find(290);
    EditDescriptor other(227); // shares the label id
    EXPECT_FALSE(find.GetLabel().IsEmpty());
    EXPECT_EQ(S(find.GetLabel()), S(other.GetLabel()));
    EXPECT_EQ(u"Find", S(find.GetLabel()));
    EXPECT_TRUE(find.GetScript().Find(u"%S") >= 0) << "raw template until formatted";

    EditDescriptor none(0), renderOnly(1);
    EXPECT_EQ(S(none.GetLabel()), S(renderOnly.GetLabel()));
    EXPECT_FALSE(none.HasScript());
    EXPECT_FALSE(renderOnly.HasScript());
}

TEST(EditDescriptorTest, ConstructsFromText)
{
    struct Case
    {
        const char* name;
        int type;
        const char16_t* text;
        const char16_t* script;
    };
    const Case cases[] = {
        {"string", 180, u"file:///a b.html", u"zv.openDocument('file:///a b.html');"},
        {"number with blanks and sign", 120, u"  -12x", u"zv.getDocumentDOM().setTableColumns(-12);"},
        {"not a number", 121, u"abc", u"zv.getDocumentDOM().setTableRows(0);"},
        {"optional string is not plain %S", 156, u"a", u"zv.getDocumentDOM().setLinkHref(%S%*S);"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditDescriptor d(c.type, CString(c.text));
        EXPECT_EQ(std::u16string(c.script), S(d.GetScript()));
    }
}

TEST(EditDescriptorTest, TemplateArgumentPatterns)
{
    EXPECT_TRUE(EditDescriptor(126).TemplateArgumentsAre(u"%S"));
    EXPECT_TRUE(EditDescriptor(120).TemplateArgumentsAre(u"%d"));
    EXPECT_FALSE(EditDescriptor(7).TemplateArgumentsAre(u"%d")) << "optional specifier differs";
    EXPECT_FALSE(EditDescriptor(32).TemplateArgumentsAre(u"%S")) << "pattern must be used up";
    EXPECT_FALSE(EditDescriptor(157).TemplateArgumentsAre(u"%S"));
    EXPECT_TRUE(EditDescriptor(157).TemplateArgumentsAre(u""));
}

TEST(EditDescriptorTest, Merges)
{
    struct Case
    {
        const char* name;
        int firstType;
        std::vector<ReplayValue> firstValues;
        bool sealFirst;
        int laterType;
        std::vector<ReplayValue> laterValues;
        int type;
        const char16_t* script;
        const char16_t* display; // after the label
    };
    const Case cases[] = {
        {"typing joins text",
         126,
         {u"ab"},
         false,
         126,
         {u"cd"},
         126,
         u"zv.getDocumentDOM().insertText('abcd');",
         u": abcd"},
        {"joined text keeps quotes escaped",
         126,
         {u"it'"},
         false,
         126,
         {u"s\n"},
         126,
         u"zv.getDocumentDOM().insertText('it\\'s\\n');",
         u": it's\n"},
        {"backspaces without count", 7, {}, false, 7, {}, 7, u"zv.getDocumentDOM().backspaceKey(2);", u": 2"},
        {"counts add", 24, {3}, false, 24, {4}, 24, u"zv.getDocumentDOM().deleteKey(7);", u": 7"},
        {"shift caret default counts",
         313,
         {},
         false,
         313,
         {},
         313,
         u"zv.getDocumentDOM().arrowLeft(2, true);",
         u": 2"},
        {"different types combine",
         7,
         {},
         false,
         24,
         {},
         106,
         u"zv.getDocumentDOM().backspaceKey();;\nzv.getDocumentDOM().deleteKey();",
         u""},
        {"sealed combines",
         126,
         {u"a"},
         true,
         126,
         {u"b"},
         106,
         u"zv.getDocumentDOM().insertText('a');;\nzv.getDocumentDOM().insertText('b');",
         u""},
        {"never-merging type combines",
         42,
         {u"<b>"},
         false,
         42,
         {u"<i>"},
         106,
         u"zv.getDocumentDOM().insertHTML('<b>');;\nzv.getDocumentDOM().insertHTML('<i>');",
         u""},
        {"script continue is absorbed",
         126,
         {u"a"},
         false,
         235,
         {},
         126,
         u"zv.getDocumentDOM().insertText('a');",
         u": a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditDescriptor first(c.firstType);
        first.FormatReplayScript(static_cast<int>(c.firstValues.size()), c.firstValues.data());
        first.ResolveOptionalArguments();
        if (c.sealFirst)
            first.Seal();
        EditDescriptor later(c.laterType);
        later.FormatReplayScript(static_cast<int>(c.laterValues.size()), c.laterValues.data());
        later.ResolveOptionalArguments();
        first.MergeWith(later);
        EXPECT_EQ(c.type, first.GetEditType());
        EXPECT_EQ(std::u16string(c.script), S(first.GetScript()));
        EXPECT_EQ(S(EditDescriptor(c.type).GetLabel()) + c.display, S(first.GetDisplayText()));
    }
}

TEST(EditDescriptorTest, BackspacesMergeOneByOne)
{
    EditDescriptor step(7);
    step.ResolveOptionalArguments();
    for (int i = 2; i <= 3; ++i)
    {
        EditDescriptor next(7);
        next.ResolveOptionalArguments();
        EXPECT_TRUE(step.CanMergeWith(next));
        step.MergeWith(next);
    }
    EXPECT_EQ(u"zv.getDocumentDOM().backspaceKey(3);", S(step.GetScript()));
}

TEST(EditDescriptorTest, ParsesArgumentsBack)
{
    struct Case
    {
        const char* name;
        int type;
        const char16_t* script;
        int reached;
        const char16_t* text; // expected text output
        int number;           // expected number output (default 1)
    };
    const Case cases[] = {
        {"quoted text", 126, u"zv.getDocumentDOM().insertText('a\\'b');", 1, u"a'b", 1},
        {"double quotes", 126, u"zv.getDocumentDOM().insertText(\"a 'b' c\");", 1, u"a 'b' c", 1},
        {"other quote kind skipped", 126, u"zv.getDocumentDOM().insertText('say \"it's\" ok');", 1,
         u"say \"it's\" ok", 1},
        {"escaped line break", 126, u"zv.getDocumentDOM().insertText('a\\nb');", 1, u"a\nb", 1},
        {"negative count", 24, u"zv.getDocumentDOM().deleteKey(-5);", 1, u"", -5},
        {"no count keeps default", 24, u"zv.getDocumentDOM().deleteKey();", 1, u"", 1},
        {"literal mismatch", 24, u"zv.getDocumentDOM().backspaceKey(4);", 0, u"", 1},
        {"empty script", 126, u"", 0, u"", 1},
        {"unterminated quote", 126, u"zv.getDocumentDOM().insertText('ab\\", 1, u"ab\\", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditDescriptor d(c.type);
        d.SetScript(CString(c.script));
        CString text;
        std::int32_t number = 1;
        ReplayOutput out{&text, &number};
        EXPECT_EQ(c.reached, d.ParseReplayArguments(1, &out));
        EXPECT_EQ(std::u16string(c.text), S(text));
        EXPECT_EQ(c.number, number);
    }
}

TEST(EditDescriptorTest, CopyEqualityAndDisplayState)
{
    EditDescriptor a(126);
    a.FormatReplayScript({u"x"});
    a.SetDisplayState(0);
    EditDescriptor b(a);
    EXPECT_EQ(2, b.GetDisplayState());
    EXPECT_TRUE(a == b);

    b.SetDisplayState(7);
    b.SetTextUndoIndex(3);
    EXPECT_FALSE(a == b) << "text-undo index is compared";
    b = a;
    EXPECT_EQ(1, b.GetDisplayState()) << "same type";
    EditDescriptor c(24);
    c = a;
    EXPECT_EQ(2, c.GetDisplayState()) << "type changed";
    EXPECT_TRUE(a == c);

    c.GetBroadcaster();
    c.SetDisplayState(0);
    EXPECT_TRUE(a == c) << "broadcaster and display state are not compared";
    c.Seal();
    EXPECT_FALSE(a == c);
}

TEST(EditDescriptorTest, CopiesShareBroadcasterAndListeners)
{
    auto undone = std::make_shared<EditDescriptor::UndoneState>();
    auto counter = std::make_shared<CountingListener>();
    EditDescriptor original(126);
    EXPECT_TRUE(original.Broadcast(EditDescriptor::kWillUndo)) << "no broadcaster";

    original.AddListener(undone);
    undone->ListenTo(original.GetBroadcaster());
    EditDescriptor copy(original);
    counter->ListenTo(copy.GetBroadcaster());
    std::weak_ptr<EditDescriptor::UndoneState> weak = undone;
    undone.reset();
    ASSERT_FALSE(weak.expired()) << "the descriptor keeps its listener alive";

    struct Step
    {
        EditDescriptor::DescriptorEvent event;
        std::uint32_t undoneAfter;
    };
    const Step steps[] = {{EditDescriptor::kWillUndo, 0},
                          {EditDescriptor::kDidUndo, 1},
                          {EditDescriptor::kWillRedo, 1},
                          {EditDescriptor::kDidRedo, 0},
                          {EditDescriptor::kCancelled, 1}};
    for (const Step& s : steps)
    {
        copy.Broadcast(s.event);
        EXPECT_EQ(s.undoneAfter, weak.lock()->m_undone) << s.event;
    }
    EXPECT_EQ(5u, counter->events.size()) << "every listener hears every event";

    counter->handle = true;
    auto late = std::make_shared<CountingListener>();
    late->handle = true;
    late->ListenTo(original.GetBroadcaster());
    EXPECT_TRUE(original.Broadcast(EditDescriptor::kWillUndo));
    EXPECT_EQ(6u, counter->events.size() + late->events.size()) << "a handling listener stops the broadcast";
}

TEST(EditDescriptorTest, StreamRecordRoundTrip)
{
    EditDescriptor d(126);
    d.FormatReplayScript({u"h\u00e9llo 'x'"});
    d.Seal();
    d.SetSerial(9);
    d.SetThirdText(CString(u"third"));

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        d.Write(ar);
        ar.Close();
    }
    const ULONGLONG length = file.GetLength();
    const std::u16string label = S(d.GetLabel());
    const std::u16string script = S(d.GetScript());
    const ULONGLONG expected = 4 * 5 + 2 * (label.size() + 9 + script.size());
    EXPECT_EQ(expected, length) << "lengths, characters, sealed and type only";

    file.SeekToBegin();
    EditDescriptor back;
    {
        CArchive ar(&file, CArchive::load);
        back.Read(ar);
    }
    EXPECT_EQ(126, back.GetEditType());
    EXPECT_EQ(1, back.IsSealed());
    EXPECT_EQ(label, S(back.GetLabel()));
    EXPECT_EQ(u"h\u00e9llo 'x'", S(back.GetArgumentText()));
    EXPECT_EQ(script, S(back.GetScript()));
    EXPECT_EQ(-1, back.GetSerial()) << "not in the record";
    EXPECT_TRUE(back.GetThirdText().IsEmpty());

    EditDescriptorArray steps;
    steps.Add(d);
    steps.Add(EditDescriptor(24));
    CMemFile arrayFile;
    {
        CArchive ar(&arrayFile, CArchive::store);
        steps.Write(ar);
        ar.Close();
    }
    arrayFile.SeekToBegin();
    EditDescriptorArray read;
    read.Add(EditDescriptor(7)); // replaced, not appended to
    {
        CArchive ar(&arrayFile, CArchive::load);
        read.Read(ar);
    }
    ASSERT_EQ(2, read.GetSize());
    EXPECT_EQ(script, S(read[0].GetScript()));
    EXPECT_EQ(24, read[1].GetEditType());
}

TEST(EditDescriptorTest, TruncatedRecordThrows)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << std::int32_t(1000) << u'a';
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    EditDescriptor d;
    bool thrown = false;
    try
    {
        d.Read(ar);
    }
    catch (CArchiveException* e)
    {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(EditDescriptorTest, AttributeOperations)
{
    struct Case
    {
        const char* name;
        const char16_t* attribute;
        const char16_t* value;
        int explicitType;
        bool keepCache;
        int type;
        const char16_t* script;
    };
    const Case cases[] = {
        {"align", u"align", u"left", 0, false, 198,
         u"zv.getDocumentDOM().setAttributeWithErrorChecking('align', 'left');"},
        {"clear alt", u"alt", u"", 0, false, 207,
         u"zv.getDocumentDOM().setAttributeWithErrorChecking('alt', '');"},
        {"background", u"background", u"a.png", 0, false, 202,
         u"zv.getDocumentDOM().setAttributeWithErrorChecking('background', 'a.png');"},
        {"other attribute", u"title", u"T", 0, false, 192,
         u"zv.getDocumentDOM().setAttributeWithErrorChecking('title', 'T');"},
        {"other attribute cleared, keep cache", u"title", u"", 0, true, 195,
         u"zv.getDocumentDOM().setAttributeWithErrorChecking('title', '');"},
        {"explicit type", u"target", u"_top", 237, false, 237,
         u"zv.getDocumentDOM().setAttribute('target', '_top');"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditDescriptor d;
        d.InitForOperation(static_cast<std::int64_t>(LookupAttrId(c.attribute, false, true)),
                           CString(c.value), c.explicitType, c.keepCache);
        EXPECT_EQ(c.type, d.GetEditType());
        EXPECT_EQ(std::u16string(c.script), S(d.GetScript()));
    }
}

TEST(EditDescriptorTest, MarkupFactories)
{
    const auto tag = [](const char16_t* name) { return static_cast<std::int64_t>(LookupTagId(name, false)); };
    const auto attr = [](const char16_t* name) {
        return static_cast<std::int64_t>(LookupAttrId(name, false, true));
    };
    struct Case
    {
        const char* name;
        EditDescriptor made;
        int type;
        const char16_t* script;
    };
    const Case cases[] = {
        {"bold", MakeCharMarkupApplyDescriptor(tag(u"B")), 131,
         u"zv.getDocumentDOM().applyCharacterMarkup('b');"},
        {"other tag", MakeCharMarkupApplyDescriptor(tag(u"EM")), 18,
         u"zv.getDocumentDOM().applyCharacterMarkup('em');"},
        {"remove italic", MakeCharMarkupRemoveDescriptor(tag(u"I")), 135,
         u"zv.getDocumentDOM().removeCharacterMarkup('i');"},
        {"font face", MakeFontMarkupApplyDescriptor(attr(u"face"), CString(u"Arial")), 138,
         u"zv.getDocumentDOM().applyFontMarkup('face', 'Arial');"},
        {"font other", MakeFontMarkupApplyDescriptor(attr(u"style"), CString(u"x")), 32,
         u"zv.getDocumentDOM().applyFontMarkup('style', 'x');"},
        {"font remove size", MakeFontMarkupRemoveDescriptor(attr(u"size")), 142,
         u"zv.getDocumentDOM().removeFontMarkup('size');"},
        {"span class", MakeSpanMarkupDescriptor(attr(u"class"), CString(u"c")), 113,
         u"zv.getDocumentDOM().applyCSSStyle(zv.cssStylePalette.getSelectedTarget(), 'c');"},
        {"span id", MakeSpanMarkupDescriptor(attr(u"id"), CString(u"i")), 113,
         u"zv.getDocumentDOM().applyCSSStyle(zv.cssStylePalette.getSelectedTarget(), 'i', 'id');"},
        {"resize both", MakeResizeDescriptor(CString(u"10"), CString(u"20")), 183,
         u"zv.getDocumentDOM().resizeSelection('10', '20');"},
        {"resize height", MakeResizeDescriptor(CString(), CString(u"20")), 212,
         u"zv.getDocumentDOM().setAttributeWithErrorChecking('height', '20');"},
        {"crop", MakeCropDescriptor(1, 2, 3, 4), 185, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, c.made.GetEditType());
        EXPECT_EQ(std::u16string(c.script), S(c.made.GetScript()));
    }

    EditDescriptor run = MakeRunCommandDescriptor(CString(u"Clean Up.js"));
    EXPECT_EQ(u"zv.runCommand('Clean Up.js');", S(run.GetScript()));
    EXPECT_EQ(u"Clean Up.js", S(run.GetDisplayText()));
}

TEST(EditDescriptorTest, IconsAndSelectionOnly)
{
    struct ImageServices : EditingServices
    {
        std::vector<std::uint32_t> asked;
        SmartPointer<RefCounted> LoadResourceImage(std::uint32_t id, COLORREF mask) override
        {
            asked.push_back(id);
            EXPECT_EQ(0xFF0000u, mask);
            return SmartPointer<RefCounted>(new RefCounted);
        }
    } services;
    SetEditingServices(&services);
    EXPECT_TRUE(EditDescriptor(126).GetIcon().get());
    EXPECT_FALSE(EditDescriptor(42).GetIcon().get());
    SmartPointer<RefCounted> own(new RefCounted);
    EditDescriptor inserted = MakeInsertObjectDescriptor(false, false, CString(u"Image"), own.get());
    EXPECT_EQ(own.get(), inserted.GetIcon().get());
    EXPECT_EQ(u"Image", S(inserted.GetLabel()));
    SetEditingServices(nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>{8030}, services.asked);

    EXPECT_TRUE(EditDescriptor(320).IsSelectionOnly());
    EXPECT_FALSE(EditDescriptor(126).IsSelectionOnly());
}

namespace
{
struct FakeDocument : EditReplayDocument
{
    std::vector<std::string> calls;
    int setting = 0;
    int editState = 0;
    void BeginReplayEdit(EditDescriptor& d) override
    {
        calls.push_back("begin " + std::to_string(d.GetEditType()));
    }
    void EndReplayEdit() override { calls.push_back("end"); }
    int GetEditState() override { return editState; }
    int GetCJKSetting() override { return setting; }
    void SetCJKSetting(int value) override { setting = value; }
};

struct ReplayServices : EditingServices
{
    EditReplayDocument* scriptDocument = nullptr;
    bool hasView = true;
    EditReplayDocument* active = nullptr;
    bool cjk = false;
    std::vector<std::u16string> scripts;
    std::vector<int> settingsWhileRunning;
    EditReplayDocument* GetCurrentScriptDocument() override { return scriptDocument; }
    bool GetActiveViewDocument(EditReplayDocument*& document) override
    {
        document = active;
        return hasView;
    }
    bool IsCJKInterface() override { return cjk; }
    void RunScriptInDocument(EditReplayDocument* doc, const CString& script) override
    {
        scripts.push_back(script.GetString());
        settingsWhileRunning.push_back(doc->GetCJKSetting());
    }
    EditReplayDocument* GetSelectedDocument() override { return active; }
};
} // namespace

TEST(EditDescriptorTest, ReplaysInTheActiveDocument)
{
    struct Case
    {
        const char* name;
        bool script;
        bool scriptDocument;
        bool hasView;
        bool activeIsTarget;
        bool cjk;
        int editState;
        int result;
        std::vector<std::string> targetCalls;
    };
    const Case cases[] = {
        {"no script", false, true, true, true, false, 0, 0, {}},
        {"no script document", true, false, true, true, false, 0, 0, {}},
        {"no active view", true, true, false, true, false, 0, 1, {}},
        {"another document is active", true, true, true, false, false, 0, 0, {}},
        {"runs, edit already closed", true, true, true, true, false, 0, 1, {"begin 126"}},
        {"runs and closes the open edit", true, true, true, true, false, 2, 1, {"begin 126", "end"}},
        {"CJK interface", true, true, true, true, true, 0, 1, {"begin 126"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeDocument target, other, scriptDoc;
        target.setting = 5;
        target.editState = c.editState;
        scriptDoc.setting = 9;
        ReplayServices services;
        services.scriptDocument = c.scriptDocument ? &scriptDoc : nullptr;
        services.hasView = c.hasView;
        services.active = c.activeIsTarget ? &target : &other;
        services.cjk = c.cjk;
        SetEditingServices(&services);

        EditDescriptor d(c.script ? 126 : 0);
        d.FormatReplayScript({u"q"});
        EXPECT_EQ(c.result, d.ReplayInDocument(&target));
        SetEditingServices(nullptr);

        EXPECT_EQ(c.targetCalls, target.calls);
        const bool ran = !c.targetCalls.empty();
        EXPECT_EQ(ran ? 1u : 0u, services.scripts.size());
        if (ran)
        {
            EXPECT_EQ(u"zv.getDocumentDOM().insertText('q');", services.scripts[0]);
            EXPECT_EQ(c.cjk ? 5 : 9, services.settingsWhileRunning[0]) << "aligned only for CJK";
        }
        EXPECT_EQ(9, scriptDoc.setting) << "restored";
    }
}
