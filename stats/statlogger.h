#pragma once
// The statistics log: every `Timer2` period one line per channel, built from
// the tool's state cache, appended to that channel's file of the month in the
// "dat" folder. It sends nothing to the controller and never creates the
// folder. The file format lives here alone (statfile namespace).
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

#include "toolstate.h"

class QTimer;
class QWidget;

namespace zl {
class Dialogs;
class Guard;
class Link;
}  // namespace zl

namespace tarmis {
namespace statfile {

constexpr int kFields = 17;

// "517_2K_2027_03.dat": serial number, channel number (1 for channel index
// 0), year and month, from fixed formats whatever the regional settings.
QString fileName(uint16_t serial, int channel, const QDate& date);

// The four "#" lines and the title line, CP1251, each ended by LF. Controller
// texts keep their bytes, except CR, LF and TAB, which become blanks.
std::string header(const zl::ToolState& state, uint8_t devAddr);

// One data line of channel `channel`, CP1251, ended by LF; `now` gives the
// computer's date and time.
std::string dataLine(const zl::ToolState& state, int channel, const QDateTime& now);

}  // namespace statfile

class StatLogger : public QObject {
    Q_OBJECT
public:
    // Files go to `datDir`; empty means "dat" beside the program. Boxes are
    // shown over `window`. Timer2 starts at 10 s, as the form had it, until
    // applyStatInterval() sets the configured period.
    StatLogger(const zl::Link& link, const zl::ToolState& state, zl::Dialogs& dialogs, zl::Guard& guard,
               QWidget* window, QString datDir = {});

    static QString defaultDatDir();
    const QString& datDir() const { return datDir_; }
    void setDatDir(QString dir) { datDir_ = std::move(dir); }

    // The computer's clock; tests put their own.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    QTimer* Timer2 = nullptr;

    // One logging tick.
    void Timer2Timer();

    // Timer2 from StatInterval: minutes, 0 or less stops it. An interval the
    // running timer already has leaves its countdown alone.
    void applyStatInterval();

private:
    // Appends `line`, after `head` when the file is new or empty, after an LF
    // when its last line has none; never removes a byte that was there. Returns an
    // empty string or the failure's text.
    QString append(const QString& path, const std::string& head, const std::string& line);
    void report(const QString& text);
    void showReport(const QString& text);

    const zl::Link& link_;
    const zl::ToolState& state_;
    zl::Dialogs& dialogs_;
    zl::Guard& guard_;
    QPointer<QWidget> window_;
    QString datDir_;
    std::function<QDateTime()> now_;
    bool reported_ = false;  // a failure was shown and no tick has succeeded since
    bool boxOpen_ = false;   // a box is due or open; ticks go on meanwhile, never a second box
};

}  // namespace tarmis
