// userFolders.h -- the folders of the running user and program: XDG cache and data homes, the executable's folder
#pragma once

#include <string>

// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache (the home folder from the
// password database when HOME is unset); empty when there is no home at all.
std::string xdgCacheHome();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty without a home.
std::string xdgDataHome();
// The folder that holds the running executable (from /proc/self/exe); empty if unknown.
std::string executableFolder();
// The working folder; empty if it cannot be told.
std::string workingFolder();
// Creates the folder and every missing parent. False, with the reason in error, when it cannot.
bool makeFolders(const std::string& path, std::string& error);
