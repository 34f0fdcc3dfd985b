#pragma once

#include <string>
#include <string_view>

// The condition of a conditional comment: "[if", white space, "!"s, an optional comparison
// (gt, gte, lt, lte), a feature name, an optional version, and "]".
class IEConditional
{
public:
    // text: what follows "<!"; leading dashes are skipped.
    explicit IEConditional(const std::u16string& text);
    virtual ~IEConditional() = default;

    bool IsValid() const { return m_valid; }
    // minor: four decimal digits (5.5 is major 5, minor 5000), or -1.
    bool Evaluate(const std::u16string& feature, int major, int minor) const;

    int Major() const { return m_major; }
    int Minor() const { return m_minor; }

private:
    int m_major = -1;
    int m_minor = -1;
    int m_operator = 0; // 0 equal, 1 gt, 2 gte, 3 lt, 4 lte
    std::u16string m_feature;
    bool m_valid = false;
    bool m_negated = false;
};

// How a comment or declaration the tokenizer reported takes part in a conditional comment; the
// values are the pseudo-attributes the directive run is marked with.
enum ConditionalCommentMark : int
{
    kNotConditional = 0,
    kConditionalStart = 414, // {IECC-DIRECTIVE-START}
    kConditionalEnd = 415,   // {IECC-DIRECTIVE-END}
    kConditionalFull = 416,  // {IECC-DIRECTIVE-FULL}
};

// text: what follows "<!" up to the closing ">". Besides the plain openers and closers this
// knows the ones written as comments, so that other browsers skip them: "<!--[if IE]><!-->",
// "<!--[if !IE]>-->" and "<!--<![endif]-->".
ConditionalCommentMark ClassifyConditionalDirective(std::u16string_view text);

// 0 downlevel, 1 show all, 2 hide all, 3 behave as IE 6. The preference store is wired in
// later; until then the mode is whatever was set here (default 0).
int GetConditionalCommentMode();
void SetConditionalCommentMode(int mode);
