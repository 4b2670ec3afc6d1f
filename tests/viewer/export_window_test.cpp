// The text file and the two exports from korsel's window: after a real
// archive read from the simulator the file and the sheets hold what the
// window shows; every failure gives one box; while an export runs nothing
// else starts, and the buttons come back however it ends.
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "archivegrid.h"
#include "expected_layout.h"
#include "fake_calc.h"
#include "file_size_limit.h"
#include "fixture.h"
#include "odd_files.h"
#include "termination.h"
#include "textfile.h"
#include "xlsx_reader.h"

namespace {

using Kind = zl::ScriptedDialogs::Kind;

constexpr int kPort = 5;

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string cp(const std::string& utf8) { return zl::cp1251::fromUtf8(utf8); }
std::string cp(const char* utf8) { return cp(std::string(utf8)); }
std::string cp(const QString& s) { return cp(s.toStdString()); }

std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = bytes.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(bytes.substr(from, at - from));
    EXPECT_EQ(from, bytes.size()) << "the last line ends with CR LF";
    return lines;
}

// The title rows, each cell followed by a tab, as the file holds them.
const std::string kSettingsTitleLine =
    "№\tДата\tВремя\tРежим\tТип "
    "рег.\tКнак.1\tКнак.2\tТнач.от.\tТизл.от.\tКкорр.\ttц.\ttпост.\tКп\tКи\tКд\tЗащ.инт.\t";
const std::string kDataTitleLine =
    "№\tДата\tВремя\tТпод\tТобр\tТп1\tТп2\tТп\tТнар.\tТграф\tТуст\tТтреб\ttвозд\tРеле\t";

// Progress range of an export: the rows of the grids written.
int tableRows(const TMainForm& f, int channels)
{
    int rows = f.StringGrid1->table().rowCount() + f.StringGrid2->table().rowCount();
    if (channels == 2)
        rows += f.StringGrid3->table().rowCount() + f.StringGrid4->table().rowCount();
    return rows;
}

class ExportWindow : public KorselTest {
protected:
    // A controller with `channels` found at start-up (a new simulator takes
    // the port over from the one before); its archive read into the grids
    // when `read`.
    TMainForm& start(int channels, bool read = true)
    {
        sim = &addSim(kPort, [&](zlsim::SimOptions& o) {
            o.channels = channels;
            o.installation = "Котельная №2";
        });
        sim->withState([](zlsim::ControllerState& s) { s.frozen = true; });
        makeForm();
        EXPECT_EQ(link.ActivePort, kPort);
        if (read) {
            form->bt_DF_Read->click();
            EXPECT_EQ(form->StringGrid1->table().rowCount(), channels == 1 ? 8445 : 4221);
        }
        EXPECT_TRUE(dialogs.records().empty());
        sim->clearRequests();
        return *form;
    }

    // Between cases of one test: the window closed, the boxes forgotten.
    void closeForm()
    {
        if (form)
            form->close();
        form.reset();
        dialogs.clear();
        opened.clear();
    }

    // The save dialog answered with `answer` (cancelled when empty).
    void save(const std::string& answer)
    {
        if (!answer.empty())
            dialogs.pushFile(QString::fromStdString(answer));
        form->btSaveToTxt->click();
    }

    void expectButtonsEnabled(bool enabled)
    {
        for (QPushButton* b :
             {form->bt_DF_Read, form->btSaveToTxt, form->btExportToExel, form->btExportToOOo}) {
            EXPECT_EQ(b->isEnabled(), enabled) << b->objectName().toStdString();
        }
    }

    // Runs `f` at every event pump of what the next click starts.
    QTimer* duringExport(std::function<void()> f)
    {
        auto* t = new QTimer(form.get());
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, form.get(), std::move(f));
        t->start();
        return t;
    }

    zlsim::Simulator* sim = nullptr;
    zltest::TempDir dir;
};

// ---------------------------------------------------------------- text file

