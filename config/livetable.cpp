#include "livetable.h"

#include <QPainter>
#include <QPolygon>

#include <cstdlib>

namespace livetable {

const std::array<Column, kCols> kColumns{{
    {"Канал", 37},
    {" Режим", 60},
    {" Клапан", 45},
    {"Реле", 30},
    {"  Авария", 55},
    {" Туст.", 35},
    {" Тпод.", 35},
    {" Тобр.", 35},
    {" Тнар.", 35},
    {" Тп.1", 35},
    {" Тп.2", 35},
    {" Ттреб.", 40},
    {" Твозд.", 40},
    {" Дельта", 48},
}};

QString alarmText(int bit)
{
    static const char* const texts[8] = {"НЕТ Тпод.", "ЗАМ. Тпод.", "НЕТ Тобр.", "ЗАМ. Тобр.",
                                         "НЕТ Тп.",   "ЗАМ. Тп.",   "НЕТ Тнар.", "Обрыв ВК"};
    return bit >= 0 && bit < 8 ? QString::fromUtf8(texts[bit]) : QString();
}

AlarmStep alarmRotate(uint8_t alarmBits, int8_t cursor)
{
    AlarmStep step;
    step.cursor = cursor;
    if (alarmBits == 0)
        return step;
    int start = cursor + 1;
    if (start > 7 || start < 0)
        start = 0;
    for (int i = 0; i < 8; ++i) {
        const int k = (start + i) % 8;
        if (alarmBits & (1u << k)) {
            step.alarm = true;
            step.bit = k;
            step.cursor = int8_t(k);
            break;
        }
    }
    return step;
}

QString alarmCellText(const AlarmStep& step)
{
    return step.alarm ? alarmText(step.bit) : QStringLiteral("Норма");
}

QString hundredthsText(int value, const QString& decimalPoint)
{
    const int a = std::abs(value);
    QString s = value < 0 ? QStringLiteral("-") : QString();
    s += QString::number(a / 100);
    s += decimalPoint;
    s += QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return s;
}

std::vector<Picture> valvePictures(const QRect& cell, uint8_t valveBits)
{
    static const uint8_t masks[4] = {0x02, 0x04, 0x08, 0x10};
    std::vector<Picture> out;
    int x = cell.left() + 4;
    const int y = cell.top() + 2;
    for (int i = 0; i < 4; ++i) {
        if (valveBits & masks[i]) {
            out.push_back(Picture{i, QPoint(x, y)});
            x += 12;  // pictures overlap by their transparent margins
        }
    }
    return out;
}

namespace {

// Arrow pointing up, with or without a bar above it.
QImage upArrow(bool bar)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(192, 192, 192), 1));
    p.setBrush(Qt::black);
    const int top = bar ? 5 : 1;
    if (bar)
        p.drawRect(2, 1, 11, 2);
    const int base = top + 6;
    const QPolygon arrow({QPoint(7, top), QPoint(8, top), QPoint(13, base), QPoint(10, base),
                          QPoint(10, 14), QPoint(5, 14), QPoint(5, base), QPoint(2, base)});
    p.drawPolygon(arrow);
    return img;
}

}  // namespace

ImageList::ImageList()
{
    images_[0] = upArrow(false);
    images_[1] = images_[0].mirrored(false, true);
    images_[2] = upArrow(true);
    images_[3] = images_[2].mirrored(false, true);
}

void ImageList::draw(QPainter& p, QPoint at, int index) const
{
    if (index >= 0 && index < count())
        p.drawImage(at, images_[size_t(index)]);
}

}  // namespace livetable
