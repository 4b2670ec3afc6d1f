#include "livetable.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "codecs.h"
#include "dialogs.h"
#include "guard.h"
#include "link.h"
#include "modes.h"
#include "stringgrid.h"

namespace tarmis {
namespace livetable {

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
    int c = cursor + 1;
    if (c > 7)
        c = 0;
    // A cursor below 0 (never stored by the rotation) scans from bit 0.
    for (int k = std::max(c, 0); k <= 7; ++k) {
        if (alarmBits & (1u << k)) {
            step.kind = AlarmStep::Alarm;
            step.bit = k;
            step.cursor = int8_t(k);
            return step;
        }
    }
    step.kind = AlarmStep::Keep;
    step.cursor = 7;
    return step;
}

QString alarmCellText(const AlarmStep& step, const QString& current)
{
    switch (step.kind) {
    case AlarmStep::Alarm: return alarmText(step.bit);
    case AlarmStep::Keep: return current;
    case AlarmStep::Normal: break;
    }
    return QStringLiteral("Норма");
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

QStringList columnTexts(int col, const QString& decimalPoint)
{
    QStringList out{QString::fromUtf8(kColumns[size_t(col)].title)};
    // Numbers: a sign, the most digits a field's text can have, in each digit.
    auto numbers = [&](int whole, int fraction, const QString& point) {
        for (char16_t d = u'0'; d <= u'9'; ++d)
            out << QStringLiteral("-") + QString(whole, QChar(d)) + point + QString(fraction, QChar(d));
    };
    switch (col) {
    case 0: out << QStringLiteral("1") << QStringLiteral("2"); break;
    case 1:
        for (const char* name : zl::kModeNames)
            out << QString::fromUtf8(name);
        break;
    case 2: break;  // pictures only
    case 3: out << QStringLiteral("Вкл.") << QStringLiteral("Выкл."); break;
    case kAlarmCol:
        out << QStringLiteral("Норма");
        for (int bit = 0; bit < 8; ++bit)
            out << alarmText(bit);
        break;
    case 12:
        // -327,68 at most, with the system's separator or either usual one.
        for (const QString& point : {decimalPoint, QStringLiteral(","), QStringLiteral(".")})
            numbers(3, 2, point);
        break;
    default:
        out << QStringLiteral("???,?");
        numbers(4, 1, QStringLiteral(","));  // -3276,8 at most
        break;
    }
    return out;
}

std::array<int, kCols> neededWidths(const QFontMetrics& fm, const QString& decimalPoint)
{
    std::array<int, kCols> out{};
    for (int c = 0; c < kCols; ++c) {
        int w = c == kValveCol ? kValveRoom : 0;
        for (const QString& t : columnTexts(c, decimalPoint))
            w = std::max(w, fm.horizontalAdvance(t) + kCellMargins);
        out[size_t(c)] = w;
    }
    return out;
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

namespace {

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

// Paints each cell as usual, then lets the table draw over it.
class LiveDelegate : public zl::StringGridDelegate {
public:
    explicit LiveDelegate(LiveTable* table, QObject* parent) : zl::StringGridDelegate(parent), table_(table)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        zl::StringGridDelegate::paint(painter, option, index);
        painter->save();
        table_->sgMainDrawCell(*painter, index.column(), index.row(), option.rect);
        painter->restore();
    }

private:
    LiveTable* table_;
};

}  // namespace

LiveTable::LiveTable(zl::Link& link, zl::Dialogs& dialogs, zl::Guard& guard, zl::ToolState& state,
                     QWidget* parent, QLabel* datePanel, QLabel* timePanel)
    : QObject(parent), link_(link), dialogs_(dialogs), guard_(guard), state_(state),
      window_(parent->window()), datePanel_(datePanel), timePanel_(timePanel)
{
    sgMain = new zl::StringGrid(livetable::kCols, livetable::kRows, parent);
    sgMain->setObjectName("sgMain");
    sgMain->setGeometry(16, 8, 578, 67);
    sgMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgMain->setSelectionMode(QAbstractItemView::NoSelection);
    sgMain->setFocusPolicy(Qt::NoFocus);
    sgMain->setItemDelegate(new LiveDelegate(this, sgMain));

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { guard_.run([this] { Timer1Timer(); }); });
    Timer1->start();
}

void LiveTable::writeTitles()
{
    for (int c = 0; c < livetable::kCols; ++c)
        sgMain->setCell(c, 0, QString::fromUtf8(livetable::kColumns[size_t(c)].title));
    fitColumns();
    for (int r = 0; r < livetable::kRows; ++r)
        sgMain->setRowHeight(r, livetable::kRowHeight);
    sgMain->setCell(0, 1, QStringLiteral("1"));
    sgMain->setCell(0, 2, QStringLiteral("2"));
}

void LiveTable::fitColumns()
{
    // The widths of the layout were made for a narrower face than the fonts
    // here: each column gets what its widest text needs, in the window's
    // font or, where that overflows the fixed grid, a pixel smaller at a time.
    const int room = sgMain->width() - 2 * sgMain->frameWidth();
    const QString point = QLocale::system().decimalPoint();
    QFont font = sgMain->parentWidget()->font();
    std::array<int, livetable::kCols> widths{};
    int total = 0;
    for (int px = std::max(QFontInfo(font).pixelSize(), livetable::kMinPixelSize);; --px) {
        font.setPixelSize(px);
        widths = livetable::neededWidths(QFontMetrics(font), point);
        total = 0;
        for (int w : widths)
            total += w;
        if (total <= room || px == livetable::kMinPixelSize)
            break;
    }
    sgMain->setFont(font);
    // What is left over is shared out, so the columns fill the grid.
    const int spare = std::max(0, room - total);
    for (int c = 0; c < livetable::kCols; ++c)
        sgMain->setColWidth(
            c, widths[size_t(c)] + spare / livetable::kCols + (c < spare % livetable::kCols ? 1 : 0));
}

LiveTable::Pause::Pause(LiveTable& table) : table_(table)
{
    if (table_.pauses_++ == 0)
        table_.Timer1->stop();
}

LiveTable::Pause::~Pause()
{
    if (--table_.pauses_ == 0 && !table_.shutDown_)
        table_.Timer1->start();
}

void LiveTable::shutDown()
{
    shutDown_ = true;
    Timer1->stop();
}

void LiveTable::Timer1Timer()
{
    Timer1->setInterval(1000);
    if (link_.ActivePort == 0)
        return;
    for (int ch = 0; ch < state_.ChannelCount && ch < 2; ++ch) {
        if (link_.ZL_State_Rd(state_.ChState[size_t(ch)], uint8_t(ch))) {
            fillRow(ch);
            continue;
        }
        Timer1->stop();
        Timer1->setInterval(10000);
        dialogs_.error(window_,
                       QStringLiteral("Ошибка связи! (ZL_State_Rd)\n"
                                      "Следующая попытка через 10 секунд."),
                       QStringLiteral("Ошибка"));
        if (shutDown_)
            return;
        // A write that began while the box was open switches the timer on
        // again itself when it ends.
        if (pauses_ == 0)
            Timer1->start();
    }
    if (!link_.ZL_Clock_Rd(state_.ClockNow))
        return;
    datePanel_->setText(QStringLiteral("Дата: ") + fromUtf8(zl::ClockDateText(state_.ClockNow)));
    timePanel_->setText(QStringLiteral("Время: ") + fromUtf8(zl::ClockTimeText(state_.ClockNow)));
}

void LiveTable::fillRow(int ch)
{
    const zl::TChannelState& s = state_.ChState[size_t(ch)];
    const int row = ch + 1;
    auto temp = [](int16_t v) { return fromUtf8(zl::TempToStr(v)); };
    sgMain->setCell(1, row, fromUtf8(zl::modeName(s.Mode)));
    sgMain->setCell(2, row, QString());
    sgMain->setCell(3, row, s.Rele != 0 ? QStringLiteral("Вкл.") : QStringLiteral("Выкл."));
    sgMain->setCell(5, row, temp(s.TSet));
    sgMain->setCell(6, row, temp(s.TDir));
    sgMain->setCell(7, row, temp(s.TRet));
    sgMain->setCell(8, row, temp(s.TOut));
    sgMain->setCell(9, row, temp(s.Tp1));
    sgMain->setCell(10, row, temp(s.Tp2));
    sgMain->setCell(11, row, temp(s.TReq));
    sgMain->setCell(12, row, livetable::hundredthsText(s.TVozd, QLocale::system().decimalPoint()));
    sgMain->setCell(13, row, temp(s.Delta));
    const livetable::AlarmStep step = livetable::alarmRotate(s.AlarmBits, state_.AlarmCursor[size_t(ch)]);
    state_.AlarmCursor[size_t(ch)] = step.cursor;
    const QString alarm = sgMain->cell(livetable::kAlarmCol, row);
    sgMain->setCell(livetable::kAlarmCol, row, livetable::alarmCellText(step, alarm));
    // The frame and the valve pictures depend on more than the cell texts.
    sgMain->viewport()->update();
}

void LiveTable::sgMainDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect)
{
    if (ARow != 1 && !(ARow == 2 && state_.ChannelCount == 2))
        return;
    const zl::TChannelState& s = state_.ChState[size_t(ARow - 1)];
    if (ACol == livetable::kAlarmCol && s.AlarmBits != 0) {
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    } else if (ACol == livetable::kValveCol) {
        for (const livetable::Picture& p : livetable::valvePictures(Rect, s.ValveBits))
            ImageList1.draw(painter, p.at, p.index);
    }
}

}  // namespace tarmis
