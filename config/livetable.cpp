#include "livetable.h"

#include <QPainter>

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

// Arrow pointing up, with or without a bar above it: black, outlined in
// light grey, symmetric about column 7.
QImage upArrow(bool bar)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QRgb black = qRgb(0, 0, 0), grey = qRgb(192, 192, 192);
    auto fill = [&](int x0, int x1, int y, QRgb c) {
        for (int x = x0; x <= x1; ++x)
            img.setPixel(x, y, c);
    };
    int y = 1;
    if (bar) {
        fill(2, 12, 1, grey);
        fill(2, 12, 2, grey);
        fill(3, 11, 2, black);
        fill(2, 12, 3, grey);
        y = 5;
    }
    // The head widens by one pixel a side per row, then the shaft.
    fill(7, 7, y, grey);
    for (int half = 1; half <= 5; ++half) {
        fill(7 - half, 7 + half, y + half, grey);
        fill(8 - half, 6 + half, y + half, black);
    }
    const int base = y + 6;
    fill(2, 12, base, grey);
    for (int r = base; r <= 14; ++r) {
        fill(5, 9, r, grey);
        if (r < 14)
            fill(6, 8, r, black);
    }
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
