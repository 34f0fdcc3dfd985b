#pragma once

#include <cstdint>

namespace css
{

namespace StyleParser
{
class UnderConstructionStack;
}

// Target and token units of length arithmetic.
enum LengthUnit : int32_t
{
    LU_POINT = 1,
    LU_MILLIMETRE = 2,
    LU_CENTIMETRE = 3,
    LU_PICA = 4,
    LU_INCH = 5,
    LU_PIXEL_X = 6,
    LU_PIXEL_Y = 7,
};

// Evaluates "+ - * / ( )" over numbers and lengths from the builder's current token on:
// 0 when the text cannot be evaluated, 1 for a text without tokens (result 0), 2 with a value.
int EvaluateLengthExpression(StyleParser::UnderConstructionStack& builder, int32_t targetUnit,
                             double& result);

// The screen's logical pixels per inch, which the window layer sets at start-up (96 until then).
void SetScreenPixelsPerInch(double horizontal, double vertical);

} // namespace css
