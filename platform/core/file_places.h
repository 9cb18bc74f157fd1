#pragma once
// Where Velmora's files live. What the program only reads (language files,
// help) ships with it; what it writes (the intro animation, the result page
// and pictures) belongs to the user who runs it, so an installation nobody
// may write to works, and two users never share working files. No other
// code forms these folders.
#include <string>

// The read-only data of a program whose executable lies in `exeFolder`:
// "<prefix>/share/velmora" when the executable is installed in a folder
// beside such a one (any prefix), otherwise the executable's own folder
// (the build folder, where the build puts the data beside the program).
std::string DataFolderFor(const std::string& exeFolder);

// A library the program opens at run time (a plugin), named `name`: beside
// the executable when it is there (the build folder), otherwise
// "<prefix>/lib/velmora/<name>" of an installation beside `exeFolder` when
// that file exists; the path beside the executable when neither does (the
// opening then fails and names it).
std::string PluginFileFor(const std::string& exeFolder, const std::string& name);

// The user's working folder: "$XDG_CACHE_HOME/velmora", or
// "$HOME/.cache/velmora" when XDG_CACHE_HOME is unset, empty or not an
// absolute path (the user database's home when HOME is unset too). Read
// from the environment at each call; empty when no home is known.
std::string WorkingFolder();

// WorkingFolder() + "/" + name; empty when there is no working folder.
std::string WorkingFile(const std::string& name);

// Makes the working folder, and any missing parent, with mode 0700 (an
// existing folder keeps its mode). True when it is then a folder this user
// can write to.
bool MakeWorkingFolder();
