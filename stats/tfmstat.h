#pragma once
// The statistics window: shows one statistics file as a table, the title
// line as the fixed top row and each data line as a row below. Created hidden
// at start-up, shown from the statistics menu; it only ever reads files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPushButton;

namespace zl {
class Dialogs;
class Guard;
class StringGrid;
}  // namespace zl

namespace tarmis {
namespace statview {

// Lines of a file's bytes: a line ends at CR, LF or CR LF; a line end at the
// very end adds no empty line.
std::vector<QByteArray> splitLines(const QByteArray& bytes);

// Fields of a CP1251 line, split at every TAB; empty fields stay, so later
// values keep their columns. Blanks belong to their field.
QStringList splitFields(const QByteArray& line);

}  // namespace statview

class TfmStat : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCols = 17;
    static constexpr int kRows = 2;  // at creation and before each load
    static constexpr int kColWidth = 64;  // the least a column gets
    static constexpr int kClientWidth = 603;
    static constexpr int kClientHeight = 258;

    // The file dialog starts in `datDir`; empty means "dat" beside the
    // program. A file that cannot be read goes to `guard`'s error box.
    TfmStat(zl::Dialogs& dialogs, zl::Guard& guard, QString datDir = {}, QWidget* parent = nullptr);

    zl::StringGrid* StringGrid1 = nullptr;
    QPushButton* btOpenStatFile = nullptr;

    void btOpenStatFileClick();
    // Shows the file at `path`; throws the file's error, leaving the grid as
    // it was.
    void loadFile(const QString& path);

private:
    zl::Dialogs& dialogs_;
    QString datDir_;
};

}  // namespace tarmis
