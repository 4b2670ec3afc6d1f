// The INI file: what other programs or people put in it survives our writes.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cp1251.h"
#include "file_size_limit.h"
#include "inifile.h"

namespace {

namespace fs = std::filesystem;

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { path = dir.path().toStdString() + "/tarmis.INI"; }
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    std::string read() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    std::string path;
};

std::string cp(const char* utf8) { return zl::cp1251::fromUtf8(utf8); }

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every entry under root (links not followed), relative to root.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.insert(e.path().lexically_relative(root).string());
    return names;
}

mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// One edit of an existing file: what it holds, what we read and write, and
// the bytes it must hold afterwards.
struct Edit {
    const char* name;
    std::string before;
    struct Read {
        const char* section;
        const char* key;
        const char* value;
    };
    std::vector<Read> reads;
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    std::vector<Write> writes;
    std::string after;
};

TEST_F(IniTest, KeepsForeignContentAndCaseInsensitiveNames)
{
    // A Windows-made file: CR LF, a foreign section with Cyrillic, comments,
    // odd spacing, a key we do not know, and a last line without an ending.
    const std::string before =
        cp("; настройки\r\n"
           "[general]\r\n"
           "LEFT = 100\r\n"
           "Unknown=Котельная №1\r\n"
           "top=200\r\n"
           "\r\n"
           "[Общие]\r\n"
           "Ключ=Значение\r\n"
           "[Other]\r\n"
           "x=1");
    write(before);
    {
        zl::IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("General", "Left", 0), 100);
        EXPECT_EQ(ini.ReadInteger("GENERAL", "Top", 0), 200);
        EXPECT_EQ(ini.ReadString("общие", "КЛЮЧ", ""), "Значение");
        EXPECT_EQ(ini.ReadString("General", "unknown", ""), "Котельная №1");
        EXPECT_EQ(ini.ReadInteger("General", "COM port", 7), 7);  // missing: default
        ini.WriteInteger("General", "Left", 397);
        ini.WriteInteger("General", "COM port", 3);
        ini.WriteInteger("General", "Interval", 5);
        ini.WriteString("Other", "y", "Да");
        ASSERT_TRUE(ini.UpdateFile()) << ini.lastError();
    }
    const std::string after =
        cp("; настройки\r\n"
           "[general]\r\n"
           "LEFT =397\r\n"
           "Unknown=Котельная №1\r\n"
           "top=200\r\n"
           "COM port=3\r\n"
           "Interval=5\r\n"
           "\r\n"
           "[Общие]\r\n"
           "Ключ=Значение\r\n"
           "[Other]\r\n"
           "x=1\r\n"
           "y=Да\r\n");
    EXPECT_EQ(read(), after);
    // Read back as written, through a fresh object.
    zl::IniFile again(path);
    EXPECT_EQ(again.ReadInteger("General", "Left", 0), 397);
    EXPECT_EQ(again.ReadString("Other", "Y", ""), "Да");
    EXPECT_EQ(folder(), QStringList{"tarmis.INI"});
}

TEST_F(IniTest, NewFileHoldsTheSectionInWriteOrder)
{
    zl::IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("General", "Left", 397), 397);
    ini.WriteInteger("General", "Left", 397);
    ini.WriteInteger("General", "Top", -5);
    ini.WriteInteger("General", "COM port", 0);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(read(), "[General]\nLeft=397\nTop=-5\nCOM port=0\n");
}

TEST_F(IniTest, ValueThatIsNoIntegerGivesTheDefault)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+3", 3},
        {"$1F", 31},
        {"0x10", 16},
        {"300", 300},
        {"abc", -1},
        {"", -1},
        {"12abc", -1},
        {"1.5", -1},
        {"1 2", -1},
        {"-", -1},
        {"$", -1},
        {"99999999999", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -1},
    };
    std::string text = "[General]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
    write(text);
    zl::IniFile ini(path);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger("General", "k" + std::to_string(i), -1), cases[i].expected)
            << '"' << cases[i].text << '"';
}

