#include "DocumentTestSupport.h"

#include "document/DocumentEditHistory.h"
#include "document/DocumentEditTypes.h"

#include <random>

// Keystrokes land all over a page of many line blocks, forwards and backwards, across
// lines and blocks; the history must follow each one so that undo
// and redo give back the exact texts.
TEST(KernoDocTypingTest, ScatteredKeystrokesUndoAndRedoToTheExactTexts)
{
    std::u16string original;
    for (int i = 0; i < 1500; ++i)
        original += u"<p>line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"</p>\r\n";
    KernoDoc doc;
    doc.ParseText(original.c_str(), static_cast<int>(original.size()), 0, FALSE);
    auto* history = dynamic_cast<DocumentEditHistory*>(&doc.GetHistory());
    ASSERT_NE(history, nullptr);

    struct Key
    {
        std::size_t offset;
        std::size_t removed;
        const char16_t* inserted;
    };
    std::vector<Key> keys;
    std::mt19937 random(11);
    std::size_t at = original.size() / 2;
    for (int i = 0; i < 300; ++i)
    {
        // Mostly next to the last keystroke, now and then a jump elsewhere.
        if (i % 25 == 0)
            at = random() % original.size();
        else if (i % 7 == 0 && at > 40)
            at -= 40;
        const std::size_t removed = i % 11 == 0 ? 30 : (i % 3 == 0 ? 1 : 0);
        keys.push_back({at, removed, i % 13 == 0 ? u"\r\n" : u"x"});
        ++at;
    }

    std::vector<std::u16string> texts{original};
    int steps = 0;
    for (const Key& k : keys)
    {
        std::u16string text = texts.back();
        const std::size_t offset = std::min(k.offset, text.size());
        const std::size_t removed = std::min(k.removed, text.size() - offset);
        SourceSplice splice{offset, text.substr(offset, removed), k.inserted};
        // Jumps and removals are steps of their own; typing may merge.
        doc.BeginEdit(nullptr, removed ? DocEditType::kEditSource : DocEditType::kTyping);
        ASSERT_TRUE(doc.ApplySplice(splice, false));
        doc.EndEdit();
        ++steps;
        text.replace(offset, removed, k.inserted);
        texts.push_back(text);
        std::u16string source;
        doc.GetSource(source);
        ASSERT_EQ(source, text) << "after keystroke " << steps;
    }

    std::u16string source;
    while (doc.CanUndo())
        ASSERT_EQ(doc.Undo(), S_OK);
    doc.GetSource(source);
    EXPECT_EQ(source, original);
    while (doc.CanRedo())
        ASSERT_EQ(doc.Redo(), S_OK);
    doc.GetSource(source);
    EXPECT_EQ(source, texts.back());
    // Typing after undo and redo finds its lines again.
    doc.BeginEdit(nullptr, DocEditType::kTyping);
    ASSERT_TRUE(doc.ApplySplice(SourceSplice{5, u"", u"z"}, false));
    doc.EndEdit();
    doc.GetSource(source);
    EXPECT_EQ(source, texts.back().insert(5, u"z"));
}
