// testUtil.h -- temporary folders, file helpers and output capture for the tests
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string m_path;
};

// Runs the test body with the working directory changed, restoring it afterwards.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string m_previous;
};

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void writeTextFile(const std::string& path, const std::string& text);
std::vector<unsigned char> readFile(const std::string& path);
bool fileExists(const std::string& path);
void makeDir(const std::string& path);
// Makes a named pipe (FIFO) at path.
void makeFifo(const std::string& path);

// While it lives, a reader that waits on the named pipe at path for longer than a generous bound
// is set free: the pipe is opened for writing and closed, so the reader sees its end (a writer
// that waits is likewise set free, and its writes fail). A test that plants a pipe thus fails
// instead of hanging when the code under test waits on it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const std::string& path);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Whether a reader had to be set free.
    bool released() const { return m_released; }

private:
    void watch();

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

}  // namespace testutil