TEST_F(ExportWindow, AfterAReadTheTextFileIsWhatTheWindowShows)
{
    struct Case {
        int channels;
        const char* answer;  // typed in the save dialog
        const char* file;    // written
        std::string ending;
    };
    const Case cases[] = {
        {1, "archive", "archive.txt", "\t\r\n\r\n"},
        {2, "archive.txt", "archive.txt", "\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        closeForm();
        TMainForm& f = start(c.channels);
        save(dir.file(c.answer));

        ASSERT_EQ(dialogs.records().size(), 1u) << "the dialog and no box";
        const auto& d = dialogs.records()[0];
        EXPECT_EQ(d.kind, Kind::SaveFile);
        EXPECT_EQ(d.text, "txt (*.txt)");
        EXPECT_EQ(d.suffix, "txt");

        const std::string bytes = readBytes(dir.file(c.file));
        EXPECT_EQ(bytes, korsel::archiveText(f.exportSource()));
        EXPECT_TRUE(bytes.ends_with(c.ending));
        const std::vector<std::string> lines = linesOf(bytes);
        ASSERT_GT(lines.size(), 12u);
        EXPECT_EQ(lines[0], cp(f.Panels[1]->text()));
        EXPECT_EQ(lines[0], cp(c.channels == 1 ? "Тавс ЗL-41 v1.07" : "Тавс ЗL-41-2К v1.07"));
        EXPECT_EQ(lines[1], cp("Серийный номер: 1234"));
        EXPECT_EQ(lines[2], cp("Место установки регулятора: Котельная №2"));
        EXPECT_EQ(lines[3], "");
        EXPECT_EQ(lines[4], cp("Канал 1: настройки"));
        EXPECT_EQ(lines[5], cp(kSettingsTitleLine));
        EXPECT_EQ(lines[6].substr(0, 2), "1\t");
        // Four settings rows, then the data of channel 1 from its first record.
        EXPECT_EQ(lines[10], "");
        EXPECT_EQ(lines[11], cp("Канал 1: данные"));
        EXPECT_EQ(lines[12], cp(kDataTitleLine));
        std::string firstRecord;
        for (int col = 0; col < 14; ++col)
            firstRecord += cp(f.StringGrid1->cell(col, 1)) + "\t";
        EXPECT_EQ(lines[13], firstRecord);
        const bool hasChannel2 = bytes.find(cp("\r\nКанал 2: данные\r\n")) != std::string::npos;
        EXPECT_EQ(hasChannel2, c.channels == 2);
        QFile::remove(QString::fromStdString(dir.file(c.file)));
    }
}

TEST_F(ExportWindow, BeforeAnyReadTheFileHoldsTheHeadAndTheTitlesOnly)
{
    struct Case {
        const char* name;
        int channels;  // 0: no controller
    };
    const Case cases[] = {{"no controller", 0}, {"two channels", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeForm();
        if (c.channels == 0) {
            makeForm();
            dialogs.clear();  // "Регулятор не обнаружен!"
        } else {
            start(c.channels, false);
        }
        save(dir.file("titles.txt"));

        const std::string head = c.channels == 0 ? "\r\nСерийный номер: 1\r\nМесто установки регулятора: \r\n"
                                                 : form->Panels[1]->text().toStdString() +
                                                       "\r\nСерийный номер: 1234\r\n"
                                                       "Место установки регулятора: Котельная №2\r\n";
        std::string expected = head + "\r\nКанал 1: настройки\r\n" + kSettingsTitleLine +
                               "\r\n\r\nКанал 1: данные\r\n" + kDataTitleLine + "\r\n\r\n";
        if (c.channels == 2)
            expected += "Канал 2: настройки\r\n" + kSettingsTitleLine + "\r\n\r\nКанал 2: данные\r\n" +
                        kDataTitleLine + "\r\n";
        EXPECT_EQ(readBytes(dir.file("titles.txt")), cp(expected));
        EXPECT_EQ(dialogs.records().size(), 1u) << "no box";
    }
}

// Whatever stops a save, the file that was there stays as it was.
TEST_F(ExportWindow, ASaveThatDoesNotHappenLeavesTheOldFile)
{
    struct Case {
        const char* name;
        const char* answer;  // "" cancels
        std::optional<rlim_t> sizeLimit;
        std::optional<zl::MsgButton> replace;  // the question about a name the dialog did not end in .txt
        bool replaced;
    };
    const Case cases[] = {
        {"cancelled", "", {}, {}, false},
        {"disk full", "old.txt", 16, {}, false},
        {"suffix added onto an existing file, not replaced", "old", {}, zl::No, false},
        {"suffix added onto an existing file, replaced", "old", {}, zl::Yes, true},
    };
    makeForm();
    const std::string old = dir.file("old.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(old, "old contents\r\n");
        dialogs.clear();
        if (c.answer[0])
            dialogs.pushFile(QString::fromStdString(dir.file(c.answer)));
        if (c.replace)
            dialogs.pushButton(*c.replace);
        {
            std::optional<zltest::FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(*c.sizeLimit);
            form->btSaveToTxt->click();
        }

        EXPECT_EQ(readBytes(old),
                  c.replaced ? korsel::archiveText(form->exportSource()) : "old contents\r\n");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("old"))))
            << "nothing written under the name without the suffix";
        std::vector<zl::ScriptedDialogs::Record> boxes;
        for (const auto& r : dialogs.records())
            if (r.kind == Kind::Message)
                boxes.push_back(r);
        if (c.sizeLimit) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(
                boxes[0].text.startsWith(QString::fromStdString("Не удалось записать файл \"" + old + "\"")))
                << boxes[0].text.toStdString();
            EXPECT_EQ(boxes[0].caption, TMainForm::kAppTitle);
            EXPECT_EQ(boxes[0].icon, zl::MsgIcon::Error);
        } else if (c.replace) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(old)));
            EXPECT_EQ(boxes[0].buttons, zl::Yes | zl::No);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// A save onto what is no regular file (a device, a FIFO, a socket, a folder,
