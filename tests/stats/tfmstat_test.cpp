// The statistics window on the offscreen platform: files picked through the
// scripted file dialog, read into the grid row by row.
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "stats_fixture.h"
#include "tfmstat.h"

namespace {

using Kind = zl::ScriptedDialogs::Kind;
using tarmis::StatGrid;
using tarmis::TfmStat;
using Rows = std::vector<QStringList>;

// Adds a statistics window to the logger's fixture, sharing its scripted dialogs, guard and
// folder, so a file the logger writes can be opened in the window straight away.
class StatWindowTest : public StatTest {
protected:
    void SetUp() override
    {
        StatTest::SetUp();
        // Built after StatTest::SetUp, because datDir only exists once that has run.
        fm = std::make_unique<TfmStat>(dialogs, guard, datDir);
    }

    // Picks `name` (in the statistics folder, or a whole path) in the file
    // dialog, as the user does.
    void open(const QString& name)
    {
        // A name starting with '/' is used unchanged, so devices such as /dev/zero can be chosen.
        // The answer is pushed before the click because the click is what asks the dialog for a
        // file.
        dialogs.pushFile(name.startsWith('/') ? name : path(name));
        fm->btOpenStatFile->click();
    }

    // Every cell of the grid, row by row.
    Rows cells() const
    {
        Rows out;
        // Row 0 is read as well: it holds the titles even though the view hides it.
        for (int r = 0; r < fm->StringGrid1->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < fm->StringGrid1->columnCount(); ++c)
                row.append(fm->StringGrid1->cell(c, r));
            out.push_back(row);
        }
        return out;
    }

    // What the header shows above column `col`.
    QString title(int col) const
    {
        // The header's text comes from the model, so the tests can compare it with what row 0
        // holds.
        return fm->StringGrid1->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    }

    // A row of 17 cells from its first fields.
    static QStringList row(QStringList fields)
    {
        // Pads to the grid's 17 columns, so row({"x"}) is "x" followed by 16 empty strings and
        // row({}) is an empty row.
        while (fields.size() < 17)
            fields.append(QString());
        return fields;
    }

    std::unique_ptr<TfmStat> fm;
};

