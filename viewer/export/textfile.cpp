#include "textfile.h"

#include <QSaveFile>
#include <QString>

#include "cp1251.h"

namespace korsel {

namespace {

void addLine(std::string& out, std::string_view line)
{
    out += line;
    out += "\r\n";
}

// Rows whose number cell is empty (slots without a record) are left out.
void addGrid(std::string& out, const GridTable& grid)
{
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.cell(0, r).empty())
            continue;
        for (int c = 0; c < grid.colCount(); ++c) {
            out += grid.cell(c, r);
            out += '\t';
        }
        out += "\r\n";
    }
}

}  // namespace

std::string archiveText(const ExportSource& source)
{
    std::string utf8;
    utf8.reserve(size_t(source.dataGrid(1).rowCount()) * 80 + 4096);
    addLine(utf8, source.identity);
    addLine(utf8, source.serialLine());
    addLine(utf8, source.commentLine());
    addLine(utf8, "");
    addLine(utf8, "Канал 1: настройки");
    addGrid(utf8, source.settingsGrid(1));
    addLine(utf8, "");
    addLine(utf8, "Канал 1: данные");
    addGrid(utf8, source.dataGrid(1));
    addLine(utf8, "");
    if (source.hasChannel2()) {
        addLine(utf8, "Канал 2: настройки");
        addGrid(utf8, source.settingsGrid(2));
        addLine(utf8, "");
        addLine(utf8, "Канал 2: данные");
        addGrid(utf8, source.dataGrid(2));
    }
    return zl::cp1251::fromUtf8(utf8);
}

ExportResult saveArchiveText(const ExportSource& source, const std::string& path)
{
    const std::string bytes = archiveText(source);
    QSaveFile file(QString::fromStdString(path));
    const auto failed = [&] {
        return ExportResult::fail(ExportFailure::File, "Не удалось записать файл \"" + path + "\".",
                                  file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        auto result = failed();
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return failed();
    return ExportResult::success(path);
}

std::string withTxtSuffix(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (nameStart == fileName.size())
        return fileName;  // a folder, not a file name
    // A dot that starts the name (".hidden") is no extension; "name." has one
    // given, an empty one, and keeps it.
    const size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && dot > nameStart)
        return fileName;
    return fileName + ".txt";
}

}  // namespace korsel
