#pragma once

#include "css/RuleKey.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace css
{

class StyleFolder;

// Answers a same-selector conflict while rules are moved: 0 place the moved rule after the
// existing one, 1 skip this rule, 2 stop.
class IStyleMoverConflictResolver
{
public:
    virtual ~IStyleMoverConflictResolver() = default;
    virtual int DecideOnTexts(const std::u16string& movedRule, const std::u16string& existingRule) = 0;
    virtual int DecideOnKeys(const RuleKey& moved, const RuleKey& existing);
    virtual int ThirdQuery() { return 0; }
};

// Whether the sheet at a URL may be edited (it may ask the user when allowed to).
class IStyleEditabilityHandler
{
public:
    virtual ~IStyleEditabilityHandler() = default;
    virtual bool CanEditSheet(const std::u16string& url, bool allowPrompt) = 0;
};

// The program's resolver: the conflict dialog decides, and with its "apply to all" box
// ticked the answer stands for the rest of the operation.
class StyleMoverConflictResolver : public IStyleMoverConflictResolver
{
public:
    // Shows the dialog: OK 0, No 1, anything else 2; sets `applyToAll` from the check box.
    using Dialog = std::function<int(const std::u16string& movedRule, const std::u16string& existingRule,
                                     bool& applyToAll)>;
    explicit StyleMoverConflictResolver(Dialog dialog) : m_dialog(std::move(dialog)) {}
    int DecideOnTexts(const std::u16string& movedRule, const std::u16string& existingRule) override;

private:
    Dialog m_dialog;
    int32_t m_applyToAll = 0;
    int32_t m_lastDecision = 0;
};

// Moves or copies rules into a target folder as text: each rule is parsed again for the
// target, its relative URLs rewritten for the target's folder, conflicts put to a resolver,
// and every touched sheet committed at the end. Rules are kept as persistent keys whose
// indexes follow every insertion and removal.
class StyleMover
{
public:
    explicit StyleMover(const std::vector<RuleKey>& rules);
    virtual ~StyleMover() = default;

    int Move(StyleFolder* target, int insertIndex, IStyleMoverConflictResolver* resolver,
             IStyleEditabilityHandler* editability, bool keepMedia);
    int Copy(StyleFolder* target, int insertIndex, IStyleMoverConflictResolver* resolver,
             IStyleEditabilityHandler* editability);
    int MoveToEnd(StyleFolder* target, IStyleMoverConflictResolver* resolver,
                  IStyleEditabilityHandler* editability);
    std::vector<PersistentRuleKey> GetNewKeys() const { return m_newKeys; }

private:
    struct Record
    {
        std::u16string ruleText;
        std::u16string sourceURL;
        std::u16string siteRoot;
    };
    int run(StyleFolder* target, int insertIndex, bool copy, bool keepMedia,
            IStyleMoverConflictResolver* resolver, IStyleEditabilityHandler* editability, bool toEnd);
    int place(size_t record, StyleFolder* target, int& insertIndex, bool copy,
              IStyleMoverConflictResolver* resolver, IStyleEditabilityHandler* editability);
    void commit(StyleFolder* target, bool copy);

    std::vector<PersistentRuleKey> m_sourceKeys;
    std::vector<PersistentRuleKey> m_touchedKeys;
    std::vector<PersistentRuleKey> m_newKeys;
    std::vector<Record> m_records;
};

// Rewrites the relative url() references of a CSS text from one folder URL to another.
std::u16string RebaseStyleURLs(std::u16string_view text, std::u16string_view oldBase,
                               std::u16string_view newBase, std::u16string_view siteRoot);

} // namespace css
