#pragma once

#include "css/StyleIdentifiers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace css
{

class Declaration;
class StyleSet;

// A length of the text format: pixels for a length, a number × 100 or a percentage.
struct TextFormatLength
{
    int32_t value = 0;
    int32_t number = 0;
    int32_t kind = 0; // 0 normal, 1 percentage, 3 number, 4 length
};

// The plain text format the applier fills for drawing text outside the layout engine.
struct TextFormat
{
    TextFormatLength lineHeight;
    TextFormatLength textIndent;
    TextFormatLength letterSpacing;
    std::u16string face;
    double fontSize = 0; // points
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t textTransform = 0; // 0 none, 1 capitalize, 2 uppercase, 3 lowercase
    int32_t smallCaps = 0;
    uint32_t textColour = 0;       // 0x02000000 | blue << 16 | green << 8 | red
    uint32_t backgroundColour = 0; // likewise
    uint8_t lineThrough = 0;
    uint8_t hasBackground = 0;
};

// What the applier asks of its surroundings: the default font of a code page, the view's
// font-size scaler and the screen's vertical resolution.
struct StyleApplierContext
{
    std::function<void(int codePage, std::u16string& face, double& points)> defaultFont;
    std::function<double(double points)> sizeScaler; // unset: sizes stay as they are
    double verticalPixelsPerInch = 96;
};

// Turns the declarations of a style set into a text format: font, colour, background,
// spacing, decoration and transform properties; all others are ignored.
class StyleApplier
{
public:
    StyleApplier(double baseFontSize, double lineHeightBase, StyleApplierContext context = {});

    // Weakest declaration first, so the strongest of each property wins; disabled ones skipped.
    // `blockRun`: the run lays out as a block, which keeps background colours off its text.
    void ApplyStyleSet(TextFormat& format, const StyleSet* set, bool blockRun, int codePage,
                       int sizeMode) const;
    void ApplyDeclaration(TextFormat& format, const Declaration& declaration, bool blockRun, int codePage,
                          int sizeMode) const;
    static void SubstituteGenericFamily(std::u16string& name);
    int PointsToPixels(double points) const;

private:
    double m_baseFontSize;
    double m_lineHeightBase;
    StyleApplierContext m_context;
};

} // namespace css
