// The standard control window classes over Qt widgets: each speaks its control messages and tells
// its parent about user changes with WM_COMMAND notifications or WM_HSCROLL/WM_VSCROLL.

#include "mfc/ui/CControls.h"
#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowHost.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <map>
#include <unordered_set>

using namespace zv::ui;

namespace
{
int g_silent = 0;
// Changes made through control messages that the control does not report to its parent.
struct Silent
{
    Silent() { ++g_silent; }
    ~Silent() { --g_silent; }
};

void notifyParent(QWidget* w, UINT code)
{
    WindowRecord* r = recordOfWidget(w);
    if (!r || g_silent)
        return;
    const HWND h = handleOf(r);
    if (HWND parent = GetParent(h))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(r->ctrlId, code), reinterpret_cast<LPARAM>(h));
}

void scrollParent(QWidget* w, bool vertical, UINT code, int pos)
{
    WindowRecord* r = recordOfWidget(w);
    if (!r || g_silent)
        return;
    const HWND h = handleOf(r);
    if (HWND parent = GetParent(h))
        SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                    reinterpret_cast<LPARAM>(h));
}

LPCTSTR textParam(LPARAM l)
{
    return l ? reinterpret_cast<LPCTSTR>(l) : u"";
}

// Static text and button captions mark their access key with '&'.
QString withoutPrefix(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i)
    {
        if (s[i] == u'&' && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

LRESULT textMessages(HWND h, UINT message, WPARAM wParam, LPARAM lParam, const QString& current,
                     const std::function<void(const QString&)>& set)
{
    switch (message)
    {
    case WM_SETTEXT:
        set(toQString(textParam(lParam)));
        return TRUE;
    case WM_GETTEXT:
        return copyToBuffer(current, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return current.size();
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

// ---- Button ----
bool isAuto(DWORD style)
{
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_AUTO3STATE;
}

bool isRadioStyle(DWORD style)
{
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Unchecks the other radio buttons of the group (siblings up to the next WS_GROUP control).
void uncheckGroupSiblings(HWND h)
{
    HWND first = h;
    while (!(GetWindowLongPtr(first, GWL_STYLE) & WS_GROUP))
    {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev)
            break;
        first = prev;
    }
    for (HWND b = first; b; b = GetWindow(b, GW_HWNDNEXT))
    {
        if (b != first && (GetWindowLongPtr(b, GWL_STYLE) & WS_GROUP))
            break;
        if (b != h && isRadioStyle(static_cast<DWORD>(GetWindowLongPtr(b, GWL_STYLE))))
            SendMessage(b, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

LRESULT ButtonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(h));
    auto* group = qobject_cast<QGroupBox*>(widgetOf(h));
    switch (message)
    {
    case BM_GETCHECK:
        if (auto* check = qobject_cast<QCheckBox*>(button);
            check && check->checkState() == Qt::PartiallyChecked)
            return BST_INDETERMINATE;
        return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (auto* check = qobject_cast<QCheckBox*>(button); check && wParam == BST_INDETERMINATE)
            check->setCheckState(Qt::PartiallyChecked);
        else if (button)
            button->setChecked(wParam == BST_CHECKED);
        return 0;
    case BM_GETSTATE:
        return (button && button->isChecked() ? BST_CHECKED : 0) |
               (button && button->isDown() ? BST_PUSHED : 0);
    case BM_SETSTATE:
        if (button)
            button->setDown(wParam != 0);
        return 0;
    case BM_CLICK:
        if (button)
            button->click();
        return 0;
    case BM_SETSTYLE:
        SetWindowLongPtr(h, GWL_STYLE, (GetWindowLongPtr(h, GWL_STYLE) & ~0xFFFF) | (wParam & 0xFFFF));
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault((wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return 0;
    default:
        break;
    }
    if (group)
        return textMessages(h, message, wParam, lParam, group->title(),
                            [group](const QString& s) { group->setTitle(s); });
    if (button)
        return textMessages(h, message, wParam, lParam, button->text(),
                            [button](const QString& s) { button->setText(s); });
    return DefWindowProc(h, message, wParam, lParam);
}

QWidget* createButton(QWidget* parent, DWORD style)
{
    const DWORD type = style & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    switch (type)
    {
    case BS_GROUPBOX:
        return new HostedWidget<QGroupBox>(parent);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* check = new HostedWidget<QCheckBox>(parent);
        check->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = check;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new HostedWidget<QRadioButton>(parent);
        // Groups follow WS_GROUP, not the parent widget.
        radio->setAutoExclusive(false);
        button = radio;
        break;
    }
    default: {
        auto* push = new HostedWidget<QPushButton>(parent);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        push->setAutoDefault(false);
        button = push;
        break;
    }
    }
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        WindowRecord* r = recordOfWidget(button);
        if (!r)
            return;
        if (button->isCheckable() && !isAuto(r->style))
        {
            // Only the automatic kinds change their own check mark.
            Silent silent;
            button->setChecked(!button->isChecked());
        }
        else if (isRadioStyle(r->style))
        {
            button->setChecked(true);
            uncheckGroupSiblings(handleOf(r));
        }
        notifyParent(button, BN_CLICKED);
    });
    return button;
}

// ---- Edit ----
// The text limit and ES_NUMBER apply to what the user types; WM_SETTEXT is not limited, and Qt
// does not run validators for setText either.
class EditInputValidator : public QValidator
{
public:
    EditInputValidator(QObject* parent, bool digitsOnly) : QValidator(parent), m_digitsOnly(digitsOnly) {}
    int limit = 0;
    State validate(QString& input, int&) const override
    {
        if (limit > 0 && input.size() > limit)
            return Invalid;
        if (m_digitsOnly)
            for (QChar c : input)
                if (!c.isDigit())
                    return Invalid;
        return Acceptable;
    }

private:
    bool m_digitsOnly;
};

EditInputValidator* validatorOf(QLineEdit* line)
{
    return line ? dynamic_cast<EditInputValidator*>(const_cast<QValidator*>(line->validator())) : nullptr;
}

LRESULT EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = widgetOf(h);
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* multi = qobject_cast<QPlainTextEdit*>(w);
    switch (message)
    {
    case EM_GETSEL: {
        int start = 0, end = 0;
        if (line)
        {
            start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            end = line->hasSelectedText() ? line->selectionEnd() : start;
        }
        else if (multi)
        {
            start = multi->textCursor().selectionStart();
            end = multi->textCursor().selectionEnd();
        }
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        return MAKELRESULT(start, end);
    }
    case EM_SETSEL: {
        const int length = line    ? static_cast<int>(line->text().size())
                           : multi ? multi->document()->characterCount() - 1
                                   : 0;
        int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        int end = static_cast<int>(lParam);
        if (start < 0)
        {
            start = end = line ? line->cursorPosition() : 0;
        }
        if (end < 0 || end > length)
            end = length;
        start = std::min(start, length);
        if (line)
        {
            line->setCursorPosition(start);
            line->setSelection(start, end - start);
        }
        else if (multi)
        {
            QTextCursor c = multi->textCursor();
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
            multi->setTextCursor(c);
        }
        return 0;
    }
    case EM_REPLACESEL:
        if (line)
            line->insert(toQString(textParam(lParam)));
        else if (multi)
            multi->insertPlainText(toQString(textParam(lParam)));
        return 0;
    case EM_SETLIMITTEXT:
        if (EditInputValidator* v = validatorOf(line))
            v->limit = static_cast<int>(wParam);
        return 0;
    case EM_GETLIMITTEXT: {
        EditInputValidator* v = validatorOf(line);
        return v && v->limit > 0 ? v->limit : 0x7FFFFFFE;
    }
    case EM_SETREADONLY:
        if (line)
            line->setReadOnly(wParam != 0);
        else if (multi)
            multi->setReadOnly(wParam != 0);
        return TRUE;
    case EM_GETMODIFY:
        return line ? line->isModified() : multi && multi->document()->isModified();
    case EM_SETMODIFY:
        if (line)
            line->setModified(wParam != 0);
        else if (multi)
            multi->document()->setModified(wParam != 0);
        return 0;
    case EM_GETLINECOUNT:
        return multi ? multi->document()->blockCount() : 1;
    case EM_CANUNDO:
        return line ? line->isUndoAvailable() : multi && multi->document()->isUndoAvailable();
    case EM_UNDO:
        if (line)
            line->undo();
        else if (multi)
            multi->undo();
        return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        DefWindowProc(h, message, wParam, lParam);
        notifyParent(w, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    default:
        break;
    }
    if (line)
        return textMessages(h, message, wParam, lParam, line->text(),
                            [line](const QString& s) { line->setText(s); });
    if (multi)
        return textMessages(h, message, wParam, lParam, multi->toPlainText(),
                            [multi](const QString& s) { multi->setPlainText(s); });
    return DefWindowProc(h, message, wParam, lParam);
}

QWidget* createEdit(QWidget* parent, DWORD style)
{
    if (style & ES_MULTILINE)
    {
        auto* multi = new HostedWidget<QPlainTextEdit>(parent);
        multi->setReadOnly(style & ES_READONLY);
        QObject::connect(multi, &QPlainTextEdit::textChanged, multi,
                         [multi] { notifyParent(multi, EN_CHANGE); });
        return multi;
    }
    auto* line = new HostedWidget<QLineEdit>(parent);
    line->setFrame(true);
    line->setReadOnly(style & ES_READONLY);
    if (style & ES_PASSWORD)
        line->setEchoMode(QLineEdit::Password);
    line->setAlignment((style & ES_CENTER)  ? Qt::AlignHCenter
                       : (style & ES_RIGHT) ? Qt::AlignRight
                                            : Qt::AlignLeft);
    line->setValidator(new EditInputValidator(line, style & ES_NUMBER));
    QObject::connect(line, &QLineEdit::textChanged, line, [line] {
        notifyParent(line, EN_UPDATE);
        notifyParent(line, EN_CHANGE);
    });
    return line;
}

// ---- Static ----
LRESULT StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* label = qobject_cast<QLabel*>(widgetOf(h));
    if (!label)
        return DefWindowProc(h, message, wParam, lParam);
    WindowRecord* r = recordFromHandle(h);
    return textMessages(h, message, wParam, lParam, toQString(r->text), [label, r](const QString& s) {
        r->text = toU16(s);
        label->setText(withoutPrefix(s));
    });
}

QWidget* createStatic(QWidget* parent, DWORD style)
{
    auto* label = new HostedWidget<QLabel>(parent);
    label->setAlignment(((style & 3) == SS_CENTER  ? Qt::AlignHCenter
                         : (style & 3) == SS_RIGHT ? Qt::AlignRight
                                                   : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// ---- List box ----
int findItem(QListWidget* list, int startAfter, const QString& s, bool exact)
{
    const int n = list->count();
    for (int k = 1; k <= n; ++k)
    {
        const int i = (startAfter + k + n) % n;
        const QString item = list->item(i)->text();
        if (exact ? item.compare(s, Qt::CaseInsensitive) == 0 : item.startsWith(s, Qt::CaseInsensitive))
            return i;
    }
    return LB_ERR;
}

LRESULT ListBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* list = qobject_cast<QListWidget*>(widgetOf(h));
    if (!list)
        return DefWindowProc(h, message, wParam, lParam);
    WindowRecord* r = recordFromHandle(h);
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < list->count();
    Silent silent;
    switch (message)
    {
    case LB_ADDSTRING: {
        const QString s = toQString(textParam(lParam));
        int at = list->count();
        if (r->style & LBS_SORT)
            for (at = 0; at < list->count() && list->item(at)->text().compare(s, Qt::CaseInsensitive) <= 0;
                 ++at)
            {}
        list->insertItem(at, s);
        return at;
    }
    case LB_INSERTSTRING: {
        const int at = index < 0 || index > list->count() ? list->count() : index;
        list->insertItem(at, toQString(textParam(lParam)));
        return at;
    }
    case LB_DELETESTRING:
        if (!valid)
            return LB_ERR;
        delete list->takeItem(index);
        return list->count();
    case LB_RESETCONTENT:
        list->clear();
        return 0;
    case LB_GETCOUNT:
        return list->count();
    case LB_GETCURSEL:
        return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : LB_ERR;
    case LB_SETCURSEL:
        if (!valid)
        {
            list->setCurrentRow(-1);
            list->clearSelection();
            return index == -1 ? 0 : LB_ERR;
        }
        list->setCurrentRow(index);
        return index;
    case LB_GETSEL:
        return valid ? list->item(index)->isSelected() : LB_ERR;
    case LB_SETSEL: {
        const int i = static_cast<int>(lParam);
        if (i == -1)
        {
            for (int k = 0; k < list->count(); ++k)
                list->item(k)->setSelected(wParam != 0);
            return 0;
        }
        if (i < 0 || i >= list->count())
            return LB_ERR;
        list->item(i)->setSelected(wParam != 0);
        return 0;
    }
    case LB_GETSELCOUNT:
        return static_cast<LRESULT>(list->selectedItems().size());
    case LB_GETSELITEMS: {
        int n = 0;
        for (int k = 0; k < list->count() && n < index; ++k)
            if (list->item(k)->isSelected())
                reinterpret_cast<int*>(lParam)[n++] = k;
        return n;
    }
    case LB_GETTEXT:
        if (!valid)
            return LB_ERR;
        return copyToBuffer(list->item(index)->text(), reinterpret_cast<LPTSTR>(lParam), 1 << 30);
    case LB_GETTEXTLEN:
        return valid ? list->item(index)->text().size() : LB_ERR;
    case LB_GETITEMDATA:
        return valid ? static_cast<LRESULT>(list->item(index)->data(Qt::UserRole).toLongLong()) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid)
            return LB_ERR;
        list->item(index)->setData(Qt::UserRole, static_cast<qlonglong>(lParam));
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return findItem(list, index, toQString(textParam(lParam)), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        const int i = findItem(list, index, toQString(textParam(lParam)), false);
        if (i != LB_ERR)
            list->setCurrentRow(i);
        return i;
    }
    case LB_GETTOPINDEX:
        return std::max(0, list->row(list->itemAt(0, 0)));
    case LB_SETTOPINDEX:
        if (!valid)
            return LB_ERR;
        list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
        return 0;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createListBox(QWidget* parent, DWORD style)
{
    auto* list = new HostedWidget<QListWidget>(parent);
    list->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                           : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
    QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                     [list] { notifyParent(list, LBN_SELCHANGE); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list] { notifyParent(list, LBN_DBLCLK); });
    return list;
}

// ---- Combo box ----
int findComboItem(QComboBox* combo, int startAfter, const QString& s, bool exact)
{
    const int n = combo->count();
    for (int k = 1; k <= n; ++k)
    {
        const int i = (startAfter + k + n) % n;
        const QString item = combo->itemText(i);
        if (exact ? item.compare(s, Qt::CaseInsensitive) == 0 : item.startsWith(s, Qt::CaseInsensitive))
            return i;
    }
    return CB_ERR;
}

LRESULT ComboBoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* combo = qobject_cast<QComboBox*>(widgetOf(h));
    if (!combo)
        return DefWindowProc(h, message, wParam, lParam);
    WindowRecord* r = recordFromHandle(h);
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < combo->count();
    Silent silent;
    switch (message)
    {
    case CB_ADDSTRING: {
        const QString s = toQString(textParam(lParam));
        int at = combo->count();
        if (r->style & CBS_SORT)
            for (at = 0; at < combo->count() && combo->itemText(at).compare(s, Qt::CaseInsensitive) <= 0;
                 ++at)
            {}
        combo->insertItem(at, s);
        if (combo->count() == 1 && !combo->isEditable())
            combo->setCurrentIndex(-1);
        return at;
    }
    case CB_INSERTSTRING: {
        const int at = index < 0 || index > combo->count() ? combo->count() : index;
        combo->insertItem(at, toQString(textParam(lParam)));
        return at;
    }
    case CB_DELETESTRING:
        if (!valid)
            return CB_ERR;
        combo->removeItem(index);
        return combo->count();
    case CB_RESETCONTENT:
        combo->clear();
        return CB_OKAY;
    case CB_GETCOUNT:
        return combo->count();
    case CB_GETCURSEL:
        return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
    case CB_SETCURSEL:
        combo->setCurrentIndex(valid ? index : -1);
        return valid ? index : CB_ERR;
    case CB_GETLBTEXT:
        if (!valid)
            return CB_ERR;
        return copyToBuffer(combo->itemText(index), reinterpret_cast<LPTSTR>(lParam), 1 << 30);
    case CB_GETLBTEXTLEN:
        return valid ? combo->itemText(index).size() : CB_ERR;
    case CB_GETITEMDATA:
        return valid ? static_cast<LRESULT>(combo->itemData(index).toLongLong()) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid)
            return CB_ERR;
        combo->setItemData(index, static_cast<qlonglong>(lParam));
        return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return findComboItem(combo, index, toQString(textParam(lParam)), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        const int i = findComboItem(combo, index, toQString(textParam(lParam)), false);
        if (i != CB_ERR)
            combo->setCurrentIndex(i);
        return i;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            combo->showPopup();
        else
            combo->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return combo->view() && combo->view()->isVisible();
    case CB_LIMITTEXT:
        if (combo->lineEdit())
            combo->lineEdit()->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
        return TRUE;
    default:
        break;
    }
    return textMessages(h, message, wParam, lParam, combo->currentText(), [combo](const QString& s) {
        if (combo->isEditable())
            combo->setEditText(s);
        else
            combo->setCurrentIndex(combo->findText(s, Qt::MatchFixedString));
    });
}

QWidget* createComboBox(QWidget* parent, DWORD style)
{
    auto* combo = new HostedWidget<QComboBox>(parent);
    combo->setEditable((style & 3) != CBS_DROPDOWNLIST);
    combo->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(combo, &QComboBox::activated, combo, [combo] {
        notifyParent(combo, CBN_SELCHANGE);
        notifyParent(combo, CBN_SELENDOK);
    });
    if (combo->lineEdit())
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         [combo] { notifyParent(combo, CBN_EDITCHANGE); });
    return combo;
}

// ---- Scroll bar, slider and progress ----
UINT scrollCode(int action)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    default:
        return SB_THUMBTRACK;
    }
}

void connectSlider(QAbstractSlider* slider)
{
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slider](int action) {
        scrollParent(slider, slider->orientation() == Qt::Vertical, scrollCode(action),
                     slider->sliderPosition());
    });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [slider] {
        const bool vertical = slider->orientation() == Qt::Vertical;
        scrollParent(slider, vertical, SB_THUMBPOSITION, slider->value());
        scrollParent(slider, vertical, SB_ENDSCROLL, slider->value());
    });
}

