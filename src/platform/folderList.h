// folderList.h -- lists the entries of a folder in a fixed, byte-wise sorted order
#pragma once

#include <string>
#include <vector>

// Fills names with every entry of the folder except "." and "..", sorted byte-wise.
// Returns false (names cleared) when the folder cannot be opened.
bool listFolder(const std::string& path, std::vector<std::string>& names);