// also behind a link) gives one box that names the reason, without asking
// first whether to replace it, and leaves everything as it was.
TEST_F(ExportWindow, ASaveOntoWhatIsNoRegularFileSaysWhyAndChangesNothing)
{
    makeForm();
    dialogs.clear();  // "Регулятор не обнаружен!"
    for (const zltest::odd::Case& c : zltest::odd::cases()) {
        // Typed with ".txt", or without it so that the window adds it.
        for (const bool typedSuffix : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (typedSuffix ? "" : ", suffix added"));
            zltest::TempDir folder, nodes;
            const std::string path = c.make(folder.path(), nodes.path());
            if (path.empty()) {
                ADD_FAILURE() << "could not be made here";
                continue;
            }
            // A name without an extension gets ".txt": a node is reached
            // here only under a name that has one, or through a link.
            if (!path.ends_with(".txt"))
                continue;
            const auto before = zltest::odd::snapshot(path, {folder.path(), nodes.path()});
            dialogs.clear();
            save(typedSuffix ? path : path.substr(0, path.size() - 4));

            const std::vector<QString> boxes = boxTexts();
            ASSERT_EQ(boxes.size(), 1u) << "one box, no question";
            const auto& box = dialogs.records().back();
            EXPECT_EQ(box.text.toStdString(), "Не удалось записать файл \"" + path + "\".\n\n" + c.reason);
            EXPECT_EQ(box.caption, TMainForm::kAppTitle);
            EXPECT_EQ(box.icon, zl::MsgIcon::Error);
            EXPECT_EQ(box.buttons, zl::Ok);
            EXPECT_EQ(zltest::odd::snapshot(path, {folder.path(), nodes.path()}), before);
        }
    }
}