LRESULT ScrollBarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* bar = qobject_cast<QScrollBar*>(widgetOf(h));
    if (!bar)
        return DefWindowProc(h, message, wParam, lParam);
    Silent silent;
    switch (message)
    {
    case SBM_SETPOS: {
        const int old = bar->value();
        bar->setValue(static_cast<int>(wParam));
        return old;
    }
    case SBM_GETPOS:
        return bar->value();
    case SBM_SETRANGE:
        bar->setRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return bar->value();
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = bar->minimum();
        if (lParam)
            *reinterpret_cast<int*>(lParam) = bar->maximum();
        return 0;
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        // The page counts within the range for the thumb: Qt's maximum is the last top position.
        if (si->fMask & SIF_PAGE)
            bar->setPageStep(static_cast<int>(si->nPage));
        if (si->fMask & (SIF_RANGE | SIF_PAGE))
        {
            const int minimum = (si->fMask & SIF_RANGE) ? si->nMin : bar->minimum();
            const int maximum = (si->fMask & SIF_RANGE) ? si->nMax : bar->property("zvMax").toInt();
            bar->setProperty("zvMax", maximum);
            bar->setRange(minimum, std::max(minimum, maximum - std::max(0, bar->pageStep() - 1)));
        }
        if (si->fMask & SIF_POS)
            bar->setValue(si->nPos);
        return bar->value();
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (si->fMask & SIF_RANGE)
        {
            si->nMin = bar->minimum();
            si->nMax = bar->property("zvMax").isValid() ? bar->property("zvMax").toInt() : bar->maximum();
        }
        if (si->fMask & SIF_PAGE)
            si->nPage = static_cast<UINT>(bar->pageStep());
        if (si->fMask & SIF_POS)
            si->nPos = bar->value();
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = bar->sliderPosition();
        return TRUE;
    }
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createScrollBar(QWidget* parent, DWORD style)
{
    auto* bar = new HostedWidget<QScrollBar>((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    bar->setRange(0, 100);
    connectSlider(bar);
    return bar;
}

LRESULT TrackbarProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* slider = qobject_cast<QSlider*>(widgetOf(h));
    if (!slider)
        return DefWindowProc(h, message, wParam, lParam);
    Silent silent;
    switch (message)
    {
    case TBM_GETPOS:
        return slider->value();
    case TBM_SETPOS:
        slider->setValue(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        slider->setRange(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case TBM_SETRANGEMIN:
        slider->setMinimum(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGEMAX:
        slider->setMaximum(static_cast<int>(lParam));
        return 0;
    case TBM_GETRANGEMIN:
        return slider->minimum();
    case TBM_GETRANGEMAX:
        return slider->maximum();
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createTrackbar(QWidget* parent, DWORD style)
{
    auto* slider = new HostedWidget<QSlider>((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    slider->setRange(0, 100);
    connectSlider(slider);
    return slider;
}

LRESULT ProgressProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* bar = qobject_cast<QProgressBar*>(widgetOf(h));
    if (!bar)
        return DefWindowProc(h, message, wParam, lParam);
    const int old = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
    switch (message)
    {
    case PBM_SETRANGE:
        bar->setRange(LOWORD(lParam), HIWORD(lParam));
        return MAKELRESULT(bar->minimum(), bar->maximum());
    case PBM_SETRANGE32:
        bar->setRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case PBM_GETRANGE:
        return wParam ? bar->minimum() : bar->maximum();
    case PBM_SETPOS:
        bar->setValue(std::clamp(static_cast<int>(wParam), bar->minimum(), bar->maximum()));
        return old;
    case PBM_DELTAPOS:
        bar->setValue(
            std::clamp(old + static_cast<int>(static_cast<INT_PTR>(wParam)), bar->minimum(), bar->maximum()));
        return old;
    case PBM_SETSTEP: {
        const int previous = bar->property("zvStep").isValid() ? bar->property("zvStep").toInt() : 10;
        bar->setProperty("zvStep", static_cast<int>(wParam));
        return previous;
    }
    case PBM_STEPIT: {
        const int step = bar->property("zvStep").isValid() ? bar->property("zvStep").toInt() : 10;
        int next = old + step;
        // Stepping past the end wraps to the start, as the control does.
        if (next > bar->maximum())
            next = bar->minimum() + (next - bar->maximum());
        bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
        return old;
    }
    case PBM_GETPOS:
        return old;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createProgress(QWidget* parent, DWORD)
{
    auto* bar = new HostedWidget<QProgressBar>(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// ---- Tab control ----
LRESULT sendNotify(QWidget* w, UINT code, NMHDR* header = nullptr)
{
    WindowRecord* r = recordOfWidget(w);
    if (!r || g_silent)
        return 0;
    const HWND h = handleOf(r);
    NMHDR local{};
    NMHDR* nm = header ? header : &local;
    nm->hwndFrom = h;
    nm->idFrom = static_cast<UINT_PTR>(r->ctrlId);
    nm->code = code;
    const HWND parent = GetParent(h);
    return parent
               ? SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(r->ctrlId), reinterpret_cast<LPARAM>(nm))
               : 0;
}

LRESULT TabProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* tabs = qobject_cast<QTabBar*>(widgetOf(h));
    if (!tabs)
        return DefWindowProc(h, message, wParam, lParam);
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < tabs->count();
    Silent silent;
    switch (message)
    {
    case TCM_INSERTITEM: {
        auto* item = reinterpret_cast<TCITEM*>(lParam);
        if (!item)
            return -1;
        const int at = index < 0 || index > tabs->count() ? tabs->count() : index;
        const int inserted =
            tabs->insertTab(at, (item->mask & TCIF_TEXT) ? toQString(item->pszText) : QString());
        tabs->setTabData(inserted, static_cast<qlonglong>((item->mask & TCIF_PARAM) ? item->lParam : 0));
        tabs->setProperty("zvPrevious", tabs->currentIndex());
        return inserted;
    }
    case TCM_GETITEM:
    case TCM_SETITEM: {
        auto* item = reinterpret_cast<TCITEM*>(lParam);
        if (!valid || !item)
            return FALSE;
        if (message == TCM_SETITEM)
        {
            if (item->mask & TCIF_TEXT)
                tabs->setTabText(index, toQString(item->pszText));
            if (item->mask & TCIF_PARAM)
                tabs->setTabData(index, static_cast<qlonglong>(item->lParam));
            return TRUE;
        }
        if (item->mask & TCIF_TEXT)
            copyToBuffer(tabs->tabText(index), item->pszText, item->cchTextMax);
        if (item->mask & TCIF_PARAM)
            item->lParam = static_cast<LPARAM>(tabs->tabData(index).toLongLong());
        return TRUE;
    }
    case TCM_GETITEMCOUNT:
        return tabs->count();
    case TCM_GETCURSEL:
        return tabs->currentIndex();
    case TCM_SETCURSEL: {
        if (!valid)
            return -1;
        const int previous = tabs->currentIndex();
        tabs->setCurrentIndex(index);
        tabs->setProperty("zvPrevious", index);
        return previous;
    }
    case TCM_DELETEITEM:
        if (!valid)
            return FALSE;
        tabs->removeTab(index);
        tabs->setProperty("zvPrevious", tabs->currentIndex());
        return TRUE;
    case TCM_DELETEALLITEMS:
        while (tabs->count() > 0)
            tabs->removeTab(0);
        tabs->setProperty("zvPrevious", -1);
        return TRUE;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createTab(QWidget* parent, DWORD)
{
    auto* tabs = new HostedWidget<QTabBar>(parent);
    tabs->setProperty("zvPrevious", -1);
    // The parent may refuse a change (TCN_SELCHANGING answers TRUE); it hears TCN_SELCHANGE after.
    QObject::connect(tabs, &QTabBar::currentChanged, tabs, [tabs](int index) {
        if (g_silent)
            return;
        const int previous = tabs->property("zvPrevious").toInt();
        {
            Silent silent;
            tabs->setCurrentIndex(previous);
        }
        if (sendNotify(tabs, TCN_SELCHANGING))
            return;
        {
            Silent silent;
            tabs->setCurrentIndex(index);
        }
        tabs->setProperty("zvPrevious", index);
        sendNotify(tabs, TCN_SELCHANGE);
    });
    return tabs;
}

// ---- Up-down control ----
struct UpDownState
{
    int lower = 0;
    int upper = 100;
    int pos = 0;
    HWND buddy = nullptr;
};

UpDownState& upDownState(QWidget* w)
{
    static std::map<QWidget*, UpDownState> states;
    auto it = states.find(w);
    if (it == states.end())
    {
        it = states.emplace(w, UpDownState{}).first;
        QObject::connect(w, &QObject::destroyed, [w] { states.erase(w); });
    }
    return it->second;
}

void updateBuddy(QWidget* w, const UpDownState& s)
{
    WindowRecord* r = recordOfWidget(w);
    if (r && (r->style & UDS_SETBUDDYINT) && IsWindow(s.buddy))
    {
        const std::u16string text = toU16(QString::number(s.pos));
        SetWindowText(s.buddy, text.c_str());
    }
}

// An arrow press: the parent may refuse it (UDN_DELTAPOS answers non-zero), then hears WM_VSCROLL.
void upDownStep(QWidget* w, int delta)
{
    WindowRecord* r = recordOfWidget(w);
    if (!r)
        return;
    UpDownState& s = upDownState(w);
    // The up arrow moves toward the upper end of the range, whichever way round it is given.
    const int direction = s.upper >= s.lower ? delta : -delta;
    NMUPDOWN nm{};
    nm.iPos = s.pos;
    nm.iDelta = direction;
    if (sendNotify(w, UDN_DELTAPOS, &nm.hdr))
        return;
    const int lo = std::min(s.lower, s.upper);
    const int hi = std::max(s.lower, s.upper);
    int next = s.pos + nm.iDelta;
    if (next < lo || next > hi)
        next = (r->style & UDS_WRAP) ? (next < lo ? hi : lo) : std::clamp(next, lo, hi);
    if (next == s.pos)
        return;
    s.pos = next;
    updateBuddy(w, s);
    const HWND h = handleOf(r);
    if (HWND parent = GetParent(h))
        SendMessage(parent, (r->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s.pos)), reinterpret_cast<LPARAM>(h));
}

LRESULT UpDownProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = widgetOf(h);
    if (!w)
        return DefWindowProc(h, message, wParam, lParam);
    UpDownState& s = upDownState(w);
    switch (message)
    {
    case UDM_SETRANGE:
        s.upper = static_cast<SHORT>(LOWORD(lParam));
        s.lower = static_cast<SHORT>(HIWORD(lParam));
        return 0;
    case UDM_SETRANGE32:
        s.lower = static_cast<int>(wParam);
        s.upper = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE:
        return MAKELRESULT(static_cast<WORD>(s.upper), static_cast<WORD>(s.lower));
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s.lower;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s.upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int old = s.pos;
        const int requested =
            message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
        s.pos = std::clamp(requested, std::min(s.lower, s.upper), std::max(s.lower, s.upper));
        updateBuddy(w, s);
        return old;
    }
    case UDM_GETPOS:
        return MAKELRESULT(static_cast<WORD>(s.pos), 0);
    case UDM_GETPOS32:
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return s.pos;
    case UDM_SETBUDDY: {
        const HWND old = s.buddy;
        s.buddy = reinterpret_cast<HWND>(wParam);
        updateBuddy(w, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s.buddy);
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createUpDown(QWidget* parent, DWORD style)
{
    auto* w = new HostedWidget<QWidget>(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(w);
    auto* down = new QToolButton(w);
    up->setArrowType((style & UDS_HORZ) ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType((style & UDS_HORZ) ? Qt::LeftArrow : Qt::DownArrow);
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, w, [w] { upDownStep(w, +1); });
    QObject::connect(down, &QToolButton::clicked, w, [w] { upDownStep(w, -1); });
    return w;
}

// ---- Tree view ----
// Handles are the Qt items; each tree keeps the set of its live ones so a stale handle is refused.
std::unordered_set<QTreeWidgetItem*>& treeItems(QTreeWidget* tree)
{
    static std::map<QTreeWidget*, std::unordered_set<QTreeWidgetItem*>> items;
    auto it = items.find(tree);
    if (it == items.end())
    {
        it = items.emplace(tree, std::unordered_set<QTreeWidgetItem*>{}).first;
        QObject::connect(tree, &QObject::destroyed, [tree] { items.erase(tree); });
    }
    return it->second;
}

QTreeWidgetItem* treeItem(QTreeWidget* tree, HTREEITEM h)
{
    auto* item = reinterpret_cast<QTreeWidgetItem*>(h);
    return item && treeItems(tree).count(item) ? item : nullptr;
}

HTREEITEM treeHandle(QTreeWidgetItem* item)
{
    return reinterpret_cast<HTREEITEM>(item);
}

int g_treeSelectAction = TVC_BYMOUSE;

void fillTreeItem(QTreeWidgetItem* item, const TVITEM& tv)
{
    if (tv.mask & TVIF_TEXT)
        item->setText(0, toQString(tv.pszText));
    if (tv.mask & TVIF_PARAM)
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(tv.lParam));
    if (tv.mask & TVIF_CHILDREN)
        item->setChildIndicatorPolicy(tv.cChildren ? QTreeWidgetItem::ShowIndicator
                                                   : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (tv.mask & TVIF_STATE)
    {
        if (tv.stateMask & TVIS_BOLD)
        {
            QFont font = item->font(0);
            font.setBold(tv.state & TVIS_BOLD);
            item->setFont(0, font);
        }
        if (tv.stateMask & TVIS_EXPANDED)
            item->setExpanded(tv.state & TVIS_EXPANDED);
    }
}

void forgetTreeItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forgetTreeItem(tree, item->child(i));
    NMTREEVIEW nm{};
    nm.action = 0;
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    nm.itemOld.hItem = treeHandle(item);
    nm.itemOld.lParam = static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong());
    sendNotify(tree, TVN_DELETEITEM, &nm.hdr);
    treeItems(tree).erase(item);
}

LRESULT TreeProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* tree = qobject_cast<QTreeWidget*>(widgetOf(h));
    if (!tree)
        return DefWindowProc(h, message, wParam, lParam);
    switch (message)
    {
    case TVM_INSERTITEM: {
        auto* ins = reinterpret_cast<TVINSERTSTRUCT*>(lParam);
        if (!ins)
            return 0;
        QTreeWidgetItem* parent = (ins->hParent == TVI_ROOT || !ins->hParent) ? tree->invisibleRootItem()
                                                                              : treeItem(tree, ins->hParent);
        if (!parent)
            return 0;
        auto* item = new QTreeWidgetItem;
        fillTreeItem(item, ins->item);
        int at = parent->childCount();
        if (ins->hInsertAfter == TVI_FIRST)
            at = 0;
        else if (ins->hInsertAfter == TVI_SORT)
        {
            for (at = 0; at < parent->childCount() &&
                         parent->child(at)->text(0).compare(item->text(0), Qt::CaseInsensitive) <= 0;
                 ++at)
            {}
        }
        else if (QTreeWidgetItem* after = treeItem(tree, ins->hInsertAfter);
                 after && after->parent() == parent)
            at = parent->indexOfChild(after) + 1;
        else if (QTreeWidgetItem* top = treeItem(tree, ins->hInsertAfter);
                 top && !top->parent() && parent == tree->invisibleRootItem())
            at = tree->indexOfTopLevelItem(top) + 1;
        parent->insertChild(at, item);
        treeItems(tree).insert(item);
        return reinterpret_cast<LRESULT>(treeHandle(item));
    }
    case TVM_DELETEITEM: {
        const HTREEITEM hItem = reinterpret_cast<HTREEITEM>(lParam);
        if (hItem == TVI_ROOT || !hItem)
        {
            while (tree->topLevelItemCount() > 0)
            {
                QTreeWidgetItem* item = tree->topLevelItem(0);
                forgetTreeItem(tree, item);
                delete item;
            }
            return TRUE;
        }
        QTreeWidgetItem* item = treeItem(tree, hItem);
        if (!item)
            return FALSE;
        forgetTreeItem(tree, item);
        delete item;
        return TRUE;
    }
    case TVM_EXPAND: {
        QTreeWidgetItem* item = treeItem(tree, reinterpret_cast<HTREEITEM>(lParam));
        if (!item)
            return FALSE;
        Silent silent;
        const UINT code = static_cast<UINT>(wParam) & 3;
        item->setExpanded(code == TVE_EXPAND || (code == TVE_TOGGLE && !item->isExpanded()));
        return TRUE;
    }
    case TVM_GETNEXTITEM: {
        QTreeWidgetItem* item = treeItem(tree, reinterpret_cast<HTREEITEM>(lParam));
        QTreeWidgetItem* result = nullptr;
        switch (wParam)
        {
        case TVGN_ROOT:
            result = tree->topLevelItem(0);
            break;
        case TVGN_CARET:
            result = tree->currentItem();
            break;
        case TVGN_CHILD:
            result = item ? item->child(0)
                     : (lParam == 0 || reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT)
                         ? tree->topLevelItem(0)
                         : nullptr;
            break;
        case TVGN_PARENT:
            result = item ? item->parent() : nullptr;
            break;
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
            if (item)
            {
                QTreeWidgetItem* parent = item->parent() ? item->parent() : tree->invisibleRootItem();
                const int index = parent->indexOfChild(item) + (wParam == TVGN_NEXT ? 1 : -1);
                result = index >= 0 && index < parent->childCount() ? parent->child(index) : nullptr;
            }
            break;
        default:
            break;
        }
        return reinterpret_cast<LRESULT>(result ? treeHandle(result) : nullptr);
    }
    case TVM_SELECTITEM: {
        QTreeWidgetItem* item = treeItem(tree, reinterpret_cast<HTREEITEM>(lParam));
        if (!item && lParam)
            return FALSE;
        g_treeSelectAction = TVC_UNKNOWN;
        tree->setCurrentItem(item);
        g_treeSelectAction = TVC_BYMOUSE;
        return tree->currentItem() == item;
    }
    case TVM_GETITEM:
    case TVM_SETITEM: {
        auto* tv = reinterpret_cast<TVITEM*>(lParam);
        QTreeWidgetItem* item = tv ? treeItem(tree, tv->hItem) : nullptr;
        if (!item)
            return FALSE;
        if (message == TVM_SETITEM)
        {
            fillTreeItem(item, *tv);
            return TRUE;
        }
        if (tv->mask & TVIF_TEXT)
            copyToBuffer(item->text(0), tv->pszText, tv->cchTextMax);
        if (tv->mask & TVIF_PARAM)
            tv->lParam = static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong());
        if (tv->mask & TVIF_CHILDREN)
            tv->cChildren = item->childCount() > 0 ? 1 : 0;
        if (tv->mask & TVIF_STATE)
            tv->state = ((item->isSelected() || tree->currentItem() == item) ? TVIS_SELECTED : 0) |
                        (item->font(0).bold() ? TVIS_BOLD : 0) | (item->isExpanded() ? TVIS_EXPANDED : 0);
        return TRUE;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(treeItems(tree).size());
    case TVM_ENSUREVISIBLE:
        if (QTreeWidgetItem* item = treeItem(tree, reinterpret_cast<HTREEITEM>(lParam)))
        {
            tree->scrollToItem(item);
            return TRUE;
        }
        return FALSE;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createTree(QWidget* parent, DWORD)
{
    auto* tree = new HostedWidget<QTreeWidget>(parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // The parent may refuse a new selection (TVN_SELCHANGING answers TRUE); it hears TVN_SELCHANGED after.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [tree](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         if (g_silent)
                             return;
                         NMTREEVIEW nm{};
                         nm.action = static_cast<UINT>(g_treeSelectAction);
                         nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
                         nm.itemOld.hItem = previous ? treeHandle(previous) : nullptr;
                         nm.itemNew.hItem = current ? treeHandle(current) : nullptr;
                         nm.itemOld.lParam =
                             previous ? static_cast<LPARAM>(previous->data(0, Qt::UserRole).toLongLong()) : 0;
                         nm.itemNew.lParam =
                             current ? static_cast<LPARAM>(current->data(0, Qt::UserRole).toLongLong()) : 0;
                         if (sendNotify(tree, TVN_SELCHANGING, &nm.hdr))
                         {
                             Silent silent;
                             tree->setCurrentItem(previous);
                             return;
                         }
                         sendNotify(tree, TVN_SELCHANGED, &nm.hdr);
                     });
    auto expansion = [tree](QTreeWidgetItem* item, bool expanded) {
        NMTREEVIEW nm{};
        nm.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
        nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        nm.itemNew.hItem = treeHandle(item);
        nm.itemNew.state = expanded ? TVIS_EXPANDED : 0;
        nm.itemNew.lParam = static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong());
        sendNotify(tree, TVN_ITEMEXPANDING, &nm.hdr);
        sendNotify(tree, TVN_ITEMEXPANDED, &nm.hdr);
    };
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree,
                     [expansion](QTreeWidgetItem* i) { expansion(i, true); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                     [expansion](QTreeWidgetItem* i) { expansion(i, false); });
    return tree;
}

// ---- List view (report form) ----
QTreeWidgetItem* listRow(QTreeWidget* list, int index)
{
    return index >= 0 && index < list->topLevelItemCount() ? list->topLevelItem(index) : nullptr;
}

UINT rowState(QTreeWidget* list, QTreeWidgetItem* row)
{
    return (row->isSelected() ? LVIS_SELECTED : 0) | (list->currentItem() == row ? LVIS_FOCUSED : 0);
}

// Each row's last reported state, so a change is reported once per row as it happens.
std::map<QTreeWidgetItem*, UINT>& reportedStates(QTreeWidget* list)
{
    static std::map<QTreeWidget*, std::map<QTreeWidgetItem*, UINT>> states;
    auto it = states.find(list);
    if (it == states.end())
    {
        it = states.emplace(list, std::map<QTreeWidgetItem*, UINT>{}).first;
        QObject::connect(list, &QObject::destroyed, [list] { states.erase(list); });
    }
    return it->second;
}

void reportListChanges(QTreeWidget* list)
{
    auto& reported = reportedStates(list);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const UINT now = rowState(list, row);
        const UINT before = reported.count(row) ? reported[row] : 0;
        if (now == before)
            continue;
        reported[row] = now;
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.uNewState = now;
        nm.uOldState = before;
        nm.uChanged = LVIF_STATE;
        nm.lParam = static_cast<LPARAM>(row->data(0, Qt::UserRole).toLongLong());
        sendNotify(list, LVN_ITEMCHANGED, &nm.hdr);
    }
}

LRESULT ListViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* list = qobject_cast<QTreeWidget*>(widgetOf(h));
    if (!list)
        return DefWindowProc(h, message, wParam, lParam);
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message)
    {
    case LVM_INSERTCOLUMNW: {
        auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
        if (!col)
            return -1;
        QTreeWidgetItem* header = list->headerItem();
        const int count = list->columnCount();
        // A fresh list has one unnamed column; the first inserted column takes it.
        const bool fresh = list->property("zvColumns").toInt() == 0;
        const int at = fresh ? 0 : std::clamp(index, 0, count);
        if (!fresh)
        {
            list->setColumnCount(count + 1);
            for (int c = count; c > at; --c)
                header->setText(c, header->text(c - 1));
        }
        header->setText(at, (col->mask & LVCF_TEXT) ? toQString(col->pszText) : QString());
        if ((col->mask & LVCF_WIDTH) && col->cx >= 0)
            list->setColumnWidth(at, col->cx);
        list->setProperty("zvColumns", list->property("zvColumns").toInt() + 1);
        return at;
    }
    case LVM_DELETECOLUMN: {
        const int count = list->property("zvColumns").toInt();
        if (index < 0 || index >= count)
            return FALSE;
        // Qt has no column removal: the texts to the right move one column left.
        auto shift = [&](QTreeWidgetItem* item) {
            for (int c = index; c + 1 < list->columnCount(); ++c)
                item->setText(c, item->text(c + 1));
        };
        shift(list->headerItem());
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shift(list->topLevelItem(i));
        if (list->columnCount() > 1)
            list->setColumnCount(list->columnCount() - 1);
        list->setProperty("zvColumns", count - 1);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return list->columnWidth(index);
    case LVM_SETCOLUMNWIDTH:
        list->setColumnWidth(index, static_cast<int>(lParam));
        return TRUE;
    case LVM_INSERTITEMW: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item || item->iSubItem != 0)
            return -1;
        auto* row = new QTreeWidgetItem;
        if (item->mask & LVIF_TEXT)
            row->setText(0, toQString(item->pszText));
        row->setData(0, Qt::UserRole, static_cast<qlonglong>((item->mask & LVIF_PARAM) ? item->lParam : 0));
        const int at = std::clamp(item->iItem, 0, list->topLevelItemCount());
        Silent silent;
        list->insertTopLevelItem(at, row);
        return at;
    }
    case LVM_DELETEITEM: {
        QTreeWidgetItem* row = listRow(list, index);
        if (!row)
            return FALSE;
        reportedStates(list).erase(row);
        Silent silent;
        delete row;
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        Silent silent;
        reportedStates(list).clear();
        list->clear();
        return TRUE;
    }
    case LVM_GETITEMCOUNT:
        return list->topLevelItemCount();
    case LVM_GETITEMW:
    case LVM_SETITEMW: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        QTreeWidgetItem* row = item ? listRow(list, item->iItem) : nullptr;
        if (!row || item->iSubItem < 0 || item->iSubItem >= std::max(1, list->columnCount()))
            return FALSE;
        if (message == LVM_SETITEMW)
        {
            if (item->mask & LVIF_TEXT)
                row->setText(item->iSubItem, toQString(item->pszText));
            if (item->mask & LVIF_PARAM)
                row->setData(0, Qt::UserRole, static_cast<qlonglong>(item->lParam));
            if (item->mask & LVIF_STATE)
                ListViewProc(h, LVM_SETITEMSTATE, static_cast<WPARAM>(item->iItem), lParam);
            return TRUE;
        }
        if (item->mask & LVIF_TEXT)
            copyToBuffer(row->text(item->iSubItem), item->pszText, item->cchTextMax);
        if (item->mask & LVIF_PARAM)
            item->lParam = static_cast<LPARAM>(row->data(0, Qt::UserRole).toLongLong());
        if (item->mask & LVIF_STATE)
            item->state = rowState(list, row) & item->stateMask;
        return TRUE;
    }
    case LVM_GETITEMTEXTW:
    case LVM_SETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        QTreeWidgetItem* row = listRow(list, index);
        if (!row || !item)
            return message == LVM_GETITEMTEXTW ? 0 : FALSE;
        if (message == LVM_SETITEMTEXTW)
        {
            if (item->iSubItem >= list->columnCount())
                return FALSE;
            row->setText(item->iSubItem, toQString(item->pszText));
            return TRUE;
        }
        return copyToBuffer(row->text(item->iSubItem), item->pszText, item->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item)
            return FALSE;
        auto apply = [&](QTreeWidgetItem* row) {
            if (item->stateMask & LVIS_SELECTED)
                row->setSelected(item->state & LVIS_SELECTED);
            if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED))
                list->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
        };
        // Item -1 is every item.
        if (index == -1)
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                apply(list->topLevelItem(i));
        else if (QTreeWidgetItem* row = listRow(list, index))
            apply(row);
        else
            return FALSE;
        reportListChanges(list);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        QTreeWidgetItem* row = listRow(list, index);
        return row ? rowState(list, row) & static_cast<UINT>(lParam) : 0;
    }
    case LVM_GETNEXTITEM:
        for (int i = index + 1; i < list->topLevelItemCount(); ++i)
        {
            const UINT state = rowState(list, list->topLevelItem(i));
            const UINT wanted = static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
            if ((state & wanted) == wanted)
                return i;
        }
        return -1;
    case LVM_GETSELECTEDCOUNT:
        return static_cast<LRESULT>(list->selectedItems().size());
    case LVM_ENSUREVISIBLE:
        if (QTreeWidgetItem* row = listRow(list, index))
        {
            list->scrollToItem(row);
            return TRUE;
        }
        return FALSE;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createListView(QWidget* parent, DWORD style)
{
    auto* list = new HostedWidget<QTreeWidget>(parent);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    list->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    list->setProperty("zvColumns", 0);
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, list, [list] {
        if (!g_silent)
            reportListChanges(list);
    });
    QObject::connect(list, &QTreeWidget::itemClicked, list, [list] { sendNotify(list, NM_CLICK); });
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [list] { sendNotify(list, NM_DBLCLK); });
    return list;
}

// ---- Tooltips ----
// Tools are windows (TTF_IDISHWND) or areas of a window; the tip goes on that window's widget.
struct ToolState
{
    std::map<std::pair<HWND, UINT_PTR>, QString> tools;
    bool active = true;
};

ToolState& toolState(QWidget* w)
{
    static std::map<QWidget*, ToolState> states;
    auto it = states.find(w);
    if (it == states.end())
    {
        it = states.emplace(w, ToolState{}).first;
        QObject::connect(w, &QObject::destroyed, [w] { states.erase(w); });
    }
    return it->second;
}

HWND toolWindow(const TOOLINFO& ti)
{
    return (ti.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(ti.uId) : ti.hwnd;
}

void applyTips(ToolState& state)
{
    for (const auto& [key, text] : state.tools)
    {
        if (QWidget* target = widgetOf(key.first))
            target->setToolTip(state.active ? text : QString());
    }
}

LRESULT ToolTipProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = widgetOf(h);
    if (!w)
        return DefWindowProc(h, message, wParam, lParam);
    ToolState& state = toolState(w);
    auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
    switch (message)
    {
    case TTM_ADDTOOLW:
    case TTM_UPDATETIPTEXTW: {
        if (!ti || !IsWindow(toolWindow(*ti)))
            return FALSE;
        const auto key = std::make_pair(toolWindow(*ti), ti->uId);
        if (message == TTM_UPDATETIPTEXTW && !state.tools.count(key))
            return FALSE;
        state.tools[key] = toQString(ti->lpszText);
        applyTips(state);
        return TRUE;
    }
    case TTM_DELTOOLW:
        if (ti)
        {
            const auto key = std::make_pair(toolWindow(*ti), ti->uId);
            if (state.tools.erase(key))
                if (QWidget* target = widgetOf(key.first))
                    target->setToolTip(QString());
        }
        return 0;
    case TTM_GETTEXTW:
        if (ti)
        {
            auto it = state.tools.find(std::make_pair(toolWindow(*ti), ti->uId));
            copyToBuffer(it == state.tools.end() ? QString() : it->second, ti->lpszText,
                         wParam ? static_cast<int>(wParam) : 80);
        }
        return 0;
    case TTM_ACTIVATE:
        state.active = wParam != 0;
        applyTips(state);
        return 0;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

QWidget* createToolTip(QWidget* parent, DWORD)
{
    auto* w = new HostedWidget<QWidget>(parent);
    w->hide();
    return w;
}

template <class T> CWnd* makeTemporary()
{
    return new T;
}

void registerControl(const char16_t* name, QWidget* (*create)(QWidget*, DWORD), WNDPROC proc, CWnd* (*temp)())
{
    WindowClass cls;
    cls.create = create;
    cls.proc = proc;
    cls.isControl = true;
    registerWindowClass(name, std::move(cls));
    AfxRegisterTemporaryClass(name, temp);
}
} // namespace

namespace zv::ui
{
void registerBuiltinControls()
{
    static const bool done = [] {
        registerControl(u"Button", &createButton, &ButtonProc, &makeTemporary<CButton>);
        registerControl(u"Edit", &createEdit, &EditProc, &makeTemporary<CEdit>);
        registerControl(u"Static", &createStatic, &StaticProc, &makeTemporary<CStatic>);
        registerControl(u"ListBox", &createListBox, &ListBoxProc, &makeTemporary<CListBox>);
        registerControl(u"ComboBox", &createComboBox, &ComboBoxProc, &makeTemporary<CComboBox>);
        registerControl(u"ScrollBar", &createScrollBar, &ScrollBarProc, &makeTemporary<CScrollBar>);
        registerControl(u"msctls_trackbar32", &createTrackbar, &TrackbarProc, &makeTemporary<CSliderCtrl>);
        registerControl(u"msctls_progress32", &createProgress, &ProgressProc, &makeTemporary<CProgressCtrl>);
        registerControl(u"SysTabControl32", &createTab, &TabProc, &makeTemporary<CTabCtrl>);
        registerControl(u"msctls_updown32", &createUpDown, &UpDownProc, &makeTemporary<CSpinButtonCtrl>);
        registerControl(u"SysTreeView32", &createTree, &TreeProc, &makeTemporary<CTreeCtrl>);
        registerControl(u"SysListView32", &createListView, &ListViewProc, &makeTemporary<CListCtrl>);
        registerControl(u"tooltips_class32", &createToolTip, &ToolTipProc, &makeTemporary<CToolTipCtrl>);
        return true;
    }();
    (void)done;
}
} // namespace zv::ui

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // A child of its owner here, hidden: Qt draws the tips itself.
    return CWnd::Create(u"tooltips_class32", nullptr, dwStyle & ~WS_VISIBLE, CRect(), pParentWnd, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText)
{
    if (!pWnd)
        return FALSE;
    std::u16string text = lpszText ? lpszText : u"";
    TOOLINFO ti{sizeof(TOOLINFO),
                TTF_IDISHWND,
                GetParent() ? GetParent()->m_hWnd : nullptr,
                reinterpret_cast<UINT_PTR>(pWnd->m_hWnd),
                RECT{},
                nullptr,
                text.data(),
                0};
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd)
{
    if (!pWnd)
        return;
    TOOLINFO ti{sizeof(TOOLINFO), TTF_IDISHWND, nullptr, reinterpret_cast<UINT_PTR>(pWnd->m_hWnd),
                RECT{},           nullptr,      nullptr, 0};
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd)
{
    if (!pWnd)
        return;
    std::u16string text = lpszText ? lpszText : u"";
    TOOLINFO ti{sizeof(TOOLINFO), TTF_IDISHWND, nullptr,     reinterpret_cast<UINT_PTR>(pWnd->m_hWnd),
                RECT{},           nullptr,      text.data(), 0};
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"SysListView32", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth)
{
    std::u16string text = lpszColumnHeading ? lpszColumnHeading : u"";
    LVCOLUMN col{LVCF_TEXT | LVCF_FMT | (nWidth >= 0 ? static_cast<UINT>(LVCF_WIDTH) : 0u),
                 nFormat,
                 nWidth,
                 text.data(),
                 0,
                 nCol};
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&col)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    std::u16string text = lpszItem ? lpszItem : u"";
    LVITEM item{LVIF_TEXT, nItem, 0, 0, 0, text.data(), 0, 0, 0, 0};
    return InsertItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    char16_t buffer[1024] = {};
    LVITEM item{LVIF_TEXT, nItem, nSubItem, 0, 0, buffer, 1024, 0, 0, 0};
    SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
    return CString(buffer);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    std::u16string text = lpszText ? lpszText : u"";
    LVITEM item{LVIF_TEXT, nItem, nSubItem, 0, 0, text.data(), 0, 0, 0, 0};
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item{LVIF_PARAM, nItem, 0, 0, 0, nullptr, 0, 0, 0, 0};
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM item{LVIF_PARAM, nItem, 0, 0, 0, nullptr, 0, 0, static_cast<LPARAM>(dwData), 0};
    return SetItem(&item);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item{LVIF_STATE, nItem, 0, nState, nMask, nullptr, 0, 0, 0, 0};
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"SysTreeView32", nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    std::u16string text = lpszItem ? lpszItem : u"";
    TVINSERTSTRUCT ins{hParent, hInsertAfter, TVITEM{TVIF_TEXT, nullptr, 0, 0, text.data(), 0, 0, 0, 0, 0}};
    return InsertItem(&ins);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    char16_t buffer[1024] = {};
    TVITEM item{TVIF_TEXT | TVIF_HANDLE, hItem, 0, 0, buffer, 1024, 0, 0, 0, 0};
    return GetItem(&item) ? CString(buffer) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
{
    std::u16string text = lpszItem ? lpszItem : u"";
    TVITEM item{TVIF_TEXT | TVIF_HANDLE, hItem, 0, 0, text.data(), 0, 0, 0, 0, 0};
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEM item{TVIF_PARAM | TVIF_HANDLE, hItem, 0, 0, nullptr, 0, 0, 0, 0, 0};
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEM item{TVIF_PARAM | TVIF_HANDLE, hItem, 0, 0, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData)};
    return SetItem(&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    TVITEM item{TVIF_STATE | TVIF_HANDLE, hItem, 0, nStateMask, nullptr, 0, 0, 0, 0, 0};
    return GetItem(&item) ? (item.state & nStateMask) : 0;
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"SysTabControl32", nullptr, dwStyle, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, LPARAM lParam)
{
    std::u16string text = lpszItem ? lpszItem : u"";
    TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, text.data(), 0, -1, lParam};
    return InsertItem(nItem, &item);
}

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"msctls_updown32", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CSpinButtonCtrl::Step(int delta)
{
    if (QWidget* w = GetWidget())
        upDownStep(w, delta);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"Edit", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}

void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo)
{
    SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
}

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"Static", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"ListBox", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    const int n = GetTextLen(nIndex);
    if (n < 0)
    {
        rString.Empty();
        return;
    }
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    GetText(nIndex, buf.data());
    rString = CString(buf.data(), n);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"ComboBox", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    const int n = GetLBTextLen(nIndex);
    if (n < 0)
    {
        rString.Empty();
        return;
    }
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data()));
    rString = CString(buf.data(), n);
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"ScrollBar", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CScrollBar::GetScrollRange(int* lpMinPos, int* lpMaxPos) const
{
    SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(&si, bRedraw);
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    SendMessage(SBM_SETSCROLLINFO, bRedraw, reinterpret_cast<LPARAM>(lpScrollInfo));
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    lpScrollInfo->fMask = nMask;
    return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpScrollInfo)));
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"msctls_progress32", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    nLower = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE));
    nUpper = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE));
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"msctls_trackbar32", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL)
{
    SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    SendMessage(TBM_SETRANGEMAX, TRUE, nMax);
}