// A write that fails half-way leaves the old file whole and no stray file.
TEST_F(IniTest, FailedWriteKeepsTheOldFile)
{
    const std::string before = "[General]\nLeft=1\n";
    write(before);
    zl::IniFile ini(path);
    ini.WriteString("General", "Long", std::string(4096, 'x'));

    // A file size limit makes write() fail even for root.
    bool ok = true;
    {
        zltest::FileSizeLimit limit(1024);
        ok = ini.UpdateFile();
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(ini.lastError(), "превышен допустимый размер файла");
    EXPECT_EQ(read(), before);
    EXPECT_EQ(folder(), QStringList{"tarmis.INI"});

    // A folder that is not there cannot take the file either.
    zl::IniFile nowhere(dir.path().toStdString() + "/missing/tarmis.INI");
    nowhere.WriteInteger("General", "Left", 1);
    EXPECT_FALSE(nowhere.UpdateFile());
    EXPECT_EQ(nowhere.lastError(), "папка не найдена");

    // And the same object writes fine once the limit is gone.
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_EQ(zl::IniFile(path).ReadString("General", "Long", ""), std::string(4096, 'x'));
}

// A settings file kept elsewhere and linked in: the save goes to the file the
// link names and the link stays, however the link is spelt.
TEST_F(IniTest, SavingThroughALinkWritesTheLinkedFileAndKeepsTheLink)
{
    // "@" in a link's text stands for the case's own folder.
    const struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link -> text
        const char* open;
        const char* real;
        bool realExists;
    } cases[] = {
        {"absolute link", {{"tarmis.INI", "@/data/real.INI"}}, "tarmis.INI", "data/real.INI", true},
        {"relative link", {{"tarmis.INI", "data/real.INI"}}, "tarmis.INI", "data/real.INI", true},
        {"relative link out of its folder",
         {{"conf/tarmis.INI", "../data/real.INI"}},
         "conf/tarmis.INI",
         "data/real.INI",
         true},
        {"chain, each hop relative to its own folder",
         {{"tarmis.INI", "conf/one.INI"},
          {"conf/one.INI", "@/conf/two.INI"},
          {"conf/two.INI", "../data/real.INI"}},
         "tarmis.INI",
         "data/real.INI",
         true},
        {"dangling link", {{"tarmis.INI", "data/real.INI"}}, "tarmis.INI", "data/real.INI", false},
        {"dangling chain",
         {{"tarmis.INI", "conf/one.INI"}, {"conf/one.INI", "../data/new.INI"}},
         "tarmis.INI",
         "data/new.INI",
         false},
    };
    const std::string before = "[General]\nLeft=1\n; kept\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path base = fs::path(dir.path().toStdString()) / std::to_string(i);
        fs::create_directories(base / "data");
        fs::create_directories(base / "conf");
        if (c.realExists)
            std::ofstream(base / c.real, std::ios::binary) << before;
        std::set<std::string> expected{"data", "conf", c.real};
        for (const auto& [link, text] : c.links) {
            std::string t = text;
            if (t[0] == '@')
                t = base.string() + t.substr(1);
            fs::create_symlink(t, base / link);
            expected.insert(link);
        }

        zl::IniFile ini((base / c.open).string());
        EXPECT_EQ(ini.ReadInteger("General", "Left", 0), c.realExists ? 1 : 0);
        ini.WriteInteger("General", "Left", 2);
        ini.WriteInteger("General", "Top", 3);
        ASSERT_TRUE(ini.UpdateFile()) << ini.lastError();

        for (const auto& [link, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(base / link)) << link;
            const std::string t = fs::read_symlink(base / link).string();
            EXPECT_EQ(t, text[0] == '@' ? base.string() + (text.c_str() + 1) : text) << link;
        }
        EXPECT_FALSE(fs::is_symlink(base / c.real));
        EXPECT_EQ(slurp(base / c.real),
                  c.realExists ? "[General]\nLeft=2\n; kept\nTop=3\n" : "[General]\nLeft=2\nTop=3\n");
        EXPECT_EQ(zl::IniFile((base / c.open).string()).ReadInteger("General", "Top", 0), 3);
        EXPECT_EQ(tree(base), expected);
    }

    // Links that go round in a circle name no file: the save fails and leaves them.
    const fs::path loop = fs::path(dir.path().toStdString()) / "loop";
    fs::create_directories(loop);
    fs::create_symlink("b.INI", loop / "a.INI");
    fs::create_symlink("a.INI", loop / "b.INI");
    zl::IniFile ini((loop / "a.INI").string());
    ini.WriteInteger("General", "Left", 1);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.lastError().empty());
    EXPECT_EQ(tree(loop), (std::set<std::string>{"a.INI", "b.INI"}));
    EXPECT_EQ(fs::read_symlink(loop / "a.INI"), "b.INI");
}

