#pragma once

#include <string>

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

// 0 downlevel, 1 show all, 2 hide all, 3 behave as IE 6. The preference store is wired in
// later; until then the mode is whatever was set here (default 0).
int GetConditionalCommentMode();
void SetConditionalCommentMode(int mode);
