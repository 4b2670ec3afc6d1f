#include "dialogs.h"

#include "inifile.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace zl {

namespace {

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// What closing the box without a button means.
MsgButton escapeButton(MsgButtons buttons)
{
    if (buttons & Cancel)
        return Cancel;
    if (buttons & No)
        return No;
    return Ok;
}

MsgButton firstButton(MsgButtons buttons)
{
    for (MsgButton b : {Ok, Yes, No, Cancel})
        if (buttons & b)
            return b;
    return Ok;
}

}  // namespace

MsgButton QtDialogs::message(QWidget* parent, const QString& text, const QString& caption,
                             MsgIcon icon, MsgButtons buttons)
{
    if (buttons == 0)
        buttons = Ok;
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    struct Pair {
        MsgButton ours;
        QMessageBox::StandardButton qt;
    };
    const Pair pairs[] = {{Yes, QMessageBox::Yes}, {No, QMessageBox::No}, {Ok, QMessageBox::Ok},
                          {Cancel, QMessageBox::Cancel}};
    for (const Pair& p : pairs)
        if (buttons & p.ours)
            box.addButton(p.qt);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Pair& p : pairs)
        if (clicked == p.qt)
            return p.ours;
    return escapeButton(buttons);
}

InputResult QtDialogs::input(QWidget* parent, const QString& caption, const QString& prompt,
                             const QString& initial)
{
    QInputDialog dlg(parent);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    const bool ok = dlg.exec() == QDialog::Accepted;
    return InputResult{ok ? dlg.textValue() : initial, ok};
}

QString QtDialogs::openFile(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, caption, folder);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter, const QString& defaultSuffix)
{
    QFileDialog dlg(parent, caption, folder, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Added before the dialog asks about replacing, so the question is
    // about the file that will be written.
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

InputResult QtDialogs::password(QWidget* parent, const QString& caption, const QString& prompt,
                               int maxLength)
{
    QInputDialog dlg(parent);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    if (auto* edit = dlg.findChild<QLineEdit*>())
        edit->setMaxLength(maxLength);
    const bool ok = dlg.exec() == QDialog::Accepted;
    return InputResult{ok ? dlg.textValue() : QString(), ok};
}

ScriptedDialogs::Record ScriptedDialogs::record(Kind kind, const QString& text,
                                                const QString& caption, MsgIcon icon,
                                                MsgButtons buttons) const
{
    Record r;
    r.kind = kind;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons;
    r.windowVisible = window_ && window_->isVisible();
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

MsgButton ScriptedDialogs::message(QWidget*, const QString& text, const QString& caption,
                                   MsgIcon icon, MsgButtons buttons)
{
    records_.push_back(record(Kind::Message, text, caption, icon, buttons));
    Answer fallback;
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

InputResult ScriptedDialogs::password(QWidget*, const QString& caption, const QString& prompt,
                                     int maxLength)
{
    Record r = record(Kind::Input, prompt, caption, MsgIcon::None, Ok | Cancel);
    r.masked = true;
    const Answer a = askForText(std::move(r));
    return InputResult{a.accepted ? a.text.left(maxLength) : QString(), a.accepted};
}

void saveSettingsFile(IniFile& ini, Dialogs& dialogs, QWidget* parent)
{
    if (ini.UpdateFile())
        return;
    dialogs.error(parent,
                  QStringLiteral("Не удалось сохранить настройки в файл %1: %2")
                      .arg(QString::fromStdString(ini.fileName()), QString::fromStdString(ini.lastError())),
                  QStringLiteral("Ошибка"));
}

}  // namespace zl
