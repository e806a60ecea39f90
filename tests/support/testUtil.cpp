// testUtil.cpp -- temporary folders, file helpers and output capture for the tests
#include "support/testUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testutil {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kobbs-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const
{
    return m_path + "/" + name;
}

ScopedChdir::ScopedChdir(const std::string& dir)
{
    m_previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir()
{
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void makeDir(const std::string& path)
{
    std::filesystem::create_directories(path);
}

void makeFifo(const std::string& path)
{
    if (mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("cannot make the named pipe " + path);
}

FifoWatchdog::FifoWatchdog(const std::string& path) : m_path(path)
{
    m_thread = std::thread([this] { watch(); });
}

FifoWatchdog::~FifoWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FifoWatchdog::watch()
{
    using namespace std::chrono_literals;
    // Far beyond any honest read of a small file, even under the sanitizers on a busy machine.
    constexpr auto kPatience = 20s;
    constexpr auto kRetry = 10ms;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_wake.wait_for(lock, kPatience, [this] { return m_stop; }))
        return;
    // A writer can open the pipe without waiting only while a reader has it open. A writer that
    // waits is set free by a reader, which leaves at once: its writes then fail.
    while (!m_wake.wait_for(lock, kRetry, [this] { return m_stop; })) {
        const int fd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            m_released = true;
        }
        struct stat st;
        if (stat(m_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            const int reader = open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (reader >= 0)
                close(reader);
        }
    }
}

}  // namespace testutil
