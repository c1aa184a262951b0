/*
 * Presents a Qt table as a grid whose row and column numbers include the fixed ones, with sizes in
 * twips and errors thrown as vb::Error. The first fixed row and column live in the table's headers
 * and the cell where they meet in m_corner, so grid positions are turned into table positions by
 * subtracting headerRows() and headerCols(). Reads go through cell(), which may return null, and
 * writes mostly through makeCell(), which creates and styles a cell on first use. The current cell
 * and the other end of the selection are kept in m_row, m_col, m_rowSel and m_colSel: setters push
 * them to the view with applySelection(), the view's signals bring the user's moves back, and
 * m_syncing stops the one from echoing into the other. Bulk changes block the model's signals and
 * then report the whole range once, which any new bulk operation must do too.
 */
#include "flexgrid.h"

#include "platform/vb/error.h"
#include "twips.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// Carried by vb::Error so that a caller can tell a bad row or column (381) from a refused property
// value (380) and from the removal of the last row below the fixed ones (30015).
constexpr long SubscriptOutOfRange = 381;
constexpr long InvalidPropertyValue = 380;
constexpr long LastNonFixedRow = 30015;
// Item data beside Qt's own roles: a cell's own alignment, a row's merge flag (on
// its first cell, so that it moves with the row).
constexpr int CellAlignmentRole = Qt::UserRole + 40;
constexpr int MergeRowRole = Qt::UserRole + 41;

// Turns a grid alignment into Qt's flags. The text matters just for the general alignment, so a
// cell under it must be aligned again whenever its text changes.
Qt::Alignment qtAlignment(int alignment, const QString &text)
{
    switch (alignment) {
    case flexAlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case flexAlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case flexAlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case flexAlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case flexAlignCenterCenter: return Qt::AlignCenter;
    case flexAlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case flexAlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case flexAlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case flexAlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    default: {
        bool number = false;
        text.trimmed().toDouble(&number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    }
}

bool toNumber(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

// A sort key: a cell's text, with the number it reads as, read once for the whole sort.
struct Key
{
    // A copy of the text, so the key stays valid while the sort takes the cells out of the table.
    QString text;
    // Stays 0 for a text that is no number; isNumber tells such a text from a real "0".
    double number = 0;
    bool isNumber = false;
    explicit Key(const QString &t)
        : text(t)
    {
        isNumber = toNumber(text, number);
    }
};

// Negative, zero or positive as a comes before, with or after b.
int compareKeys(const Key &a, const Key &b, int order)
{
    const double x = a.number, y = b.number;
    switch (order) {
    // Texts that are no numbers take part as 0 here: -5, "abc", 3 is already in ascending order.
    case flexSortNumericAscending:
    case flexSortNumericDescending: return x < y ? -1 : (x > y ? 1 : 0);
    case flexSortStringNoCaseAscending:
    case flexSortStringNoCaseDescending: return a.text.compare(b.text, Qt::CaseInsensitive);
    case flexSortStringAscending:
    case flexSortStringDescending: return a.text.compare(b.text, Qt::CaseSensitive);
    // The generic orders, and a value not listed above, sort numbers by value and the rest by
    // text: "abc", "10", "9" becomes 9, 10, abc, and a descending sort gives abc, 10, 9.
    default: {
        const bool nx = a.isNumber, ny = b.isNumber;
        if (nx && ny)
            return x < y ? -1 : (x > y ? 1 : 0);
        if (nx != ny)
            return nx ? -1 : 1; // numbers before text
        return a.text.compare(b.text, Qt::CaseInsensitive);
    }
    }
}

// An unlisted order counts as ascending, in keeping with compareKeys(), which treats it as
// generic.
bool descending(int order)
{
    return order == flexSortGenericDescending || order == flexSortNumericDescending ||
           order == flexSortStringNoCaseDescending || order == flexSortStringDescending;
}

} // namespace

// Starts as a 2 by 2 grid with one fixed row and one fixed column. The signals are connected after
// restructure(), so building the first cells reaches no handler.
FlexGrid::FlexGrid(QWidget *parent)
    : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Tab and Shift+Tab move the focus to the window's next and previous controls, as they
    // do from every other control; the arrow keys move the current cell. A table's own Tab
    // walks its cells, which kept the focus in a list of forty classes (and away from the
    // buttons below it) for hundreds of presses.
    setTabKeyNavigation(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    restructure(2, 2, 1, 1);

    connect(this, &QTableWidget::cellClicked, this, &FlexGrid::click);
    connect(this, &QTableWidget::cellDoubleClicked, this, &FlexGrid::dblClick);
    // Clicks on a header do not come through cellClicked, so the grid's own click signal is sent
    // from here. The mouse position is set first, for slots that ask which cell was hit; section 2
    // beside one header column is grid column 3.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_mouseRow = 0;
        m_mouseCol = section + headerCols();
        emit click();
    });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        m_mouseRow = section + headerRows();
        m_mouseCol = 0;
        emit click();
    });
    // The user's moves arrive here in table positions. Changes made by the grid itself are skipped
    // through m_syncing, as is the -1 the view reports when it has no current cell. A move
    // collapses the selection onto the new cell; itemSelectionChanged then widens it again when a
    // range is selected.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (m_syncing || row < 0 || col < 0)
            return;
        const int r = row + headerRows(), c = col + headerCols();
        const bool changed = r != m_row || c != m_col;
        m_row = m_rowSel = r;
        m_col = m_colSel = c;
        if (changed)
            emit rowColChange();
    });
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_syncing)
            return;
        syncFromTable();
        emit selChange();
    });
}

