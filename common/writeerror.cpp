#include "writeerror.h"

#include <cerrno>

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
    default: return "системная ошибка " + std::to_string(err);
    }
}

std::string notRegularFileText() { return "это не обычный файл"; }

}  // namespace zl