// Each LF, CR or CRLF ends exactly one line, and a final line without an end still counts. For
// example, "\n\r\n\r" is LF, CRLF and CR, which gives three empty lines.
TEST(StatView, LinesEndAtCrLfOrCrLf)
{
    const struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<QByteArray> lines;
    } cases[] = {
        {"empty file", "", {}},
        {"no line end", "a", {"a"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"CRLF", "a\r\nb\r\n", {"a", "b"}},
        {"mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"empty lines", "\n\r\n\r", {"", "", ""}},
        {"CR CRLF is two ends", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tarmis::statview::splitLines(c.bytes), c.lines);
    }
}

// n tabs always give n+1 fields, so an empty line is one empty field.
TEST(StatView, EveryTabSplitsAndEmptyFieldsStay)
{
    const struct Case {
        const char* name;
        QByteArray line;
        QStringList fields;
    } cases[] = {
        {"plain", "a\tb", {"a", "b"}},
        {"empty between", "a\t\tb", {"a", "", "b"}},
        {"at both ends", "\ta\t", {"", "a", ""}},
        {"empty line", "", {""}},
        {"blanks belong to the field", " Режим \t x", {" Режим ", " x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files are CP1251.
        const std::string bytes = cp(c.line.toStdString());
        EXPECT_EQ(tarmis::statview::splitFields(QByteArray::fromStdString(bytes)), c.fields);
    }
}

// The window's index of line starts gives back every line without "#",
// whatever the lengths (one-byte steps and longer ones) and line ends.
TEST(StatView, ShownLinesAreTheLinesWithoutHash)
{
    const struct Case {
        const char* name;
        int lines;
        int longest;
    } cases[] = {{"short lines", 3000, 3}, {"mixed lengths", 3000, 700}, {"long lines", 300, 5000}};
    // A fixed-seed linear congruential generator makes the same file on every run. The shift drops
    // the low bits, which repeat quickly in such generators.
    unsigned seed = 1;
    auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(below));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        for (int i = 0; i < c.lines; ++i) {
            // The length runs from 0 to longest inclusive, so empty lines occur too.
            QByteArray text(next(c.longest + 1), 'x');
            // About one non-empty line in ten gets a '#' somewhere, which hides it.
            if (!text.isEmpty() && next(10) == 0)
                text[next(int(text.size()))] = '#';
            static const char* const ends[] = {"\n", "\r", "\r\n"};
            // Every line but the last gets one of the three ends. The last one ends or not at
            // random, so files with and without a final line end are both covered.
            bytes += text + (i + 1 < c.lines || next(2) ? ends[next(3)] : "");
        }
        // The expectation comes from splitLines, which is checked above, keeping only the lines
        // without '#'.
        std::vector<QByteArray> expected;
        for (const QByteArray& line : tarmis::statview::splitLines(bytes))
            if (!line.contains('#'))
                expected.push_back(line);
        const tarmis::statview::ShownLines shown(bytes);
        ASSERT_EQ(shown.count(), int(expected.size()));
        for (int i = 0; i < shown.count(); ++i)
            ASSERT_EQ(shown.line(i).toByteArray(), expected[size_t(i)]) << i;
    }
}

// The window as built has 17 columns and two rows. Row 0 is hidden because the horizontal header
// shows the titles.
TEST_F(StatWindowTest, WindowAsCreated)
{
    EXPECT_EQ(fm->objectName(), "fmStat");
    EXPECT_EQ(fm->windowTitle(), "Просмотр статистики");
    EXPECT_FALSE(fm->isVisible());
    EXPECT_EQ(fm->size(), QSize(603, 258));
    EXPECT_EQ(fm->minimumSize(), fm->maximumSize());
    EXPECT_FALSE(fm->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(fm->StringGrid1->geometry(), QRect(8, 16, 585, 193));
    EXPECT_EQ(fm->StringGrid1->columnCount(), 17);
    EXPECT_EQ(fm->StringGrid1->rowCount(), 2);
    EXPECT_EQ(fm->StringGrid1->rowHeight(1), 20);
    EXPECT_EQ(fm->StringGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(fm->btOpenStatFile->text(), "Открыть файл статистики");
    EXPECT_EQ(fm->btOpenStatFile->geometry(), QRect(8, 224, 153, 25));
    // The titles stay in view while the rows scroll.
    EXPECT_FALSE(fm->StringGrid1->horizontalHeader()->isHidden());
    EXPECT_TRUE(fm->StringGrid1->isRowHidden(0));
}

// What the logger writes, the window shows: every value under its title.
TEST_F(StatWindowTest, ShowsALoggedFileWithEveryValueUnderItsTitle)
{
    zl::TChannelState& s = state.ChState[0];
    s.Mode = 12;  // no such mode: an empty field
    s.Valve = -1;
    s.Rele = 1;
    s.AlarmBits = 0x41;
    s.TSet = 215;
    s.TDir = -3000;
    s.TRet = 412;
    s.TOut = -57;
    s.Tp1 = 1;
    s.Tp2 = 2;
    s.TReq = 550;
    s.TVozd = 2345;
    s.Delta = -10;
    // The device clock stays the same across both ticks, so Дата and Время match in both lines,
    // while the computer time moves an hour.
    state.ClockNow = zl::TClock{0x03, 0x07, 0x09, 5, 0x05, 0x03, 0x27};
    // Called directly rather than through tick(): no failure is expected, so there is no posted
    // box to deliver.
    logger->Timer2Timer();
    s.Mode = 6;
    s.Valve = 42;
    s.TVozd = -3000;
    now = now.addSecs(3600);
    logger->Timer2Timer();

    open("517_1K_2027_03.dat");
    const auto& recs = dialogs.records();
    ASSERT_EQ(recs.size(), 1u);
    // The dialog opens on the statistics folder the window was given.
    EXPECT_EQ(recs[0].kind, Kind::OpenFile);
    EXPECT_EQ(recs[0].initial, datDir);

    const struct Column {
        const char* title;
        const char* first;
        const char* second;
    } columns[] = {
        {"Комп. дата ", "05.03.2027", "05.03.2027"},
        {"Комп.время ", "9:07:03", "10:07:03"},
        {"Дата", "05.03.27", "05.03.27"},
        {"Время", "09:07:03", "09:07:03"},
        {" Режим", "", "ОТП по ГО"},
        {" Клапан", "-1", "42"},
        {"Реле", "1", "1"},
        {"  Авария", "65", "65"},
        {" Туст.", "21,5", "21,5"},
        {" Тпод.", "???,?", "???,?"},
        {" Тобр.", "41,2", "41,2"},
        {" Тнар.", "-5,7", "-5,7"},
        {" Тп.1", "0,1", "0,1"},
        {" Тп.2", "0,2", "0,2"},
        {" Ттреб.", "55,0", "55,0"},
        {" Твозд.", "2345", "-3000"},
        {" Дельта", "-1,0", "-1,0"},
    };
    // Five rows are expected: the titles, two data lines, and the two empty rows that every load
    // adds.
    ASSERT_EQ(fm->StringGrid1->rowCount(), 5);
    for (int c = 0; c < 17; ++c) {
        SCOPED_TRACE(columns[c].title);
        EXPECT_EQ(fm->StringGrid1->cell(c, 0), columns[c].title);
        EXPECT_EQ(title(c), columns[c].title);
        // No title is cut, and no column narrower than at creation.
        EXPECT_GE(fm->StringGrid1->columnWidth(c), fm->StringGrid1->horizontalHeader()->sectionSizeHint(c));
        EXPECT_GE(fm->StringGrid1->columnWidth(c), 64);
        EXPECT_EQ(fm->StringGrid1->cell(c, 1), columns[c].first);
        EXPECT_EQ(fm->StringGrid1->cell(c, 2), columns[c].second);
        EXPECT_EQ(fm->StringGrid1->cell(c, 3), "");
        EXPECT_EQ(fm->StringGrid1->cell(c, 4), "");
    }
}

// Any file follows the same rules. Lines holding '#' are hidden, the first shown line becomes the
// titles, fields past the 17th are dropped, and two empty rows always follow.
TEST_F(StatWindowTest, AnyTextFileShowsByTheSameRules)
{
    const QStringList t = {"A", "B", "C"};
    const struct Case {
        const char* name;
        std::string bytes;
        Rows rows;
    } cases[] = {
        {"header and titles only", "#1\n#2\n#3\n#4\nA\tB\tC\n", {row(t), row({}), row({})}},
        {"CR line ends", "#h\rA\tB\tC\rx\r", {row(t), row({"x"}), row({}), row({})}},
        {"CRLF line ends", "#h\r\nA\tB\tC\r\nx\r\n", {row(t), row({"x"}), row({}), row({})}},
        {"# anywhere hides the line", "A\tB\tC\nx#y\nz\n", {row(t), row({"z"}), row({}), row({})}},
        {"an empty line is an empty row", "A\tB\tC\n\nz", {row(t), row({}), row({"z"}), row({}), row({})}},
        {"empty fields keep later values in place",
         "A\tB\tC\n\t\tz\n",
         {row(t), row({"", "", "z"}), row({}), row({})}},
        {"first 17 fields only",
         "A\tB\tC\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\n",
         {row(t),
          row({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17"}),
          row({}), row({})}},
        {"CP1251 text", cp("Режим\n Отключен\n"), {row({"Режим"}), row({" Отключен"}), row({}), row({})}},
        {"empty file", "", {row({}), row({})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("any.txt", c.bytes);
        open("any.txt");
        EXPECT_EQ(cells(), c.rows);
        // Every header section follows row 0, including columns whose title is empty.
        for (int col = 0; col < 17; ++col)
            EXPECT_EQ(title(col), c.rows[0][col]);
    }
}

// TVozd is written raw into column 15, so each line shows its own index. That gives 103 rows: the
// titles, 100 lines and two empty rows.
TEST_F(StatWindowTest, HundredDataLinesInFileOrder)
{
    state.ChannelCount = 1;
    for (int i = 0; i < 100; ++i) {
        state.ChState[0].TVozd = int16_t(i);
        logger->Timer2Timer();
    }
    open("517_1K_2027_03.dat");
    ASSERT_EQ(fm->StringGrid1->rowCount(), 103);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(fm->StringGrid1->cell(15, i + 1), QString::number(i));
}

// A load replaces the grid whole; a cancelled one leaves it be.
TEST_F(StatWindowTest, OnlyASuccessfulLoadChangesTheGrid)
{
    write("long.txt", "A\tB\n1\t2\n3\t4\n5\t6\n");
    write("short.txt", "X\n9\n");
    const Rows longRows = {row({"A", "B"}), row({"1", "2"}), row({"3", "4"}),
                           row({"5", "6"}), row({}),         row({})};
    open("long.txt");
    ASSERT_EQ(cells(), longRows);

    dialogs.clear();
    // An empty, cancelled answer leaves only the dialog's record behind: no box, and no change to
    // the grid.
    dialogs.pushFile(QString(), false);
    fm->btOpenStatFile->click();
    EXPECT_EQ(cells(), longRows) << "cancelled";
    EXPECT_EQ(dialogs.records().size(), 1u);

    // The short file replaces all six rows with four, leaving none of the long file's rows behind.
    open("short.txt");
    const Rows shortRows = {row({"X"}), row({"9"}), row({}), row({})};
    EXPECT_EQ(cells(), shortRows);
}

// Only a regular file is read. Opening a FIFO would wait for a writer for
// good (and the program would no longer end on a signal), a device such as
// /dev/zero never ends: each, also behind a link, gets a box naming the
// reason at once, and the grid stays as it was.
TEST_F(StatWindowTest, OnlyARegularFileIsRead)
{
    // The file read before any case is the grid's content that every failing case must leave in
    // place.
    write("shown.txt", "A\tB\n1\t2\n");
    const Rows shown = {row({"A", "B"}), row({"1", "2"}), row({}), row({})};
    auto at = [this](const char* name) { return path(name).toStdString(); };
    auto link = [](const std::string& to, const std::string& p) {
        return ::symlink(to.c_str(), p.c_str()) == 0;
    };
    // The socket is created once and bound only in its own case. It is closed after the loop.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    auto bindTo = [sock](const std::string& p) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (p.size() >= sizeof addr.sun_path)
            return false;
        std::copy(p.begin(), p.end(), addr.sun_path);
        return ::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    };
    // Each case makes its own path, so nothing needs removing between cases.
    const struct Case {
        const char* name;
        QString chosen;
        std::function<bool()> make;
        const char* reason;
    } cases[] = {
        {"FIFO", path("fifo.dat"), [&] { return ::mkfifo(at("fifo.dat").c_str(), 0600) == 0; },
         "на месте файла находится именованный канал"},
        {"link to a FIFO", path("fifo-link.dat"),
         [&] {
             return ::mkfifo(at("fifo2.dat").c_str(), 0600) == 0 &&
                    link(at("fifo2.dat"), at("fifo-link.dat"));
         },
         "на месте файла находится именованный канал"},
        {"/dev/zero", "/dev/zero", [] { return true; }, "на месте файла находится устройство"},
        {"link to /dev/zero", path("zero.dat"), [&] { return link("/dev/zero", at("zero.dat")); },
         "на месте файла находится устройство"},
        {"socket", path("socket.dat"), [&] { return bindTo(at("socket.dat")); },
         "на месте файла находится сокет"},
        {"folder", path("folder.txt"), [&] { return QDir().mkpath(path("folder.txt")); },
         "на месте файла находится папка"},
        {"missing file", path("missing.txt"), [] { return true; }, "файл не найден"},
        {"link to nothing", path("dangling.txt"), [&] { return link(at("missing.txt"), at("dangling.txt")); },
         "файл не найден"},
    };
    open("shown.txt");
    ASSERT_EQ(cells(), shown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The special file is made before the pick, and errno explains a failed make.
        ASSERT_TRUE(c.make()) << std::strerror(errno);
        dialogs.clear();
        open(c.chosen);
        EXPECT_EQ(cells(), shown);
        // Two records are expected: the file dialog and the error box.
        ASSERT_EQ(dialogs.records().size(), 2u);
        const auto& box = dialogs.records()[1];
        // The caption is the guard's name, not the logger's "Ошибка записи статистики".
        EXPECT_EQ(box.caption, "ZL-4170D");
        EXPECT_EQ(box.icon, zl::MsgIcon::Error);
        EXPECT_EQ(box.text, QStringLiteral("Не удалось прочитать файл %1: %2").arg(c.chosen, c.reason));
    }
    ::close(sock);
}

// A line of any length loads like a short one: a cell shows, and its column
// is sized from, the head of its text; the whole text stays the cell's.
TEST_F(StatWindowTest, AVeryLongLineShowsItsHeadInABoundedColumn)
{
    // The field is 1 MiB of 'x', far more than kShownChars, so only its head is shown.
    constexpr int kLong = 1024 * 1024;
    const std::string field(kLong, 'x');
    const int shownChars = tarmis::statview::StatModel::kShownChars;
    const struct Case {
        const char* name;
        std::string bytes;
        int row;  // of the long field, in column 0
    } cases[] = {
        {"data line", "A\tB\n" + field + "\tend\n1\t2\n", 1},
        {"title line", field + "\tend\n1\t2\n", 0},
    };
    // The window is shown so that columns are sized and grab() paints real rows.
    fm->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("long.txt", c.bytes);
        open("long.txt");
        // Only the file dialog is recorded: a long line is no error.
        ASSERT_EQ(dialogs.records().size(), 1u);
        dialogs.clear();
        StatGrid& grid = *fm->StringGrid1;
        // The cell keeps the whole text, while DisplayRole returns only the first kShownChars
        // characters.
        EXPECT_EQ(grid.cell(0, c.row).size(), kLong);
        EXPECT_EQ(grid.cell(1, c.row), "end");
        EXPECT_EQ(grid.cell(0, c.row + 1), "1");
        EXPECT_EQ(grid.cell(1, c.row + 1), "2");
        const QString head(shownChars, 'x');
        const QModelIndex index = grid.model()->index(c.row, 0);
        EXPECT_EQ(grid.model()->data(index, Qt::DisplayRole).toString(), head);
        EXPECT_EQ(title(0), c.row == 0 ? head : "A");
        // Column 0 is sized from the head alone. Column 1 keeps the default kColWidth.
        const int headWidth = grid.fontMetrics().horizontalAdvance(head);
        EXPECT_GE(grid.columnWidth(0), headWidth);
        EXPECT_LT(grid.columnWidth(0), 2 * headWidth);  // the header's font may be wider
        EXPECT_EQ(grid.columnWidth(1), TfmStat::kColWidth);
        EXPECT_FALSE(fm->grab().isNull());
    }
}

// A file of more rows than the view holds itself (short, empty, "#" and
// long lines): the scroll bar reaches every row, each screen shows its own
// lines in order, the current cell stays on its line, and a load after it
// shows the new file alone from its top.
TEST_F(StatWindowTest, AFileOfManyShortLinesShowsEveryRowWhereverItScrolls)
{
    // The file must stay above StatGrid::kAllRowsUpTo, whatever that constant is set to.
    constexpr int kLines = 250000;
    static_assert(kLines > StatGrid::kAllRowsUpTo);
    std::string bytes = "A\tB\n";
    QStringList shown = {"A"};  // column 0 of each grid row
    int longRow = 0;            // the last of the lines over 255 bytes
    for (int i = 0; i < kLines; ++i) {
        // Every thousandth line from 500 on is hidden and gets no grid row. Lines with i % 7 == 3
        // are empty and alternate between LF and CRLF.
        if (i % 1000 == 500) {
            bytes += "#hidden\n";
        } else if (i % 7 == 3) {
            bytes += i % 2 ? "\n" : "\r\n";
            shown.append("");
        } else {
            // Lines with i % 10000 == 9 get 300 'y' added. The last one, 249999, is 306 bytes
            // long.
            const std::string text = std::to_string(i) + (i % 10000 == 9 ? std::string(300, 'y') : "");
            if (text.size() > 255)
                longRow = int(shown.size());
            bytes += text + "\tb\n";
            shown.append(QString::fromStdString(text).left(tarmis::statview::StatModel::kShownChars));
        }
    }
    // These are the two empty rows that end every load.
    shown.append({"", ""});
    write("many.txt", bytes);
    fm->show();
    open("many.txt");
    StatGrid& grid = *fm->StringGrid1;
    ASSERT_EQ(grid.rowCount(), shown.size());
    EXPECT_EQ(title(0), "A");

    // What the screen shows, row by row from the top: (grid row, column 0).
    auto screen = [&grid] {
        std::vector<std::pair<int, QString>> rows;
        for (int y = 1; y + StatGrid::kRowHeight <= grid.viewport()->height(); y += StatGrid::kRowHeight) {
            const QModelIndex index = grid.indexAt(QPoint(1, y));
            rows.emplace_back(grid.statModel().gridRow(index.row()), index.data().toString());
        }
        return rows;
    };
    auto expectScreenFrom = [&](int top) {
        // Lets the view lay out after a scroll before it is sampled.
        QCoreApplication::processEvents();
        const auto rows = screen();
        ASSERT_GE(rows.size(), 5u);
        for (size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(rows[k].first, top + int(k));
            EXPECT_EQ(rows[k].second, shown[top + int(k)]);
        }
    };
    QCoreApplication::processEvents();  // the view lays out its rows
    QScrollBar* bar = grid.verticalScrollBar();
    // The page is the number of whole rows on screen.
    const int page = int(screen().size());
    const struct Case {
        const char* name;
        int value;
        int top;
    } cases[] = {
        {"start", 0, 1},
        {"middle", 123456, 123457},
        {"past a long line", longRow - 3, longRow - 2},
        {"end", bar->maximum(), grid.rowCount() - page},
        {"back to the start", 0, 1},
    };
    // The range counts the rows without the hidden title, less one page, so the end case shows the
    // last page.
    EXPECT_EQ(bar->maximum(), grid.rowCount() - 1 - page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(c.value);
        EXPECT_EQ(grid.topRow(), c.top);
        expectScreenFrom(c.top);
        EXPECT_FALSE(fm->grab().isNull());
    }
    // Every 997th row is checked. Column 1 is "B" in the titles, empty on empty lines and "b"
    // everywhere else.
    for (int row = 0; row < grid.rowCount(); row += 997) {
        SCOPED_TRACE(row);
        ASSERT_EQ(grid.cell(0, row).left(tarmis::statview::StatModel::kShownChars), shown[row]);
        ASSERT_EQ(grid.cell(1, row), row == 0 ? "B" : shown[row].isEmpty() ? "" : "b");
    }
    EXPECT_EQ(grid.cell(0, longRow).size(), 300 + 6);
    EXPECT_EQ(grid.cell(1, longRow), "b");

    // The current cell moves with its line while the user scrolls.
    bar->setValue(5000);
    // With the bar at 5000 the top row is 5001, so the third row on screen is row 5003.
    grid.setCurrentIndex(grid.indexAt(QPoint(1, 2 * StatGrid::kRowHeight + 1)));
    const int picked = grid.statModel().gridRow(grid.currentIndex().row());
    EXPECT_EQ(picked, 5003);
    // Scrolling by one row moves the screen, but the current cell stays on the same grid row.
    bar->setValue(5001);
    EXPECT_EQ(grid.statModel().gridRow(grid.currentIndex().row()), picked);
    EXPECT_EQ(grid.topRow(), 5002);
    auto key = [&grid](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(&grid, &press);
    };
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.statModel().gridRow(grid.currentIndex().row()), grid.rowCount() - 1);
    expectScreenFrom(grid.rowCount() - page);
    key(Qt::Key_Up);
    EXPECT_EQ(grid.statModel().gridRow(grid.currentIndex().row()), grid.rowCount() - 2);
    // Ctrl+Home goes to row 1, since row 0 is hidden.
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.statModel().gridRow(grid.currentIndex().row()), 1);
    expectScreenFrom(1);
    // From row 1, page+3 steps down reach row page+4. Keeping that row as the last one visible
    // puts row 5 at the top.
    for (int i = 0; i < page + 3; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(grid.statModel().gridRow(grid.currentIndex().row()), page + 4);
    expectScreenFrom(5);

    // Loading after a deep scroll puts the view back at the top, with a four-row model.
    bar->setValue(100000);
    write("short.txt", "X\n9\n");
    open("short.txt");
    EXPECT_EQ(cells(), (Rows{row({"X"}), row({"9"}), row({}), row({})}));
    EXPECT_EQ(grid.topRow(), 1);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 4);
}

TEST_F(StatWindowTest, DialogStartsInTheFolderBesideTheProgram)
{
    // Without a folder argument, the window starts in the dat folder beside the program, the same
    // place StatLogger::defaultDatDir() names.
    TfmStat beside(dialogs, guard);
    beside.btOpenStatFile->click();
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].initial, QCoreApplication::applicationDirPath() + "/dat");
    EXPECT_EQ(dialogs.records()[0].initial, tarmis::StatLogger::defaultDatDir());
}

}  // namespace
