#include "css/LengthExpression.h"
#include "css/StyleParser.h"

#include <gtest/gtest.h>

using namespace css;

TEST(LengthExpressionTest, Evaluates)
{
    SetScreenPixelsPerInch(96, 96);
    struct Case
    {
        const char* name;
        const char16_t* text;
        int32_t unit;
        int code;
        double value;
    };
    const Case cases[] = {
        {"empty", u"", LU_PIXEL_X, 1, 0},
        {"pixels plus inches", u"10px + 1in", LU_PIXEL_X, 2, 106},
        {"leading minus", u"-5", LU_PIXEL_X, 2, -5},
        {"grouping", u"(1 + 2) * 3", LU_PIXEL_X, 2, 9},
        {"points to inches", u"72pt", LU_INCH, 2, 1},
        {"centimetres to millimetres", u"2cm", LU_MILLIMETRE, 2, 20},
        {"percentage fails", u"50%", LU_PIXEL_X, 0, 0},
        {"em fails", u"2em", LU_PIXEL_X, 0, 0},
        {"dangling operator", u"1 +", LU_PIXEL_X, 0, 0},
        {"too deep", u"((((((((((((1))))))))))))", LU_PIXEL_X, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyleParser::UnderConstructionStack builder(c.text);
        double value = -1;
        EXPECT_EQ(EvaluateLengthExpression(builder, c.unit, value), c.code);
        if (c.code != 0)
        {
            EXPECT_NEAR(value, c.value, 1e-9);
        }
    }
}
