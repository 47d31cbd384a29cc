// ============================================================================
//  zEngineFiles.cpp - InitEngineFiles / ExitEngineFiles and their steps
// ============================================================================
#include "zEngineFiles.h"

#include "zConfig.h"
#include "zConfigScript.h"
#include "zDisk_Vdfs.h"
#include "zError.h"
#include "zObjectFactory.h"
#include "zoption.h"

// Brings up the services the rest of the engine stands on and takes them down again in reverse.
// The command line comes first, because each later step asks zconfig for its switches. InitOptions
// then lays those switches over the loaded options by walking one table, and InitVDFS swaps the
// object factory once the file library has started. The flag s_vdfsRunning carries the outcome of
// that start over to ExitVDFS.
const char zOPT_PLAYER_INSTANCE[] = "playerInstanceName";
const char zOPT_GAME_PATH[]       = "gamePath";
const char zOPT_GAME_NAME[]       = "gameName";
const char zOPT_GAME_SCRIPTS[]    = "gameScripts";
const char zOPT_GAME_TIME[]       = "gameTime";
const char zOPT_GAME_TESTMODE[]   = "gameTestmode";
const char zOPT_GAME_COMPILE[]    = "gameCompile";
const char zOPT_GAME_WINDOWED[]   = "gameWindowed";
const char zOPT_SOUND_ENABLED[]   = "soundEnabled";
const char zOPT_MUSIC_ENABLED[]   = "musicEnabled";

namespace {

// Becomes 1 only after InitLibrary returned 0, so ExitVDFS does nothing after a skipped or failed
// start, or when called twice.
int s_vdfsRunning = 0;

// How a parameter reaches its option.
enum zTParamCopy {
    zCOPY_VALUE,            // only when present: its value
    zCOPY_ONE,              // only when present: "1"
    zCOPY_ZERO_IF_GIVEN,    // always: "0" when present, "1" when absent
};

struct zTParamOption {
    const char* param;
    const char* option;
    zTParamCopy copy;
};

// One row for each parameter, applied in this order by InitOptions; a further switch of these
// three kinds needs a row and no new code.
const zTParamOption kParamOptions[] = {
    { "PLAYER",   zOPT_PLAYER_INSTANCE, zCOPY_VALUE },
    { "3D",       zOPT_GAME_PATH,       zCOPY_VALUE },
    { "GAMENAME", zOPT_GAME_NAME,       zCOPY_VALUE },
    { "PARSE",    zOPT_GAME_SCRIPTS,    zCOPY_VALUE },
    { "TIME",     zOPT_GAME_TIME,       zCOPY_VALUE },
    { "TESTMODE", zOPT_GAME_TESTMODE,   zCOPY_ONE },
    { "COMPILE",  zOPT_GAME_COMPILE,    zCOPY_VALUE },
    { "WINDOW",   zOPT_GAME_WINDOWED,   zCOPY_ZERO_IF_GIVEN },
    { "ZNOSOUND", zOPT_SOUND_ENABLED,   zCOPY_ZERO_IF_GIVEN },
    { "ZNOMUSIC", zOPT_MUSIC_ENABLED,   zCOPY_ZERO_IF_GIVEN },
};

} // namespace

// ----------------------------------------------------------------------------
//  Start-up and shut-down
// ----------------------------------------------------------------------------

void InitEngineFiles(const zTEXT& commandLine)
{
    zInstallConfigScript();
    zconfig.Init(commandLine);
    // The log names below are relative, so the shared directory has to be current before either
    // log is opened.
    zconfig.ChangeDir(zDIR_SHARED);
    if (zconfig.HasParam("LOGFILES"))
        zLOG::OpenOpenedFilesLog("log_files.log");
    if (zconfig.HasParam("LOGMSG"))
        zLOG::OpenMessageLog("log_msg.log");
    // Raised before the options and the file system start, so their reports are filtered too,
    // among them the Info line at the end of InitVDFS.
    if (zconfig.HasParam("SILENCE"))
        zLOG::minLevel = zERR_FATAL;
    InitOptions();
    InitVDFS();
}

void ExitEngineFiles()
{
    ExitVDFS();
    ExitOptions();
    zconfig.ReleaseDirFiles();
}

// ----------------------------------------------------------------------------
//  Options
// ----------------------------------------------------------------------------

void InitOptions()
{
    delete zoptions;                                // a second start-up (tools, tests) starts afresh
    zoptions = new zCOption;
    // Loading comes before the table walk, so that a parameter given for this run wins over the
    // value from the file.
    zoptions->Load(zOPTIONS_FILE_NAME);

    // The command line speaks for this run only: these values are never saved
    // in place of what the options file holds.
    for (const zTParamOption& row : kParamOptions) {
        const int given = zconfig.HasParam(row.param);
        switch (row.copy) {
        case zCOPY_VALUE:
            if (given)
                zoptions->SetTransientString(row.option, zconfig.GetParamValue(row.param));
            break;
        case zCOPY_ONE:
            if (given)
                zoptions->SetTransientString(row.option, zTEXT(1));
            break;
        // Runs without the parameter too, so the file's value does not count for this run: with no
        // ZNOSOUND, soundEnabled becomes "1" even if the file holds "0".
        case zCOPY_ZERO_IF_GIVEN:
            zoptions->SetTransientString(row.option, zTEXT(given ? 0 : 1));
            break;
        }
    }
}

void ExitOptions()
{
    if (!zoptions)
        return;
    zoptions->Save(zOPTIONS_FILE_NAME);
    delete zoptions;
    // With the pointer cleared, a repeated ExitOptions returns early and a later InitOptions
    // deletes only a null pointer.
    zoptions = nullptr;
}

// ----------------------------------------------------------------------------
//  Virtual file system
// ----------------------------------------------------------------------------

void InitVDFS()
{
    if (zconfig.HasParam("novdfs"))
        return;
    // Start at 0 so that the log line below has defined numbers even if the library sets neither.
    int drives = 0, volumes = 0;
    const int result = zFILE_VDFS::InitLibrary(&drives, &volumes);
    // Any other result keeps the plain factory and the flag at 0; start-up goes on, and only the
    // log line tells of it.
    if (result == 0) {
        // The plain factory holds no data; from now on every file is opened
        // through the virtual file system.
        delete zfactory;
        zfactory = new zCObjectFactoryVDFS;
        s_vdfsRunning = 1;
    }
    zLOG::Info("B: VDFS initialized: " + zTEXT(drives) + " drives, " + zTEXT(volumes) + " found. Result is " +
               zTEXT(result));
}

void ExitVDFS()
{
    if (!s_vdfsRunning)
        return;
    // The factory is not swapped back here; the one made by InitVDFS stays in zfactory.
    zFILE_VDFS::ExitLibrary();
    s_vdfsRunning = 0;
}

int IsVDFSRunning()
{
    return s_vdfsRunning;
}
