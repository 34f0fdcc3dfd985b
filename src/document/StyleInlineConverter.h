#pragma once
// The command that turns an element's inline style into a CSS rule: the user picks a selector
// and a sheet, the rule is made there, the STYLE attribute goes and, for a class selector, the
// class joins the element's classes. The page changes in one undoable edit.

#include <functional>
#include <string>

namespace css
{
class Rule;
class StyleFolder;
} // namespace css
class IStyleDocument;
class KernoDoc;
class Run;
struct RunRange;

class StyleInlineConverter
{
public:
    // What the convert dialog ("css/dialog/convertRuleTitle") answers: the selector and the
    // folder of the sheet for the rule, null for the page's own STYLE element.
    struct Choice
    {
        std::u16string selector;
        css::StyleFolder* folder = nullptr;
    };
    using Dialog = std::function<bool(const std::u16string& proposedSelector, css::StyleFolder* defaultFolder,
                                      const Run* element, Choice& choice)>;

    StyleInlineConverter(KernoDoc& document, IStyleDocument& styles);
    virtual ~StyleInlineConverter() = default;

    // The element the command works on for a selection: the selection's start run (or the
    // element around it) when it holds the whole selection and has a STYLE attribute.
    static Run* FindTargetElement(const RunRange& selection);
    // `activeDocument` is the document the application has active.
    bool CanConvert(const KernoDoc* activeDocument, const RunRange& selection) const;
    bool Convert(const KernoDoc* activeDocument, const RunRange& selection, const Dialog& dialog);

    // How a STYLE attribute reads as the declarations of a rule.
    static std::u16string DeclarationsFromStyle(std::u16string_view style);
    // The class a new rule's selector gives its element ("" when its last part has none).
    static std::u16string ClassOfRule(const css::Rule* rule);
    // The CLASS value with `name` added once.
    static std::u16string AddClassWord(std::u16string_view classValue, std::u16string_view name);

    css::StyleFolder* GetTargetFolder() const { return m_targetFolder; }

    int m_wrapKind = 0; // for a new STYLE element, as PageStyleSheetHolder takes it

private:
    KernoDoc& m_document;
    IStyleDocument& m_styles;
    css::StyleFolder* m_targetFolder = nullptr;
};
