#include "dialogs.h"

#include "inifile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QTreeView>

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

// The width a box needs so that the window manager shows its caption whole.
// The title bar's font is the window manager's and unknown here: the caption
// is measured in a bold font a quarter larger than the application's, with
// room for the window icon and three title-bar buttons.
int captionWidth(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.25);
    else
        font.setPixelSize(font.pixelSize() * 5 / 4);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(caption) + 6 * fm.height() + 40;
}

// QMessageBox sizes itself on showing from its layout's minimum width and
// overrides any minimum set on the box, so the width goes into the layout:
// a spacer across the top row, as wide as the caption needs.
void reserveCaptionWidth(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins m = grid->contentsMargins();
    const int width = captionWidth(caption) - m.left() - m.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0, 1,
                  grid->columnCount());
}

// QInputDialog lays itself out when shown and then takes its minimum size
// from the layout, so the width goes to its line edit, which spans the box
// between the layout's margins.
void reserveCaptionWidth(QInputDialog& dlg, const QString& caption)
{
    auto* edit = dlg.findChild<QLineEdit*>();
    if (!edit)
        return;
    const QStyle* style = dlg.style();
    const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &dlg) +
                        style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &dlg);
    edit->setMinimumWidth(captionWidth(caption) - margins);
}

// Qt's file dialog sizes its size, type and date columns for short English
// texts ("10/29/81 02:02PM"), so Russian type names and dates with the year
// in four digits come out elided. Those columns follow their texts, and the
// dialog grows by a third so that the name column keeps its room.
void fitFileColumns(QFileDialog& dlg)
{
    auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    for (int col = 1; col < header->count(); ++col)
        header->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    const QSize hint = dlg.sizeHint();
    dlg.resize(hint.width() * 4 / 3, hint.height());
}

}  // namespace

MsgButton QtDialogs::message(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                             MsgButtons buttons)
{
    if (buttons == 0)
        buttons = Ok;
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    struct Pair {
        MsgButton ours;
        QMessageBox::StandardButton qt;
    };
    const Pair pairs[] = {
        {Yes, QMessageBox::Yes}, {No, QMessageBox::No}, {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}};
    for (const Pair& p : pairs)
        if (buttons & p.ours)
            box.addButton(p.qt);
    reserveCaptionWidth(box, caption);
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
    reserveCaptionWidth(dlg, caption);
    const bool ok = dlg.exec() == QDialog::Accepted;
    return InputResult{ok ? dlg.textValue() : initial, ok};
}

QString QtDialogs::openFile(QWidget* parent, const QString& caption, const QString& folder)
{
    QFileDialog dlg(parent, caption, folder);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    fitFileColumns(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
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
    fitFileColumns(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

InputResult QtDialogs::password(QWidget* parent, const QString& caption, const QString& prompt, int maxLength)
{
    QInputDialog dlg(parent);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    if (auto* edit = dlg.findChild<QLineEdit*>())
        edit->setMaxLength(maxLength);
    reserveCaptionWidth(dlg, caption);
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
