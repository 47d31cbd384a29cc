// ============================================================================
//  hGlideLoader_test.cpp - LoadLibraryA/GetProcAddress for "glide2x.dll"
//
//  The renderer looks for the 3D board in the Windows directory, then in the
//  system directory, and binds every decorated entry point by name. Here the
//  whole export table goes through the loader in binding order, and a small
//  binder shows that one missing name fails the bind.
// ============================================================================
#include "hWin32.h"
#include "windows.h"
#include "zGlideHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string InFolder(UINT (*folder)(LPSTR, UINT), const char* file)
{
    char buffer[MAX_PATH];
    UINT n = folder(buffer, sizeof(buffer));
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, sizeof(buffer));
    return std::string(buffer) + "\\" + file;
}

// The renderer's way: Windows directory first, then the system directory.
HMODULE LoadBoard()
{
    HMODULE module = LoadLibraryA(InFolder(GetWindowsDirectoryA, "glide2x.dll").c_str());
    if (!module)
        module = LoadLibraryA(InFolder(GetSystemDirectoryA, "glide2x.dll").c_str());
    return module;
}

// A binder in the renderer's shape: 0 when every name resolves, 1 at the
// first that does not (nothing after it is asked for).
int Bind(HMODULE module, const std::vector<const char*>& names, std::vector<FARPROC>* procs)
{
    procs->clear();
    for (const char* name : names) {
        FARPROC proc = GetProcAddress(module, name);
        if (!proc)
            return 1;
        procs->push_back(proc);
    }
    return 0;
}

std::vector<const char*> ExportNames(HMODULE module)
{
    auto table = reinterpret_cast<const HostGlideExport* (*)()>(GetProcAddress(module, "hostGlideExportTable"));
    std::vector<const char*> names;
    if (table)
        for (const HostGlideExport* e = table(); e->name; ++e)
            names.push_back(e->name);
    return names;
}

TEST(GlideLoader, DirectoriesAndWhichNamesMapOntoTheBoard)
{
    char small[4];
    EXPECT_EQ(GetWindowsDirectoryA(small, sizeof(small)), 11u) << "too small: the size needed";
    char buffer[MAX_PATH];
    UINT length = GetSystemDirectoryA(buffer, sizeof(buffer));
    EXPECT_EQ(length, strlen(buffer));
    EXPECT_STRCASEEQ(buffer, "C:\\WINDOWS\\SYSTEM");

    for (const char* name : {"glide2x.dll", "GLIDE2X.DLL", "C:\\WINDOWS\\glide2x.dll", "c:\\windows\\system\\Glide2x.dll"}) {
        HMODULE module = LoadLibraryA(name);
        EXPECT_NE(module, nullptr) << name;
        EXPECT_TRUE(FreeLibrary(module)) << name;
    }
    for (const char* name : {"D:\\GAMES\\glide2x.dll", "glide3x.dll", "C:\\WINDOWS\\glide2x.dllx", "C:\\WINDOWS\\"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), 126u) << name;
    }
}

TEST(GlideLoader, AllExportsResolveInBindingOrderAndAMissingNameFailsTheBind)
{
    HMODULE module = LoadBoard();
    ASSERT_NE(module, nullptr) << "libglide2x.so not found (SKARBEL_GLIDE_PATH)";
    std::vector<const char*> names = ExportNames(module);
    ASSERT_EQ(names.size(), size_t(HOST_GLIDE_EXPORT_COUNT));
    EXPECT_STREQ(names.front(), "_grDrawLine@8") << "binding order starts with the line";

    std::vector<FARPROC> procs;
    ASSERT_EQ(Bind(module, names, &procs), 0);
    ASSERT_EQ(procs.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::string plain = names[i];                   // "_grDrawLine@8" -> "grDrawLine"
        plain = plain.substr(1, plain.find('@') - 1);
        EXPECT_EQ(procs[i], GetProcAddress(module, plain.c_str())) << names[i];
    }

    std::vector<const char*> withMissing = names;
    withMissing.insert(withMissing.begin() + 60, "_grNoSuchCall@4");
    SetLastError(0);
    EXPECT_EQ(Bind(module, withMissing, &procs), 1);
    EXPECT_EQ(GetLastError(), 127u);
    EXPECT_EQ(procs.size(), 60u) << "the bind stops at the missing name";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetProcAddress(module, names[0]), nullptr) << "a freed handle resolves nothing";
}

} // namespace
