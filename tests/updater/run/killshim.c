/* Preloaded into ZVNU by the kill test: counts the calls that change the
 * program folder (opens for writing, writes to such files, renames,
 * removals, new folders and links, mode changes) and ends the process with
 * SIGKILL right before call number ZVN_KILL_AT, so a test can stop it at any
 * point of an install or a restore. With ZVN_KILL_TRACE it notes each call;
 * on SIGTERM it ends at once. Other programs are left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int active;
static long killAt;
static long count;
static char dir[PATH_MAX];
static size_t dirLen;
static int traceFd = -1;
static char watched[4096]; /* descriptors opened for writing in the folder */

static void onTerm(int sig)
{
    (void)sig;
    syscall(SYS_exit_group, 143);
}

__attribute__((constructor)) static void setUp(void)
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const char* d = getenv("ZVN_KILL_DIR");
    if (n <= 0 || !d || strlen(d) >= sizeof dir)
        return;
    exe[n] = 0;
    const char* base = strrchr(exe, '/');
    if (strcmp(base ? base + 1 : exe, "ZVNU") != 0)
        return;
    strcpy(dir, d);
    dirLen = strlen(dir);
    const char* k = getenv("ZVN_KILL_AT");
    killAt = k ? atol(k) : 0;
    const char* t = getenv("ZVN_KILL_TRACE");
    if (t && *t)
        traceFd = (int)syscall(SYS_openat, AT_FDCWD, t, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    signal(SIGTERM, onTerm);
    active = 1;
}

static int inFolder(int dirfd, const char* path, char* full)
{
    if (!active || !path)
        return 0;
    if (path[0] == '/') {
        snprintf(full, PATH_MAX, "%s", path);
    } else {
        char cwd[PATH_MAX];
        if (dirfd != AT_FDCWD || !getcwd(cwd, sizeof cwd))
            return 0;
        if (snprintf(full, PATH_MAX, "%s/%s", cwd, path) >= PATH_MAX)
            return 0;
    }
    if (strncmp(full, dir, dirLen) != 0 || (full[dirLen] != '/' && full[dirLen] != 0))
        return 0;
    const size_t len = strlen(full);
    return !(len > 4 && strcmp(full + len - 4, ".log") == 0); /* its own log is no part of the install */
}

static void step(const char* op, const char* path)
{
    ++count;
    if (traceFd >= 0) {
        char line[PATH_MAX + 64];
        const int n = snprintf(line, sizeof line, "%ld %s %s\n", count, op, path ? path : "");
        syscall(SYS_write, traceFd, line, (size_t)n);
    }
    if (killAt > 0 && count >= killAt)
        syscall(SYS_kill, getpid(), SIGKILL);
}

static int counted(int dirfd, const char* path, const char* op)
{
    char full[PATH_MAX];
    if (!inFolder(dirfd, path, full))
        return 0;
    step(op, full);
    return 1;
}

#define REAL(name, type) static __typeof__(&name) real_##name; if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int isWrite(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

static int opened(int fd, int watch)
{
    if (fd >= 0 && fd < (int)sizeof watched)
        watched[fd] = (char)watch;
    return fd;
}

#define OPEN_WRAPPER(name, atArgs, atFd, callArgs)                                                       \
    int name atArgs                                                                                      \
    {                                                                                                    \
        mode_t mode = 0;                                                                                 \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                             \
            va_list ap;                                                                                  \
            va_start(ap, flags);                                                                         \
            mode = va_arg(ap, mode_t);                                                                   \
            va_end(ap);                                                                                  \
        }                                                                                                \
        REAL(name, int (*) atArgs);                                                                      \
        const int watch = isWrite(flags) && counted(atFd, path, #name);                                  \
        return opened(real_##name callArgs, watch);                                                      \
    }

OPEN_WRAPPER(open, (const char* path, int flags, ...), AT_FDCWD, (path, flags, mode))
OPEN_WRAPPER(open64, (const char* path, int flags, ...), AT_FDCWD, (path, flags, mode))
OPEN_WRAPPER(openat, (int dirfd, const char* path, int flags, ...), dirfd, (dirfd, path, flags, mode))
OPEN_WRAPPER(openat64, (int dirfd, const char* path, int flags, ...), dirfd, (dirfd, path, flags, mode))

int close(int fd)
{
    REAL(close, int (*)(int));
    opened(fd, 0);
    return real_close(fd);
}

ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(write, ssize_t (*)(int, const void*, size_t));
    if (active && fd >= 0 && fd < (int)sizeof watched && watched[fd])
        step("write", "");
    return real_write(fd, buf, n);
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate, int (*)(int, off_t));
    if (active && fd >= 0 && fd < (int)sizeof watched && watched[fd])
        step("ftruncate", "");
    return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off_t length)
{
    REAL(ftruncate64, int (*)(int, off_t));
    if (active && fd >= 0 && fd < (int)sizeof watched && watched[fd])
        step("ftruncate", "");
    return real_ftruncate64(fd, length);
}

#define PATH_WRAPPER(name, args, path, callArgs)                                                         \
    int name args                                                                                        \
    {                                                                                                    \
        REAL(name, int (*) args);                                                                        \
        counted(AT_FDCWD, path, #name);                                                                  \
        return real_##name callArgs;                                                                     \
    }

PATH_WRAPPER(rename, (const char* from, const char* to), to, (from, to))
PATH_WRAPPER(renameat, (int a, const char* from, int b, const char* to), to, (a, from, b, to))
PATH_WRAPPER(renameat2, (int a, const char* from, int b, const char* to, unsigned f), to, (a, from, b, to, f))
PATH_WRAPPER(unlink, (const char* path), path, (path))
PATH_WRAPPER(unlinkat, (int d, const char* path, int f), path, (d, path, f))
PATH_WRAPPER(rmdir, (const char* path), path, (path))
PATH_WRAPPER(mkdir, (const char* path, mode_t m), path, (path, m))
PATH_WRAPPER(mkdirat, (int d, const char* path, mode_t m), path, (d, path, m))
PATH_WRAPPER(symlink, (const char* target, const char* path), path, (target, path))
PATH_WRAPPER(symlinkat, (const char* target, int d, const char* path), path, (target, d, path))
PATH_WRAPPER(link, (const char* target, const char* path), path, (target, path))
PATH_WRAPPER(chmod, (const char* path, mode_t m), path, (path, m))
PATH_WRAPPER(fchmodat, (int d, const char* path, mode_t m, int f), path, (d, path, m, f))
PATH_WRAPPER(truncate, (const char* path, off_t l), path, (path, l))
PATH_WRAPPER(truncate64, (const char* path, off_t l), path, (path, l))
