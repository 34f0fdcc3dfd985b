#include "maker/CSftTree.h"

#include "mfc/ui/WindowApi.h"
#include "mfc/ui/WindowHost.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTreeView>
#include <algorithm>
#include <functional>

namespace MFC2Tolvar
{
namespace
{
constexpr char16_t kClassName[] = u"SftTreeList";

void registerTreeClass()
{
    static const bool done = [] {
        zv::ui::WindowClass cls;
        cls.create = [](QWidget* parent, DWORD) -> QWidget* {
            auto* view = new zv::ui::HostedWidget<QTreeView>(parent);
            view->setUniformRowHeights(true);
            view->setAllColumnsShowFocus(true);
            // The parent expands rows; the view never does it on its own.
            view->setItemsExpandable(false);
            view->setExpandsOnDoubleClick(false);
            return view;
        };
        zv::ui::registerWindowClass(kClassName, std::move(cls));
        return true;
    }();
    (void)done;
}
} // namespace

class CSftTree::Model : public QAbstractItemModel
{
public:
    struct Row
    {
        std::vector<std::u16string> texts;
        int level = 0;
        DWORD_PTR data = 0;
        bool expanded = false;
        bool selected = false;
    };

    explicit Model(CSftTree& tree) : m_tree(tree) { rebuild(); }

    bool valid(int row) const { return row >= 0 && row < static_cast<int>(rows.size()); }

    // Parents and children from the levels: a row's parent is the nearest earlier row of a
    // smaller level.
    void rebuild()
    {
        const int n = static_cast<int>(rows.size());
        parentOf.assign(n, -1);
        position.assign(n, 0);
        children.assign(n, {});
        topLevel.clear();
        std::vector<int> stack;
        for (int r = 0; r < n; ++r)
        {
            while (!stack.empty() && rows[stack.back()].level >= rows[r].level)
                stack.pop_back();
            std::vector<int>& list = stack.empty() ? topLevel : children[stack.back()];
            parentOf[r] = stack.empty() ? -1 : stack.back();
            position[r] = static_cast<int>(list.size());
            list.push_back(r);
            stack.push_back(r);
        }
    }

    // Runs a change of the row list and brings the view back to the rows' state.
    template <class F> void restructure(F&& change)
    {
        beginResetModel();
        change();
        rebuild();
        endResetModel();
        syncView();
    }

    QModelIndex indexOfRow(int row, int column = 0) const
    {
        return valid(row) ? createIndex(position[row], column, static_cast<quintptr>(row)) : QModelIndex();
    }
    static int rowOf(const QModelIndex& index)
    {
        return index.isValid() ? static_cast<int>(index.internalId()) : -1;
    }

    int lastDependent(int row) const
    {
        int end = row + 1;
        while (end < static_cast<int>(rows.size()) && rows[end].level > rows[row].level)
            ++end;
        return end; // one past
    }

    void syncView()
    {
        QTreeView* v = view();
        if (!v)
            return;
        syncing = true;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        {
            if (!children[r].empty())
                v->setExpanded(indexOfRow(r), rows[r].expanded);
        }
        syncSelection();
        syncing = false;
    }

    void syncSelection()
    {
        QTreeView* v = view();
        if (!v || !v->selectionModel())
            return;
        const bool was = syncing;
        syncing = true;
        QItemSelection selection;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        {
            if (rows[r].selected)
                selection.select(indexOfRow(r), indexOfRow(r));
        }
        v->selectionModel()->select(selection,
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        v->selectionModel()->setCurrentIndex(indexOfRow(caret, caretColumn), QItemSelectionModel::NoUpdate);
        syncing = was;
    }

    // The user changed the view's selection: take it over and tell the parent.
    void takeViewSelection()
    {
        QTreeView* v = view();
        if (syncing || !v)
            return;
        for (Row& row : rows)
            row.selected = false;
        bool any = false;
        for (const QModelIndex& index : v->selectionModel()->selectedRows())
        {
            if (valid(rowOf(index)))
            {
                rows[rowOf(index)].selected = true;
                any = true;
            }
        }
        takeViewCaret();
        m_tree.notifyParent(any ? kNotifySelectionChanged : kNotifySelectionCleared);
    }

    void takeViewCaret()
    {
        if (QTreeView* v = view(); v && !syncing)
        {
            const QModelIndex current = v->selectionModel()->currentIndex();
            caret = rowOf(current);
            caretColumn = current.isValid() ? current.column() : 0;
        }
    }

    QTreeView* view() const { return m_view.data(); }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        const std::vector<int>& list = parent.isValid() ? children[rowOf(parent)] : topLevel;
        if (row < 0 || row >= static_cast<int>(list.size()) || column < 0 || column >= columnCount(parent))
            return {};
        return createIndex(row, column, static_cast<quintptr>(list[row]));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        const int row = rowOf(child);
        return valid(row) ? indexOfRow(parentOf[row]) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        if (!parent.isValid())
            return static_cast<int>(topLevel.size());
        return parent.column() == 0 ? static_cast<int>(children[rowOf(parent)].size()) : 0;
    }
    int columnCount(const QModelIndex&) const override
    {
        return std::max(1, static_cast<int>(columns.size()));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = rowOf(index);
        if (!valid(row))
            return {};
        if (role == Qt::BackgroundRole && row == dropHighlight)
        {
            QColor mark = view() ? view()->palette().color(QPalette::Highlight) : QColor(Qt::blue);
            mark.setAlpha(96);
            return QBrush(mark);
        }
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        const auto& texts = rows[row].texts;
        const auto column = static_cast<size_t>(index.column());
        return column < texts.size() ? QString::fromStdU16String(texts[column]) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(columns.size()))
            return {};
        return QString::fromStdU16String(columns[section].title);
    }

