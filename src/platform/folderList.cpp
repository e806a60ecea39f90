// folderList.cpp -- folder listing over POSIX opendir/readdir
#include "platform/folderList.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

bool listFolder(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // std::string compares through char_traits<char>, which orders bytes as unsigned values.
    std::sort(names.begin(), names.end());
    return true;
}
