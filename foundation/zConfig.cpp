// ============================================================================
//  zConfig.cpp - zCConfig: the search for config.d, the directory entries
//  and the command-line queries
// ============================================================================
#include "zConfig.h"

#include "zConstants.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"

#include "hostPath.h"

#include <algorithm>

zCConfig             zconfig;
zTConfigScriptReader zCConfig::scriptReader;

namespace {

const char kConfigFileName[] = "config.d";
const char kBackupsKey[]     = "NUM_BACKUPS";

bool IsValidEntry(int entry) { return entry >= 0 && entry < zDIR_NUM_ENTRIES; }

// True when the process's working directory holds config.d as a file.
bool ConfigFileHere()
{
    hpFINDDATA info;
    return hpStat(kConfigFileName, &info) == 0 && !(info.attrib & hpATTR_DIR);
}

// The process's working directory in the system's form, ending in a
// backslash: "\HOME\ME\GAME\DATA\", "\" at the top.
zTEXT WorkingDirWithSeparator()
{
    zTEXT cwd = hpGetCwd();
    std::replace(cwd.begin(), cwd.end(), '/', '\\');
    if (cwd.empty() || cwd.back() != '\\')
        cwd += '\\';
    return cwd;
}

} // namespace

// ----------------------------------------------------------------------------
//  Life cycle
// ----------------------------------------------------------------------------

zCConfig::zCConfig() = default;

zCConfig::~zCConfig()
{
    ReleaseDirFiles();
}

zFILE* zCConfig::MakeDirFile(const zTEXT& path)
{
    zFILE* file = zfactory ? zfactory->CreateZFile(path) : nullptr;
    return file ? file : new zFILE_FILE(path);
}

int zCConfig::ReleaseDirFiles()
{
    for (zFILE*& file : dirFiles) {
        delete file;
        file = nullptr;
    }
    return 0;
}

void zCConfig::Clear()
{
    ReleaseDirFiles();
    for (zTEXT& path : dirPaths)
        path.clear();
}

// ----------------------------------------------------------------------------
//  Init
// ----------------------------------------------------------------------------

int zCConfig::Init(zTEXT newCommandLine)
{
    zLOG::Info("B: (zCConfig) loading configurations ...");

    // A second Init (tools, tests) starts from fresh file objects.
    ReleaseDirFiles();
    for (zFILE*& file : dirFiles)
        file = MakeDirFile(zSTR_EMPTY);

    SetCommandLine(newCommandLine);
    FindConfigFile();

    if (!scriptReader.compile || !scriptReader.lookUp) {
        zLOG::Fatal("B: (zCConfig) no script compiler to read the config-file");
        return 0;
    }

    // The compiler opens config.d relative to the engine's current directory:
    // make that the root, where the search stopped.
    ChangeDir(zDIR_ROOT);
    scriptReader.compile(kConfigFileName);

    // A key missing from the script keeps the text read for the entry before
    // it (should the Fatal report return).
    zTEXT text;
    for (int i = 0; i < zNUM_DIR_KEYS; ++i) {
        zTEXT value;
        if (scriptReader.lookUp(zDIR_KEY_NAMES[i], value))
            text = value;
        else
            zLOG::Fatal("B: (zCConfig) Entry <" + zDIR_KEY_NAMES[i] + "> not found in config-file");
        text.ToUpper();
        if (!dirFiles[i])
            dirFiles[i] = MakeDirFile(zSTR_EMPTY);
        dirFiles[i]->SetPath(text);
        dirPaths[i] = text;
    }

    zTEXT unused;
    if (!scriptReader.lookUp(kBackupsKey, unused))
        zLOG::Fatal(zTEXT("B: (zCConfig) Entry <") + kBackupsKey + "> not found in config-file");

    // The parser is emptied again: the game's scripts are compiled into it later.
    if (scriptReader.release)
        scriptReader.release();
    return 0;
}