// The file-size limit (ulimit -f) with SIGXFSZ as the programs set it first
// thing in main, not as the test would: the save fails with one box that
// says why, and the archive read stays in the grids. With the signal's
// default action the test program itself would die here.
TEST_F(ExportWindow, PastTheFileSizeLimitASaveGivesOneBoxAndTheGridsStay)
{
    sim = &addSim(kPort, [](zlsim::SimOptions& o) { o.channels = 1; });
    sim->withState([](zlsim::ControllerState& s) { s.frozen = true; });
    TMainForm& f = makeForm();
    f.bt_DF_Read->click();
    // How the read went is for the read's tests: what it put in the grids
    // must survive the save.
    dialogs.clear();
    const std::string shown = korsel::archiveText(f.exportSource());
    const std::string path = dir.file("archive.txt");

    struct sigaction byDefault {
    }, oldPipe{}, oldSize{};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &byDefault, &oldPipe);
    ::sigaction(SIGXFSZ, &byDefault, &oldSize);
    zl::ignoreWriteSignals();
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = shown.size() / 2;
    ::setrlimit(RLIMIT_FSIZE, &small);
    save(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &oldSize, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);

    std::vector<zl::ScriptedDialogs::Record> boxes;
    for (const auto& r : dialogs.records())
        if (r.kind == Kind::Message)
            boxes.push_back(r);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromStdString("Не удалось записать файл \"" + path +
                                                    "\".\n\nпревышен допустимый размер файла"));
    EXPECT_EQ(boxes[0].caption, TMainForm::kAppTitle);
    EXPECT_EQ(boxes[0].icon, zl::MsgIcon::Error);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0) << "no temporary file";
    EXPECT_EQ(korsel::archiveText(f.exportSource()), shown);

    // Without the limit the same window saves what it shows.
    dialogs.clear();
    save(path);
    EXPECT_TRUE(dialogs.records().size() == 1u && dialogs.records()[0].kind == Kind::SaveFile);
    EXPECT_EQ(readBytes(path), shown);
}

// ---------------------------------------------------------------- spreadsheets

// What each sheet of an export holds, checked against the window's own grids.
void expectSheets(const korsel::ExportSource& source, const std::vector<zltest::SheetTexts>& sheets,
                  int channels)
{
    for (int ch = 1; ch <= channels; ++ch) {
        SCOPED_TRACE(ch);
        const zltest::SheetTexts& t = sheets[size_t(ch - 1)];
        EXPECT_EQ(t, zltest::expectedSheet(source, ch));
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.at({0, 0}), source.identity + " - Канал " + std::to_string(ch));
        EXPECT_EQ(t.at({1, 0}), "Серийный номер: 1234");
        EXPECT_EQ(t.at({2, 0}), "Место установки регулятора: Котельная №2");
        EXPECT_EQ(t.at({3, 0}), "№");
        EXPECT_EQ(t.at({3, 15}), "Защ.инт.");
        EXPECT_EQ(t.lower_bound({8, 0}), t.lower_bound({9, 0})) << "row 9 empty";
        EXPECT_EQ(t.at({9, 0}), "№");
        EXPECT_EQ(t.at({9, 13}), "Реле");
        if (ch == 1) {  // the simulator fills channel 1's last slot; channel 2 ends erased
            EXPECT_EQ(t.rbegin()->first.first + 1, channels == 1 ? 8454 : 4230);
        }
    }
}

