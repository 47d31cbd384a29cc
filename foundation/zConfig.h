// ============================================================================
//  zConfig.h - zCConfig, the directory configuration and the command line
//
//  Tells the engine where its data lives and answers questions about the
//  command line. At start-up Init looks for the configuration script
//  "config.d" from the process's working directory upward; the directory that
//  holds it becomes the engine's root directory, and the script names one
//  directory per key (SUBDIR_INTERN ... DIR_COMPILED_TEXTURES, in the order of
//  zDIR_KEY_NAMES). Every subsystem then makes one of these directories
//  current by number (ChangeDir) before it opens files with relative names.
//
//  The script is compiled by the script layer, which sits above this one: it
//  installs a zTConfigScriptReader before Init runs.
//
//  Parameters: a parameter is a minus sign and its name, optionally followed
//  by a colon and a value that runs to the next blank. The stored command line
//  is upper case, so names are compared and values returned in upper case;
//  the search is a plain substring search ("-ZNO" is found in "-ZNOSOUND").
//
//  There is one global object, `zconfig`. Main thread only; Init changes the
//  process's working directory while it searches and leaves it in the root.
// ============================================================================
#pragma once

#include "zString.h"

class zFILE;

// Directory entries. 0 to 24 are the keys of the configuration script in the
// order of zDIR_KEY_NAMES; 26 is the root (the directory holding config.d);
// 25 and 27 have no key and stay empty.
enum {
    zDIR_SUBDIR_INTERN          = 0,
    zDIR_SUBDIR_BACKUP          = 1,
    zDIR_DATA                   = 2,
    zDIR_ANIMS                  = 3,
    zDIR_CUTSCENES              = 4,
    zDIR_FONTS                  = 5,
    zDIR_MESHES                 = 6,
    zDIR_SCRIPTS                = 7,
    zDIR_SOUND                  = 8,
    zDIR_SOUND_FX               = 9,
    zDIR_SOUND_SPEECH           = 10,
    zDIR_SOUND_MUSIC            = 11,
    zDIR_TEX                    = 12,
    zDIR_TEX_DESKTOP            = 13,
    zDIR_TEX_MATLIBS            = 14,
    zDIR_TEX_DECALS             = 15,
    zDIR_WORLD                  = 16,
    zDIR_CONFIG                 = 17,
    zDIR_TOOLS                  = 18,
    zDIR_TOOLS_CONFIG           = 19,
    zDIR_SHARED                 = 20,
    zDIR_COMPILED_ANIMS         = 21,
    zDIR_COMPILED_MESHES        = 22,
    zDIR_COMPILED_SCRIPTS       = 23,
    zDIR_COMPILED_TEXTURES      = 24,
    zDIR_ROOT                   = 26,
    zDIR_NUM_ENTRIES            = 28,
};

// What the directory configuration needs of the script compiler. Each entry
// may be null only while no configuration is read.
struct zTConfigScriptReader {
    void            (*compile)(const zTEXT& fileName) = nullptr;    // compiles the file, found in the root directory;
                                                                    // a missing or broken file is the compiler's (fatal) error
    int             (*lookUp)(const zTEXT& key, zTEXT& text) = nullptr;  // 1 when the symbol exists, text = its
                                                                    // first string element (empty when not a string)
    void            (*release)() = nullptr;                         // forgets the compiled script
};

class zCConfig {
public:
                    zCConfig();                                 // every path empty, no file objects
                    ~zCConfig();                                // frees file objects still held
                    zCConfig(const zCConfig&) = delete;
    zCConfig&       operator=(const zCConfig&) = delete;

    // Finds and reads config.d; see the file header. Returns 0. A missing
    // key is Fatal, so is a config.d found nowhere (through the compiler).
    int             Init(zTEXT commandLine);
    // Without a config.d (tools working on a folder of their own): rootDir
    // (system form, "\HOME\ME\LEVEL") becomes the root and the process's
    // working directory; the sources all lie in the root itself, what the
    // engine compiles goes below "_compiled\" as in the project's layout.
    // Nothing is searched or compiled; the command line is left alone. 0.
    int             InitDefault(const zTEXT& rootDir);

    int             ChangeDir(int entry);                       // the entry's directory becomes current; Fault and
                                                                // nothing changed without a file object; 0
    const zTEXT&    GetDirPath(int entry) const;                // the configured path, upper case ("" out of range)
    int             ReleaseDirFiles();                          // deletes the file objects; the paths stay; 0
    void            Clear();                                    // as constructed: no file objects, every path empty

    // Command line.
    int             HasParam(const zTEXT& name) const;          // 1 when "-NAME" occurs anywhere
    zTEXT           GetParamValue(const zTEXT& name) const;     // text after "-NAME:" up to the next blank; "" without
    int             GetParamValueInt(const zTEXT& name) const;  // that value as atoi reads it; -1 without "-NAME:"
    void            SetCommandLine(const zTEXT& commandLine);   // Init's first step: upper case, one blank appended
    const zTEXT&    GetCommandLine() const { return commandLine; }

    // Installed by the script layer before Init.
    static zTConfigScriptReader scriptReader;

private:
    void            FindConfigFile();                           // Init step 5: the upward search, the root
    zFILE*          MakeDirFile(const zTEXT& path);             // through the factory (a plain file without one)

    // The data, in this order.
    zFILE*          dirFiles[zDIR_NUM_ENTRIES] = {};            // owned; made by Init
    zTEXT           dirPaths[zDIR_NUM_ENTRIES];
    zTEXT           commandLine;                                // upper case, one blank appended
};

extern zCConfig zconfig;
