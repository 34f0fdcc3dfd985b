#include "css/LengthExpression.h"

#include "css/StyleParser.h"

#include <string>

namespace css
{
namespace
{

double g_pixelsPerInchX = 96;
double g_pixelsPerInchY = 96;

constexpr size_t kStackDepth = 10;

struct Evaluator
{
    double values[kStackDepth];
    size_t valueCount = 0;
    char16_t operators[kStackDepth];
    size_t operatorCount = 0;
    bool overflow = false;

    void pushValue(double v)
    {
        if (valueCount == kStackDepth)
            overflow = true;
        else
            values[valueCount++] = v;
    }
    void pushOperator(char16_t op)
    {
        if (operatorCount == kStackDepth)
            overflow = true;
        else
            operators[operatorCount++] = op;
    }
    void reduce()
    {
        int closers = 0;
        while (operatorCount > 0)
        {
            char16_t op = operators[operatorCount - 1];
            if (op == u')')
            {
                ++closers;
                --operatorCount;
                continue;
            }
            if (op == u'(')
            {
                if (closers == 0)
                    return;
                --closers;
                --operatorCount;
                continue;
            }
            if (valueCount < 2)
                return;
            --operatorCount;
            double right = values[--valueCount];
            double& left = values[valueCount - 1];
            switch (op)
            {
            case u'+':
                left += right;
                break;
            case u'-':
                left -= right;
                break;
            case u'*':
                left *= right;
                break;
            default:
                left = right != 0 ? left / right : 0;
                break;
            }
        }
    }
};

double inchesPer(int32_t unit)
{
    switch (unit)
    {
    case LU_POINT:
        return 1.0 / 72;
    case LU_MILLIMETRE:
        return 1.0 / 25.4;
    case LU_CENTIMETRE:
        return 1.0 / 2.54;
    case LU_PICA:
        return 1.0 / 6;
    case LU_PIXEL_X:
        return 1.0 / g_pixelsPerInchX;
    case LU_PIXEL_Y:
        return 1.0 / g_pixelsPerInchY;
    default:
        return 1.0;
    }
}

double leadingNumber(const std::u16string& text)
{
    std::string ascii;
    for (char16_t c : text)
    {
        if ((c >= u'0' && c <= u'9') || c == u'.')
            ascii.push_back(static_cast<char>(c));
        else
            break;
    }
    return ascii.empty() ? 0.0 : std::stod(ascii);
}

} // namespace

void SetScreenPixelsPerInch(double horizontal, double vertical)
{
    if (horizontal > 0)
        g_pixelsPerInchX = horizontal;
    if (vertical > 0)
        g_pixelsPerInchY = vertical;
}

int EvaluateLengthExpression(StyleParser::UnderConstructionStack& builder, int32_t targetUnit, double& result)
{
    result = 0;
    StyleTokenNode* node = builder.GetCurrentToken();
    if (!node)
        return 1;
    // Token units pt, mm, cm, pc, in, px in the order of their codes.
    static constexpr int32_t kTokenUnits[] = {LU_POINT, LU_MILLIMETRE, LU_CENTIMETRE,
                                              LU_PICA,  LU_INCH,       LU_PIXEL_X};
    Evaluator e;
    for (; node; node = StyleTokenList::Next(node))
    {
        const StyleToken& t = node->token;
        int32_t kind = GetTokenKind(t);
        if (kind == NUMBER)
            e.pushValue(leadingNumber(t.text));
        else if ((kind >= 267 && kind <= 272) || (kind >= 275 && kind <= 278))
        {
            double inches = leadingNumber(t.text);
            if (kind <= 272)
                inches *= inchesPer(kTokenUnits[kind - 267]);
            e.pushValue(inches / inchesPer(targetUnit));
        }
        else if (kind == u'(' || kind == u'*' || kind == u'/')
            e.pushOperator(static_cast<char16_t>(kind));
        else if (kind == u')')
        {
            e.pushOperator(u')');
            e.reduce();
        }
        else if (kind == u'+' || kind == u'-')
        {
            if (e.valueCount == 0)
                e.pushValue(0);
            e.reduce();
            e.pushOperator(static_cast<char16_t>(kind));
        }
        else
            return 0;
    }
    e.reduce();
    if (e.overflow || e.operatorCount != 0 || e.valueCount != 1)
        return 0;
    result = e.values[0];
    return 2;
}

} // namespace css