TEST_F(ExportWindow, AnExportAfterAReadWritesWhatTheWindowShows)
{
    struct Case {
        const char* name;
        bool calc;
        int channels;
    };
    const Case cases[] = {
        {"xlsx, one channel", false, 1},
        {"xlsx, two channels", false, 2},
        {"Calc, one channel", true, 1},
        {"Calc, two channels", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeForm();
        TMainForm& f = start(c.channels);
        f.workbookFolder = QString::fromStdString(dir.path());
        zltest::OfficeLog office;
        f.newCalc = [&](std::string*) { return std::make_unique<zltest::FakeCalc>(office); };

        (c.calc ? f.btExportToOOo : f.btExportToExel)->click();

        EXPECT_TRUE(dialogs.records().empty());
        const korsel::ExportSource source = f.exportSource();
        std::vector<zltest::SheetTexts> sheets;
        if (c.calc) {
            EXPECT_TRUE(opened.empty());
            std::vector<std::string> names{"Канал 1", "Канал 2", "Sheet1"};
            if (c.channels == 1)
                names.erase(names.begin() + 1);
            EXPECT_EQ(office.sheets, names);
            for (int ch = 1; ch <= c.channels; ++ch)
                sheets.push_back(office.texts[names[size_t(ch - 1)]]);
            ASSERT_FALSE(office.calls.empty());
            EXPECT_EQ(office.calls.back(), "~") << "the wrapper is gone";
        } else {
            ASSERT_EQ(opened.size(), 1u);
            ASSERT_TRUE(QFileInfo::exists(opened[0]));
            EXPECT_TRUE(opened[0].startsWith(QString::fromStdString(dir.path()) + "/korsel-"));
            const auto xlsx = zltest::readXlsx(opened[0].toStdString());
            ASSERT_EQ(xlsx.size(), 2u);
            EXPECT_EQ(xlsx[0].name, "Канал 1");
            EXPECT_EQ(xlsx[1].name, "Канал 2");
            for (const auto& sheet : xlsx) {
                zltest::SheetTexts t;
                for (const auto& [at, cell] : sheet.cells) {
                    EXPECT_EQ(cell.type, "s");
                    t[at] = cell.text;
                }
                sheets.push_back(std::move(t));
            }
            EXPECT_EQ(sheets[1].empty(), c.channels == 1);
            QFile::remove(opened[0]);
        }
        expectSheets(source, sheets, c.channels);
        const int rows = tableRows(f, c.channels);
        EXPECT_EQ(rows, c.channels == 1 ? 5 + 8445 : 2 * (5 + 4221));
        EXPECT_EQ(f.ProgressBar1->maximum(), rows);
        EXPECT_EQ(f.ProgressBar1->value(), rows);
        expectButtonsEnabled(true);
    }
}

// Nothing that the export's event pumping delivers starts another job, and
// the bar runs over the export's own range (not the read's), for Calc too.
// A close asked for meanwhile waits for the export's end.
TEST_F(ExportWindow, WhileAnExportRunsNothingElseStartsAndACloseWaitsForItsEnd)
{
    for (const bool calc : {false, true}) {
        SCOPED_TRACE(calc ? "Calc" : "xlsx");
        closeForm();
        TMainForm& f = start(1, false);
        f.workbookFolder = QString::fromStdString(dir.path());
        zltest::OfficeLog office;
        f.newCalc = [&](std::string*) { return std::make_unique<zltest::FakeCalc>(office); };
        f.ProgressBar1->setRange(0, 270336);  // where a read leaves it
        f.ProgressBar1->setValue(270336);
        const int rows = tableRows(f, 1);

        int pumps = 0;
        QTimer* timer = duringExport([&] {
            if (pumps++ > 0)
                return;
            EXPECT_TRUE(f.isExporting());
            expectButtonsEnabled(false);
            EXPECT_EQ(f.ProgressBar1->maximum(), rows);
            EXPECT_LT(f.ProgressBar1->value(), rows);
            const size_t records = dialogs.records().size();
            for (QPushButton* b : {f.bt_DF_Read, f.btSaveToTxt, f.btExportToExel, f.btExportToOOo})
                b->click();
            f.bt_DF_ReadClick();
            f.btSaveToTxtClick();
            f.btExportToExelClick();
            f.btExportToOOoClick();
            EXPECT_EQ(dialogs.records().size(), records) << "no save dialog";
            EXPECT_TRUE(f.isExporting());
            EXPECT_FALSE(f.close());
            EXPECT_FALSE(f.isClosed());
            EXPECT_EQ(link.ActivePort, kPort);
        });
        (calc ? f.btExportToOOo : f.btExportToExel)->click();
        delete timer;

        EXPECT_GT(pumps, 0);
        EXPECT_EQ(sim->requestCount(30), 0u) << "no read started";
        EXPECT_EQ(opened.size(), calc ? 0u : 1u);
        EXPECT_EQ(std::count(office.calls.begin(), office.calls.end(), "Connect"), calc ? 1 : 0);
        EXPECT_TRUE(dialogs.records().empty());
        EXPECT_FALSE(f.isExporting());
        EXPECT_EQ(f.ProgressBar1->value(), rows);
        expectButtonsEnabled(true);
        // The close came once the export was done: settings written, port free.
        EXPECT_TRUE(f.isClosed());
        EXPECT_EQ(link.ActivePort, 0);
        EXPECT_NE(readIni().find("COM port=5"), std::string::npos) << readIni();
        for (const QString& p : opened)
            QFile::remove(p);
    }
}

// The reason under an export's box is Russian, or there is none: never the
// workbook library's own English words.
TEST_F(ExportWindow, AFailedExportSaysWhyInRussianOrNotAtAll)
{
    struct Case {
        const char* name;
        std::function<void(TMainForm&)> arrange;
        std::optional<rlim_t> sizeLimit;
        std::string text;
    };
    const std::string missing = dir.file("missing/folder");
    const std::string workbook = korsel::kWorkbookError;
    const Case cases[] = {
        {"the folder is missing",
         [&](TMainForm& f) { f.workbookFolder = QString::fromStdString(missing); },
         {},
         workbook + "\n\nпапка не найдена"},
        {"the disk fills up", {}, 1024, workbook + "\n\nпревышен допустимый размер файла"},
        {"a cell longer than a workbook takes",
         [](TMainForm& f) { f.GroupBox2->edComment->setText(QString(40000, QLatin1Char('x'))); },
         {},
         std::string(korsel::kCellError) + "\n\nв ячейке больше 32767 знаков"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeForm();
        TMainForm& f = start(1, false);
        f.workbookFolder = QString::fromStdString(dir.path());
        if (c.arrange)
            c.arrange(f);
        {
            std::optional<zltest::FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(*c.sizeLimit);
            f.btExportToExel->click();
        }

        const std::vector<QString> boxes = boxTexts();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].toStdString(), c.text);
        const QString reason = boxes[0].section(QStringLiteral("\n\n"), 1);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(reason.contains(QRegularExpression("[A-Za-z]"))) << reason.toStdString();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0)
            << "no workbook left";
    }
}

