// ============================================================================
//  zRndGlideTexTestKit.h - scratch game directories and picture fixtures for
//  the Glide texture tests
//
//  zCTexDirs makes a scratch root with the project's config.d, DIR_TEX (the
//  project's DEFAULT.TGA in it) and DIR_COMPILED_TEXTURES, reads the
//  directory configuration there and undoes it all afterwards. TgaFile
//  builds the .TGA kinds the converter tells apart.
// ============================================================================
#pragma once

#include "hostPath.h"
#include "zConfig.h"
#include "zConfigScript.h"
#include "zDisk.h"
#include "zObjectFactory.h"
#include "zParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

// Gives a texture test a private directory tree and a fresh global object factory for as long as
// the object lives. The constructor copies the project files in, enters the new root and then
// initialises zconfig there, so directory settings resolve against the scratch tree. The
// destructor resets the global hooks and directory state, returns to the previous directory and
// deletes the tree. Because it changes the process's current directory and globals, two of these
// must not overlap except strictly nested.
class zCTexDirs {
public:
    zCTexDirs()
    {
        namespace fs = std::filesystem;
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/skarbel-tex-XXXXXX";
        if (!mkdtemp(tmpl))
            ADD_FAILURE() << "no scratch directory";
        root = tmpl;
        fs::copy_file(std::string(SKARBEL_DATA_DIR) + "/config.d", root + "/config.d");
        fs::create_directories(root + "/textures");
        fs::create_directories(root + "/_compiled/textures");
        fs::copy_file(std::string(SKARBEL_DATA_DIR) + "/textures/DEFAULT.TGA", root + "/textures/DEFAULT.TGA");
        // Taken before chdir, since the destructor needs the directory the process came from.
        before = hpGetCwd();
        if (chdir(root.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << root;
        // Read back after entering, so root has the same spelling as the working directory even if
        // /tmp is a symbolic link.
        root = hpGetCwd();
        savedFactory = zfactory;
        zfactory = new zCObjectFactory;
        zFILE::ResetDirState();
        zInstallConfigScript();
        zconfig.Init("game");
    }
    ~zCTexDirs()
    {
        zconfig.ReleaseDirFiles();
        zCConfig::scriptReader = zTConfigScriptReader();
        zCScriptParser::changeDirHook = nullptr;
        zconfig.SetCommandLine(zSTR_EMPTY);
        zFILE::ResetDirState();
        delete zfactory;
        zfactory = savedFactory;
        (void)chdir(before.c_str());
        // Runs after the chdir back, so the process is not left standing in a deleted directory.
        std::filesystem::remove_all(root);
    }
    // A copy would delete the factory and the tree a second time.
    zCTexDirs(const zCTexDirs&) = delete;
    zCTexDirs& operator=(const zCTexDirs&) = delete;

    std::string Path(const std::string& rel) const { return root + "/" + rel; }
    void        Put(const std::string& rel, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the bytes can be
        // read from disk once Put returns. An existing file is truncated.
        std::ofstream(Path(rel), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
    }
    bool        OnDisk(const std::string& rel) const { return std::filesystem::exists(Path(rel)); }

    std::string root;

private:
    std::string before;
    zCObjectFactory* savedFactory = nullptr;
};

// The source kinds of a .TGA picture.
enum class zETga { Rgb24, Argb32, Argb1555, Paletted };

// A w x h picture, texel (x, y) from `color` as 0xAARRGGBB, top row first.
inline std::vector<uint8_t> TgaFile(zETga kind, int w, int h, const std::function<uint32_t(int, int)>& color)
{
    std::vector<uint8_t> out(18, 0);
    const int bits = kind == zETga::Rgb24 ? 24 : kind == zETga::Argb32 ? 32 : kind == zETga::Argb1555 ? 16 : 8;
    out[2] = kind == zETga::Paletted ? 1 : 2;
    if (kind == zETga::Paletted) {
        out[1] = 1;                                         // colour map: 256 entries of 24 bits
        out[5] = 0;
        out[6] = 1;
        out[7] = 24;
    }
    out[12] = uint8_t(w);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h);
    out[15] = uint8_t(h >> 8);
    out[16] = uint8_t(bits);
    out[17] = uint8_t(0x20 | (kind == zETga::Argb32 ? 8 : kind == zETga::Argb1555 ? 1 : 0));  // top row first
    std::vector<uint32_t> palette;
    if (kind == zETga::Paletted) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Alpha is dropped, so colours that differ just in alpha share one palette entry.
                const uint32_t c = color(x, y) & 0xFFFFFF;
                if (std::find(palette.begin(), palette.end(), c) == palette.end() && palette.size() < 256)
                    palette.push_back(c);
            }
        // The header promises 256 entries, so the rest is filled with black. Texels then start at
        // byte 18 + 768 = 786.
        palette.resize(256, 0);
        for (uint32_t c : palette) {
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c >> 16));
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = color(x, y);
            const uint8_t a = uint8_t(c >> 24), r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
            switch (kind) {
            case zETga::Rgb24:
                out.insert(out.end(), {b, g, r});
                break;
            case zETga::Argb32:
                out.insert(out.end(), {b, g, r, a});
                break;
            case zETga::Argb1555: {
                // Alpha becomes one bit, set from 128 up. For example 0xFF804020 gives 0x8000 | 16
                // << 10 | 8 << 5 | 4 = 0xC104, stored low byte first as 04 C1.
                const uint16_t p = uint16_t((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8)});
                break;
            }
            case zETga::Paletted:
                // Pictures should keep to 256 distinct colours: a later one is not in the palette,
                // and its position 256 wraps to index 0.
                out.push_back(uint8_t(std::find(palette.begin(), palette.end(), c & 0xFFFFFF) - palette.begin()));
                break;
            }
        }
    return out;
}
