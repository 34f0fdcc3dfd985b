#include "DocumentTestSupport.h"

#include "document/DocumentEditingServices.h"
#include "document/DocumentPreferences.h"
#include "editing/EditHistory.h"

#include <memory>

using namespace doctest;

namespace
{
// Restores the process-wide preferences and services a test changed.
struct ServicesTest : ::testing::Test
{
    ~ServicesTest() override
    {
        SetEditingServices(nullptr);
        SetDocumentPreferences(DocumentPreferences());
    }
};

void Replace(KernoDoc& doc, const std::u16string& text)
{
    doc.ReplaceSourceText(text.data(), text.size(), 0, FALSE);
}
} // namespace

TEST_F(ServicesTest, UnicodeDefaultsComeFromThePreferences)
{
    struct Case
    {
        const char* name;
        bool signaturePreference;
        bool typeWantsSignature;
        bool hadSignature;
        int formPreference;
        int formBefore;
        bool signature;
        int form;
    };
    const Case cases[] = {
        {"nothing asks for a signature", false, false, false, 3, 0, false, 3},
        {"the preference asks", true, false, false, 3, 0, true, 3},
        {"the document type asks", false, true, false, 3, 0, true, 3},
        {"a signature already set stays", false, false, true, 3, 0, true, 3},
        {"a chosen form stays", false, false, false, 3, KernoDoc::kNormKD, false, KernoDoc::kNormKD},
        {"the preferred form may be none", false, false, false, KernoDoc::kNormNone, 0, false,
         KernoDoc::kNormNone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DocumentPreferences preferences;
        preferences.writeUnicodeSignatureUTF8 = c.signaturePreference;
        preferences.unicodeNormalizationForm = c.formPreference;
        SetDocumentPreferences(preferences);
        KernoDoc doc;
        doc.SetBOM(c.hadSignature);
        doc.SetUnicodeNormalizationForm(c.formBefore);
        doc.ApplyUnicodeDefaults(c.typeWantsSignature);
        EXPECT_EQ(doc.HasBOM() != FALSE, c.signature);
        EXPECT_EQ(doc.GetUnicodeNormalizationForm(), c.form);
    }
}

TEST_F(ServicesTest, AnOpenedPageIsSavedWithoutNormalising)
{
    // A page read from disk keeps its own composition until a form is chosen for it.
    const auto folder = ScratchFolder("no-normalising");
    const auto page = folder / "page.html";
    const std::string decomposed = "<p>e\xcc\x81</p>";
    WriteBytes(page, decomposed);
    KernoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    ASSERT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
    EXPECT_EQ(ReadBytes(page), decomposed);

    doc.SetUnicodeNormalizationForm(KernoDoc::kNormC);
    ASSERT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
    EXPECT_EQ(ReadBytes(page), "<p>\xc3\xa9</p>");
}

TEST_F(ServicesTest, UnifiedUndoIsReadOnceAndClearsTheRedoOfRelatedDocuments)
{
    struct Case
    {
        const char* name;
        bool activeDocumentUndo;
        bool relatedKeepsRedo;
    };
    const Case cases[] = {
        {"one timeline for related documents", false, false},
        {"each document its own undo", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DocumentPreferences preferences;
        preferences.activeDocumentUndo = c.activeDocumentUndo;
        SetDocumentPreferences(preferences);
        DocumentEditingServices services;
        // A later change of the preference waits for the next start.
        preferences.activeDocumentUndo = !c.activeDocumentUndo;
        SetDocumentPreferences(preferences);
        EXPECT_EQ(services.IsUnifiedUndo(), !c.activeDocumentUndo);
        SetEditingServices(&services);

        KernoDoc page, styleSheet;
        Replace(styleSheet, u"p {}");
        ASSERT_EQ(styleSheet.Undo(), S_OK);
        ASSERT_TRUE(styleSheet.CanRedo());
        services.SetActiveDocument(&page);
        services.SetRelatedDocuments({&styleSheet});
        Replace(page, u"<p>x</p>");
        EXPECT_EQ(styleSheet.CanRedo() != FALSE, c.relatedKeepsRedo);
        SetEditingServices(nullptr);
    }
}

TEST_F(ServicesTest, DocumentsThatGoAwayLeaveTheServices)
{
    DocumentEditingServices services(false);
    auto active = std::make_unique<KernoDoc>();
    auto related = std::make_unique<KernoDoc>();
    KernoDoc withStandIn;
    withStandIn.SetHistory(std::make_unique<SpliceHistory>());
    services.SetActiveDocument(active.get());
    services.SetRelatedDocuments({related.get(), &withStandIn, nullptr});

    EditReplayDocument* viewDocument = nullptr;
    EXPECT_TRUE(services.GetActiveViewDocument(viewDocument));
    EXPECT_EQ(viewDocument, active.get());
    EXPECT_EQ(services.GetCurrentScriptDocument(), active.get());
    // A stand-in history has no history object to share.
    EXPECT_EQ(services.GetRelatedHistories(),
              (std::vector<EditHistory*>{active->GetUndoHistory(), related->GetUndoHistory()}));

    related.reset();
    active.reset();
    EXPECT_TRUE(services.GetRelatedHistories().empty());
    EXPECT_FALSE(services.GetActiveViewDocument(viewDocument));
    EXPECT_EQ(services.GetCurrentScriptDocument(), nullptr);
}

TEST_F(ServicesTest, ReplayOpensTheDocumentsEditBracket)
{
    KernoDoc doc;
    EditReplayDocument& replay = doc;
    EditDescriptor descriptor(ET_TYPING);
    replay.BeginReplayEdit(descriptor);
    EXPECT_EQ(replay.GetEditState(), 2);
    EXPECT_EQ(doc.GetCurrentEditType(), ET_TYPING);
    replay.EndReplayEdit();
    EXPECT_EQ(replay.GetEditState(), 0);
    replay.SetCJKSetting(2);
    EXPECT_EQ(replay.GetCJKSetting(), 2);
}
