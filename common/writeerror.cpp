#include "writeerror.h"

#include <cerrno>
#include <sys/stat.h>

namespace zl {

std::string writeErrorText(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return "нет места на диске";
    case EROFS: return "файловая система только для чтения";
    case EACCES:
    case EPERM: return "нет прав на запись";
    case EFBIG: return "превышен допустимый размер файла";
    case ENOENT:
    case ENOTDIR: return "папка не найдена";
    case EIO: return "ошибка ввода-вывода";
    case EISDIR: return "на месте файла находится папка";
    case ELOOP: return "символические ссылки замкнуты в круг";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    default: return "системная ошибка " + std::to_string(err);
    }
}

std::string readErrorText(int err)
{
    switch (err) {
    case ENOENT: return "файл не найден";
    case EACCES:
    case EPERM: return "нет прав на чтение";
    default: return writeErrorText(err);
    }
}

std::string notRegularFileText(mode_t mode)
{
    if (S_ISDIR(mode))
        return writeErrorText(EISDIR);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "на месте файла находится устройство";
    if (S_ISFIFO(mode))
        return "на месте файла находится именованный канал";
    if (S_ISSOCK(mode))
        return "на месте файла находится сокет";
    return "это не обычный файл";
}

}  // namespace zl
