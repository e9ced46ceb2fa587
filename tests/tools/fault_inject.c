/* A fault at an exact system call, for tests that run a real program.
 *
 * Preloaded (LD_PRELOAD=libcorvex_fault_inject.so) into a program, it counts
 * the calls that change files and, at the k-th one, kills the process or
 * makes the call fail, so a test can walk every point of an operation.
 *
 * Environment:
 *   CORVEX_FAULT_CALLS   which calls count, comma-separated (default: all):
 *                        write, pwrite, fsync, fdatasync, syncfs, rename,
 *                        link, ftruncate, unlink, fallocate. "write" covers
 *                        write and writev, "pwrite" pwrite/pwrite64/pwritev,
 *                        "rename" rename, renameat and renameat2, "link"
 *                        link and linkat (the name an unnamed O_TMPFILE file
 *                        gets), "unlink" unlink and unlinkat, "fallocate"
 *                        fallocate and posix_fallocate. "syncfs" is the sync
 *                        of a whole file system through a descriptor of
 *                        any file or folder on it.
 *   CORVEX_FAULT_PATH    only calls on paths that start with this text count
 *                        (a descriptor's path is read from /proc/self/fd,
 *                        an unnamed file's is its folder's followed by
 *                        "/#N (deleted)"; a rename or link counts when
 *                        either name matches, and is reported by the new
 *                        one). Unset: calls on regular files, every
 *                        syncfs, and every rename, link and unlink.
 *   CORVEX_FAULT_AT      the 1-based number of the counted call that gets the
 *                        fault. Unset or 0: count only.
 *   CORVEX_FAULT_ACTION  kill   (default) SIGKILL before the call is made;
 *                        eio    the call fails with EIO and does nothing;
 *                        enospc the call fails with ENOSPC and does nothing.
 *   CORVEX_FAULT_NO_TMPFILE  set: opening an unnamed file (O_TMPFILE) fails
 *                        with EOPNOTSUPP, as on a file system without them,
 *                        so a walk reaches a program's other way. Not a
 *                        counted call.
 *   CORVEX_FAULT_REPORT  a file to which, at exit, one line "calls N" is
 *                        appended (N counted calls), preceded by one line
 *                        "K KIND PATH" per counted call. Unwritten when the
 *                        process is killed, so a walk first counts with AT
 *                        unset, then runs K = 1..N.
 *
 * Counting is shared by all threads of the process. Only the process itself
 * is affected, not the programs it starts (the variables are inherited,
 * though: unset them in a child that must run undisturbed).
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kReportMax = 4096 };

static atomic_long calls;
static long fault_at;
static int action_errno; /* 0: kill */
static const char* kinds;
static const char* prefix;
static const char* report;
static char log_lines[kReportMax][160];
static atomic_long logged;

static void setup(void) __attribute__((constructor));
static void setup(void) {
    const char* at = getenv("CORVEX_FAULT_AT");
    fault_at = at ? atol(at) : 0;
    const char* action = getenv("CORVEX_FAULT_ACTION");
    if (action && strcmp(action, "eio") == 0) action_errno = EIO;
    if (action && strcmp(action, "enospc") == 0) action_errno = ENOSPC;
    kinds = getenv("CORVEX_FAULT_CALLS");
    prefix = getenv("CORVEX_FAULT_PATH");
    report = getenv("CORVEX_FAULT_REPORT");
}

static void finish(void) __attribute__((destructor));
static void finish(void) {
    if (!report) return;
    FILE* f = fopen(report, "a");
    if (!f) return;
    long n = atomic_load(&logged);
    for (long i = 0; i < n && i < kReportMax; ++i) fprintf(f, "%s\n", log_lines[i]);
    fprintf(f, "calls %ld\n", atomic_load(&calls));
    fclose(f);
}

static int kind_counts(const char* kind) {
    if (!kinds || !*kinds) return 1;
    size_t len = strlen(kind);
    for (const char* p = kinds; *p;) {
        const char* end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n == len && strncmp(p, kind, n) == 0) return 1;
        if (!end) break;
        p = end + 1;
    }
    return 0;
}

static int path_counts(const char* path) {
    if (!prefix) return 1;
    return path && strncmp(path, prefix, strlen(prefix)) == 0;
}

static int fd_counts(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, size - 1);
    path[n > 0 ? n : 0] = '\0';
    if (!prefix) {
        struct stat st;
        return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    return path_counts(path);
}

/* Counts one call; returns 0 to go on, or -1 with errno set to fail it. */
static int hit(const char* kind, const char* path) {
    long k = atomic_fetch_add(&calls, 1) + 1;
    if (report) {
        long i = atomic_fetch_add(&logged, 1);
        if (i < kReportMax) snprintf(log_lines[i], sizeof log_lines[i], "%ld %s %s", k, kind, path);
    }
    if (fault_at <= 0 || k != fault_at) return 0;
    if (action_errno == 0) {
        kill(getpid(), SIGKILL);
        for (;;) pause();
    }
    errno = action_errno;
    return -1;
}