// The user protected the file: the save is refused and says why. Root may
// write anything, so a file with no write bit at all counts as protected too.
TEST_F(IniTest, ReadOnlyFileIsRefusedAndLeftAlone)
{
    const struct Case {
        const char* name;
        mode_t mode;
        bool throughLink;
    } cases[] = {
        {"readable by all", 0444, false},
        {"owner only", 0400, false},
        {"behind a link", 0444, true},
    };
    const std::string before = "[General]\nLeft=1\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path base = fs::path(dir.path().toStdString()) / std::to_string(i);
        fs::create_directories(base);
        const fs::path real = base / "real.INI";
        std::ofstream(real, std::ios::binary) << before;
        ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
        fs::path open = real;
        if (c.throughLink) {
            open = base / "tarmis.INI";
            fs::create_symlink("real.INI", open);
        }
        const std::set<std::string> entries = tree(base);

        zl::IniFile ini(open.string());
        ini.WriteInteger("General", "Left", 2);
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(ini.lastError(), "файл только для чтения");
        EXPECT_EQ(slurp(real), before);
        EXPECT_EQ(modeOf(real), c.mode);
        EXPECT_EQ(tree(base), entries);
        EXPECT_EQ(fs::is_symlink(open), c.throughLink);

        // Once the user allows it, the same object saves.
        ASSERT_EQ(::chmod(real.c_str(), c.mode | S_IWUSR), 0);
        ASSERT_TRUE(ini.UpdateFile()) << ini.lastError();
        EXPECT_EQ(slurp(real), "[General]\nLeft=2\n");
    }
}

