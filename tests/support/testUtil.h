// testUtil.h -- temporary folders, file helpers and output capture for the tests
#pragma once

#include <string>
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

}  // namespace testutil
