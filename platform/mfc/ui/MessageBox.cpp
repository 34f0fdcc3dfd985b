#include "mfc/ui/MessageBox.h"

#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowApi.h"
#include "mfc/ui/WindowRecord.h"

#include "mfc/CException.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace zv::ui
{
namespace
{
bool g_testMode = false;
std::deque<int> g_answers;
std::vector<ShownMessageBox> g_shown;

// The buttons of each box type, in their order on the box.
std::vector<int> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

QMessageBox::StandardButton standardButton(int id)
{
    switch (id)
    {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

int reportError(const CString& text, UINT nType)
{
    return AfxMessageBox(text.GetString(), nType);
}

struct ReportHook
{
    ReportHook() { CException::SetReportErrorFunction(&reportError); }
} g_reportHook;
} // namespace

void setMessageBoxTestMode(bool on)
{
    g_testMode = on;
    g_answers.clear();
}

bool messageBoxTestMode()
{
    return g_testMode;
}

void queueMessageBoxAnswer(int answer)
{
    g_answers.push_back(answer);
}

const std::vector<ShownMessageBox>& shownMessageBoxes()
{
    return g_shown;
}

void clearShownMessageBoxes()
{
    g_shown.clear();
}

int defaultMessageBoxAnswer(UINT type)
{
    const std::vector<int> buttons = buttonsOf(type);
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}
} // namespace zv::ui

using namespace zv::ui;

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType)
{
    ShownMessageBox shown{lpText ? lpText : u"", lpCaption ? lpCaption : u"Error", uType, 0};
    if (g_testMode)
    {
        shown.answer = defaultMessageBoxAnswer(uType);
        if (!g_answers.empty())
        {
            shown.answer = g_answers.front();
            g_answers.pop_front();
        }
        g_shown.push_back(shown);
        return shown.answer;
    }
    QMessageBox box(widgetOf(hWnd) ? widgetOf(hWnd)->window() : nullptr);
    box.setWindowTitle(toQString(shown.caption));
    box.setText(toQString(shown.text));
    switch (uType & MB_ICONMASK)
    {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    for (int id : buttonsOf(uType))
        box.addButton(standardButton(id));
    box.setDefaultButton(standardButton(defaultMessageBoxAnswer(uType)));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int id : buttonsOf(uType))
        if (clicked && box.standardButton(clicked) == standardButton(id))
            return id;
    // Closed without a button: the cancel answer where there is one.
    const std::vector<int> buttons = buttonsOf(uType);
    for (int id : buttons)
        if (id == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? buttons.front() : IDNO;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    QWidget* active = QApplication::activeWindow();
    return MessageBox(active ? hwndOfWidget(active) : nullptr, lpszText, nullptr, nType);
}
