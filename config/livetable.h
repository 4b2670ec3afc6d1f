#pragma once
// The pure parts of the live table: titles, cell texts, the alarm text
// rotation, and where the valve pictures go.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace livetable {

constexpr int kCols = 14;
constexpr int kRows = 3;
constexpr int kRowHeight = 20;

struct Column {
    const char* title;  // UTF-8, blanks as shown
    int width;
};
extern const std::array<Column, kCols> kColumns;

constexpr int kAlarmCol = 4;
constexpr int kValveCol = 2;

// Text of alarm bit 0..7.
QString alarmText(int bit);

// One step of the alarm rotation. With no alarm bit the cell reads "Норма"
// and the cursor stays. Otherwise the scan starts one past the cursor and
// wraps round, so every set bit gets its turn and the cell never goes back
// to "Норма" while an alarm is on.
struct AlarmStep {
    bool alarm = false;  // false: "Норма"
    int bit = -1;        // the bit whose text to show
    int8_t cursor = 0;   // the cursor to keep
};
AlarmStep alarmRotate(uint8_t alarmBits, int8_t cursor);
QString alarmCellText(const AlarmStep& step);

// Hundredths with two decimals and the given separator ("%3.2f" without
// floating point).
QString hundredthsText(int value, const QString& decimalPoint);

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
