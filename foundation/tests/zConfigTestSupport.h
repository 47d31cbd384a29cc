// ============================================================================
//  zConfigTestSupport.h - a scratch game root with a directory configuration
//
//  The script compiler lives above the foundation, so these tests read
//  config.d through a stand-in reader: "compiling" checks that the file is
//  there (a missing file is Fatal, as the compiler's error is) and the keys
//  come from a table the test may change. The directories named by the
//  default table exist below the root.
// ============================================================================
#pragma once

#include "zConfig.h"
#include "zConstants.h"
#include "zDisk_File.h"
#include "zError.h"

#include "zDiskTestSupport.h"

#include <map>
#include <string>

class zCConfigFixture : public zCDiskFixture {
protected:
    void SetUp() override
    {
        zCDiskFixture::SetUp();
        savedReader = zCConfig::scriptReader;
        zCConfig::scriptReader.compile = &Compile;
        zCConfig::scriptReader.lookUp = &LookUp;
        zCConfig::scriptReader.release = &Release;
        Keys() = DefaultKeys();
        Compiled() = 0;
        Released() = 0;
        Put("config.d", "// stand-in\n");
        for (const char* dir : { "scripts", "shared", "worlds" })
            Put(std::string(dir) + "/.keep", "");
    }

    void TearDown() override
    {
        zconfig.ReleaseDirFiles();
        zconfig.SetCommandLine(zSTR_EMPTY);
        zCConfig::scriptReader = savedReader;
        zCDiskFixture::TearDown();
    }

    // Reads the configuration as the engine's start-up does.
    void InitConfig(const zTEXT& commandLine = "game") { zconfig.Init(commandLine); }

    static std::map<std::string, std::string> DefaultKeys()
    {
        std::map<std::string, std::string> keys;
        for (int i = 0; i < zNUM_DIR_KEYS; ++i)
            keys[zDIR_KEY_NAMES[i]] = "\\";
        keys["SUBDIR_INTERN"] = "_intern\\";
        keys["SUBDIR_BACKUP"] = "_backup\\";
        keys["DIR_SCRIPTS"] = "\\Scripts\\";
        keys["DIR_SHARED"] = "\\shared\\";
        keys["DIR_WORLD"] = "\\worlds\\";
        keys["NUM_BACKUPS"] = "";
        return keys;
    }

    static std::map<std::string, std::string>& Keys() { static std::map<std::string, std::string> keys; return keys; }
    static int& Compiled() { static int n; return n; }
    static int& Released() { static int n; return n; }

private:
    static void Compile(const zTEXT& fileName)
    {
        zFILE_FILE file(fileName);
        if (!file.Exists()) {
            zLOG::Fatal("U:PAR: File " + fileName + " not found.");
            return;
        }
        ++Compiled();
    }
    static int LookUp(const zTEXT& key, zTEXT& text)
    {
        auto found = Keys().find(key);
        if (found == Keys().end())
            return 0;
        text = found->second;
        return 1;
    }
    static void Release() { ++Released(); }

    zTConfigScriptReader savedReader;
};
