#include "xlsx_reader.h"

#include <QProcess>
#include <QXmlStreamReader>

#include <stdexcept>

namespace zltest {

namespace {

QByteArray member(const std::string& path, const QString& name, bool required = true)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", QString::fromStdString(path), name});
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("unzip failed on " + path);
    if (unzip.exitCode() != 0) {
        if (!required)
            return {};
        throw std::runtime_error("no " + name.toStdString() + " in " + path);
    }
    return unzip.readAllStandardOutput();
}

// "AB12" -> (11, 27)
std::pair<int, int> cellRef(const QString& ref)
{
    int col = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        col = col * 26 + (ref[i].toLatin1() - 'A' + 1);
        ++i;
    }
    return {ref.mid(i).toInt() - 1, col - 1};
}

// The text of an <si> or <is>: every <t> inside it.
QString richText(QXmlStreamReader& xml, const QString& end)
{
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"t")
            text += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

std::vector<QString> sharedStrings(const std::string& path)
{
    std::vector<QString> strings;
    QXmlStreamReader xml(member(path, "xl/sharedStrings.xml", false));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            strings.push_back(richText(xml, "si"));
    }
    return strings;
}

}  // namespace

std::vector<XlsxSheet> readXlsx(const std::string& path)
{
    // Sheet order and names from the workbook, their parts from its relations.
    std::vector<std::pair<QString, QString>> sheetIds;  // name, relation id
    {
        QXmlStreamReader xml(member(path, "xl/workbook.xml"));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet") {
                QString id;
                for (const auto& a : xml.attributes())
                    if (a.name() == u"id")
                        id = a.value().toString();
                sheetIds.emplace_back(xml.attributes().value("name").toString(), id);
            }
        }
    }
    std::map<QString, QString> targets;
    {
        QXmlStreamReader xml(member(path, "xl/_rels/workbook.xml.rels"));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship")
                targets[xml.attributes().value("Id").toString()] =
                    xml.attributes().value("Target").toString();
        }
    }
    const std::vector<QString> strings = sharedStrings(path);

    std::vector<XlsxSheet> sheets;
    for (const auto& [name, id] : sheetIds) {
        XlsxSheet sheet;
        sheet.name = name.toStdString();
        QString target = targets[id];
        if (target.startsWith('/'))
            target = target.mid(1);
        else
            target = "xl/" + target;
        QXmlStreamReader xml(member(path, target));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"c")
                continue;
            const auto ref = cellRef(xml.attributes().value("r").toString());
            XlsxCell cell;
            cell.type = xml.attributes().value("t").toString().toStdString();
            QString value;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"f") {
                    cell.formula = true;
                    xml.readElementText();
                } else if (xml.name() == u"v") {
                    value = xml.readElementText();
                } else if (xml.name() == u"is") {
                    value = richText(xml, "is");
                }
            }
            if (cell.type == "s") {
                const int index = value.toInt();
                if (index < 0 || size_t(index) >= strings.size())
                    throw std::runtime_error("bad shared string index in " + path);
                value = strings[size_t(index)];
            }
            cell.text = value.toStdString();
            sheet.cells[ref] = std::move(cell);
        }
        if (xml.hasError())
            throw std::runtime_error("bad sheet XML in " + path + ": " + xml.errorString().toStdString());
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

}  // namespace zltest
