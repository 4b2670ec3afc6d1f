#pragma once
// Test double of the boxes: records every box a handler shows and answers it
// from a queue, so tests drive the real windows without a user.
#include "dialogs.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace zl {

// Test double: records every box and answers from a queue. An answer can run
// a nested event loop for a while before it returns, as a user reading the
// box would, so timers fire inside the box as they do in real life.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, Input, OpenFile, SaveFile };

    struct Record {
        Kind kind = Kind::Message;
        QString text;  // message text, the input prompt, or a save dialog's filter
        QString caption;
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = 0;
        QString initial;  // input boxes: the default text; file dialogs: the folder
        bool windowVisible = false;
        std::optional<bool> timerActive;  // from the timer hook
        std::optional<int> timerInterval;
        bool masked = false;  // password boxes (Kind::Input); the entry is not recorded
        QString suffix;       // save dialogs: the default suffix
    };

    struct Answer {
        MsgButton button = Ok;
        QString text;                  // input boxes; file dialogs: the chosen path
        bool accepted = true;          // input boxes and file dialogs
        int loopMs = 0;                // nested event loop before answering
        std::function<void()> during;  // runs while the box is "open"
    };

    void push(Answer a) { answers_.push_back(std::move(a)); }
    void pushButton(MsgButton b) { push(Answer{b, {}, true, 0, {}}); }
    void pushInput(const QString& text, bool accepted = true) { push(Answer{Ok, text, accepted, 0, {}}); }
    void pushFile(const QString& path, bool accepted = true) { push(Answer{Ok, path, accepted, 0, {}}); }

    // The window whose visibility each record notes.
    void setWindow(QWidget* w) { window_ = w; }
    // Reports (active, interval) of a timer at the moment a box opens.
    void setTimerHook(std::function<std::pair<bool, int>()> hook) { timerHook_ = std::move(hook); }
    // Without a queued answer: message boxes answer Ok (or the first button
    // they have), input boxes and file dialogs are cancelled, after this
    // nested loop.
    void setDefaultLoopMs(int ms) { defaultLoopMs_ = ms; }

    const std::vector<Record>& records() const { return records_; }
    size_t pending() const { return answers_.size(); }
    void clear()
    {
        records_.clear();
        answers_.clear();
    }

    MsgButton message(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                      MsgButtons buttons) override;
    InputResult input(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& initial) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& folder) override;
    // Answered from pushFile with the path as given: no suffix is added and
    // nothing is asked about an existing file.
    QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                     const QString& defaultSuffix) override;
    // Answered like an input box (from pushInput); the text is cut to
    // maxLength as the real box would.
    InputResult password(QWidget* parent, const QString& caption, const QString& prompt,
                         int maxLength) override;

private:
    Record record(Kind kind, const QString& text, const QString& caption, MsgIcon icon,
                  MsgButtons buttons) const;
    Answer next(Answer fallback);
    // Records a box that is answered with a text; cancelled without an answer.
    Answer askForText(Record r);

    std::deque<Answer> answers_;
    std::vector<Record> records_;
    QPointer<QWidget> window_;
    std::function<std::pair<bool, int>()> timerHook_;
    int defaultLoopMs_ = 0;
};

}  // namespace zl
