#pragma once
// What every page of the tool is built on: one small context instead of the
// window, guarded handlers, and one way each to report a link failure and a
// bad entry.
#include <QWidget>

#include <functional>
#include <optional>

#include "fields.h"
#include "records.h"

class QTabWidget;

namespace zl {
class Dialogs;
class Guard;
class Link;
class StringGrid;
struct ToolState;
}  // namespace zl

namespace tarmis {

class LiveTable;

struct PageContext {
    zl::Link& link;
    zl::Dialogs& dialogs;
    zl::Guard& guard;
    zl::ToolState& state;
    LiveTable& live;
    // The channel the channel tab has selected: 0 or 1.
    std::function<uint8_t()> channel;
    // Hands the controller over to another program that `start` starts: the
    // port is given back first; the window closes once the start succeeded,
    // else the port is taken again. The start's result.
    std::function<bool(const std::function<bool()>& start)> handOver = {};
};

class Page : public QWidget {
    Q_OBJECT
public:
    Page(PageContext& ctx, const char* objectName, QWidget* parent = nullptr);

    // The page's OnShow handler: runs when its tab becomes the current one.
    virtual void showPage() {}

    // Makes this page the current one in every tab widget above it, without
    // running any show handler: a page brought forward to report an error
    // must not read the controller over what the user typed.
    void bringForward();

protected:
    // "Ошибка связи! (<request>)" in an error box, the page brought forward.
    void linkError(const char* request);
    // The same box for a failed read, the page left where it is: a read that
    // runs behind the page in sight must not pull its own page forward.
    void readError(const char* request);
    // A rejected entry: the page brought forward, the field focused, the
    // text in an error box. False, so a collect can `return badEntry(...)`.
    bool badEntry(QWidget* field, const QString& text = QStringLiteral("Неверные данные!"));
    // Takes a converted value into `out`, or reports the field it came from.
    template <class T, class U>
    bool take(QWidget* field, const fields::Converted<T>& c, U& out)
    {
        if (!c.value)
            return badEntry(field, c.error);
        out = static_cast<U>(*c.value);
        return true;
    }
    // The same for a grid cell: a failing cell becomes the current one.
    template <class T, class U>
    bool takeCell(zl::StringGrid* grid, int col, int row, const fields::Converted<T>& c, U& out)
    {
        if (!c.value)
            selectCell(grid, col, row);
        return take(grid, c, out);
    }
    // The error box of the pages: caption "Ошибка", error icon, one button.
    void errorBox(const QString& text);
    // A "Внимание!" question with Yes and No; true only for Yes.
    bool confirm(const QString& text);
    // Whether a controller port is in use; handlers send nothing without one.
    bool connected() const;
    uint8_t channel() const { return ctx_.channel ? ctx_.channel() : 0; }

    // Connects a signal to a member handler run through the guard.
    template <class Sender, class Signal, class Self>
    void on(Sender* sender, Signal signal, void (Self::*handler)())
    {
        Self* self = static_cast<Self*>(this);
        connect(sender, signal, this,
                [self, handler] { self->guarded([self, handler] { (self->*handler)(); }); });
    }
    void guarded(const std::function<void()>& f);
    static void selectCell(zl::StringGrid* grid, int col, int row);

    PageContext& ctx_;
};

// An inner page of the channel tab that shows part of one record: it fills
// its fields from the record, and collects them back into it or reports the
// field that does not convert.
template <class Rec>
class RecordPage : public Page {
public:
    using Page::Page;
    virtual void fill(const Rec& r) = 0;
    // False after the failing field was reported; the record may be half set.
    virtual bool collect(Rec& r) = 0;
};

// Whose values a page's fields hold: a read that went through marks them as
// the controller's for what it asked (a channel, or a channel and a day); a
// failed read leaves the fields as they were, the values of something else,
// which must then never be written in place of what the read missed.
class ReadMark {
public:
    void read(int key, bool ok) { key_ = ok ? std::optional<int>(key) : std::nullopt; }
    bool holds(int key) const { return key_ == key; }

private:
    std::optional<int> key_;  // none before the first read and after a failed one
};

// Makes `page` the current page of `tabs` without emitting currentChanged.
void setCurrentQuietly(QTabWidget* tabs, QWidget* page);

}  // namespace tarmis
