/*
 * Implements the scripted test double of the boxes. Each box call builds a Record of what it would
 * show, with the window's visibility and the timer hook's reading at that moment, and appends it.
 * It then takes the front queued Answer, or a fallback when the queue is empty. Before returning,
 * the answer's during callback runs and, if loopMs is positive, a nested event loop spins so
 * timers fire as if the box were open.
 */
#include "scripted_dialogs.h"

#include <QEventLoop>
#include <QTimer>

namespace zl {

namespace {

MsgButton firstButton(MsgButtons buttons)
{
    // The first of these present in the set wins: Yes|No gives Yes. A set holding none of them
    // falls back to Ok.
    for (MsgButton b : {Ok, Yes, No, Cancel})
        if (buttons & b)
            return b;
    return Ok;
}

}  // namespace

ScriptedDialogs::Record ScriptedDialogs::record(Kind kind, const QString& text, const QString& caption,
                                                MsgIcon icon, MsgButtons buttons) const
{
    Record r;
    r.kind = kind;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons;
    // QPointer turns null once the widget is destroyed, so a deleted window is recorded as not
    // visible.
    r.windowVisible = window_ && window_->isVisible();
    // Without a hook, the timer fields stay nullopt.
    if (timerHook_) {
        const auto [active, interval] = timerHook_();
        r.timerActive = active;
        r.timerInterval = interval;
    }
    return r;
}

ScriptedDialogs::Answer ScriptedDialogs::next(Answer fallback)
{
    Answer a = std::move(fallback);
    // A queued answer replaces the fallback entirely, including loopMs. The push helpers set
    // loopMs to 0, so queued answers skip the default loop.
    if (!answers_.empty()) {
        a = std::move(answers_.front());
        answers_.pop_front();
    }
    if (a.during)
        a.during();
    if (a.loopMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(a.loopMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return a;
}

MsgButton ScriptedDialogs::message(QWidget*, const QString& text, const QString& caption, MsgIcon icon,
                                   MsgButtons buttons)
{
    // The record is stored before next runs, so a during callback already sees this box.
    records_.push_back(record(Kind::Message, text, caption, icon, buttons));
    Answer fallback;
    // A box with no buttons is answered Ok.
    fallback.button = firstButton(buttons ? buttons : Ok);
    fallback.loopMs = defaultLoopMs_;
    return next(std::move(fallback)).button;
}

InputResult ScriptedDialogs::input(QWidget*, const QString& caption, const QString& prompt,
                                   const QString& initial)
{
    Record r = record(Kind::Input, prompt, caption, MsgIcon::None, Ok | Cancel);
    r.initial = initial;
    const Answer a = askForText(std::move(r));
    // On cancel, the caller gets the initial text back unchanged.
    return InputResult{a.accepted ? a.text : initial, a.accepted};
}

ScriptedDialogs::Answer ScriptedDialogs::askForText(Record r)
{
    records_.push_back(std::move(r));
    Answer fallback;
    fallback.accepted = false;
    fallback.loopMs = defaultLoopMs_;
    return next(std::move(fallback));
}

QString ScriptedDialogs::openFile(QWidget*, const QString& caption, const QString& folder)
{
    Record r = record(Kind::OpenFile, QString(), caption, MsgIcon::None, Ok | Cancel);
    r.initial = folder;
    const Answer a = askForText(std::move(r));
    return a.accepted ? a.text : QString();
}

QString ScriptedDialogs::saveFile(QWidget*, const QString& caption, const QString& folder,
                                  const QString& filter, const QString& defaultSuffix)
{
    Record r = record(Kind::SaveFile, filter, caption, MsgIcon::None, Ok | Cancel);
    r.initial = folder;
    r.suffix = defaultSuffix;
    const Answer a = askForText(std::move(r));
    return a.accepted ? a.text : QString();
}

InputResult ScriptedDialogs::password(QWidget*, const QString& caption, const QString& prompt, int maxLength)
{
    // initial is left empty, so nothing of a default entry is recorded.
    Record r = record(Kind::Input, prompt, caption, MsgIcon::None, Ok | Cancel);
    r.masked = true;
    const Answer a = askForText(std::move(r));
    // For example, "abcdef" with maxLength 4 returns "abcd". A cancelled box returns an empty
    // string.
    return InputResult{a.accepted ? a.text.left(maxLength) : QString(), a.accepted};
}

}  // namespace zl