int zCConfig::InitDefault(const zTEXT& rootDir)
{
    ReleaseDirFiles();
    zTEXT root = rootDir;
    std::replace(root.begin(), root.end(), '/', '\\');
    while (root.size() > 1 && root.back() == '\\')
        root.pop_back();
    root.ToUpper();
    hpChDir(root);
    zFILE::SetRootDir(root == "\\" ? zTEXT() : root);
    for (int i = 0; i < zDIR_NUM_ENTRIES; ++i)
        dirFiles[i] = MakeDirFile(zSTR_EMPTY);
    const zTEXT rootPath = root == "\\" ? root : root + "\\";
    dirFiles[zDIR_ROOT]->SetPath(rootPath);
    dirPaths[zDIR_ROOT] = rootPath;
    for (int i = 0; i < zNUM_DIR_KEYS; ++i) {
        zTEXT path = "\\";
        if (i == zDIR_SUBDIR_INTERN)
            path = "_INTERN\\";
        else if (i == zDIR_SUBDIR_BACKUP)
            path = "_BACKUP\\";
        else if (i >= zDIR_COMPILED_ANIMS)
            path = "\\_COMPILED\\" + zDIR_KEY_NAMES[i].substr(13) + "\\";    // after "DIR_COMPILED_"
        dirFiles[i]->SetPath(path);
        dirPaths[i] = path;
    }
    return 0;
}

void zCConfig::FindConfigFile()
{
    zFILE* configFile = MakeDirFile(kConfigFileName);

    // The walk reads real directories: no earlier root may be cut off them.
    zFILE::SetRootDir(zSTR_EMPTY);
    zFILE_FILE walk;
    bool found = false;
    for (;;) {
        found = ConfigFileHere();
        walk.SetPath(WorkingDirWithSeparator());
        if (found || walk.GetDir() == "\\")
            break;
        if (hpChDir("..") != 0)
            break;                                      // cannot go up: stop where we are
    }

    // The root is kept without its trailing backslash; the root entry keeps it.
    zTEXT dirPath = walk.GetDirPath();
    zTEXT root = dirPath;
    if (!root.empty() && root.back() == '\\')
        root.pop_back();
    zFILE::SetRootDir(root);
    dirFiles[zDIR_ROOT]->SetPath(dirPath);
    dirPaths[zDIR_ROOT] = dirPath;

    if (found)
        zLOG::Info("B: (zCConfig) Found " + configFile->GetPath());
    delete configFile;
}

// ----------------------------------------------------------------------------
//  Directories
// ----------------------------------------------------------------------------

int zCConfig::ChangeDir(int entry)
{
    if (!IsValidEntry(entry) || !dirFiles[entry]) {
        zLOG::Fault("B: (zCConfig::ChangeDir) directory-entry not defined!");
        return 0;
    }
    dirFiles[entry]->ChangeDir();
    return 0;
}

const zTEXT& zCConfig::GetDirPath(int entry) const
{
    return IsValidEntry(entry) ? dirPaths[entry] : zSTR_EMPTY;
}

// ----------------------------------------------------------------------------
//  Command line
// ----------------------------------------------------------------------------

void zCConfig::SetCommandLine(const zTEXT& text)
{
    // The blank guarantees that every value ends before the end of the text.
    commandLine = text + " ";
    commandLine.ToUpper();
}

int zCConfig::HasParam(const zTEXT& name) const
{
    zTEXT wanted = "-" + name;
    wanted.ToUpper();
    return commandLine.find(wanted) != zTEXT::npos ? 1 : 0;
}

zTEXT zCConfig::GetParamValue(const zTEXT& name) const
{
    zTEXT wanted = "-" + name + ":";
    wanted.ToUpper();
    size_t at = commandLine.find(wanted);
    if (at == zTEXT::npos)
        return zTEXT();
    size_t start = at + wanted.size();
    size_t end = commandLine.find_first_of(std::string_view(" \0", 2), start);
    if (end == zTEXT::npos)
        end = commandLine.size();
    return commandLine.substr(start, end - start);
}

int zCConfig::GetParamValueInt(const zTEXT& name) const
{
    zTEXT wanted = "-" + name + ":";
    wanted.ToUpper();
    if (commandLine.find(wanted) == zTEXT::npos)
        return -1;
    return GetParamValue(name).ToInt();
}