    std::vector<Row> rows;
    std::vector<Column> columns;
    std::vector<int> parentOf, position, topLevel;
    std::vector<std::vector<int>> children;
    int caret = -1;
    int caretColumn = 0;
    int dropHighlight = -1;
    bool syncing = false;
    QPointer<QTreeView> m_view;

private:
    CSftTree& m_tree;
};

namespace
{
// Clicks on a row's expand button become toggle requests to the parent.
class ExpandButtonFilter : public QObject
{
public:
    ExpandButtonFilter(QTreeView* view, std::function<void(int)> onToggle)
        : QObject(view), m_view(view), m_onToggle(std::move(onToggle))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = m_view->indexAt(pos);
        if (mouse->button() != Qt::LeftButton || !index.isValid() || index.column() != 0 ||
            pos.x() >= m_view->visualRect(index).left() || !m_view->model()->hasChildren(index))
            return false;
        // Left of the cell, inside the indentation of its own level: the expand button.
        if (pos.x() < m_view->visualRect(index).left() - m_view->indentation())
            return false;
        m_onToggle(static_cast<int>(index.internalId()));
        return true;
    }

private:
    QTreeView* m_view;
    std::function<void(int)> m_onToggle;
};
} // namespace

IMPLEMENT_DYNAMIC(CSftTree, CWnd)

CSftTree::CSftTree() : m_model(std::make_unique<Model>(*this))
{}

