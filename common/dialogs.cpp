#include "dialogs.h"

#include "inifile.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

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
