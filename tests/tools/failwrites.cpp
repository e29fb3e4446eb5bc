// SPDX-License-Identifier: GPL-3.0-or-later
// A library for LD_PRELOAD that makes a program's writes under one folder fail
// as a full disk makes them fail, with ENOSPC, while every other file works:
//
//   KVIR_FAIL_UNDER=/some/folder/   files whose path begins with this
//   KVIR_FAIL_CALL=write            write() fails (the default)
//   KVIR_FAIL_CALL=fsync            write() works, fsync() and fdatasync() fail,
//                                   as on a disk that runs out at write-back
//
// A file size limit cannot stand in here: it gives EFBIG, not ENOSPC, and it
// never makes a sync fail.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

namespace {

bool failing(int fd, const char *call)
{
    const char *under = std::getenv("KVIR_FAIL_UNDER");
    if (!under || !*under)
        return false;
    const char *wanted = std::getenv("KVIR_FAIL_CALL");
    if (std::strcmp(wanted && *wanted ? wanted : "write", call) != 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return std::strncmp(path, under, std::strlen(under)) == 0;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (failing(fd, "write")) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, count);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (failing(fd, "fsync")) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    if (failing(fd, "fsync")) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd);
}

} // extern "C"
