// fileAccess.cpp -- regular files opened without blocking, files replaced through a rename (POSIX)
#include "platform/fileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Attempts at a fresh temporary name before giving up: another process writing the same file
// takes one name at a time.
constexpr int kTemporaryNameAttempts = 100;
// A temporary file is named after the file it replaces, this, the writer's process id, "-" and a
// number: "kobb.m.tmp-4711-0".
const char* const kTemporaryInfix = ".tmp-";

std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

std::string notRegular(mode_t mode)
{
    return "not a regular file (" + kindOf(mode) + ")";
}

std::string cannotOpen(int errorNumber)
{
    return std::string("cannot open: ") + std::strerror(errorNumber);
}

void fill(cFileStat* out, const struct stat& st)
{
    if (!out)
        return;
    out->size = static_cast<uint64_t>(st.st_size);
    out->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The temporary files of path that earlier writers left behind when they were killed before
// their rename: those whose process no longer runs are removed. Another game writing the same
// file at this moment keeps its own.
void removeAbandonedTemporaries(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + kTemporaryInfix;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '-' || pid == getpid())
            continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

}  // namespace

int openRegularFile(const char* path, std::string& error, cFileStat* stat)
{
    if (!path) {
        error = "no file name";
        return -1;
    }
    // Looked at before opening, so that a device is never opened at all; looked at again on the
    // open descriptor, in case the name was replaced in between. A named pipe opened without
    // blocking does not wait for a writer.
    struct stat st;
    if (::stat(path, &st) != 0) {
        error = cannotOpen(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegular(st.st_mode);
        return -1;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = cannotOpen(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISREG(st.st_mode) ? cannotOpen(errno) : notRegular(st.st_mode);
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fill(stat, st);
    return fd;
}

FILE* openRegularFileStdio(const char* path, std::string& error, cFileStat* stat)
{
    const int fd = openRegularFile(path, error, stat);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        error = cannotOpen(errno);
        close(fd);
    }
    return file;
}

bool readRegularFile(const char* path, uint64_t maxBytes, std::string& bytes, std::string& error,
                     cFileStat* stat)
{
    cFileStat st;
    const int fd = openRegularFile(path, error, &st);
    if (fd < 0)
        return false;
    if (st.size > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        close(fd);
        return false;
    }
    bytes.assign(static_cast<size_t>(st.size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, &bytes[done], bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? std::string("cannot read: ") + std::strerror(errno)
                          : "the file became shorter while it was read";
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (stat)
        *stat = st;
    return true;
}

cReplaceFailure replaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    // The new file is made beside the old one: a rename within one file system replaces the
    // name at once. Its name is unique to this process, so two games writing the same cache do
    // not write into one file.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kTemporaryNameAttempts; ++attempt) {
        temporary =
            path + kTemporaryInfix + std::to_string(getpid()) + "-" + std::to_string(attempt);
        // 0666 less the user's umask, as for any file the game writes.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = std::strerror(errno);
            return kReplaceCannotCreate;
        }
    }
    if (fd < 0) {
        error = std::strerror(EEXIST);
        return kReplaceCannotCreate;
    }
    bool written = writeAll(fd, bytes.data(), bytes.size());
    int savedErrno = errno;
    // Some file systems report a failed write only when the file is closed.
    if (close(fd) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) == 0) {
        removeAbandonedTemporaries(path);
        return kReplaceOk;
    }
    if (written)
        savedErrno = errno;
    unlink(temporary.c_str());
    error = std::strerror(savedErrno);
    return kReplaceCannotWrite;
}
