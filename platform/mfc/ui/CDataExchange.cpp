#include "mfc/ui/CDataExchange.h"

#include "mfc/ui/CWnd.h"
#include "mfc/ui/MessageBox.h"
#include "mfc/ui/QtText.h"

#include <QString>
#include <cmath>
#include <limits>

using namespace zv::ui;

IMPLEMENT_DYNAMIC(CUserException, CException)

void AfxThrowUserException()
{
    throw new CUserException;
}

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_idLastControlWnd = h;
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_idLastControlWnd)
    {
        ::SetFocus(m_idLastControlWnd);
        if (m_bEditLastControl)
            ::SendMessage(m_idLastControlWnd, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace
{
QString controlText(HWND h)
{
    const int n = ::GetWindowTextLength(h);
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    const int copied = ::GetWindowText(h, buf.data(), n + 1);
    return QString::fromUtf16(buf.data(), copied);
}

void setControlText(HWND h, const QString& text)
{
    const std::u16string s = toU16(text);
    ::SetWindowText(h, s.c_str());
}

[[noreturn]] void failWith(CDataExchange* pDX, const QString& message)
{
    const std::u16string text = toU16(message);
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

template <typename T> void exchangeInteger(CDataExchange* pDX, int nIDC, T& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate)
    {
        setControlText(h, QString::number(value));
        return;
    }
    bool ok = false;
    const QString text = controlText(h).trimmed();
    if constexpr (std::is_signed_v<T>)
    {
        const qlonglong v = text.toLongLong(&ok);
        ok = ok && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
        if (ok)
            value = static_cast<T>(v);
    }
    else
    {
        const qulonglong v = text.toULongLong(&ok);
        ok = ok && !text.startsWith(u'-') && v <= std::numeric_limits<T>::max();
        if (ok)
            value = static_cast<T>(v);
    }
    if (!ok)
        failWith(pDX, QStringLiteral("Please enter an integer."));
}

template <typename T> void exchangeReal(CDataExchange* pDX, int nIDC, T& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate)
    {
        setControlText(h,
                       QString::number(static_cast<double>(value), 'g', std::is_same_v<T, float> ? 6 : 15));
        return;
    }
    bool ok = false;
    const double v = controlText(h).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        failWith(pDX, QStringLiteral("Please enter a number."));
    value = static_cast<T>(v);
}

template <typename T> void validateRange(CDataExchange* pDX, T value, T minVal, T maxVal, bool integer)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    const QString lo = integer ? QString::number(minVal) : QString::number(static_cast<double>(minVal));
    const QString hi = integer ? QString::number(maxVal) : QString::number(static_cast<double>(maxVal));
    failWith(pDX, integer ? QStringLiteral("Please enter an integer between %1 and %2.").arg(lo, hi)
                          : QStringLiteral("Please enter a number between %1 and %2.").arg(lo, hi));
}

bool isRadio(HWND h)
{
    const DWORD type = static_cast<DWORD>(::GetWindowLongPtr(h, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}
} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = CString(toU16(controlText(h)));
    else
        ::SetWindowText(h, value.GetString());
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    exchangeInteger(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    exchangeInteger(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    exchangeInteger(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    exchangeReal(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    exchangeReal(pDX, nIDC, value);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs from the first button to the next control that starts a group.
    int index = 0;
    for (HWND b = h; b && isRadio(b); b = ::GetWindow(b, GW_HWNDNEXT), ++index)
    {
        if (b != h && (::GetWindowLongPtr(b, GWL_STYLE) & WS_GROUP))
            break;
        if (pDX->m_bSaveAndValidate)
        {
            if (::SendMessage(b, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        }
        else
            ::SendMessage(b, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        value = CString(toU16(controlText(h)));
        return;
    }
    // Selects the first item that starts with the value; an editable combo keeps the text anyway.
    if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR)
        ::SetWindowText(h, value.GetString());
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        value = CString(toU16(controlText(h)));
        return;
    }
    const LRESULT i = ::SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(value.GetString()));
    if (i == CB_ERR)
        ::SetWindowText(h, value.GetString());
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        const LRESULT i = ::SendMessage(h, LB_GETCURSEL, 0, 0);
        if (i == LB_ERR)
        {
            value.Empty();
            return;
        }
        const LRESULT n = ::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
        ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
        value = CString(buf.data(), static_cast<int>(n));
        return;
    }
    ::SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, TBM_GETPOS, 0, 0));
    else
        ::SendMessage(h, TBM_SETPOS, TRUE, value);
}

void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, SBM_GETPOS, 0, 0));
    else
        ::SendMessage(h, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h || !rControl.SubclassWindow(h))
        AfxThrowNotSupportedException();
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    validateRange(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    validateRange(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    validateRange(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    validateRange(pDX, value, minVal, maxVal, true);
}
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    validateRange(pDX, value, minVal, maxVal, false);
}
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal)
{
    validateRange(pDX, value, minVal, maxVal, false);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars)
        failWith(pDX, QStringLiteral("Enter no more than %1 characters.").arg(nChars));
    if (!pDX->m_bSaveAndValidate && pDX->m_idLastControlWnd)
        ::SendMessage(pDX->m_idLastControlWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}