CSftTree::~CSftTree()
{
    // The view goes before the rows it shows.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSftTree::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    registerTreeClass();
    if (!CWnd::Create(kClassName, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    auto* view = qobject_cast<QTreeView*>(GetWidget());
    if (!view)
        return FALSE;
    m_model->m_view = view;
    view->setModel(m_model.get());
    view->setSelectionMode((dwStyle & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
                               ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [model = m_model.get()] { model->takeViewSelection(); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [model = m_model.get()] { model->takeViewCaret(); });
    view->viewport()->installEventFilter(new ExpandButtonFilter(view, [this](int row) {
        if (GetCurSel() != row || GetSelCount() != 1)
        {
            SetCurSel(row);
            notifyParent(kNotifySelectionChanged);
        }
        notifyParent(kNotifyToggleRequest);
    }));
    SetColumns(m_model->columns);
    if (m_sortColumn >= 0)
        SetSortedColumn(m_sortColumn, m_sortDescending);
    return TRUE;
}

void CSftTree::notifyParent(UINT code)
{
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (parent && parent->m_hWnd)
        ::SendMessage(parent->m_hWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code),
                      reinterpret_cast<LPARAM>(m_hWnd));
}

// --- columns --------------------------------------------------------------------------------

void CSftTree::SetColumns(const std::vector<Column>& columns)
{
    m_model->restructure([&] { m_model->columns = columns; });
    if (QTreeView* view = m_model->view())
    {
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            view->setColumnWidth(c, columns[c].width);
    }
}

int CSftTree::GetColumns(std::vector<Column>& columns) const
{
    columns = m_model->columns;
    return static_cast<int>(columns.size());
}

int CSftTree::GetColumnCount() const
{
    return static_cast<int>(m_model->columns.size());
}

void CSftTree::SetShowHeader(BOOL bShow)
{
    if (QTreeView* view = m_model->view())
        view->setHeaderHidden(!bShow);
}

void CSftTree::SetShowTruncated(BOOL bShow)
{
    if (QTreeView* view = m_model->view())
        view->setTextElideMode(bShow ? Qt::ElideRight : Qt::ElideNone);
}

void CSftTree::SetSortedColumn(int column, BOOL bDescending)
{
    m_sortColumn = column;
    m_sortDescending = bDescending;
    if (QTreeView* view = m_model->view())
    {
        view->header()->setSortIndicatorShown(column >= 0);
        view->header()->setSortIndicator(column, bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

int CSftTree::GetSortedColumn(BOOL* pDescending) const
{
    if (pDescending)
        *pDescending = m_sortDescending;
    return m_sortColumn;
}

namespace
{
COLORREF colorref(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}
QColor qcolor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
} // namespace

void CSftTree::GetCtlColors(Colors& colors) const
{
    QTreeView* view = m_model->view();
    if (!view)
    {
        colors = Colors{GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT),
                        GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)};
        return;
    }
    const QPalette p = view->palette();
    colors = Colors{colorref(p.color(QPalette::Base)), colorref(p.color(QPalette::Text)),
                    colorref(p.color(QPalette::Highlight)), colorref(p.color(QPalette::HighlightedText))};
}

void CSftTree::SetCtlColors(const Colors& colors)
{
    QTreeView* view = m_model->view();
    if (!view)
        return;
    QPalette p = view->palette();
    p.setColor(QPalette::Base, qcolor(colors.window));
    p.setColor(QPalette::Text, qcolor(colors.text));
    p.setColor(QPalette::Highlight, qcolor(colors.highlight));
    p.setColor(QPalette::HighlightedText, qcolor(colors.highlightText));
    view->setPalette(p);
}

// --- rows -----------------------------------------------------------------------------------

int CSftTree::AddString(LPCTSTR text)
{
    return InsertString(-1, text);
}

int CSftTree::InsertString(int index, LPCTSTR text)
{
    Model& m = *m_model;
    const int count = GetCount();
    if (index < -1 || index > count)
        return LB_ERR;
    const int at = index == -1 ? count : index;
    m.restructure([&] {
        Model::Row row;
        row.texts.emplace_back(text ? text : u"");
        m.rows.insert(m.rows.begin() + at, std::move(row));
        if (m.caret >= at)
            ++m.caret;
        if (m.dropHighlight >= at)
            ++m.dropHighlight;
    });
    return at;
}

int CSftTree::DeleteString(int row)
{
    Model& m = *m_model;
    if (!m.valid(row))
        return LB_ERR;
    const int end = m.lastDependent(row);
    m.restructure([&] {
        m.rows.erase(m.rows.begin() + row, m.rows.begin() + end);
        if (m.caret >= end)
            m.caret -= end - row;
        else if (m.caret >= row)
            m.caret = -1;
        if (m.dropHighlight >= row)
            m.dropHighlight = -1;
    });
    return GetCount();
}

void CSftTree::ResetContent()
{
    m_model->restructure([&] {
        m_model->rows.clear();
        m_model->caret = -1;
        m_model->dropHighlight = -1;
    });
}

int CSftTree::GetCount() const
{
    return static_cast<int>(m_model->rows.size());
}

BOOL CSftTree::SetItemLevel(int row, int level)
{
    if (!m_model->valid(row) || level < 0)
        return FALSE;
    if (m_model->rows[row].level != level)
        m_model->restructure([&] { m_model->rows[row].level = level; });
    return TRUE;
}

int CSftTree::GetItemLevel(int row) const
{
    return m_model->valid(row) ? m_model->rows[row].level : LB_ERR;
}

BOOL CSftTree::SetText(int row, int column, LPCTSTR text)
{
    Model& m = *m_model;
    if (!m.valid(row) || column < 0)
        return FALSE;
    auto& texts = m.rows[row].texts;
    if (texts.size() <= static_cast<size_t>(column))
        texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = text ? text : u"";
    const QModelIndex index = m.indexOfRow(row, column);
    if (index.isValid())
        emit m.dataChanged(index, index);
    return TRUE;
}

std::u16string CSftTree::GetText(int row, int column) const
{
    if (!m_model->valid(row) || column < 0)
        return {};
    const auto& texts = m_model->rows[row].texts;
    return static_cast<size_t>(column) < texts.size() ? texts[static_cast<size_t>(column)] : std::u16string();
}

BOOL CSftTree::GetText(int row, int column, CString& text) const
{
    text = GetText(row, column).c_str();
    return m_model->valid(row) && column >= 0;
}

BOOL CSftTree::SetItemData(int row, DWORD_PTR data)
{
    if (!m_model->valid(row))
        return FALSE;
    m_model->rows[row].data = data;
    return TRUE;
}

DWORD_PTR CSftTree::GetItemData(int row) const
{
    return m_model->valid(row) ? m_model->rows[row].data : 0;
}

// --- structure ------------------------------------------------------------------------------

BOOL CSftTree::SetItemExpand(int row, BOOL bExpand, BOOL bAllLevels)
{
    Model& m = *m_model;
    if (!m.valid(row))
        return FALSE;
    const int end = bAllLevels ? m.lastDependent(row) : row + 1;
    for (int r = row; r < end; ++r)
        m.rows[r].expanded = bExpand != FALSE;
    m.syncView();
    return TRUE;
}

BOOL CSftTree::GetItemExpand(int row) const
{
    return m_model->valid(row) && m_model->rows[row].expanded;
}

BOOL CSftTree::GetItemShown(int row) const
{
    const Model& m = *m_model;
    if (!m.valid(row))
        return FALSE;
    for (int p = m.parentOf[row]; p >= 0; p = m.parentOf[p])
    {
        if (!m.rows[p].expanded)
            return FALSE;
    }
    return TRUE;
}

int CSftTree::GetDependentCount(int row, BOOL bAllLevels) const
{
    if (!m_model->valid(row))
        return 0;
    return bAllLevels ? m_model->lastDependent(row) - row - 1
                      : static_cast<int>(m_model->children[row].size());
}

int CSftTree::GetDependent(int row, BOOL) const
{
    return GetDependentCount(row, FALSE) > 0 ? row + 1 : -1;
}

int CSftTree::GetSibling(int row, int kind) const
{
    const Model& m = *m_model;
    if (!m.valid(row) || kind != kSiblingNext)
        return -1;
    const int parent = m.parentOf[row];
    const std::vector<int>& list = parent < 0 ? m.topLevel : m.children[parent];
    const size_t next = static_cast<size_t>(m.position[row]) + 1;
    return next < list.size() ? list[next] : -1;
}

int CSftTree::GetParentIndex(int row) const
{
    return m_model->valid(row) ? m_model->parentOf[row] : -1;
}

int CSftTree::FindStringExact(int start, int column, LPCTSTR text) const
{
    const std::u16string_view wanted = text ? text : u"";
    for (int r = std::max(0, start + 1); r < GetCount(); ++r)
    {
        if (GetText(r, column) == wanted)
            return r;
    }
    return -1;
}

void CSftTree::SortDependents(int parent, int column, CompareFunc compare)
{
    Model& m = *m_model;
    if (parent != -1 && !m.valid(parent))
        return;
    const std::vector<int> starts = parent < 0 ? m.topLevel : m.children[parent];
    if (starts.size() < 2)
        return;
    struct Block
    {
        int start, end;
    };
    std::vector<Block> blocks;
    for (int s : starts)
        blocks.push_back({s, m.lastDependent(s)});
    std::stable_sort(blocks.begin(), blocks.end(), [&](const Block& a, const Block& b) {
        const std::u16string ta = GetText(a.start, column), tb = GetText(b.start, column);
        const int order = compare ? compare(this, column, m.rows[a.start].data, ta.c_str(),
                                            m.rows[b.start].data, tb.c_str())
                                  : ta.compare(tb);
        return order < 0;
    });
    m.restructure([&] {
        const int first = starts.front();
        std::vector<Model::Row> sorted;
        int newCaret = m.caret;
        for (const Block& b : blocks)
        {
            for (int r = b.start; r < b.end; ++r)
            {
                if (r == m.caret)
                    newCaret = first + static_cast<int>(sorted.size());
                sorted.push_back(std::move(m.rows[r]));
            }
        }
        std::move(sorted.begin(), sorted.end(), m.rows.begin() + first);
        m.caret = newCaret;
    });
}

// --- selection ------------------------------------------------------------------------------

int CSftTree::GetCurSel() const
{
    const Model& m = *m_model;
    if (m.valid(m.caret) && m.rows[m.caret].selected)
        return m.caret;
    for (int r = 0; r < GetCount(); ++r)
    {
        if (m.rows[r].selected)
            return r;
    }
    return -1;
}

int CSftTree::SetCurSel(int row)
{
    Model& m = *m_model;
    if (row != -1 && !m.valid(row))
        return LB_ERR;
    for (Model::Row& r : m.rows)
        r.selected = false;
    if (row >= 0)
    {
        m.rows[row].selected = true;
        m.caret = row;
    }
    m.syncSelection();
    return row;
}

int CSftTree::GetSel(int row) const
{
    return m_model->valid(row) ? (m_model->rows[row].selected ? 1 : 0) : LB_ERR;
}

int CSftTree::SetSel(int row, BOOL bSelect)
{
    Model& m = *m_model;
    if (row == -1)
    {
        for (Model::Row& r : m.rows)
            r.selected = bSelect != FALSE;
    }
    else if (m.valid(row))
        m.rows[row].selected = bSelect != FALSE;
    else
        return LB_ERR;
    m.syncSelection();
    return 0;
}

int CSftTree::GetSelCount() const
{
    return static_cast<int>(std::count_if(m_model->rows.begin(), m_model->rows.end(),
                                          [](const Model::Row& r) { return r.selected; }));
}

int CSftTree::GetSelItems(int maxItems, int* items) const
{
    int n = 0;
    for (int r = 0; r < GetCount() && n < maxItems; ++r)
    {
        if (m_model->rows[r].selected)
            items[n++] = r;
    }
    return n;
}

int CSftTree::GetCaretIndex() const
{
    return m_model->caret;
}

int CSftTree::SetCaretIndex(int row)
{
    if (!m_model->valid(row))
        return LB_ERR;
    m_model->caret = row;
    m_model->syncSelection();
    return 0;
}

int CSftTree::GetCaretColumn() const
{
    return m_model->caretColumn;
}

void CSftTree::MakeRowVisible(int row)
{
    if (QTreeView* view = m_model->view(); view && GetItemShown(row))
        view->scrollTo(m_model->indexOfRow(row));
}

int CSftTree::GetTopIndex() const
{
    QTreeView* view = m_model->view();
    return view ? Model::rowOf(view->indexAt(QPoint(0, 0))) : -1;
}

void CSftTree::SetTopIndex(int row)
{
    if (QTreeView* view = m_model->view(); view && GetItemShown(row))
        view->scrollTo(m_model->indexOfRow(row), QAbstractItemView::PositionAtTop);
}

void CSftTree::MakeColumnVisible(int column)
{
    QTreeView* view = m_model->view();
    if (!view || column < 0 || column >= GetColumnCount())
        return;
    const int row = m_model->valid(GetTopIndex()) ? GetTopIndex() : 0;
    if (m_model->valid(row))
        view->scrollTo(m_model->indexOfRow(row, column));
}

BOOL CSftTree::GetEditColumnRect(int row, int column, RECT& rect) const
{
    QTreeView* view = m_model->view();
    if (!view || !GetItemShown(row) || column < 0 || column >= m_model->columnCount({}))
        return FALSE;
    const QRect cell = view->visualRect(m_model->indexOfRow(row, column));
    if (!cell.isValid())
        return FALSE;
    const QPoint topLeft = view->viewport()->mapTo(view, cell.topLeft());
    rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + cell.width(), topLeft.y() + cell.height()};
    return TRUE;
}

BOOL CSftTree::GetItemRect(int row, RECT& rect) const
{
    RECT first{}, last{};
    if (!GetEditColumnRect(row, 0, first) || !GetEditColumnRect(row, m_model->columnCount({}) - 1, last))
        return FALSE;
    rect = RECT{std::min(first.left, last.left), first.top, std::max(first.right, last.right), first.bottom};
    return TRUE;
}

void CSftTree::SetDropHighlight(int row, BOOL bOn)
{
    Model& m = *m_model;
    const int old = m.dropHighlight;
    if (row == -1 || !bOn)
    {
        if (row == -1 || row == m.dropHighlight)
            m.dropHighlight = -1;
    }
    else if (m.valid(row))
        m.dropHighlight = row;
    for (int r : {old, m.dropHighlight})
    {
        if (m.valid(r))
            emit m.dataChanged(m.indexOfRow(r, 0), m.indexOfRow(r, m.columnCount({}) - 1));
    }
}

int CSftTree::GetDropHighlight() const
{
    return m_model->dropHighlight;
}

int CSftTree::CalcIndexFromPointEx(POINT pt) const
{
    QTreeView* view = m_model->view();
    if (!view)
        return -1;
    const QPoint inViewport = view->viewport()->mapFrom(view, QPoint(pt.x, pt.y));
    return Model::rowOf(view->indexAt(inViewport));
}
} // namespace MFC2Tolvar