// A user may rename over a file they may not write, if the folder lets them:
// the save must still refuse. Checked as an ordinary user in a child process.
TEST_F(IniTest, FileTheUserMayNotWriteIsRefusedThoughTheFolderAllowsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    const fs::path base = fs::path(dir.path().toStdString()) / "shared";
    fs::create_directories(base);
    ASSERT_EQ(::chmod(dir.path().toUtf8().constData(), 0755), 0);
    ASSERT_EQ(::chmod(base.c_str(), 0777), 0);
    const fs::path file = base / "tarmis.INI";
    const std::string before = "[General]\nLeft=1\n";
    std::ofstream(file, std::ios::binary) << before;
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        zl::IniFile ini(file.string());
        ini.WriteInteger("General", "Left", 2);
        if (ini.UpdateFile())
            ::_exit(1);
        ::_exit(ini.lastError() == "файл только для чтения" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: another error, 3: no user change";
    EXPECT_EQ(slurp(file), before);
    EXPECT_EQ(tree(base), std::set<std::string>{"tarmis.INI"});
}

// What sits at the settings file's place but is no settings file (a FIFO, a
// device, a huge file) is neither waited on nor read whole, and never written:
// the program starts with its defaults and the save is refused. Each case
// runs in a child with an alarm, so a read that blocks fails instead of
// hanging the tests.
TEST_F(IniTest, OnlyARegularFileOfSaneSizeIsReadAndNothingElseIsWritten)
{
    const fs::path base = fs::path(dir.path().toStdString());
    // Root may create device nodes: make our own /dev/zero, so that a save
    // that got through would hit a node of ours and never the system's.
    auto zeroDevice = [&](const fs::path& at) {
        const fs::path node = base / "zero";
        if (!fs::exists(node) && ::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0)
            return false;
        fs::create_symlink(node, at);
        return true;
    };
    const struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // false: skip the save
        bool readFirst;                             // the file is read, then replaced before the save
        fs::file_type after;                        // what stands at the file's place at the end
    } cases[] = {
        {"FIFO", [](const fs::path& at) { return ::mkfifo(at.c_str(), 0644) == 0; }, false,
         fs::file_type::fifo},
        {"link to a zero device",
         [&](const fs::path& at) {
             if (zeroDevice(at))
                 return true;
             fs::create_symlink("/dev/zero", at);
             return ::geteuid() != 0;  // root could rename over the system's node
         },
         false, fs::file_type::symlink},
        {"larger than any settings file",
         [](const fs::path& at) {
             std::ofstream(at, std::ios::binary) << "[General]\nLeft=5\n"
                                                 << std::string(size_t(zl::IniFile::kMaxSize), ';');
             return true;
         },
         false, fs::file_type::regular},
        {"replaced by a FIFO after the read",
         [](const fs::path& at) {
             fs::remove(at);
             return ::mkfifo(at.c_str(), 0644) == 0;
         },
         true, fs::file_type::fifo},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path folder = base / std::to_string(i);
        fs::create_directories(folder);
        const fs::path ini = folder / "tarmis.INI";
        bool save = true;
        if (c.readFirst)
            std::ofstream(ini, std::ios::binary) << "[General]\nLeft=5\n";
        else
            save = c.make(ini);
        const std::set<std::string> before = tree(folder);
        const auto sizeBefore = fs::is_regular_file(ini) ? fs::file_size(ini) : 0;

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(20);  // far beyond a read that does not block
            zl::IniFile file(ini.string());
            if (c.readFirst) {
                if (file.ReadInteger("General", "Left", 397) != 5 || !c.make(ini))
                    ::_exit(4);
            } else if (file.ReadInteger("General", "Left", 397) != 397) {
                ::_exit(1);
            }
            if (!save)
                ::_exit(0);
            file.WriteInteger("General", "Left", 2);
            if (file.UpdateFile())
                ::_exit(2);
            ::_exit(file.lastError().empty() ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " (14: it blocked)";
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "1: not the defaults, 2: saved, 3: no reason given, 4: the plain file was not read";
        EXPECT_EQ(tree(folder), before);
        EXPECT_EQ(fs::symlink_status(ini).type(), c.after);
        if (c.after == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(ini), sizeBefore);
        }
    }
}

