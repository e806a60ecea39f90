// fileAccess.h -- files opened for reading only when they are regular files (never blocking on a
// named pipe or a device), and files replaced whole through a temporary file and a rename
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What openRegularFile learnt of the file.
struct cFileStat {
    uint64_t size = 0;         // bytes
    int64_t modifiedNs = 0;    // modification time, nanoseconds since 1970
};

// Opens path for reading. Anything but a regular file (a folder, a named pipe, a device, a
// socket) is refused before a byte is read, and the open itself never waits for a writer.
// Returns the descriptor, or -1 with the reason in error ("cannot open: No such file or
// directory", "not a regular file (a named pipe)", ...).
int openRegularFile(const char* path, std::string& error, cFileStat* stat = nullptr);
// The same as a stdio stream for binary reading; null with the reason in error.
FILE* openRegularFileStdio(const char* path, std::string& error, cFileStat* stat = nullptr);
// Reads a whole regular file of at most maxBytes into bytes; false with the reason in error.
bool readRegularFile(const char* path, uint64_t maxBytes, std::string& bytes, std::string& error,
                     cFileStat* stat = nullptr);

// Where replaceFile failed.
enum cReplaceFailure {
    kReplaceOk,
    kReplaceCannotCreate,  // no new file can be made in the folder (read-only, missing, no right)
    kReplaceCannotWrite,   // the new file could not be written whole (a full disk, a size limit)
};

// Writes bytes to a new file in path's folder ("kobb.m.tmp-PID-N"), then renames it over path:
// path holds either its old content or all of the new one, whatever happens while writing (a full
// disk, a killed process). On failure the new file is removed, path is left as it was, and error
// holds the system's reason ("No space left on device"). After a replacement, the temporary files
// of path that killed writers left behind are removed.
cReplaceFailure replaceFile(const std::string& path, const std::string& bytes, std::string& error);
