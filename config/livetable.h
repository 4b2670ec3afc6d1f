#pragma once
// The live table: the state of each channel read every second into `sgMain`
// and the tool's state cache, the controller clock into the status bar.
// The pure parts (titles, cell texts, the alarm rotation, where the valve
// pictures go) are free functions so they can be checked on their own.
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "livecolumns.h"
#include "toolstate.h"

class QFontMetrics;
class QLabel;
class QPainter;
class QTimer;

namespace zl {
class Dialogs;
class Guard;
class Link;
class StringGrid;
}  // namespace zl

namespace tarmis {
namespace livetable {

constexpr int kRows = 3;
constexpr int kRowHeight = 20;

constexpr int kAlarmCol = 4;
constexpr int kValveCol = 2;

// Text of alarm bit 0..7.
QString alarmText(int bit);

// One step of the alarm rotation. With no alarm bit the cell reads "Норма"
// and the cursor stays. Otherwise the scan runs from one past the cursor up
// to bit 7 and does not wrap: the first set bit is shown and becomes the
// cursor; when none is left the cell keeps its text and the cursor goes to
// 7, so the next scan starts at bit 0. The highest set bit below 7 thus
// stays in the cell for two ticks.
struct AlarmStep {
    enum Kind { Normal, Alarm, Keep };
    Kind kind = Normal;
    int bit = -1;       // with Alarm: the bit whose text to show
    int8_t cursor = 0;  // the cursor to keep
};
AlarmStep alarmRotate(uint8_t alarmBits, int8_t cursor);
// The alarm cell's text after `step`, given the text it holds now.
QString alarmCellText(const AlarmStep& step, const QString& current);

// Hundredths with two decimals and the given separator ("%3.2f" without
// floating point).
QString hundredthsText(int value, const QString& decimalPoint);

// Room a cell's text loses to the grid line and the delegate's margins.
constexpr int kCellMargins = 4;
// The valve cell holds three pictures side by side whatever its title needs.
constexpr int kValveRoom = 45;
// The live table's font is never made smaller than this to fit.
constexpr int kMinPixelSize = 9;

// The texts column `col` may have to show, its title first: every text of
// a fixed set, and for the number columns the widest numbers the fields can
// hold in every digit.
QStringList columnTexts(int col, const QString& decimalPoint);
// The width each column needs to show all its texts whole in `fm`.
std::array<int, kCols> neededWidths(const QFontMetrics& fm, const QString& decimalPoint);

// Valve pictures of a cell: picture index and top-left corner, left to right.
struct Picture {
    int index;
    QPoint at;
};
std::vector<Picture> valvePictures(const QRect& cell, uint8_t valveBits);

// The four 16 x 16 valve pictures: up, down, up against a bar, down against
// a bar; black with a light grey outline on transparent.
class ImageList {
public:
    ImageList();
    int count() const { return int(images_.size()); }
    const QImage& image(int index) const { return images_[size_t(index)]; }
    void draw(QPainter& p, QPoint at, int index) const;

private:
    std::array<QImage, 4> images_;
};

}  // namespace livetable

// Owns `sgMain`, `Timer1` and `ImageList1`. Writes that send several requests
// in a row hold a Pause, which switches Timer1 off and on again whichever way
// the write ends.
class LiveTable : public QObject {
    Q_OBJECT
public:
    // The grid is made a child of `parent`; `datePanel`/`timePanel` show the
    // controller clock.
    LiveTable(zl::Link& link, zl::Dialogs& dialogs, zl::Guard& guard, zl::ToolState& state, QWidget* parent,
              QLabel* datePanel, QLabel* timePanel);

    zl::StringGrid* sgMain = nullptr;
    QTimer* Timer1 = nullptr;
    livetable::ImageList ImageList1;

    void Timer1Timer();
    void sgMainDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect);
    // Titles, row labels, row heights, and column widths with a font that
    // shows every text whole within the grid's fixed width.
    void writeTitles();

    class Pause {
    public:
        explicit Pause(LiveTable& table);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        LiveTable& table_;
    };
    [[nodiscard]] Pause pause() { return Pause(*this); }

    // The window is closing: the timer stops for good, and no pause ending
    // later switches it on again.
    void shutDown();
    bool isShutDown() const { return shutDown_; }

private:
    void fillRow(int ch);
    void fitColumns();

    zl::Link& link_;
    zl::Dialogs& dialogs_;
    zl::Guard& guard_;
    zl::ToolState& state_;
    QWidget* window_;
    QLabel* datePanel_;
    QLabel* timePanel_;
    int pauses_ = 0;
    bool shutDown_ = false;
};

}  // namespace tarmis