// A settings file that is there but cannot be read whole must not be
// replaced by our defaults: the program starts with them, the save is
// refused with the reason, and the file keeps its bytes. Each case runs in a
// child, which becomes an ordinary user where needed (root reads whatever
// it likes) or lowers its limit of open files; the kernel fails the read of
// /proc/self/mem at its start, and a read that fails halfway is put in the
// place of read(2).
TEST_F(IniTest, AFileThatCannotBeReadIsRefusedAndKeepsItsBytes)
{
    const bool root = ::geteuid() == 0;
    const uid_t user = 65534;
    const std::string before = "[General]\nCOM port=7\nInterval=15\n";
    enum class Child { AsIs, OrdinaryUser, NoFreeDescriptor };
    const struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;  // after tarmis.INI is written
        Child child;
        zl::IniFile::Reader read;
        const char* reason;
        mode_t mode = 0644;  // of the file, kept
    } cases[] = {
        {"no read permission (mode 0200)",
         [&](const fs::path& folder) {
             ASSERT_EQ(::chmod((folder / "tarmis.INI").c_str(), 0200), 0);
             if (root)
                 ASSERT_EQ(::chown((folder / "tarmis.INI").c_str(), user, user), 0);
         },
         Child::OrdinaryUser, {}, "нет прав на чтение", 0200},
        {"a folder that may not be searched",
         [](const fs::path& folder) { ASSERT_EQ(::chmod(folder.c_str(), 0600), 0); }, Child::OrdinaryUser, {},
         "нет прав на чтение"},
        {"too many open files", [](const fs::path&) {}, Child::NoFreeDescriptor, {},
         "открыто слишком много файлов"},
        {"the kernel fails the first read",
         [](const fs::path& folder) {
             fs::remove(folder / "tarmis.INI");
             fs::create_symlink("/proc/self/mem", folder / "tarmis.INI");
         },
         Child::AsIs, {}, "ошибка ввода-вывода"},
        {"a read fails halfway", [](const fs::path&) {}, Child::AsIs,
         [calls = 0](int fd, void* buf, size_t count) mutable -> ssize_t {
             if (calls++ == 0)
                 return ::read(fd, buf, std::min<size_t>(count, 12));
             errno = EIO;
             return -1;
         },
         "ошибка ввода-вывода"},
    };
    const fs::path base = dir.path().toStdString();
    if (root)  // the ordinary user must reach the cases' folders
        ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path folder = base / std::to_string(i);
        fs::create_directories(folder);
        const fs::path ini = folder / "tarmis.INI";
        std::ofstream(ini, std::ios::binary) << before;
        ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);  // a save would not fail for want of a temporary file
        c.make(folder);
        struct stat made {};
        const bool link = ::lstat(ini.c_str(), &made) == 0 && S_ISLNK(made.st_mode);

        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            ::alarm(20);
            if (c.child == Child::OrdinaryUser && root && (::setgid(user) != 0 || ::setuid(user) != 0))
                ::_exit(5);
            if (c.child == Child::NoFreeDescriptor) {
                // The lowest free descriptor becomes the limit: the next open fails.
                const int lowest = ::open("/dev/null", O_RDONLY);
                ::close(lowest);
                const rlimit r{rlim_t(lowest), rlim_t(lowest)};
                if (lowest < 0 || ::setrlimit(RLIMIT_NOFILE, &r) != 0)
                    ::_exit(5);
            }
            zl::IniFile file(ini.string(), c.read);
            if (file.ReadInteger("General", "COM port", 0) != 0 || file.ReadInteger("General", "Interval", 1) != 1)
                ::_exit(1);
            file.WriteInteger("General", "COM port", 0);
            file.WriteInteger("General", "Interval", 1);
            if (file.UpdateFile())
                ::_exit(2);
            const std::string& why = file.lastError();
            if (::write(pipeFds[1], why.data(), why.size()) != ssize_t(why.size()))
                ::_exit(6);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string why;
        char buf[256];
        for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
            why.append(buf, size_t(n));
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not the defaults, 2: saved, 5: the case could not be arranged";
        EXPECT_EQ(why, std::string("файл настроек не удалось прочитать (") + c.reason + ")");

        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        EXPECT_EQ(tree(folder), std::set<std::string>{"tarmis.INI"}) << "no file beside it";
        if (link) {
            EXPECT_EQ(fs::read_symlink(ini), "/proc/self/mem");
        } else {
            EXPECT_EQ(modeOf(ini), c.mode);
            ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
            EXPECT_EQ(slurp(ini), before);
        }
    }
}

