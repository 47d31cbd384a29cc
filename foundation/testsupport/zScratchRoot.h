// ============================================================================
//  zScratchRoot.h - an empty directory that is the game root while it lives
//
//  Made below /tmp, it becomes the process's working directory and the file
//  layer's root on construction (with no object factory unless the caller
//  keeps its own); the directory state, the factory and the working directory
//  are restored and the directory is removed with everything in it on
//  destruction.
// ============================================================================
#pragma once

#include "zDisk.h"
#include "zObjectFactory.h"

#include "hostPath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

class zCScratchRoot {
public:
    explicit zCScratchRoot(const char* prefix = "skarbel-root", bool keepFactory = false)
    {
        std::string dir = std::string("/tmp/") + prefix + "-XXXXXX";
        before = hpGetCwd();
        if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) {
            std::perror("zCScratchRoot");
            std::abort();
        }
        root = hpGetCwd();
        systemRoot = root;
        std::replace(systemRoot.begin(), systemRoot.end(), '/', '\\');
        systemRoot.ToUpper();
        savedFactory = zfactory;
        if (!keepFactory)
            zfactory = nullptr;
        zFILE::ResetDirState();
        zFILE::SetRootDir(systemRoot);
    }
    ~zCScratchRoot()
    {
        zFILE::ResetDirState();
        zfactory = savedFactory;
        (void)chdir(before.c_str());
        std::filesystem::remove_all(root);
    }
    zCScratchRoot(const zCScratchRoot&) = delete;
    zCScratchRoot& operator=(const zCScratchRoot&) = delete;

    // Files below the root, in their disk spelling.
    void Put(const std::string& rel, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::path p = root + "/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> Get(const std::string& rel) const
    {
        std::ifstream in(root + "/" + rel, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool OnDisk(const std::string& rel) const { return std::filesystem::exists(root + "/" + rel); }

    std::string     root;                                       // "/tmp/skarbel-root-Ab12Cd"
    zTEXT           systemRoot;                                 // "\TMP\SKARBEL-ROOT-AB12CD"

private:
    std::string     before;
    zCObjectFactory* savedFactory = nullptr;
};