static int check_fd(const char* kind, int fd) {
    if (!kind_counts(kind)) return 0;
    char path[PATH_MAX];
    if (!fd_counts(fd, path, sizeof path)) return 0;
    return hit(kind, path);
}

static int check_path(const char* kind, const char* a, const char* b) {
    if (!kind_counts(kind)) return 0;
    if (!path_counts(a) && !path_counts(b)) return 0;
    return hit(kind, a);
}

/* A call on a descriptor of any kind (syncfs takes a folder's too). */
static int check_any_fd(const char* kind, int fd) {
    if (!kind_counts(kind)) return 0;
    char path[PATH_MAX], link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    if (!path_counts(path)) return 0;
    return hit(kind, path);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buf, size_t n) {
    if (check_fd("write", fd)) return -1;
    return REAL(write)(fd, buf, n);
}
ssize_t writev(int fd, const struct iovec* iov, int count) {
    if (check_fd("write", fd)) return -1;
    return REAL(writev)(fd, iov, count);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    if (check_fd("pwrite", fd)) return -1;
    return REAL(pwrite)(fd, buf, n, off);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
    if (check_fd("pwrite", fd)) return -1;
    return REAL(pwrite64)(fd, buf, n, off);
}
ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t off) {
    if (check_fd("pwrite", fd)) return -1;
    return REAL(pwritev)(fd, iov, count, off);
}
int fsync(int fd) {
    if (check_fd("fsync", fd)) return -1;
    return REAL(fsync)(fd);
}
int fdatasync(int fd) {
    if (check_fd("fdatasync", fd)) return -1;
    return REAL(fdatasync)(fd);
}
int ftruncate(int fd, off_t length) {
    if (check_fd("ftruncate", fd)) return -1;
    return REAL(ftruncate)(fd, length);
}
int ftruncate64(int fd, off64_t length) {
    if (check_fd("ftruncate", fd)) return -1;
    return REAL(ftruncate64)(fd, length);
}
int fallocate(int fd, int mode, off_t off, off_t len) {
    if (check_fd("fallocate", fd)) return -1;
    return REAL(fallocate)(fd, mode, off, len);
}
/* posix_fallocate reports its error as the result, not in errno. */
int posix_fallocate(int fd, off_t off, off_t len) {
    if (check_fd("fallocate", fd)) return errno;
    return REAL(posix_fallocate)(fd, off, len);
}
int posix_fallocate64(int fd, off64_t off, off64_t len) {
    if (check_fd("fallocate", fd)) return errno;
    return REAL(posix_fallocate64)(fd, off, len);
}
int rename(const char* from, const char* to) {
    if (check_path("rename", from, to)) return -1;
    return REAL(rename)(from, to);
}
int renameat(int fromdir, const char* from, int todir, const char* to) {
    if (check_path("rename", from, to)) return -1;
    return REAL(renameat)(fromdir, from, todir, to);
}
int renameat2(int fromdir, const char* from, int todir, const char* to, unsigned flags) {
    if (check_path("rename", from, to)) return -1;
    return REAL(renameat2)(fromdir, from, todir, to, flags);
}
int syncfs(int fd) {
    if (check_any_fd("syncfs", fd)) return -1;
    return REAL(syncfs)(fd);
}
int link(const char* from, const char* to) {
    if (check_path("link", to, from)) return -1;
    return REAL(link)(from, to);
}
int linkat(int fromdir, const char* from, int todir, const char* to, int flags) {
    if (check_path("link", to, from)) return -1;
    return REAL(linkat)(fromdir, from, todir, to, flags);
}
int unlink(const char* path) {
    if (check_path("unlink", path, NULL)) return -1;
    return REAL(unlink)(path);
}
int unlinkat(int dir, const char* path, int flags) {
    if (check_path("unlink", path, NULL)) return -1;
    return REAL(unlinkat)(dir, path, flags);
}
/* An in-kernel copy writes its destination: it counts as a "pwrite" there. */
ssize_t copy_file_range(int fd_in, off64_t* off_in, int fd_out, off64_t* off_out, size_t n,
                        unsigned flags) {
    if (check_fd("pwrite", fd_out)) return -1;
    return REAL(copy_file_range)(fd_in, off_in, fd_out, off_out, n, flags);
}
/* Unnamed files refused on request (CORVEX_FAULT_NO_TMPFILE). */
int openat(int dir, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("CORVEX_FAULT_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return REAL(openat)(dir, path, flags, mode);
}