// Nothing at the path is no loss: the defaults, and a new file where one can
// be made. A missing folder (or a file in place of one) is told at the save.
TEST_F(IniTest, NothingAtThePathGivesTheDefaults)
{
    const fs::path base = dir.path().toStdString();
    std::ofstream(base / "plain", std::ios::binary) << "x";
    fs::create_symlink("gone/real.INI", base / "dangling.INI");
    const struct Case {
        const char* name;
        fs::path path;
        const char* reason;  // of the failed save; nullptr: saved
        fs::path written;
    } cases[] = {
        {"no file", base / "tarmis.INI", nullptr, base / "tarmis.INI"},
        {"a link that leads nowhere", base / "dangling.INI", "папка не найдена", {}},
        {"no such folder", base / "missing" / "tarmis.INI", "папка не найдена", {}},
        {"a file in place of the folder", base / "plain" / "tarmis.INI", "папка не найдена", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zl::IniFile ini(c.path.string());
        EXPECT_EQ(ini.ReadInteger("General", "COM port", 0), 0);
        ini.WriteInteger("General", "COM port", 3);
        if (!c.reason) {
            ASSERT_TRUE(ini.UpdateFile()) << ini.lastError();
            EXPECT_EQ(slurp(c.written), "[General]\nCOM port=3\n");
        } else {
            EXPECT_FALSE(ini.UpdateFile());
            EXPECT_EQ(ini.lastError(), c.reason);
        }
    }
}

// Whatever a save writes, the next start reads: a file at the size limit is
// read, and a save that would grow it past the limit is refused with the
// reason and leaves the old file, which the next start reads again.
TEST_F(IniTest, EveryFileASaveWritesIsReadAtTheNextStart)
{
    const size_t limit = size_t(zl::IniFile::kMaxSize);
    struct Case {
        const char* name;
        size_t size;  // of the file before, byte-order mark included
        bool bom;
        const char* key;    // written in [General]
        const char* value;  // "Left" holds 5 before
        bool saved;
    };
    const Case cases[] = {
        {"at the limit, same length", limit, false, "Left", "6", true},
        {"at the limit, one byte more", limit, false, "Left", "10", false},
        {"one byte under, one byte more: at the limit", limit - 1, false, "Left", "10", true},
        {"one byte under, two bytes more", limit - 1, false, "Left", "100", false},
        {"one byte under, a new key", limit - 1, false, "Top", "59", false},
        {"with a byte-order mark at the limit, same length", limit, true, "Left", "6", true},
        {"with a byte-order mark at the limit, one byte more", limit, true, "Left", "10", false},
        {"small, a new key", 64, false, "Top", "59", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The head, then one comment line that fills the file to its size.
        const std::string head = std::string(c.bom ? "\xEF\xBB\xBF" : "") + "[General]\nLeft=5\n";
        const std::string before = head + ";" + std::string(c.size - head.size() - 2, 'x') + "\n";
        ASSERT_EQ(before.size(), c.size);
        write(before);

        zl::IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("General", "Left", 397), 5) << "the file was read";
        ini.WriteString("General", c.key, c.value);
        EXPECT_EQ(ini.UpdateFile(), c.saved);
        if (c.saved) {
            EXPECT_LE(read().size(), limit);
        } else {
            EXPECT_EQ(ini.lastError(), "файл настроек слишком велик");
            EXPECT_EQ(read(), before);
        }
        EXPECT_EQ(folder(), QStringList{"tarmis.INI"});

        const zl::IniFile next(path);
        const std::string old = std::string(c.key) == "Left" ? "5" : "";
        EXPECT_EQ(next.ReadString("General", c.key, ""), c.saved ? c.value : old);
        EXPECT_EQ(next.ReadInteger("General", "Left", 397),
                  std::string(c.key) == "Left" && c.saved ? std::stoi(c.value) : 5);
    }
}

// The rewritten file is a new inode: it must carry the old one's mode and owner.
TEST_F(IniTest, RewriteKeepsModeAndOwner)
{
    const mode_t modes[] = {0600, 0640, 0664, 0604, 0666};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(mode);
        write("[General]\nLeft=1\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        zl::IniFile ini(path);
        ini.WriteInteger("General", "Left", 2);
        ASSERT_TRUE(ini.UpdateFile()) << ini.lastError();
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(read(), "[General]\nLeft=2\n");
    }

    // Root saving a user's file leaves it the user's.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing the owner needs root";
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    zl::IniFile ini(path);
    ini.WriteInteger("General", "Left", 3);
    ASSERT_TRUE(ini.UpdateFile()) << ini.lastError();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

void checkEdits(const std::string& path, const std::vector<Edit>& cases)
{
    for (const Edit& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        zl::IniFile ini(path);
        for (const auto& r : c.reads)
            EXPECT_EQ(ini.ReadString(r.section, r.key, "<none>"), r.value) << r.key;
        for (const auto& w : c.writes)
            ini.WriteString(w.section, w.key, w.value);
        ASSERT_TRUE(ini.UpdateFile()) << ini.lastError();
        EXPECT_EQ(slurp(path), c.after);
        zl::IniFile again(path);
        for (const auto& w : c.writes)
            EXPECT_EQ(again.ReadString(w.section, w.key, "<none>"), w.value) << w.key;
    }
}

// An editor that saves UTF-8 puts a byte-order mark before the first section.
// The file is then UTF-8 through and through, and stays so.
TEST_F(IniTest, FileWithByteOrderMarkIsReadAsUtf8AndKeepsTheMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    checkEdits(path, {
                         {"section right after the mark",
                          bom + "[General]\r\nLeft=1\r\n",
                          {{"General", "Left", "1"}},
                          {{"General", "Left", "2"}, {"General", "Top", "3"}},
                          bom + "[General]\r\nLeft=2\r\nTop=3\r\n"},
                         {"comment after the mark",
                          bom + "; настройки\n[General]\nLeft=1\n",
                          {{"General", "Left", "1"}},
                          {{"General", "Top", "3"}},
                          bom + "; настройки\n[General]\nLeft=1\nTop=3\n"},
                         {"Cyrillic names and values",
                          bom + "[Общие]\nКлюч=Значение\n",
                          {{"общие", "КЛЮЧ", "Значение"}},
                          {{"Общие", "Новый", "Котельная №1"}, {"Другие", "Ключ", "Да"}},
                          bom + "[Общие]\nКлюч=Значение\nНовый=Котельная №1\n\n[Другие]\nКлюч=Да\n"},
                     });
}

// Lines end in LF, CR LF or a lone CR (old Macintosh editors); each line keeps
// its own ending, and lines we add take the ending most of the file uses.
TEST_F(IniTest, EveryLineEndingSplitsLinesAndIsKept)
{
    checkEdits(path, {
                         {"CR only",
                          "[General]\rLeft=1\rTop=2\r",
                          {{"General", "Left", "1"}, {"General", "Top", "2"}},
                          {{"General", "Left", "5"}, {"General", "COM port", "3"}},
                          "[General]\rLeft=5\rTop=2\rCOM port=3\r"},
                         {"CR only, last line without an ending",
                          "[Other]\rx=1",
                          {{"Other", "x", "1"}},
                          {{"General", "Left", "5"}, {"Other", "y", "2"}},
                          "[Other]\rx=1\ry=2\r\r[General]\rLeft=5\r"},
                         {"mixed, CR LF most",
                          "; note\r\n[General]\rLeft=1\nTop=2\r\n\r\n[Other]\rx=1\r\n",
                          {{"General", "Left", "1"}, {"General", "Top", "2"}, {"Other", "x", "1"}},
                          {{"General", "Left", "5"}, {"General", "COM port", "3"}, {"Other", "y", "7"}},
                          "; note\r\n[General]\rLeft=5\nTop=2\r\nCOM port=3\r\n\r\n[Other]\rx=1\r\ny=7\r\n"},
                         {"mixed, CR most",
                          "[General]\rLeft=1\nTop=2\r",
                          {{"General", "Left", "1"}, {"General", "Top", "2"}},
                          {{"General", "Top", "3"}, {"General", "Interval", "5"}},
                          "[General]\rLeft=1\nTop=3\rInterval=5\r"},
                     });
}

}  // namespace
