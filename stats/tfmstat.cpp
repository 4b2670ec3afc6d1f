#include "tfmstat.h"

#include "windowstyle.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "cp1251.h"
#include "dialogs.h"
#include "guard.h"
#include "statlogger.h"
#include "stringgrid.h"
#include "posixio.h"
#include "writeerror.h"

namespace tarmis {
namespace statview {

namespace {

// Calls `line(begin, end)` for each line of `bytes`, its end left out.
template <typename F>
void forEachLine(const QByteArray& bytes, F line)
{
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        line(start, i);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        line(start, size);
}

// CP1251 has one byte a character: the first `chars` bytes are the first
// `chars` characters.
QString decode(QByteArrayView field, int chars)
{
    if (chars >= 0 && field.size() > chars)
        field.truncate(chars);
    return QString::fromStdString(zl::cp1251::toUtf8(std::string_view(field.data(), size_t(field.size()))));
}

QStringList fieldsOf(QByteArrayView line, int max, int chars)
{
    QStringList fields;
    qsizetype start = 0;
    while (fields.size() < max) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) {
            fields.append(decode(line.sliced(start), chars));
            break;
        }
        fields.append(decode(line.sliced(start, tab - start), chars));
        start = tab + 1;
    }
    return fields;
}

using zl::readErrorText;

}  // namespace

std::vector<QByteArray> splitLines(const QByteArray& bytes)
{
    std::vector<QByteArray> lines;
    forEachLine(bytes,
                [&](qsizetype begin, qsizetype end) { lines.push_back(bytes.mid(begin, end - begin)); });
    return lines;
}

QStringList splitFields(const QByteArray& line) { return fieldsOf(line, INT_MAX, -1); }

QByteArray readRegularFile(const QString& path)
{
    auto failed = [&path](const std::string& reason) {
        return std::runtime_error(QStringLiteral("Не удалось прочитать файл %1: %2")
                                      .arg(path, QString::fromStdString(reason))
                                      .toStdString());
    };
    const QByteArray name = QFile::encodeName(path);
    // A FIFO or a device is not even opened: its open could wait for good,
    // its bytes never end.
    struct stat st {};
    bool notRegular = false;
    const int fd = zl::openRegularFile(name.constData(), O_RDONLY, st, notRegular);
    if (fd < 0)
        throw failed(notRegular ? zl::notRegularFileText(st.st_mode) : readErrorText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    QByteArray bytes;
    try {
        // The size is a hint: a file may grow meanwhile or, in /proc, say 0.
        bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype used = 0;
        for (;;) {
            if (used == bytes.size())
                bytes.resize(2 * used);
            const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw failed(readErrorText(errno));
            if (n == 0)
                break;
            used += n;
        }
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        throw failed("недостаточно памяти");
    }
    return bytes;
}

ShownLines::ShownLines(QByteArray bytes) : bytes_(std::move(bytes))
{
    const char* const data = bytes_.constData();
    // Header lines (and any other line with "#") never show.
    forEachLine(bytes_, [&](qsizetype begin, qsizetype end) {
        if (!std::memchr(data + begin, '#', size_t(end - begin))) {
            starts_.push_back(begin);
            ends_.push_back(end);
        }
    });
    starts_.shrink_to_fit();
    ends_.shrink_to_fit();
}

QByteArrayView ShownLines::line(int i) const
{
    const qsizetype begin = starts_[size_t(i)];
    return QByteArrayView(bytes_.constData() + begin, ends_[size_t(i)] - begin);
}

QStringList ShownLines::fields(int i, int max, int chars) const { return fieldsOf(line(i), max, chars); }

StatModel::StatModel(int cols, int emptyRows, QObject* parent)
    : QAbstractTableModel(parent), cols_(cols), emptyRows_(emptyRows)
{
}

int StatModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : lines_.count() + emptyRows_;
}

int StatModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QString StatModel::cell(int col, int row) const
{
    if (row < 0 || row >= lines_.count() || col < 0 || col >= cols_)
        return {};
    const QStringList fields = lines_.fields(row, col + 1);
    return col < fields.size() ? fields[col] : QString();
}

QString StatModel::shownCell(int col, int row) const
{
    if (row < 0 || row >= lines_.count() || col < 0 || col >= cols_)
        return {};
    QStringList* fields = shown_.object(row);
    if (!fields) {
        fields = new QStringList(lines_.fields(row, cols_, kShownChars));
        shown_.insert(row, fields);
    }
    return col < fields->size() ? fields->at(col) : QString();
}

QVariant StatModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return shownCell(index.column(), index.row());
}

QVariant StatModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    return shownCell(section, 0);
}

Qt::ItemFlags StatModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void StatModel::setLines(ShownLines lines)
{
    beginResetModel();
    lines_ = std::move(lines);
    shown_.clear();
    endResetModel();
}

}  // namespace statview

StatGrid::StatGrid(int cols, int emptyRows, QWidget* parent)
    : QTableView(parent), model_(new statview::StatModel(cols, emptyRows, this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new zl::StringGridDelegate(this));
    verticalHeader()->hide();
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setMinimumSectionSize(1);
        h->setHighlightSections(false);
    }
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Row 0 is the title line: it shows as the header, which stays in view.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setFixedHeight(kRowHeight);
    setRowHidden(0, true);
}

void StatGrid::setLines(statview::ShownLines lines)
{
    model_->setLines(std::move(lines));
    setRowHidden(0, true);
}

void StatGrid::fitColumns(int minWidth)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = std::min(model_->rowCount(), kSizedRows + 1);
    const int gridLine = showGrid() ? 1 : 0;
    for (int col = 0; col < model_->columnCount(); ++col) {
        int width = std::max(minWidth, horizontalHeader()->sectionSizeHint(col));
        for (int row = 1; row < rows; ++row) {
            const QModelIndex index = model_->index(row, col);
            width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width() + gridLine);
        }
        setColumnWidth(col, width);
    }
}

TfmStat::TfmStat(zl::Dialogs& dialogs, zl::Guard& guard, QString datDir, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs),
      datDir_(datDir.isEmpty() ? StatLogger::defaultDatDir() : std::move(datDir))
{
    setObjectName("fmStat");
    setWindowTitle(QStringLiteral("Просмотр статистики"));
    zl::setFixedWindowStyle(this);
    setFixedSize(kClientWidth, kClientHeight);
    move(273, 268);

    StringGrid1 = new StatGrid(kCols, kRows, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setGeometry(8, 16, 585, 193);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kColWidth);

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
    QByteArray bytes = statview::readRegularFile(path);
    StringGrid1->setUpdatesEnabled(false);
    StringGrid1->setLines(statview::ShownLines(std::move(bytes)));
    // Columns as wide as their titles and first rows: the fonts here are
    // wider than the ones the window was drawn for.
    StringGrid1->fitColumns(kColWidth);
    StringGrid1->setUpdatesEnabled(true);
}

}  // namespace tarmis
