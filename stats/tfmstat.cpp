/*
 * Reads a statistics file into memory and shows it as a table. readRegularFile loads the bytes of
 * a regular file only. ShownLines indexes the lines that hold no '#' with one byte a line plus a
 * start every kBlock lines. StatModel serves grid rows from that index and splits a line into
 * fields only when it is drawn, caching the cut fields of recent rows. For files past kAllRowsUpTo
 * lines, StatGrid keeps the model to a window of rows and maps its scroll bar onto grid rows
 * through setFirst; TfmStat reads and indexes a file before it touches the grid.
 */
#include "tfmstat.h"

#include "windowstyle.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "cp1251.h"
#include "dialogs.h"
#include "guard.h"
#include "statlogger.h"
#include "stringgrid.h"
#include "posixio.h"
#include "writeerror.h"

namespace tarmis {
namespace statview {

namespace {

// Calls `line(begin, end)` for each line of `bytes`, its end left out.
template <typename F>
void forEachLine(const QByteArray& bytes, F line)
{
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        line(start, i);
        // A CR directly followed by LF is one line end, so skipping the LF keeps it from ending an
        // empty line; e.g. "a\r\nb" gives the lines [0,1) and [3,4).
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without an end; a final line end leaves start equal to size, so no empty line is
    // added.
    if (start < size)
        line(start, size);
}

// CP1251 has one byte a character: the first `chars` bytes are the first
// `chars` characters.
QString decode(QByteArrayView field, int chars)
{
    // A negative `chars` keeps the whole field; cutting the bytes before decoding bounds the cost
    // of a long field.
    if (chars >= 0 && field.size() > chars)
        field.truncate(chars);
    return QString::fromStdString(zl::cp1251::toUtf8(std::string_view(field.data(), size_t(field.size()))));
}

// Stops after `max` fields, so the rest of a long line is never scanned or decoded; a line without
// TAB is one field, and an empty line gives one empty field.
QStringList fieldsOf(QByteArrayView line, int max, int chars)
{
    QStringList fields;
    qsizetype start = 0;
    // E.g. "a\tb\tc" with max 2: "a", then "b", then the loop ends with "c" never decoded.
    while (fields.size() < max) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) {
            fields.append(decode(line.sliced(start), chars));
            break;
        }
        fields.append(decode(line.sliced(start, tab - start), chars));
        start = tab + 1;
    }
    return fields;
}

using zl::readErrorText;

}  // namespace

std::vector<QByteArray> splitLines(const QByteArray& bytes)
{
    std::vector<QByteArray> lines;
    forEachLine(bytes,
                [&](qsizetype begin, qsizetype end) { lines.push_back(bytes.mid(begin, end - begin)); });
    return lines;
}

// INT_MAX and -1: every field, none cut.
QStringList splitFields(const QByteArray& line) { return fieldsOf(line, INT_MAX, -1); }

QByteArray readRegularFile(const QString& path)
{
    auto failed = [&path](const std::string& reason) {
        return std::runtime_error(QStringLiteral("Не удалось прочитать файл %1: %2")
                                      .arg(path, QString::fromStdString(reason))
                                      .toStdString());
    };
    // The path in the file system's encoding, for the POSIX calls below.
    const QByteArray name = QFile::encodeName(path);
    // A FIFO or a device is not even opened: its open could wait for good,
    // its bytes never end.
    struct stat st {};
    bool notRegular = false;
    // When the open fails, notRegular tells whether the cause was the file's type (the reason then
    // comes from st_mode) or errno.
    const int fd = zl::openRegularFile(name.constData(), O_RDONLY, st, notRegular);
    if (fd < 0)
        throw failed(notRegular ? zl::notRegularFileText(st.st_mode) : readErrorText(errno));
    // Closes the descriptor on every way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    QByteArray bytes;
    try {
        // The size is a hint: a file may grow meanwhile or, in /proc, say 0.
        bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype used = 0;
        for (;;) {
            // A full buffer doubles, so a file longer than stated grows in few steps; a /proc file
            // saying 0 starts at 1 byte.
            if (used == bytes.size())
                bytes.resize(2 * used);
            const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
            // A read interrupted by a signal is simply retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw failed(readErrorText(errno));
            if (n == 0)
                break;
            used += n;
        }
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        throw failed("недостаточно памяти");
    }
    return bytes;
}