// QTableWidget has no place for a corner item, so this one belongs to the grid and must be deleted
// here; the table deletes the cells and header items it was given.
FlexGrid::~FlexGrid()
{
    delete m_corner;
}

// Counts the fixed rows too, both the one shown as a header and those that are ordinary table
// rows. With one header row and 4 table rows the result is 5.
int FlexGrid::rows() const
{
    return rowCount() + headerRows();
}

int FlexGrid::cols() const
{
    return columnCount() + headerCols();
}

// The new count includes the fixed rows and may not go below them. Rows cut off lose their cells;
// the current row and the selection's end are pulled back inside, so going from 10 rows to 3 moves
// row 8 to row 2.
void FlexGrid::setRows(int rows)
{
    if (rows < m_fixedRows)
        throw vb::Error(InvalidPropertyValue);
    const int old = rowCount();
    setRowCount(rows - headerRows());
    for (int tr = old; tr < rowCount(); ++tr) {
        // An empty item keeps the header blank: for a row without one Qt shows the row's number.
        if (headerCols())
            setVerticalHeaderItem(tr, new QTableWidgetItem);
    }
    // An empty grid keeps row 0 as its current row.
    m_row = std::max(0, std::min(m_row, this->rows() - 1));
    m_rowSel = std::max(0, std::min(m_rowSel, this->rows() - 1));
}

void FlexGrid::setCols(int cols)
{
    if (cols < m_fixedCols)
        throw vb::Error(InvalidPropertyValue);
    const int old = columnCount();
    setColumnCount(cols - headerCols());
    // The alignments are indexed by grid column, fixed ones included, and must keep the length of
    // cols(), since setColAlignment() writes to them by index.
    m_colAlign.resize(cols, flexAlignGeneral);
    for (int tc = old; tc < columnCount(); ++tc) {
        if (headerRows())
            setHorizontalHeaderItem(tc, new QTableWidgetItem);
    }
    m_col = std::min(m_col, this->cols() - 1);
    m_colSel = std::min(m_colSel, this->cols() - 1);
    // A merged row spans the number of columns there was when the span was set, so the spans are
    // set again for the new number.
    if (columnCount() != old)
        applyMerges();
}

// The first fixed row is held in a header rather than in the table, so a change of the count may
// move cells between the two; restructure() rebuilds the grid at the same size to do that.
void FlexGrid::setFixedRows(int fixedRows)
{
    if (fixedRows < 0 || fixedRows > rows())
        throw vb::Error(InvalidPropertyValue);
    restructure(rows(), cols(), fixedRows, m_fixedCols);
}

void FlexGrid::setFixedCols(int fixedCols)
{
    if (fixedCols < 0 || fixedCols > cols())
        throw vb::Error(InvalidPropertyValue);
    restructure(rows(), cols(), m_fixedRows, fixedCols);
}

