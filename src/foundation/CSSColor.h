#pragma once
// Colours typed as CSS text (names, system colour names, hex, rgb/rgba, hsl/hsla),
// written back in the notation the user chose, and lengths converted between CSS units.

#include "mfc/CString.h"

#include <functional>

// Red, green, blue and a flag that is 1 while the value holds no colour.
struct CSSColorBytes
{
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE invalid = 1;
};

struct CSSColorRGBA
{
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

// Notation codes shared by the format detector and the formatters.
enum CSSColorNotation
{
    kColorHex6 = 0,
    kColorHex3 = 1,
    kColorRGB = 2,
    kColorRGBA = 3,
    kColorHSL = 4,
    kColorHSLA = 5,
    kColorRGBPercent = 6,
    kColorRGBAPercent = 7,
    kColorOther = 8,
};

// The CSS engine's length unit codes.
enum CSSLengthUnit
{
    kUnitPt = 1,
    kUnitMm = 2,
    kUnitCm = 3,
    kUnitPc = 4,
    kUnitIn = 5,
    kUnitPxHorizontal = 6,
    kUnitPxVertical = 7,
    kUnitPx = 8,
    kUnitVw = 9,
    kUnitVh = 10,
    kUnitVmin = 11,
    kUnitVmax = 12,
    kUnitEm = 13,
    kUnitEx = 14,
    kUnitRem = 15,
    kUnitCh = 16,
    kUnitS = 17,
    kUnitMs = 18,
    kUnitPercent = 19,
    kUnitMultiple = 20,
};

// What the drawing layer answers: system colours by index and the screen resolution.
// Unset, system colours are black and the screen has 96 dots per inch.
struct CSSColorServices
{
    std::function<COLORREF(int index)> systemColor;
    std::function<void(int& dpiX, int& dpiY)> screenResolution;
};
void SetCSSColorServices(CSSColorServices services);

int GetCSSColorFormat(const CString& text, int& notation, double& alpha);
CSSColorBytes& ParseCSSColor(const CString& text, CSSColorBytes& out);
bool ParseCSSColorRGBA(const CString& text, CSSColorRGBA& out);
CSSColorBytes& ParseHSLColor(const CString& text, CSSColorBytes& out);
CSSColorBytes& ParseRGBColor(const CString& text, CSSColorBytes& out);
bool ParseHSLColorRGBA(const CString& text, CSSColorRGBA& out);
bool ParseRGBColorRGBA(const CString& text, CSSColorRGBA& out);
bool IsHexColorText(const CString& text, int& prefixKind);
CSSColorBytes& LookupNamedColor(const CString& text, CSSColorBytes& out);
// The number of rows of the colour-name table.
int GetNamedColorCount();

void RGBToHSL(double red, double green, double blue, double& hue, double& saturation, double& lightness);
void HSLToRGB(double hue, double saturation, double lightness, double& red, double& green, double& blue);

CString FormatCSSColorText(int red, int green, int blue, int notation);
CString FormatCSSColorWithAlpha(int red, int green, int blue, float alpha, int notation);
void FormatCSSColor(const CSSColorBytes& color, CString& out, int notation);
CString CSSColorToText(const CSSColorBytes& color, int notation);

double ConvertLength(double value, int fromUnit, int toUnit, double referencePoints);
double InchesToUnits(double inches, int unit);
double UnitsToInches(double value, int unit);
// Forgets the cached screen resolution so that the next conversion asks again.
void ResetScreenResolution();