ShownLines::ShownLines(QByteArray bytes) : bytes_(std::move(bytes))
{
    const char* const data = bytes_.constData();
    const qsizetype size = bytes_.size();
    // A file holds at most one line a byte and one more: room for that is
    // only address space until written, so the index never moves while it
    // grows (a copy would touch twice its size).
    const size_t most = size_t(size) + 1;
    steps_.reserve(most);
    blockStarts_.reserve(most / kBlock + 1);
    // The start of the last shown line: steps run between shown lines, so a hidden '#' line adds
    // its bytes to the next step.
    qsizetype last = 0;
    auto add = [&](qsizetype begin) {
        if (count_ == INT_MAX - 3)  // the grid's two empty rows still count
            throw std::length_error("too many lines");
        if (count_ % kBlock == 0)
            blockStarts_.push_back(begin);
        const qsizetype step = begin - last;
        // A step of 255 or more keeps 255 in steps_ as a marker and the real step apart; e.g. a
        // step of 300 stores 255 and (count_, 300). Lines come in order, so longSteps_ stays
        // sorted.
        if (step >= kLongStep)
            longSteps_.emplace_back(count_, step);
        steps_.push_back(quint8(std::min<qsizetype>(step, kLongStep)));
        last = begin;
        ++count_;
    };
    // Header lines (and any other line with "#") never show.
    qsizetype begin = 0;
    bool hash = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            // A '#' anywhere in the line hides it, not only at its start.
            hash |= c == '#';
            continue;
        }
        if (!hash)
            add(begin);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        begin = i + 1;
        hash = false;
    }
    // A last line without a line end.
    if (begin < size && !hash)
        add(begin);
    // Most files have far fewer lines than bytes: give back what is unused
    // where the copy is small.
    if (steps_.size() <= steps_.capacity() / 4)
        std::vector<quint8>(steps_).swap(steps_);
    if (blockStarts_.size() <= blockStarts_.capacity() / 4)
        std::vector<qsizetype>(blockStarts_).swap(blockStarts_);
    longSteps_.shrink_to_fit();
}

qsizetype ShownLines::start(int i) const
{
    const int block = i / kBlock;
    qsizetype at = blockStarts_[size_t(block)];
    for (int k = block * kBlock + 1; k <= i; ++k) {
        const quint8 step = steps_[size_t(k)];
        if (step < kLongStep) {
            at += step;
            continue;
        }
        // (k, 0) sorts before (k, step), so the lower bound is line k's own entry, which exists
        // since its step was 255 or more.
        const auto it =
            std::lower_bound(longSteps_.begin(), longSteps_.end(), std::make_pair(k, qsizetype(0)));
        at += it->second;
    }
    return at;
}

QByteArrayView ShownLines::line(int i) const
{
    const char* const data = bytes_.constData();
    const qsizetype begin = start(i);
    // The line ends before the next shown one starts: a file without LF (CR
    // line ends) is never searched to its end for every line.
    const qsizetype limit = i + 1 < count_ ? start(i + 1) : bytes_.size();
    const char* end = data + limit;
    // The first LF, then a CR before it, ends the line, so CR, LF and CR LF all are cut off; a
    // hidden '#' line before the limit lies past this end.
    if (const void* lf = std::memchr(data + begin, '\n', size_t(limit - begin)))
        end = static_cast<const char*>(lf);
    if (const void* cr = std::memchr(data + begin, '\r', size_t(end - (data + begin))))
        end = static_cast<const char*>(cr);
    return QByteArrayView(data + begin, end - (data + begin));
}