// Every way an export can fail shows exactly one box, and everything is
// usable again afterwards.
TEST_F(ExportWindow, AFailedExportGivesOneBoxAndTheButtonsComeBack)
{
    struct Case {
        const char* name;
        bool calc;
        std::function<void(TMainForm&, zltest::OfficeLog&)> arrange;
        std::string text;  // the box starts with it
        QString caption;
        zl::MsgIcon icon;
    };
    const std::string missing = dir.file("missing/folder");
    const Case cases[] = {
        {"the workbook folder is missing", false,
         [&](TMainForm& f, zltest::OfficeLog&) { f.workbookFolder = QString::fromStdString(missing); },
         korsel::kWorkbookError, "Ошибка", zl::MsgIcon::Error},
        {"nothing opens the workbook", false,
         [&](TMainForm& f, zltest::OfficeLog&) {
             f.openWorkbook = [&](const QString& path) {
                 opened.push_back(path);
                 return false;
             };
         },
         korsel::kNoSpreadsheetProgram, "Ошибка", zl::MsgIcon::Error},
        {"the opener throws", false,
         [&](TMainForm& f, zltest::OfficeLog&) {
             f.openWorkbook = [&](const QString& path) -> bool {
                 opened.push_back(path);
                 throw std::runtime_error("no desktop session");
             };
         },
         "no desktop session", TMainForm::kAppTitle, zl::MsgIcon::Error},
        {"no office module", true,
         [](TMainForm& f, zltest::OfficeLog&) {
             f.newCalc = [](std::string* why) {
                 *why = "no module here";
                 return std::unique_ptr<korsel::CalcAutomation>();
             };
         },
         std::string(korsel::kNoOffice) + "\n\nno module here", "Error", zl::MsgIcon::None},
        {"the office cannot be reached", true, [](TMainForm&, zltest::OfficeLog& o) { o.connects = false; },
         korsel::kNoOffice, "Error", zl::MsgIcon::None},
        {"the office goes away in the middle", true,
         [](TMainForm&, zltest::OfficeLog& o) { o.failOn = "SetCellBlock#2"; },
         "com.sun.star.lang.DisposedException", TMainForm::kAppTitle, zl::MsgIcon::Error},
    };
    makeForm();
    dialogs.clear();
    TMainForm& f = *form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        opened.clear();
        f.workbookFolder = QString::fromStdString(dir.path());
        const auto keepOpener = f.openWorkbook;
        const auto keepCalc = f.newCalc;
        zltest::OfficeLog office;
        f.newCalc = [&](std::string*) { return std::make_unique<zltest::FakeCalc>(office); };
        c.arrange(f, office);

        (c.calc ? f.btExportToOOo : f.btExportToExel)->click();

        ASSERT_EQ(dialogs.records().size(), 1u);
        const auto& box = dialogs.records()[0];
        EXPECT_TRUE(box.text.startsWith(QString::fromStdString(c.text))) << box.text.toStdString();
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.buttons, zl::Ok);
        EXPECT_FALSE(f.isExporting());
        expectButtonsEnabled(true);
        if (c.calc) {
            EXPECT_TRUE(office.calls.empty() || office.calls.back() == "~") << "the wrapper released";
        } else if (!opened.empty()) {
            // The workbook stays; the box that knows it was not shown says where.
            EXPECT_TRUE(QFileInfo::exists(opened[0]));
            if (c.caption != TMainForm::kAppTitle) {
                EXPECT_TRUE(box.text.endsWith("\n\n" + opened[0]));
            }
            QFile::remove(opened[0]);
        }
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missing)));
        f.openWorkbook = keepOpener;
        f.newCalc = keepCalc;
    }
}

