#include "furniture/DDC.h"

#include "furniture/UIFontCache.h"

namespace
{
HGDIOBJ selectUIFont(HDC hdc)
{
    CFont* font = GetUIFontCache()->GetFont(0, 0);
    return font ? ::SelectObject(hdc, font->GetSafeHandle()) : nullptr;
}
} // namespace

void DDC::Prepare()
{
    if (m_savedFont)
        Restore();
    if (!m_savedFont)
        m_savedFont = selectUIFont(GetSafeHdc());
    RenewSerial();
}

void DDC::Restore()
{
    if (!m_savedFont)
        return;
    ::SelectObject(GetSafeHdc(), m_savedFont);
    m_savedFont = nullptr;
    ClearSerial();
}

DPaintDC::DPaintDC(CWnd* pWnd) : CPaintDC32(pWnd)
{
    m_savedFont = selectUIFont(GetSafeHdc());
}

DPaintDC::~DPaintDC()
{
    if (m_savedFont)
        ::SelectObject(GetSafeHdc(), m_savedFont);
}