// Guards the public methods against positions outside the grid. It checks the row as well as the
// column, so checkCell(0, col) fails in a grid without rows even for a good column.
void FlexGrid::checkCell(int row, int col) const
{
    if (row < 0 || row >= rows() || col < 0 || col >= cols())
        throw vb::Error(SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

// Finds where a grid cell is stored. Null means that the cell has not been made yet, and callers
// treat it as empty and without settings of its own. The position is not checked here. A header
// stands for a single grid line, so for a row below hr just the column picks the item.
QTableWidgetItem *FlexGrid::cell(int row, int col) const
{
    const int hr = headerRows(), hc = headerCols();
    if (row < hr && col < hc)
        return m_corner;
    if (row < hr)
        return horizontalHeaderItem(col - hc);
    if (col < hc)
        return verticalHeaderItem(row - hr);
    return item(row - hr, col - hc);
}

// Returns the cell at a position, making it when there is none. For a cell that exists the text is
// ignored, which is why setTextMatrix() sets it separately. The table takes ownership of a new
// item, except for the corner, which stays with the grid.
QTableWidgetItem *FlexGrid::makeCell(int row, int col, const QString &text)
{
    if (QTableWidgetItem *existing = cell(row, col))
        return existing;
    // Made whole before it joins the table: each change of a cell in the table is told to
    // the views, which on a grid filled cell by cell is most of its time.
    auto *made = new QTableWidgetItem(text);
    // At this point cell() still returns null for the position, so the alignment comes from the
    // column and from the new item's own text.
    styleCell(made, row, col);
    const int hr = headerRows(), hc = headerCols();
    if (row < hr && col < hc)
        m_corner = made;
    else if (row < hr)
        setHorizontalHeaderItem(col - hc, made);
    else if (col < hc)
        setVerticalHeaderItem(row - hr, made);
    else
        setItem(row - hr, col - hc, made);
    return made;
}

// Sets what follows from a cell's place: fixed cells cannot be selected, the others can and get
// their alignment.
void FlexGrid::styleCell(QTableWidgetItem *item, int row, int col)
{
    if (row < m_fixedRows || col < m_fixedCols) {
        item->setFlags(Qt::ItemIsEnabled);
        // Fixed cells beyond the headers are ordinary table cells, such as row 1 of a grid with
        // two fixed rows, and need the button colour to look like a heading. A colour already set
        // is kept.
        if (row >= headerRows() && col >= headerCols() && !item->data(Qt::BackgroundRole).isValid())
            item->setBackground(palette().button());
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(alignmentOf(row, col, item->text()));
    }
}

// Rebuilds the grid for new sizes or fixed counts. The cells are copied out by grid position under
// the old mapping, the table is cleared, the fixed counts change, and the copies go back under the
// new mapping. A cell may thus pass from a header into the table or the other way.
void FlexGrid::restructure(int newRows, int newCols, int fixedRows, int fixedCols)
{
    // Keep every cell and column width by its grid place while the header mapping changes.
    const int oldRows = m_corner || rowCount() || columnCount() ? rows() : 0;
    // Both sizes must be read before the fixed counts change, as rows() and cols() depend on them.
    // They are 0 on the first call, when there is nothing to keep.
    const int oldCols = oldRows ? cols() : 0;
    QVector<QVector<QTableWidgetItem *>> kept(oldRows, QVector<QTableWidgetItem *>(oldCols));
    QVector<int> widths(oldCols);
    for (int r = 0; r < oldRows; ++r) {
        for (int c = 0; c < oldCols; ++c) {
            // A clone is needed because clear() below deletes the table's own items.
            if (QTableWidgetItem *it = cell(r, c))
                kept[r][c] = it->clone();
        }
    }
    // Read through colWidth() in twips, with 0 for a hidden column, so that a width can be given
    // back even if its column moves between the table and the header.
    for (int c = 0; c < oldCols; ++c)
        widths[c] = colWidth(c);

    // Clearing and resizing make the view report a changed current cell and selection, which must
    // not overwrite m_row and m_col before they are clamped below.
    m_syncing = true;
    QTableWidget::clear();
    // clear() knows nothing of the corner. It is reset to null so that makeCell() makes a new one.
    delete m_corner;
    m_corner = nullptr;
    m_fixedRows = fixedRows;
    m_fixedCols = fixedCols;
    setRowCount(newRows - headerRows());
    setColumnCount(newCols - headerCols());
    m_colAlign.resize(newCols, flexAlignGeneral);
    horizontalHeader()->setVisible(headerRows() > 0);
    verticalHeader()->setVisible(headerCols() > 0);
    // Header cells are made even when they stay empty, or Qt would show its own section numbers in
    // them.
    for (int c = 0; c < newCols; ++c) {
        if (headerRows())
            makeCell(0, c);
    }
    for (int r = 0; r < newRows; ++r) {
        if (headerCols())
            makeCell(r, 0);
    }
    for (int r = 0; r < oldRows; ++r) {
        for (int c = 0; c < oldCols; ++c) {
            QTableWidgetItem *it = kept[r][c];
            if (!it)
                continue;
            // Copies outside the new size are not placed, just deleted below.
            if (r < newRows && c < newCols) {
                QTableWidgetItem *target = makeCell(r, c);
                *target = *it;
                // The assignment also brought the old place's flags, so the style is set again: a
                // cell that was fixed may now have to be selectable.
                styleCell(target, r, c);
            }
            delete it;
        }
    }
    for (int c = 0; c < std::min(oldCols, newCols); ++c)
        setColWidth(c, widths[c]);
    applyMerges();
    m_syncing = false;

    // The selection collapses onto the current cell, held within the new size; an empty grid gives
    // 0.
    m_row = m_rowSel = std::max(0, std::min(m_row, newRows - 1));
    m_col = m_colSel = std::max(0, std::min(m_col, newCols - 1));
}

// A cell that was never made reads as an empty text, so reading a grid creates no items.
QString FlexGrid::textMatrix(int row, int col) const
{
    checkCell(row, col);
    const QTableWidgetItem *it = cell(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    checkCell(row, col);
    if (!cell(row, col)) {
        // A new cell takes its text and its alignment with it.
        makeCell(row, col, text);
        return;
    }
    QTableWidgetItem *it = makeCell(row, col);
    it->setText(text);
    // Under general alignment the side depends on the text: a cell going from "abc" to "12" moves
    // from left to right.
    if (row >= m_fixedRows && col >= m_fixedCols)
        it->setTextAlignment(alignmentOf(row, col, text));
}

// The cell's own alignment comes first, then the column's, then general. The text is passed in
// because a new cell is not yet in the table when it is styled.
Qt::Alignment FlexGrid::alignmentOf(int row, int col, const QString &text) const
{
    const QTableWidgetItem *it = cell(row, col);
    const QVariant own = it ? it->data(CellAlignmentRole) : QVariant();
    return qtAlignment(own.isValid() ? own.toInt() : m_colAlign.value(col, flexAlignGeneral), text);
}

// Makes the row current and collapses the selection's row end onto it. The view is brought in line
// even when the row is the same, since a selection may have to be taken back; the signal comes
// last, so that slots find the new state.
void FlexGrid::setGridRow(int row)
{
    checkCell(row, 0);
    const bool changed = row != m_row;
    m_row = m_rowSel = row;
    applySelection();
    if (changed)
        emit rowColChange();
}

void FlexGrid::setGridCol(int col)
{
    checkCell(0, col);
    const bool changed = col != m_col;
    m_col = m_colSel = col;
    applySelection();
    if (changed)
        emit rowColChange();
}

// Moves the selection's other end and leaves the current cell alone. Set the current row first:
// setGridRow() puts this end back on its own row.
void FlexGrid::setRowSel(int row)
{
    checkCell(row, 0);
    m_rowSel = row;
    applySelection();
    emit selChange();
}

void FlexGrid::setColSel(int col)
{
    checkCell(0, col);
    m_colSel = col;
    applySelection();
    emit selChange();
}

// Shows the grid's current cell and selection in the view. m_syncing is held throughout, because
// clearing and selecting would otherwise come back through the signal handlers and change the
// fields being applied.
void FlexGrid::applySelection()
{
    const int hr = headerRows(), hc = headerCols();
    // Negative when the current cell is in a header: row 0 under one header row gives -1, which
    // has no table cell to select.
    const int tr = m_row - hr, tc = m_col - hc;
    m_syncing = true;
    clearSelection();
    if (tr >= 0 && tc >= 0) {
        // NoUpdate moves the current cell without selecting it; the range is selected in the next
        // step.
        setCurrentCell(tr, tc, QItemSelectionModel::NoUpdate);
        // The selection may run up or down from the current cell. With one header row, current row
        // 4 and end row 2 become table rows 3 and 1, selected as 1 to 3; an end in the header is
        // cut to table row 0.
        const int sr = std::max(m_rowSel - hr, 0), sc = std::max(m_colSel - hc, 0);
        setRangeSelected(QTableWidgetSelectionRange(std::min(tr, sr), std::min(tc, sc),
                                                    std::max(tr, sr), std::max(tc, sc)),
                         true);
    } else if (rowCount() > 0 && columnCount() > 0) {
        // A fixed cell is current: the view's own current cell goes to the first cell of the
        // row (the first row when the fixed row is current), unselected. Left where it was
        // (the last row of a list filled while the grid was hidden), the view would scroll
        // to it as the grid shows, the list's first rows out of sight. A click on it is
        // taken by the press (mousePressEvent).
        setCurrentCell(std::max(tr, 0), 0, QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->clearCurrentIndex();
    }
    m_syncing = false;
}

// Takes the view's selection over into m_rowSel and m_colSel. The bounding box of the ranges is
// used, and the end is the side away from the current cell: with grid rows 3 to 7 selected,
// current row 3 gives 7 and current row 7 gives 3.
void FlexGrid::syncFromTable()
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return;
    int top = ranges.first().topRow(), bottom = ranges.first().bottomRow();
    int left = ranges.first().leftColumn(), right = ranges.first().rightColumn();
    for (const auto &r : ranges) {
        top = std::min(top, r.topRow());
        bottom = std::max(bottom, r.bottomRow());
        left = std::min(left, r.leftColumn());
        right = std::max(right, r.rightColumn());
    }
    const int hr = headerRows(), hc = headerCols();
    m_rowSel = (m_row - hr == top ? bottom : top) + hr;
    m_colSel = (m_col - hc == left ? right : left) + hc;
}

// The rectangle is in the grid widget's coordinates. Table positions are counted from the viewport
// and need its offset, while a header's geometry is already relative to the grid. Scrolled-out
// cells get a place outside the visible area.
QRect FlexGrid::cellRect(int row, int col) const
{
    checkCell(row, col);
    const int hr = headerRows(), hc = headerCols();
    const QRect area = viewport()->geometry();
    const QHeaderView *top = horizontalHeader();
    const QHeaderView *side = verticalHeader();
    int x, y, w, h;
    if (col < hc) {
        x = side->geometry().x();
        w = side->width();
    } else {
        x = area.x() + columnViewportPosition(col - hc);
        w = columnWidth(col - hc);
    }
    if (row < hr) {
        y = top->geometry().y();
        h = top->height();
    } else {
        y = area.y() + rowViewportPosition(row - hr);
        h = rowHeight(row - hr);
    }
    return {x, y, w, h};
}

int FlexGrid::colWidth(int col) const
{
    // A column has its width also while the grid has no rows.
    if (col < 0 || col >= cols())
        throw vb::Error(SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    if (col < headerCols())
        return verticalHeader()->isHidden() ? 0 : pixelsToTwips(verticalHeader()->width());
    const int tc = col - headerCols();
    return isColumnHidden(tc) ? 0 : pixelsToTwips(columnWidth(tc));
}

// A width that comes to no pixels hides the column, and colWidth() then returns 0. A later
// positive width shows it again.
void FlexGrid::setColWidth(int col, int twips)
{
    // A column has its width also while the grid has no rows.
    if (col < 0 || col >= cols())
        throw vb::Error(SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    const int pixels = twipsToPixels(twips);
    if (col < headerCols()) {
        verticalHeader()->setVisible(pixels > 0);
        if (pixels > 0)
            verticalHeader()->setFixedWidth(pixels);
        return;
    }
    const int tc = col - headerCols();
    setColumnHidden(tc, pixels <= 0);
    if (pixels > 0)
        setColumnWidth(tc, pixels);
}

// The fixed rows are among the texts measured, so the headings count too.
void FlexGrid::widenColToItsTexts(int col)
{
    QStringList texts;
    for (int row = 0; row < rows(); ++row)
        texts << textMatrix(row, col);
    widenColToFit(col, texts);
}

// Makes a column wider where needed and never narrower. Hidden columns and the one in the header
// are left alone.
void FlexGrid::widenColToFit(int col, const QStringList &texts)
{
    if (col < headerCols() || col >= cols() || isColumnHidden(col - headerCols()))
        return;
    // A cell's text is laid out as the view lays it out to draw it: the style's size of
    // the item (its text margins, and the part of a glyph that stands out beyond its
    // advance, as a slanted face drawn from an upright one does), left of the grid line;
    // a text even a fraction of a pixel wider than its room is cut. A heading's text
    // stands within the heading's margins by its exact width.
    QStyleOptionViewItem cell;
    initViewItemOption(&cell);
    cell.features |= QStyleOptionViewItem::HasDisplay;
    const int gridLine = showGrid() ? 1 : 0;
    const int headingPadding =
        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    const QFontMetricsF heading(horizontalHeader()->font());
    int needed = 0;
    for (const QString &text : texts) {
        cell.text = text;
        // Each text is measured both as a cell and as a heading, and the widest wins: a cell of 58
        // pixels with its grid line needs 59, while the same text at 55.2 with 8 of heading
        // padding needs 56 + 8, so 64 is taken.
        const int cellWidth =
            style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), this).width();
        needed = std::max({needed, cellWidth + gridLine,
                           int(std::ceil(heading.horizontalAdvance(text))) + headingPadding});
    }
    const int tc = col - headerCols();
    if (columnWidth(tc) < needed)
        setColumnWidth(tc, needed);
}

int FlexGrid::colAlignment(int col) const
{
    checkCell(0, col);
    return m_colAlign.value(col, flexAlignGeneral);
}

// Realigns the cells already made below the fixed rows; later ones pick the value up in
// makeCell(). Cells with an alignment of their own keep it, as alignmentOf() prefers that.
void FlexGrid::setColAlignment(int col, int alignment)
{
    checkCell(0, col);
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral)
        throw vb::Error(InvalidPropertyValue);
    m_colAlign[col] = alignment;
    for (int r = m_fixedRows; r < rows(); ++r) {
        if (QTableWidgetItem *it = cell(r, col))
            it->setTextAlignment(alignmentOf(r, col, it->text()));
    }
}

// Gives -1 when the cell has no alignment of its own and follows its column.
int FlexGrid::cellAlignment(int row, int col) const
{
    checkCell(row, col);
    const QTableWidgetItem *it = cell(row, col);
    const QVariant own = it ? it->data(CellAlignmentRole) : QVariant();
    return own.isValid() ? own.toInt() : -1;
}

void FlexGrid::setCellAlignment(int row, int col, int alignment)
{
    checkCell(row, col);
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral)
        throw vb::Error(InvalidPropertyValue);
    QTableWidgetItem *it = makeCell(row, col);
    // Kept under its own role as well as applied, so that later changes of the text or of the
    // column's alignment do not undo it.
    it->setData(CellAlignmentRole, alignment);
    it->setTextAlignment(qtAlignment(alignment, it->text()));
}

int FlexGrid::rowHeightTwips(int row) const
{
    checkCell(row, 0);
    if (row < headerRows())
        return horizontalHeader()->isHidden() ? 0 : pixelsToTwips(horizontalHeader()->height());
    const int tr = row - headerRows();
    return isRowHidden(tr) ? 0 : pixelsToTwips(rowHeight(tr));
}

// As with column widths, a height that comes to no pixels hides the row; for the header row the
// whole horizontal header is hidden.
void FlexGrid::setRowHeightTwips(int row, int twips)
{
    checkCell(row, 0);
    const int pixels = twipsToPixels(twips);
    if (row < headerRows()) {
        horizontalHeader()->setVisible(pixels > 0);
        if (pixels > 0)
            horizontalHeader()->setFixedHeight(pixels);
        return;
    }
    const int tr = row - headerRows();
    setRowHidden(tr, pixels <= 0);
    if (pixels > 0)
        setRowHeight(tr, pixels);
}

bool FlexGrid::mergeRow(int row) const
{
    checkCell(row, 0);
    const QTableWidgetItem *it = cell(row, 0);
    return it && it->data(MergeRowRole).toBool();
}

// The flag is stored even where no span can be set, so that applyMerges() can act on it once the
// columns allow. A span cannot reach into a header, hence it is set just for table rows of a grid
// without a header column.
void FlexGrid::setMergeRow(int row, bool merge)
{
    checkCell(row, 0);
    makeCell(row, 0)->setData(MergeRowRole, merge ? QVariant(true) : QVariant());
    const int tr = row - headerRows();
    if (tr >= 0 && headerCols() == 0 && columnCount() > 1)
        setSpan(tr, 0, 1, merge ? columnCount() : 1);
}

// Sets the spans again from the stored flags after the columns or the layout changed. It adds
// spans and takes none away.
void FlexGrid::applyMerges()
{
    if (headerCols() != 0)
        return;
    for (int tr = 0; tr < rowCount(); ++tr) {
        const QTableWidgetItem *it = item(tr, 0);
        if (it && it->data(MergeRowRole).toBool() && columnCount() > 1)
            setSpan(tr, 0, 1, columnCount());
    }
}

// The setting is a pair of bits, 1 for the horizontal bar and 2 for the vertical: 0 shows neither,
// 3 both. A bar that is allowed still appears just when needed.
void FlexGrid::setScrollBars(int setting)
{
    if (setting < 0 || setting > 3)
        throw vb::Error(InvalidPropertyValue);
    m_scrollBars = setting;
    setHorizontalScrollBarPolicy(setting & 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(setting & 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QColor FlexGrid::cellBackColor(int row, int col) const
{
    checkCell(row, col);
    const QTableWidgetItem *it = cell(row, col);
    const QVariant v = it ? it->data(Qt::BackgroundRole) : QVariant();
    return v.isValid() ? v.value<QBrush>().color() : palette().base().color();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor &color)
{
    checkCell(row, col);
    // An invalid colour takes the cell's own colour away; a cell not made yet has none, so it is
    // not created for that.
    if (!color.isValid()) {
        if (QTableWidgetItem *it = cell(row, col))
            it->setData(Qt::BackgroundRole, QVariant());
        return;
    }
    makeCell(row, col)->setBackground(color);
}

// Runs change with the model silent and then reports rows first to last once. change may alter
// cells in those rows but must not add or remove rows or columns: the views would not hear of it
// and would keep the old count.
void FlexGrid::changeCells(int first, int last, const std::function<void()> &change)
{
    checkCell(first, 0);
    checkCell(last, 0);
    // The report is made in a destructor so that the signals come back on also when change throws.
    struct Told
    {
        FlexGrid *grid;
        int first, last;
        bool wasBlocked;
        ~Told()
        {
            QAbstractItemModel *m = grid->model();
            m->blockSignals(wasBlocked);
            // In a nested call the signals were already blocked, and the outer call reports when
            // it ends; its range must therefore cover the inner one.
            if (wasBlocked)
                return;
            const int hr = grid->headerRows(), hc = grid->headerCols();
            if (first < hr && grid->columnCount() > 0)
                emit m->headerDataChanged(Qt::Horizontal, 0, grid->columnCount() - 1);
            // The header row is told apart from the table rows. With one header row, rows 0 to 3
            // give the header and table rows 0 to 2; row 0 alone gives 0 to -1, so no table rows
            // are reported.
            const int from = std::max(first, hr) - hr, to = last - hr;
            if (hc && from <= to)
                emit m->headerDataChanged(Qt::Vertical, from, to);
            if (from <= to && grid->columnCount() > 0)
                emit m->dataChanged(m->index(from, 0), m->index(to, grid->columnCount() - 1));
        }
    } told{this, first, last, model()->blockSignals(true)};
    change();
}

// Colours a block, both corners included, given as top left and bottom right. With one header row
// and column, cells (0,0) to (3,2) mean 6 header cells set one by one and 6 table cells changed
// silently and reported together.
void FlexGrid::setCellBackColor(int row1, int col1, int row2, int col2, const QColor &color)
{
    checkCell(row1, col1);
    checkCell(row2, col2);
    const int hr = headerRows(), hc = headerCols();
    // Header cells and a colour taken away, each as one cell.
    bool body = false;
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            if (r < hr || c < hc || !color.isValid())
                setCellBackColor(r, c, color);
            else
                body = true;
        }
    }
    // Without table cells to colour there is no range to report.
    if (!body)
        return;
    {
        // The cells of the table (made when not yet) change without a word to the views
        // for each.
        const QSignalBlocker quiet(model());
        for (int r = std::max(row1, hr); r <= row2; ++r)
            for (int c = std::max(col1, hc); c <= col2; ++c)
                makeCell(r, c)->setBackground(color);
    }
    emit model()->dataChanged(model()->index(std::max(row1, hr) - hr, std::max(col1, hc) - hc),
                              model()->index(row2 - hr, col2 - hc), {Qt::BackgroundRole});
}

bool FlexGrid::hasCellBackColor(int row, int col) const
{
    checkCell(row, col);
    const QTableWidgetItem *it = cell(row, col);
    return it && it->data(Qt::BackgroundRole).isValid();
}

QColor FlexGrid::backColorFixed() const
{
    return palette().button().color();
}

QColor FlexGrid::cellForeColor(int row, int col) const
{
    checkCell(row, col);
    const QTableWidgetItem *it = cell(row, col);
    const QVariant v = it ? it->data(Qt::ForegroundRole) : QVariant();
    return v.isValid() ? v.value<QBrush>().color() : palette().text().color();
}

// Makes the cell if need be, since the colour is stored on the item.
void FlexGrid::setCellForeColor(int row, int col, const QColor &color)
{
    checkCell(row, col);
    makeCell(row, col)->setForeground(color);
}

bool FlexGrid::cellFontBold(int row, int col) const
{
    checkCell(row, col);
    const QTableWidgetItem *it = cell(row, col);
    return it && it->font().bold();
}

void FlexGrid::setCellFontBold(int row, int col, bool bold)
{
    checkCell(row, col);
    QTableWidgetItem *it = makeCell(row, col);
    // font() returns a copy, so the changed font has to be set back on the item.
    QFont f = it->font();
    f.setBold(bold);
    it->setFont(f);
}

// Inserts a row before the given one, or at the end for a negative number. Texts beyond the last
// column are dropped: "a\tb\tc" in a grid of two columns fills a and b. The header row has no
// table row, so nothing can be inserted before it.
void FlexGrid::addItem(const QString &tabbedText, int beforeRow)
{
    const int at = beforeRow < 0 ? rows() : beforeRow;
    if (at < headerRows() || at > rows())
        throw vb::Error(SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    insertRow(at - headerRows());
    // The header item must be in place before the texts, or the new row would show Qt's row
    // number.
    if (headerCols())
        setVerticalHeaderItem(at - headerRows(), new QTableWidgetItem);
    const QStringList parts = tabbedText.split(QLatin1Char('\t'));
    for (int c = 0; c < parts.size() && c < cols(); ++c)
        setTextMatrix(at, c, parts.at(c));
}

void FlexGrid::removeItem(int row)
{
    checkCell(row, 0);
    if (row < headerRows())
        throw vb::Error(SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    // At least one row must stay below the fixed ones: with one fixed row, a grid of 3 rows may
    // lose one, a grid of 2 may not.
    if (rows() - m_fixedRows <= 1 && row >= m_fixedRows)
        throw vb::Error(LastNonFixedRow, QStringLiteral("Cannot remove last non-fixed row"));
    removeRow(row - headerRows());
    m_row = std::min(m_row, rows() - 1);
    m_rowSel = std::min(m_rowSel, rows() - 1);
}

// Empties the cells but keeps the grid's size, the column widths and the column alignments.
void FlexGrid::clearAll()
{
    clearSpans();
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < cols(); ++c) {
            QTableWidgetItem *it = cell(r, c);
            if (!it)
                continue;
            it->setText(QString());
            it->setData(Qt::BackgroundRole, QVariant());
            it->setData(Qt::ForegroundRole, QVariant());
            it->setData(Qt::FontRole, QVariant());
            it->setData(CellAlignmentRole, QVariant());
            it->setData(MergeRowRole, QVariant());
            // Called after the cell's own settings are gone, since it reads them: fixed table
            // cells get the button colour back and the others their column's alignment.
            styleCell(it, r, c);
        }
    }
}

// Scrolling is by item, so the bar's value counts rows and not pixels: value 3 under one header
// row is grid row 4. At the top of the list the result is no less than the first row below the
// fixed ones.
int FlexGrid::topRow() const
{
    return std::max(verticalScrollBar()->value() + headerRows(), m_fixedRows);
}

void FlexGrid::setTopRow(int row)
{
    checkCell(row, 0);
    verticalScrollBar()->setValue(std::max(row - headerRows(), 0));
}

// Remembers the row and scrolls at once when the grid is visible; otherwise showEvent() sees to
// it. Of several calls before the grid is shown, the last one counts.
void FlexGrid::showRow(int row)
{
    checkCell(row, 0);
    m_rowToShow = row;
    if (isVisible())
        scrollToRowToShow();
}

void FlexGrid::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    // The view's size is known once its window is laid out, at a later turn.
    if (m_rowToShow >= 0)
        QTimer::singleShot(0, this, [this] { scrollToRowToShow(); });
}

void FlexGrid::scrollToRowToShow()
{
    // The request is cleared as it is read, so it is served once. The row is checked again because
    // rows may have been removed since showRow().
    const int row = std::exchange(m_rowToShow, -1);
    if (row < headerRows() || row >= rows())
        return;
    // The scroll bars' range as the rows now give it (its update is otherwise posted), then
    // by a column shown: the view scrolls to no cell of a hidden one.
    updateGeometries();
    for (int tc = 0; tc < columnCount(); ++tc) {
        if (!isColumnHidden(tc)) {
            scrollTo(model()->index(row - headerRows(), tc), QAbstractItemView::EnsureVisible);
            return;
        }
    }
}

// Sorts the rows below the fixed ones by the columns from m_col to m_colSel, the leftmost deciding
// first. Whole rows move, items and header cell together, and are put back in the new order.
void FlexGrid::sort(int order)
{
    if (order == flexSortNone)
        return;
    const int hr = headerRows(), hc = headerCols();
    const int c1 = std::min(m_col, m_colSel), c2 = std::max(m_col, m_colSel);
    const int first = m_fixedRows - hr; // first table row below the fixed rows
    if (first >= rowCount())
        return;

    // A row while out of the table. The items belong to it until setItem() hands them back, and a
    // null stands for a cell that was never made.
    struct Line
    {
        QTableWidgetItem *header = nullptr;
        QVector<QTableWidgetItem *> items;
        QList<Key> keys;
    };
    QVector<Line> lines;
    for (int tr = first; tr < rowCount(); ++tr) {
        Line line;
        // The keys are read before the row's header cell is taken out, as a key column may be the
        // header column itself.
        for (int c = c1; c <= c2; ++c)
            line.keys << Key(textMatrix(tr + hr, c));
        line.header = hc ? takeVerticalHeaderItem(tr) : nullptr;
        lines << line;
    }
    {
        // The cells move without a word to the views for each; they are told once below.
        const QSignalBlocker quiet(model());
        for (int tr = first; tr < rowCount(); ++tr)
            for (int tc = 0; tc < columnCount(); ++tc)
                lines[tr - first].items << takeItem(tr, tc);
    }
    const bool down = descending(order);
    // Rows with equal keys keep their order, in a descending sort too: the comparison is turned
    // round rather than the result, so ties are not reversed. Equal rows must give false, as the
    // sort requires a strict order.
    std::stable_sort(lines.begin(), lines.end(), [order, down](const Line &a, const Line &b) {
        for (qsizetype k = 0; k < a.keys.size(); ++k) {
            const int cmp = compareKeys(a.keys.at(k), b.keys.at(k), order);
            if (cmp != 0)
                return down ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    for (int i = 0; i < lines.size(); ++i)
        if (hc)
            setVerticalHeaderItem(first + i, lines[i].header);
    {
        const QSignalBlocker quiet(model());
        for (int i = 0; i < lines.size(); ++i)
            for (int tc = 0; tc < columnCount(); ++tc)
                setItem(first + i, tc, lines[i].items[tc]);
    }
    // Makes up for the silent moves above, so that the views repaint the sorted rows.
    if (columnCount() > 0)
        emit model()->dataChanged(model()->index(first, 0),
                                  model()->index(rowCount() - 1, columnCount() - 1));
}

// Writes the grid as an HTML table, with the fixed rows as heading cells.
QString FlexGrid::toHtml() const
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
    for (int r = 0; r < rows(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < cols(); ++c) {
            // A width of 0 means a hidden column, which is left out of every row alike, so the
            // columns stay in line.
            if (colWidth(c) == 0)
                continue;
            const bool fixed = r < m_fixedRows;
            const QString tag = fixed ? QStringLiteral("th") : QStringLiteral("td");
            const QString text = textMatrix(r, c);
            QString attributes;
            // Left alignment gets no attribute, as it is what a td cell has by default.
            if (!fixed && c >= m_fixedCols) {
                const Qt::Alignment a = qtAlignment(m_colAlign.value(c), text);
                if (a & Qt::AlignRight)
                    attributes = QStringLiteral(" align=\"right\"");
                else if (a & Qt::AlignHCenter)
                    attributes = QStringLiteral(" align=\"center\"");
            }
            // Escaping keeps a "<" or "&" in a cell as text, and the blank gives an empty cell
            // some content.
            html += QLatin1Char('<') + tag + attributes + QLatin1Char('>') +
                    (text.isEmpty() ? QStringLiteral("&nbsp;") : text.toHtmlEscaped()) +
                    QStringLiteral("</") + tag + QLatin1Char('>');
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");
    return html;
}

// The grid's signals go out before the table acts on the key, so slots still find the old current
// cell. Keys that yield no text, such as the arrows, give keyDown alone.
void FlexGrid::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event->key(), event->modifiers());
    if (!event->text().isEmpty())
        emit keyPress(event->text().at(0).unicode());
    QTableWidget::keyPressEvent(event);
}

void FlexGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const int tr = rowAt(p.y()), tc = columnAt(p.x());
    // Set before the table handles the press, so that a slot called during it can already read the
    // pressed cell; -1 means that the press hit no row or column.
    m_mouseRow = tr < 0 ? -1 : tr + headerRows();
    m_mouseCol = tc < 0 ? -1 : tc + headerCols();
    QTableWidget::mousePressEvent(event);
    // A press on the view's own current cell while the grid is at a fixed cell is no move
    // to the view, but is one to the grid: the cell is made current, or the grid would keep
    // the fixed one (a click on a list's only row would choose nothing).
    const QModelIndex current = currentIndex();
    // If the view did move, the currentCellChanged handler has already put m_row and m_col on a
    // table cell, so this does not apply and rowColChange is not sent twice.
    if (tr >= 0 && tc >= 0 && current.row() == tr && current.column() == tc &&
        (m_row < headerRows() || m_col < headerCols())) {
        m_row = m_rowSel = m_mouseRow;
        m_col = m_colSel = m_mouseCol;
        emit rowColChange();
    }
}

} // namespace ui
