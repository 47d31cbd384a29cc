// ============================================================================
//  hStartup.cpp - Win32 stand-in: what the C run-time does before WinMain
// ============================================================================
#include "hInternal.h"

#include <cstdlib>
#include <vector>

// Joins the arguments after argv[0] into one command line and hands it to a WinMain-style function
// as a writable, zero-terminated buffer that lives until that function returns.
std::string hostCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        std::string arg = argv[i] ? argv[i] : "";
        // An empty argument would vanish without quotes: the arguments x, "a b" and an empty one
        // become x "a b" "".
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

int hostRunWinMain(int argc, char** argv, HOSTWINMAIN winMain)
{
    hst::CurrentThread();
    std::string line = hostCommandLine(argc, argv);
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    return winMain(GetModuleHandleA(nullptr), nullptr, buffer.data(), SW_SHOWDEFAULT);
}
