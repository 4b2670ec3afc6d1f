#include "tfmstat.h"

#include "windowstyle.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>

#include <stdexcept>

#include "cp1251.h"
#include "dialogs.h"
#include "guard.h"
#include "statlogger.h"
#include "stringgrid.h"

namespace tarmis {
namespace statview {

std::vector<QByteArray> splitLines(const QByteArray& bytes)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back(bytes.mid(start));
    return lines;
}

QStringList splitFields(const QByteArray& line)
{
    QStringList fields;
    for (const QByteArray& f : line.split('\t'))
        fields.append(QString::fromStdString(zl::cp1251::toUtf8(std::string_view(f.constData(), size_t(f.size())))));
    return fields;
}

}  // namespace statview

TfmStat::TfmStat(zl::Dialogs& dialogs, zl::Guard& guard, QString datDir, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      datDir_(datDir.isEmpty() ? StatLogger::defaultDatDir() : std::move(datDir))
{
    setObjectName("fmStat");
    setWindowTitle(QStringLiteral("Просмотр статистики"));
    zl::setFixedWindowStyle(this);
    setFixedSize(kClientWidth, kClientHeight);
    move(273, 268);

    StringGrid1 = new zl::StringGrid(kCols, kRows, this, 0, 1);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setGeometry(8, 16, 585, 193);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kColWidth);
    StringGrid1->freezeTitleRow();

    btOpenStatFile = new QPushButton(QStringLiteral("Открыть файл статистики"), this);
    btOpenStatFile->setObjectName("btOpenStatFile");
    btOpenStatFile->setGeometry(8, 224, 153, 25);
    connect(btOpenStatFile, &QPushButton::clicked, this,
            [this, &guard] { guard.run([this] { btOpenStatFileClick(); }); });
    hide();
}

void TfmStat::btOpenStatFileClick()
{
    const QString path = dialogs_.openFile(this, QStringLiteral("Открыть"), datDir_);
    if (path.isEmpty())
        return;  // cancelled: the grid keeps what it showed
    loadFile(path);
}

void TfmStat::loadFile(const QString& path)
{
    QFile file(path);
    auto failed = [&] {
        return std::runtime_error(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()).toStdString());
    };
    if (!file.open(QIODevice::ReadOnly))
        throw failed();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failed();

    // Header lines (and any other line with "#") never show.
    std::vector<QByteArray> shown;
    for (QByteArray& line : statview::splitLines(bytes))
        if (!line.contains('#'))
            shown.push_back(std::move(line));

    StringGrid1->setUpdatesEnabled(false);
    StringGrid1->clearCells();
    StringGrid1->setRowCount(kRows);
    StringGrid1->setRowCount(kRows + int(shown.size()));
    for (int row = 0; row < int(shown.size()); ++row) {
        const QStringList fields = statview::splitFields(shown[size_t(row)]);
        for (int col = 0; col < kCols && col < fields.size(); ++col)
            StringGrid1->setCell(col, row, fields[col]);
    }
    // Columns as wide as their titles and the rows in view: the fonts here
    // are wider than the ones the window was drawn for.
    for (int col = 0; col < kCols; ++col) {
        StringGrid1->resizeColumnToContents(col);
        if (StringGrid1->columnWidth(col) < kColWidth)
            StringGrid1->setColumnWidth(col, kColWidth);
    }
    StringGrid1->setUpdatesEnabled(true);
}

}  // namespace tarmis