QStringList ShownLines::fields(int i, int max, int chars) const { return fieldsOf(line(i), max, chars); }

// With no lines the grid has emptyRows rows: row 0 and emptyRows - 1 more in the model.
StatModel::StatModel(int cols, int emptyRows, QObject* parent)
    : QAbstractTableModel(parent), cols_(cols), emptyRows_(emptyRows)
{
    windowRows_ = windowRowsFrom(first_);
}

// Row 0 and the window's rows, or every grid row after row 0 when not windowed.
int StatModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1 + windowRows_; }

int StatModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

// Splits only up to the asked column, uncut; the empty rows after the lines and any column out of
// range give an empty string.
QString StatModel::cell(int col, int row) const
{
    if (row < 0 || row >= lines_.count() || col < 0 || col >= cols_)
        return {};
    const QStringList fields = lines_.fields(row, col + 1);
    return col < fields.size() ? fields[col] : QString();
}

QString StatModel::shownCell(int col, int row) const
{
    if (row < 0 || row >= lines_.count() || col < 0 || col >= cols_)
        return {};
    // Keyed by grid row, so moving the window needs no clearing; the cache owns each list
    // inserted.
    QStringList* fields = shown_.object(row);
    if (!fields) {
        fields = new QStringList(lines_.fields(row, cols_, kShownChars));
        shown_.insert(row, fields);
    }
    return col < fields->size() ? fields->at(col) : QString();
}

QVariant StatModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return shownCell(index.column(), gridRow(index.row()));
}

QVariant StatModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The header draws grid row 0, the title line, through the same cache.
    return shownCell(section, 0);
}

Qt::ItemFlags StatModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// E.g. 200000 grid rows, window 512, first 199800: rest is 200, so the window holds 200 rows.
int StatModel::windowRowsFrom(int first) const
{
    const int rest = gridRows() - first;
    return window_ > 0 ? std::min(window_, rest) : rest;
}

// Rows of the old file are dropped from the cache, and the window returns to grid row 1.
void StatModel::setLines(ShownLines lines, int window)
{
    beginResetModel();
    lines_ = std::move(lines);
    window_ = window;
    first_ = 1;
    windowRows_ = windowRowsFrom(first_);
    shown_.clear();
    endResetModel();
}

void StatModel::setFirst(int first)
{
    if (!windowed() || first == first_)
        return;
    // Near the end the window holds fewer rows: the view shows no row after
    // the grid's last.
    const int rows = windowRowsFrom(first);
    if (rows < windowRows_) {
        beginRemoveRows({}, 1 + rows, windowRows_);
        windowRows_ = rows;
        endRemoveRows();
    } else if (rows > windowRows_) {
        beginInsertRows({}, 1 + windowRows_, rows);
        windowRows_ = rows;
        endInsertRows();
    }
    // Every window row is then reported changed, since each now shows another grid row.
    first_ = first;
    emit dataChanged(index(1, 0), index(windowRows_, cols_ - 1), {Qt::DisplayRole});
}

}  // namespace statview

StatGrid::StatGrid(int cols, int emptyRows, QWidget* parent)
    : QTableView(parent), model_(new statview::StatModel(cols, emptyRows, this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new zl::StringGridDelegate(this));
    // A step of the vertical scroll bar is a row, with or without a window.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setMinimumSectionSize(1);
        h->setHighlightSections(false);
    }
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Row 0 is the title line: it shows as the header, which stays in view.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setFixedHeight(kRowHeight);
    setRowHidden(0, true);
}

void StatGrid::setLines(statview::ShownLines lines)
{
    // A new file shows from its first row.
    scrollToTop();
    pickedRow_ = -1;
    // Compares shown lines, not grid rows, against kAllRowsUpTo.
    const bool windowed = qsizetype(lines.count()) > kAllRowsUpTo;
    model_->setLines(std::move(lines), windowed ? kWindowRows : 0);
    // Row 0 is hidden again after the model reset.
    setRowHidden(0, true);
}

