// userFolders.cpp -- XDG base folders, the executable's folder and folder creation on POSIX
#include "platform/userFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
}

// The XDG variable when it holds an absolute path (relative ones are to be ignored), else the
// default below the home folder.
std::string xdgFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/" + belowHome;
}

}  // namespace

std::string xdgCacheHome()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string xdgDataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string executableFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "" : exe.parent_path().string();
}

std::string workingFolder()
{
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? "" : cwd.string();
}

bool makeFolders(const std::string& path, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!ec && std::filesystem::is_directory(path, ec))
        return true;
    error = ec ? ec.message() : "not a folder";
    return false;
}