// ---------------------------------------------------------------- the opener

// A fake xdg-open, first on PATH for the life of this object; without a
// script, PATH holds only an empty folder, so there is no opener at all.
class FakeOpener {
public:
    explicit FakeOpener(const std::string& script) : oldPath_(qgetenv("PATH"))
    {
        const std::string bin = dir_.file("bin");
        std::filesystem::create_directory(bin);
        if (!script.empty()) {
            writeBytes(bin + "/xdg-open", "#!/bin/sh\n" + script);
            std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
            qputenv("PATH", QByteArray::fromStdString(bin) + ":" + oldPath_);
        } else {
            qputenv("PATH", QByteArray::fromStdString(bin));
        }
    }
    ~FakeOpener() { qputenv("PATH", oldPath_); }
    // A file beside the script, for what it tells the test.
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    zltest::TempDir dir_;
    QByteArray oldPath_;
};

// Lets the window's events run until `done`, for at most a generous time.
bool waitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}

// When nothing shows the workbook the box says where it is, also when the
// opener only fails after it started.
TEST_F(ExportWindow, AnOpenerThatFailsGivesTheBoxWithTheWorkbooksPath)
{
    const struct Case {
        const char* what;
        const char* script;  // the opener after "#!/bin/sh"; empty: none on PATH
    } cases[] = {
        {"the opener exits 3", "printf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/../args\"\nexit 3\n"},
        {"the opener is killed", "kill -KILL $$\n"},
        {"no opener on PATH", ""},
    };
    TMainForm& f = start(1, false);
    f.workbookFolder = QString::fromStdString(dir.path());
    f.openWorkbook = [&](const QString& path) {
        opened.push_back(path);
        return form->openInDesktop(path);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        opened.clear();
        const FakeOpener opener(c.script);
        f.btExportToExel->click();
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_TRUE(waitUntil([&] { return !dialogs.records().empty(); })) << "no box came";
        ASSERT_EQ(dialogs.records().size(), 1u);
        const auto& box = dialogs.records()[0];
        EXPECT_EQ(box.text, QString::fromUtf8(korsel::kNoSpreadsheetProgram) + "\n\n" + opened[0]);
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.icon, zl::MsgIcon::Error);
        EXPECT_TRUE(QFileInfo::exists(opened[0])) << "the workbook stays";
        if (std::string(c.what) == "the opener exits 3") {
            EXPECT_EQ(readBytes(opener.file("args")), "1\n" + opened[0].toStdString() + "\n")
                << "the path as the one argument";
        }
        EXPECT_TRUE(waitUntil([&] { return f.findChildren<QProcess*>().empty(); })) << "the opener is let go";
        expectButtonsEnabled(true);
        QFile::remove(opened[0]);
    }
}

