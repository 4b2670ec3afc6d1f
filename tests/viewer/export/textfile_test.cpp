// The archive text file, byte for byte against files written by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "cp1251.h"
#include "file_size_limit.h"
#include "odd_files.h"
#include "ports_folder.h"
#include "sample_archive.h"
#include "textfile.h"

namespace {

using korsel::ExportFailure;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string golden(const char* name) { return readFile(std::string(ZL_GOLDEN_DIR) + "/" + name); }

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST(ArchiveTextFile, MatchesTheGoldenFilesByteForByte)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<sample::Archive>()> make;
        const char* golden;
        const char* ending;
    };
    const Case cases[] = {
        {"one channel", [] { return sample::small(1); }, "one_channel.txt", "\t\r\n\r\n"},
        {"no controller found: as one channel", [] { return sample::small(0); }, "one_channel.txt",
         "\t\r\n\r\n"},
        {"two channels", [] { return sample::small(2); }, "two_channels.txt", "\t\r\n"},
        {"before any read: titles only", [] { return sample::beforeRead(2); }, "titles_only.txt", "\t\r\n"},
    };
    zltest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto archive = c.make();
        const std::string expected = golden(c.golden);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(korsel::archiveText(archive->source), expected);
        EXPECT_TRUE(expected.ends_with(c.ending));

        const std::string path = dir.file("archive.txt");
        const auto result = korsel::saveArchiveText(archive->source, path);
        ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
        EXPECT_EQ(readFile(path), expected);
    }
}

TEST(ArchiveTextFile, RowsWithoutANumberAreLeftOut)
{
    const auto archive = sample::small(1);
    const auto lines = linesOf(korsel::archiveText(archive->source));
    std::vector<std::string> numbers;
    for (const auto& line : lines)
        if (line.find('\t') != std::string::npos)
            numbers.push_back(line.substr(0, line.find('\t')));
    // Settings slot 2 and data slots 3 and 5 hold no record.
    const std::vector<std::string> expected = {"\xB9", "1", "3", "4",
                                               "\xB9", "1", "2", "4"};  // "№" in cp1251
    EXPECT_EQ(numbers, expected);
}

TEST(ArchiveTextFile, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    auto archive = sample::small(1);
    archive->source.comment = "Котельная ✓ 中 \xFF end";
    const auto lines = linesOf(korsel::archiveText(archive->source));
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[2], zl::cp1251::fromUtf8("Место установки регулятора: Котельная ? ? ? end"));
    // Nothing after it is lost.
    EXPECT_EQ(lines.size(), linesOf(golden("one_channel.txt")).size());
}

TEST(ArchiveTextFile, ReplacesAnExistingFile)
{
    zltest::TempDir dir;
    const std::string path = dir.file("archive.txt");
    writeFile(path, std::string(5000, 'x'));
    const auto archive = sample::small(1);
    ASSERT_TRUE(korsel::saveArchiveText(archive->source, path).ok());
    EXPECT_EQ(readFile(path), golden("one_channel.txt"));
}