void StatGrid::fitColumns(int minWidth)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Rows 1 to kSizedRows are measured; row 0 is measured as the header, and a grid line adds a
    // pixel.
    const int rows = std::min(model_->rowCount(), kSizedRows + 1);
    const int gridLine = showGrid() ? 1 : 0;
    for (int col = 0; col < model_->columnCount(); ++col) {
        int width = std::max(minWidth, horizontalHeader()->sectionSizeHint(col));
        for (int row = 1; row < rows; ++row) {
            const QModelIndex index = model_->index(row, col);
            width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width() + gridLine);
        }
        setColumnWidth(col, width);
    }
}

int StatGrid::topRow() const { return model_->gridRow(rowAt(0)); }

int StatGrid::pageRows() const { return std::max(1, viewport()->height() / kRowHeight); }

// The top that puts the grid's last row at the foot of the page; e.g. 200002 grid rows and 9 a
// page give 199993.
int StatGrid::lastTop() const { return std::max(1, model_->gridRows() - pageRows()); }

void StatGrid::setTop(int top)
{
    top = std::clamp(top, 1, lastTop());
    if (top != model_->first()) {
        // While set, scrollTo and currentChanged, called as rows change, leave the view and
        // pickedRow_ alone.
        const QScopedValueRollback<bool> shifting(shifting_, true);
        model_->setFirst(top);
        // Rows the window gains or loses may move the view down its window.
        verticalHeader()->setOffset(0);
        QItemSelectionModel* selection = selectionModel();
        // The picked grid row in the new window; e.g. picked 1000 with top 990 gives model row 11.
        // Outside the window the selection clears but pickedRow_ stays, to be reselected later.
        const int row = pickedRow_ - top + 1;
        if (pickedRow_ > 0 && row >= 1 && row < model_->rowCount())
            selection->setCurrentIndex(model_->index(row, pickedCol_), QItemSelectionModel::ClearAndSelect);
        else if (selection->hasSelection() || selection->currentIndex().isValid())
            selection->clear();
        viewport()->update();
    }
    // ownBar_ keeps scrollContentsBy from taking this bar change as the user's.
    const QScopedValueRollback<bool> own(ownBar_, true);
    verticalScrollBar()->setValue(top - 1);
}

void StatGrid::updateGeometries()
{
    if (!model_->windowed()) {
        QTableView::updateGeometries();
        return;
    }
    {
        const QScopedValueRollback<bool> own(ownBar_, true);
        QTableView::updateGeometries();
        QScrollBar* bar = verticalScrollBar();
        // Bar values 0 to lastTop() - 1 stand for tops 1 to lastTop(), a step a row.
        bar->setRange(0, lastTop() - 1);
        bar->setPageStep(pageRows());
        bar->setSingleStep(1);
        bar->setValue(model_->first() - 1);
        verticalHeader()->setOffset(0);
    }
    // A taller viewport can leave the window past its last top: it moves back.
    if (model_->first() > lastTop())
        setTop(lastTop());
}

void StatGrid::scrollContentsBy(int dx, int dy)
{
    if (!model_->windowed()) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    // The view itself never scrolls down its window.
    if (dx)
        QTableView::scrollContentsBy(dx, 0);
    // Only a bar change not made here moves the window.
    if (dy && !ownBar_)
        setTop(verticalScrollBar()->value() + 1);
}

void StatGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!model_->windowed() || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (shifting_)
        return;  // the current cell follows its line: the user scrolled
    {
        // Columns as the view does it; rows below.
        const QScopedValueRollback<bool> own(ownBar_, true);
        // The base scroll may move the vertical bar; restoring it keeps the view at its window's
        // start.
        const int value = verticalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        verticalScrollBar()->setValue(value);
    }
    const int row = model_->gridRow(index.row());
    // Row 0 is hidden; the header shows it.
    if (row == 0)
        return;
    const int top = model_->first();
    const int page = pageRows();
    switch (hint) {
    case PositionAtTop: setTop(row); break;
    case PositionAtBottom: setTop(row - page + 1); break;
    case PositionAtCenter: setTop(row - page / 2); break;
    // E.g. top 100, page 9, row 120: top becomes 112, so the row shows last on the page.
    default:
        if (row < top)
            setTop(row);
        else if (row >= top + page)
            setTop(row - page + 1);
        break;
    }
}

QModelIndex StatGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The first and the last row of the grid, not of the window.
    if (model_->windowed() && (modifiers & Qt::ControlModifier) &&
        (action == MoveHome || action == MoveEnd)) {
        const QModelIndex current = currentIndex();
        const int col = current.isValid() ? current.column() : 0;
        const int row = action == MoveHome ? 1 : model_->gridRows() - 1;
        setTop(action == MoveHome ? 1 : lastTop());
        // The target grid row's model row in the moved window.
        return model_->index(row - model_->first() + 1, col);
    }
    return QTableView::moveCursor(action, modifiers);
}

void StatGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!shifting_) {
        // Kept in grid rows, for the user's moves only, so setTop can reselect the cell after the
        // window moves.
        pickedRow_ = current.isValid() ? model_->gridRow(current.row()) : -1;
        pickedCol_ = current.isValid() ? current.column() : 0;
    }
    QTableView::currentChanged(current, previous);
}

TfmStat::TfmStat(zl::Dialogs& dialogs, zl::Guard& guard, QString datDir, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs),
      datDir_(datDir.isEmpty() ? StatLogger::defaultDatDir() : std::move(datDir))
{
    setObjectName("fmStat");
    setWindowTitle(QStringLiteral("Просмотр статистики"));
    zl::setFixedWindowStyle(this);
    setFixedSize(kClientWidth, kClientHeight);
    move(273, 268);

    StringGrid1 = new StatGrid(kCols, kRows, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setGeometry(8, 16, 585, 193);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kColWidth);

    btOpenStatFile = new QPushButton(QStringLiteral("Открыть файл статистики"), this);
    btOpenStatFile->setObjectName("btOpenStatFile");
    btOpenStatFile->setGeometry(8, 224, 153, 25);
    connect(btOpenStatFile, &QPushButton::clicked, this,
            [this, &guard] { guard.run([this] { btOpenStatFileClick(); }); });
    hide();
}

void TfmStat::btOpenStatFileClick()
{
    const QString path = dialogs_.openFile(this, QStringLiteral("Открыть"), datDir_);
    if (path.isEmpty())
        return;  // cancelled: the grid keeps what it showed
    loadFile(path);
}

void TfmStat::loadFile(const QString& path)
{
    // Reading and indexing come first, so a throw leaves the grid as it was.
    QByteArray bytes = statview::readRegularFile(path);
    statview::ShownLines lines;
    try {
        lines = statview::ShownLines(std::move(bytes));
    } catch (const std::length_error&) {
        throw std::runtime_error(
            QStringLiteral("Не удалось прочитать файл %1: слишком много строк").arg(path).toStdString());
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(
            QStringLiteral("Не удалось прочитать файл %1: недостаточно памяти").arg(path).toStdString());
    }
    // Off while the model resets and the columns are measured, so the grid is drawn once.
    StringGrid1->setUpdatesEnabled(false);
    StringGrid1->setLines(std::move(lines));
    // Columns as wide as their titles and first rows: the fonts here are
    // wider than the ones the window was drawn for.
    StringGrid1->fitColumns(kColWidth);
    StringGrid1->setUpdatesEnabled(true);
    // The file shown before is gone: its small blocks go back to the
    // system too, not only its large ones.
    ::malloc_trim(0);
}

}  // namespace tarmis
