// The reason a failed save or load gives in its box: short, Russian, one per
// cause the users can act on, and the number for any other.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <sys/stat.h>

#include "writeerror.h"

namespace {

TEST(WriteErrorText, NamesEachCauseInRussian)
{
    struct Case {
        int err;
        const char* text;
    };
    const Case cases[] = {
        {ENOSPC, "нет места на диске"},
        {EDQUOT, "нет места на диске"},
        {EROFS, "файловая система только для чтения"},
        {EACCES, "нет прав на запись"},
        {EPERM, "нет прав на запись"},
        {EFBIG, "превышен допустимый размер файла"},
        {ENOENT, "папка не найдена"},
        {EIO, "ошибка ввода-вывода"},
        {EISDIR, "на месте файла находится папка"},
        {ELOOP, "символические ссылки замкнуты в круг"},
        {EMFILE, "открыто слишком много файлов"},
        {ENFILE, "открыто слишком много файлов"},
        {EXDEV, "системная ошибка 18"},
        {0, "системная ошибка 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(zl::writeErrorText(c.err), c.text);
    }
}

// A read names a missing file and a missing permission as a read; the rest
// as a write does.
TEST(ReadErrorText, NamesEachCauseAsARead)
{
    struct Case {
        int err;
        const char* text;
    };
    const Case cases[] = {
        {ENOENT, "файл не найден"},
        {EACCES, "нет прав на чтение"},
        {EPERM, "нет прав на чтение"},
        {EIO, "ошибка ввода-вывода"},
        {EMFILE, "открыто слишком много файлов"},
        {ENOTDIR, "папка не найдена"},
        {EXDEV, "системная ошибка 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(zl::readErrorText(c.err), c.text);
    }
}

TEST(WriteErrorText, NamesWhatStandsInPlaceOfARegularFile)
{
    struct Case {
        mode_t type;
        const char* text;
    };
    const Case cases[] = {
        {S_IFDIR, "на месте файла находится папка"},
        {S_IFCHR, "на месте файла находится устройство"},
        {S_IFBLK, "на месте файла находится устройство"},
        {S_IFIFO, "на месте файла находится именованный канал"},
        {S_IFSOCK, "на месте файла находится сокет"},
        {S_IFLNK, "это не обычный файл"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zl::notRegularFileText(c.type), c.text);
    }
}

}  // namespace