TEST(ArchiveTextFile, AFailedSaveNamesTheFileAndLeavesTheOldOne)
{
    enum class In { File, ReadOnlyFile, Folder, Nothing };
    struct Case {
        const char* name;
        std::string path;  // relative to the folder
        In there;          // what stands at the path before
        bool fullDisk;
        const char* reason;
    };
    const Case cases[] = {
        {"the disk fills up", "archive.txt", In::File, true, "превышен допустимый размер файла"},
        {"the folder does not exist", "missing/archive.txt", In::Nothing, false, "папка не найдена"},
        {"the file may not be written", "archive.txt", In::ReadOnlyFile, false, "нет прав на запись"},
        {"a folder of that name", "archive.txt", In::Folder, false, "на месте файла находится папка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zltest::TempDir dir;
        const std::string path = dir.file(c.path);
        const std::string old = "the old file\r\n";
        if (c.there == In::File || c.there == In::ReadOnlyFile)
            writeFile(path, old);
        if (c.there == In::ReadOnlyFile)
            std::filesystem::permissions(
                path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        if (c.there == In::Folder)
            std::filesystem::create_directory(path);
        korsel::ExportResult result;
        {
            std::optional<zltest::FileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(100);
            result = korsel::saveArchiveText(sample::small(2)->source, path);
        }
        EXPECT_EQ(result.failure, ExportFailure::File);
        EXPECT_NE(result.text.find(path), std::string::npos) << result.text;
        EXPECT_EQ(result.detail, c.reason);
        if (c.there == In::File || c.there == In::ReadOnlyFile) {
            EXPECT_EQ(readFile(path), old);
        }
        if (c.there != In::Nothing) {
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
                << "no temporary file stays behind";
        }
    }
}

// The file a link names is replaced; the link stays, and a new file gets the
// old one's permissions.
TEST(ArchiveTextFile, SavingThroughALinkReplacesTheLinkedFile)
{
    zltest::TempDir dir;
    const std::string real = dir.file("real.txt");
    writeFile(real, "old\r\n");
    std::filesystem::permissions(real, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
    std::filesystem::create_symlink("real.txt", dir.file("link.txt"));
    const auto archive = sample::small(1);
    ASSERT_TRUE(korsel::saveArchiveText(archive->source, dir.file("link.txt")).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(readFile(real), golden("one_channel.txt"));
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::others_read);
}

// Only a regular file or a new one is written: whatever else stands at the
// path, also behind a link, stays as it was, with no temporary file beside
// it, and the failure says why.
TEST(ArchiveTextFile, WhatIsNoRegularFileIsRefusedAndStays)
{
    const auto archive = sample::small(1);
    for (const zltest::odd::Case& c : zltest::odd::cases()) {
        SCOPED_TRACE(c.name);
        zltest::TempDir dir, nodes;
        const std::string path = c.make(dir.path(), nodes.path());
        if (path.empty()) {
            ADD_FAILURE() << "could not be made here";
            continue;
        }
        const auto before = zltest::odd::snapshot(path, {dir.path(), nodes.path()});

        for (const bool check : {true, false}) {
            SCOPED_TRACE(check ? "the check before the question" : "the save");
            const auto result =
                check ? korsel::checkTextTarget(path) : korsel::saveArchiveText(archive->source, path);
            EXPECT_EQ(result.failure, ExportFailure::File);
            EXPECT_EQ(result.text, "Не удалось записать файл \"" + path + "\".");
            EXPECT_EQ(result.detail, c.reason);
            EXPECT_EQ(zltest::odd::snapshot(path, {dir.path(), nodes.path()}), before);
        }
    }
}

// A link that leads nowhere is replaced by the file, as a save always did:
// nothing is made where it points, a place the user never chose.
TEST(ArchiveTextFile, ALinkThatLeadsNowhereIsReplacedByTheFile)
{
    struct Case {
        const char* name;
        const char* to;
    };
    const Case cases[] = {
        {"a new file in a folder that exists", "elsewhere/new.txt"},
        {"a file in a folder that does not exist", "missing/new.txt"},
        {"through another link", "second.txt"},
    };
    const auto archive = sample::small(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zltest::TempDir dir;
        std::filesystem::create_directory(dir.file("elsewhere"));
        std::filesystem::create_symlink("elsewhere/new.txt", dir.file("second.txt"));
        std::filesystem::create_symlink(c.to, dir.file("archive.txt"));

        const auto result = korsel::saveArchiveText(archive->source, dir.file("archive.txt"));
        ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("archive.txt"))));
        EXPECT_EQ(readFile(dir.file("archive.txt")), golden("one_channel.txt"));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("second.txt")));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("elsewhere")));
    }
}

// What appears at the name while the file is written: a name that was free
// is taken only while it still is, so what appeared stays and the save fails
// with the reason, leaving no temporary file; a file the user agreed to
// replace is replaced, whatever it holds by then.
TEST(ArchiveTextFile, AFileThatAppearsAtAFreeNameMeanwhileStays)
{
    namespace fs = std::filesystem;
    enum class Before { Nothing, File, DeadLink };
    enum class Appears { File, DeadLink };
    struct Case {
        const char* name;
        Before before;
        Appears appears;
        bool saved;
    };
    const Case cases[] = {
        {"a free name, a file appears", Before::Nothing, Appears::File, false},
        {"a free name, a link that leads nowhere appears", Before::Nothing, Appears::DeadLink, false},
        {"a link that led nowhere, a file takes its place", Before::DeadLink, Appears::File, false},
        {"a file the user agreed to replace, rewritten meanwhile", Before::File, Appears::File, true},
    };
    const auto archive = sample::small(1);
    const std::string appeared = "written by someone else\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zltest::TempDir dir;
        const std::string path = dir.file("archive.txt");
        if (c.before == Before::File)
            writeFile(path, "the old file\r\n");
        if (c.before == Before::DeadLink)
            fs::create_symlink("gone.txt", path);
        int calls = 0;
        const auto result = korsel::saveArchiveText(archive->source, path, [&] {
            ++calls;
            fs::remove(path);
            if (c.appears == Appears::File)
                writeFile(path, appeared);
            else
                fs::create_symlink("gone.txt", path);
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "no temporary file stays";
        if (c.saved) {
            ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
            EXPECT_EQ(readFile(path), golden("one_channel.txt"));
            continue;
        }
        EXPECT_EQ(result.failure, ExportFailure::File);
        EXPECT_EQ(result.text, "Не удалось записать файл \"" + path + "\".");
        EXPECT_EQ(result.detail, "файл с этим именем появился во время записи");
        if (c.appears == Appears::File) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            EXPECT_EQ(readFile(path), appeared);
        } else {
            EXPECT_EQ(fs::read_symlink(path), "gone.txt");
        }
    }
}

TEST(TxtSuffix, IsAddedOnlyToANameWithoutOne)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/home/u/archive", "/home/u/archive.txt"},
        {"/home/u/archive.txt", "/home/u/archive.txt"},
        {"/home/u/archive.csv", "/home/u/archive.csv"},
        {"/home/u/v1.2/archive", "/home/u/v1.2/archive.txt"},
        {"/home/u/.archive", "/home/u/.archive.txt"},
        {"/home/u/archive.", "/home/u/archive."},
        {"archive", "archive.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(korsel::withTxtSuffix(c.in), c.out);
    }
}

}  // namespace