// xdg-open may wait for the spreadsheet program to end: the window goes on
// meanwhile, and an opener that ends well gives no box.
TEST_F(ExportWindow, AnOpenerThatTakesItsTimeHoldsUpNothing)
{
    TMainForm& f = start(1, false);
    f.workbookFolder = QString::fromStdString(dir.path());
    f.openWorkbook = [&](const QString& path) {
        opened.push_back(path);
        return form->openInDesktop(path);
    };
    // Until the test says go; a window that waited for it would see exit 1.
    const FakeOpener opener(
        "go=\"$(dirname \"$0\")/../go\"\n"
        "i=0\nwhile [ ! -e \"$go\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
        "[ -e \"$go\" ]\n");
    f.btExportToExel->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_FALSE(f.isExporting());
    expectButtonsEnabled(true);
    const auto running = f.findChildren<QProcess*>();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_NE(running[0]->state(), QProcess::NotRunning);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    EXPECT_TRUE(waitUntil([&] { return ticks > 0; })) << "the window's events run";
    writeBytes(opener.file("go"), "");
    EXPECT_TRUE(waitUntil([&] { return f.findChildren<QProcess*>().empty(); }));
    EXPECT_TRUE(dialogs.records().empty());
    QFile::remove(opened[0]);
}

// Closing korsel while the opener (here standing for the spreadsheet program
// it runs) is still at work leaves it running.
TEST_F(ExportWindow, ClosingTheWindowLeavesARunningOpenerAlone)
{
    TMainForm& f = start(1, false);
    f.workbookFolder = QString::fromStdString(dir.path());
    f.openWorkbook = [&](const QString& path) {
        opened.push_back(path);
        return form->openInDesktop(path);
    };
    const FakeOpener opener("echo $$ > \"$(dirname \"$0\")/../pid\"\nexec sleep 600\n");
    f.btExportToExel->click();
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !readBytes(opener.file("pid")).empty(); }));
    const pid_t pid = std::stoi(readBytes(opener.file("pid")));
    const QString workbook = opened[0];
    closeForm();
    EXPECT_EQ(::kill(pid, 0), 0) << "still running";
    int status = 0;
    const bool stillOurs = ::waitpid(pid, &status, WNOHANG) == 0;
    ::kill(pid, SIGKILL);  // the one this test started
    if (stillOurs)
        ::waitpid(pid, &status, 0);
    EXPECT_TRUE(dialogs.records().empty());
    QFile::remove(workbook);
}

}  // namespace
