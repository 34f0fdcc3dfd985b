#pragma once
// Reports every colour a page's markup uses: colour attributes of the tags that have them,
// inline styles and STYLE elements. The site model runs it beside its link finder.

#include "runmodel/RunScanner.h"

#include <cstdint>

class ColorFinderObserver
{
public:
    virtual ~ColorFinderObserver() = default;
    // True stops the walk.
    virtual bool OnColor(const char16_t* colorText) = 0;
};

// The style engine reads colour values out of style text; until it registers, style text
// reports nothing.
using StyleColorReader = bool (*)(const char16_t* styleText, bool isStyleSheet,
                                  ColorFinderObserver& observer);
void SetStyleColorReader(StyleColorReader reader);

class ColorFinder : public ColorFinderObserver
{
public:
    explicit ColorFinder(ColorFinderObserver* observer);
    bool OnColor(const char16_t*) override { return false; }
    // 0 to stop, 1 to continue.
    int ScanRun(Run* run);
    int FindInRange(const RunRange& range);

    std::int64_t GetCurrentAttrId() const { return m_currentAttr; }
    Run* GetCurrentRun() const { return m_currentRun; }

private:
    bool Report(const char16_t* text, std::int64_t attrId, Run* run);

    std::int64_t m_currentAttr = 0;
    Run* m_currentRun = nullptr;
    RunScanner m_scanner;
    ColorFinderObserver* m_observer;
};
