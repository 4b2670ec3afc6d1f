#pragma once
// The statistics window: shows one statistics file as a table, the title
// line as the fixed top row and each data line as a row below. Created hidden
// at start-up, shown from the statistics menu; it only ever reads files.
// The grid is a view over the file's bytes: a line is split into its fields
// only when it is shown, so a file of any size costs its bytes and an index.
// Only a regular file is read; a cell shows and sizes its column from the
// head of its field, so a line of any length costs no more than a short one.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QCache>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <vector>

class QPushButton;

namespace zl {
class Dialogs;
class Guard;
}  // namespace zl

namespace tarmis {
namespace statview {

// Lines of a file's bytes: a line ends at CR, LF or CR LF; a line end at the
// very end adds no empty line.
std::vector<QByteArray> splitLines(const QByteArray& bytes);

// Fields of a CP1251 line, split at every TAB; empty fields stay, so later
// values keep their columns. Blanks belong to their field.
QStringList splitFields(const QByteArray& line);

// The bytes of the regular file at `path` (also behind a symbolic link).
// Nothing else is opened or read, and nothing waits: a FIFO, a device, a
// socket or a folder throws, as does a failed read, with a Russian reason.
QByteArray readRegularFile(const QString& path);

// The lines of a file that the window shows (lines by splitLines, those
// holding "#" left out), kept as the file's bytes and a compact index: the
// start of every kBlock-th line and, for each line, the step from the start
// of the line before in one byte (longer steps kept apart). A file of short
// lines so costs about a byte a line besides its own bytes.
class ShownLines {
public:
    ShownLines() = default;
    // Throws std::length_error for more lines than a grid can count.
    explicit ShownLines(QByteArray bytes);

    int count() const { return count_; }
    // Line i without its line end.
    QByteArrayView line(int i) const;
    // The first `max` fields of line i, as splitFields gives them; with
    // `chars` at 0 or more, each cut to its first `chars` characters.
    QStringList fields(int i, int max, int chars = -1) const;

private:
    static constexpr int kBlock = 64;
    static constexpr quint8 kLongStep = 255;

    qsizetype start(int i) const;

    QByteArray bytes_;
    int count_ = 0;
    std::vector<qsizetype> blockStarts_;
    std::vector<quint8> steps_;
    // (line, step) for each step of kLongStep or more, in line order.
    std::vector<std::pair<int, qsizetype>> longSteps_;
};

// Rows of the grid: the shown lines, then two empty rows; row 0 (the title
// line) is also the horizontal header. Nothing can be edited. What the view
// draws and measures is the head of each field (kShownChars); cell() gives
// the whole field.
// The model's rows are row 0 and then either all the other grid rows or, for a
// large file, a window of them from first(): a view keeps per-row state for
// each row of its model, which for millions of short lines would cost many
// times the file.
class StatModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // What a cell draws of its field, and the most of it that its column
    // is sized from: far more than a statistics field holds.
    static constexpr int kShownChars = 256;

    StatModel(int cols, int emptyRows, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // In grid rows, whatever the window.
    QString cell(int col, int row) const;
    // The head of the cell's text that the view draws.
    QString shownCell(int col, int row) const;
    int gridRows() const { return lines_.count() + emptyRows_; }

    // `window` rows after row 0 at most, 0 for all of them.
    void setLines(ShownLines lines, int window = 0);
    bool windowed() const { return window_ > 0; }
    // The grid row that model row 1 shows, and the grid row of a model row.
    int first() const { return first_; }
    int gridRow(int modelRow) const { return modelRow <= 0 ? 0 : first_ + modelRow - 1; }
    // Moves the window so that model row 1 shows grid row `first`.
    void setFirst(int first);

private:
    int windowRowsFrom(int first) const;

    int cols_;
    int emptyRows_;
    ShownLines lines_;
    int window_ = 0;
    int first_ = 1;
    int windowRows_ = 0;
    // Views ask cell by cell along a row, the header among them: the rows
    // lately drawn keep their split, cut fields (by grid row).
    mutable QCache<int, QStringList> shown_{64};
};

}  // namespace statview

// The statistics grid: cells addressed as (column, row) like the program's
// other grids, row 0 holding the titles; the titles show in the header,
// which stays in view while the rows scroll.
class StatGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    // Columns are sized from the titles and this many rows below them.
    static constexpr int kSizedRows = 300;

    // Up to this many grid rows the view holds them all; a larger file is
    // shown through a window of kWindowRows rows (more than a screen holds
    // and than the columns are sized from) that the scroll bar moves.
    static constexpr int kAllRowsUpTo = 100000;
    static constexpr int kWindowRows = 512;

    StatGrid(int cols, int emptyRows, QWidget* parent = nullptr);

    QString cell(int col, int row) const { return model_->cell(col, row); }
    int rowCount() const { return model_->gridRows(); }
    int columnCount() const { return model_->columnCount(); }
    statview::StatModel& statModel() const { return *model_; }

    void setLines(statview::ShownLines lines);
    // Each column as wide as its title and the first kSizedRows rows need
    // (the head of each text), and at least `minWidth`.
    void fitColumns(int minWidth);
    // The grid row shown first below the titles.
    int topRow() const;

protected:
    // With a window, the vertical scroll bar counts grid rows and moves the
    // window; the view itself always shows the window from its start.
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int pageRows() const;
    int lastTop() const;
    void setTop(int top);

    statview::StatModel* model_;
    bool ownBar_ = false;    // the bar is set here, not by the user
    bool shifting_ = false;  // the window moves: the current cell follows its line
    int pickedRow_ = -1;     // the current cell, in grid rows
    int pickedCol_ = 0;
};

class TfmStat : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCols = 17;
    static constexpr int kRows = 2;       // at creation, and the empty rows after a load
    static constexpr int kColWidth = 64;  // the least a column gets
    static constexpr int kClientWidth = 603;
    static constexpr int kClientHeight = 258;

    // The file dialog starts in `datDir`; empty means "dat" beside the
    // program. A file that cannot be read goes to `guard`'s error box.
    TfmStat(zl::Dialogs& dialogs, zl::Guard& guard, QString datDir = {}, QWidget* parent = nullptr);

    StatGrid* StringGrid1 = nullptr;
    QPushButton* btOpenStatFile = nullptr;

    void btOpenStatFileClick();
    // Shows the regular file at `path`; anything else, or a failed read,
    // throws with a Russian reason, leaving the grid as it was.
    void loadFile(const QString& path);

private:
    zl::Dialogs& dialogs_;
    QString datDir_;
};

}  // namespace tarmis
