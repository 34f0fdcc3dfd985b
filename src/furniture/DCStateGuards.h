#pragma once
// Scope guards that change one piece of a device context's state and put the old value back.

#include "mfc/ui/CDC.h"

class StDCBkColor
{
public:
    StDCBkColor(CDC* dc, COLORREF color) : m_dc(dc), m_saved(dc->SetBkColor(color)) {}
    ~StDCBkColor() { m_dc->SetBkColor(m_saved); }
    StDCBkColor(const StDCBkColor&) = delete;
    StDCBkColor& operator=(const StDCBkColor&) = delete;

private:
    CDC* m_dc;
    COLORREF m_saved;
};

class StDCBkMode
{
public:
    StDCBkMode(CDC* dc, int mode) : m_dc(dc), m_saved(dc->SetBkMode(mode)) {}
    ~StDCBkMode() { m_dc->SetBkMode(m_saved); }
    StDCBkMode(const StDCBkMode&) = delete;
    StDCBkMode& operator=(const StDCBkMode&) = delete;

private:
    CDC* m_dc;
    int m_saved;
};

class StDCROP2
{
public:
    StDCROP2(CDC* dc, int rop) : m_dc(dc), m_saved(dc->SetROP2(rop)) {}
    ~StDCROP2() { m_dc->SetROP2(m_saved); }
    StDCROP2(const StDCROP2&) = delete;
    StDCROP2& operator=(const StDCROP2&) = delete;

private:
    CDC* m_dc;
    int m_saved;
};

class StDCTextAlign
{
public:
    StDCTextAlign(CDC* dc, UINT align) : m_dc(dc), m_saved(dc->SetTextAlign(align)) {}
    ~StDCTextAlign() { m_dc->SetTextAlign(m_saved); }
    StDCTextAlign(const StDCTextAlign&) = delete;
    StDCTextAlign& operator=(const StDCTextAlign&) = delete;

private:
    CDC* m_dc;
    UINT m_saved;
};

class StDCTextColor
{
public:
    StDCTextColor(CDC* dc, COLORREF color) : m_dc(dc), m_saved(dc->SetTextColor(color)) {}
    ~StDCTextColor() { m_dc->SetTextColor(m_saved); }
    StDCTextColor(const StDCTextColor&) = delete;
    StDCTextColor& operator=(const StDCTextColor&) = delete;

private:
    CDC* m_dc;
    COLORREF m_saved;
};

// Font, text colour, background mode and alignment: set in this order, restored in reverse.
class StDCTextState
{
public:
    StDCTextState(CDC* dc, CFont* font, COLORREF textColor, int bkMode, UINT align)
        : m_dc(dc), m_font(dc->SelectObject(font)), m_textColor(dc->SetTextColor(textColor)),
          m_bkMode(dc->SetBkMode(bkMode)), m_align(dc->SetTextAlign(align))
    {}
    ~StDCTextState()
    {
        m_dc->SetTextAlign(m_align);
        m_dc->SetBkMode(m_bkMode);
        m_dc->SetTextColor(m_textColor);
        if (m_font)
            m_dc->SelectObject(m_font);
    }
    StDCTextState(const StDCTextState&) = delete;
    StDCTextState& operator=(const StDCTextState&) = delete;

private:
    CDC* m_dc;
    CFont* m_font;
    COLORREF m_textColor;
    int m_bkMode;
    UINT m_align;
};
