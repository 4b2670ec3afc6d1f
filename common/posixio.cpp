#include "posixio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zl {

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

int openRegularFile(const char* path, int flags, struct stat& st, bool& notRegular, mode_t mode)
{
    notRegular = false;
    if (::stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            notRegular = true;
            return -1;
        }
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        return -1;
    }
    // Something may have taken the path since the look.
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        notRegular = true;
    else if (const int fl = ::fcntl(fd, F_GETFL); fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)
        err = errno;
    if (err == 0 && !notRegular)
        return fd;
    ::close(fd);
    errno = err;
    return -1;
}

}  // namespace zl
