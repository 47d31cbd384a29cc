// ============================================================================
//  vdfs.h - the virtual file system library's entry points
//
//  The engine reads its data through this small library: files are found in
//  volumes (vdfsVolume.h) and on the disk below the library's root. Paths
//  are the engine's: backslashes, any case, relative to the root whether or
//  not they begin with a backslash ("\DATA\X.TGA" and "data/x.tga" are the
//  same file); "." and ".." components are followed, never above the root.
//
//  The root is the process's working directory at vdf_initall. Volumes are
//  the files with the extension ".vdf" (any case) directly in the root,
//  mounted in name order; a name found in several volumes is served from the
//  first. A volume the library refuses is left out: its text goes to the
//  report hook and into the last error text, and initialisation still succeeds.
//
//  Search modes (the engine passes 3): vdfSEARCH_VOLUMES looks in the volumes,
//  vdfSEARCH_DISK on the disk below the root; with both (and with 0) the
//  volumes come first and the disk is the fall-back.
//
//  Handles and results are 32-bit signed; a negative result is a failure,
//  whose text vdf_getlasterror gives. Main thread only.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    vdfSEARCH_VOLUMES   = 1,
    vdfSEARCH_DISK      = 2,
    vdfSEARCH_ALL       = 3,

    vdfATTR_DIR         = 0x10,

    vdfPATH_BUFFER      = 1024,             // buffers of vdf_getdir and vdf_searchfile
    vdfERROR_BUFFER     = 256,              // the buffer of vdf_getlasterror
};

// The record vdf_findnext fills: the entry's name at the start, its attribute
// word at byte 68. Entries whose names do not fit are not listed.
struct VDFS_FINDDATA {
    char            name[68];
    uint32_t        attrib;                 // vdfATTR_DIR for a directory
    uint32_t        size;                   // bytes; 0 for a directory
    int64_t         modified;               // seconds since 1970
};
static_assert(offsetof(VDFS_FINDDATA, attrib) == 68, "the engine reads the attribute word at byte 68");

// Start and end (the engine calls them once each).
int32_t     vdf_initall(int32_t version, const char* product, int32_t* drives, int32_t* volumes);  // 0 on success
void        vdf_exitall();

// Files. vdf_fopen returns a handle >= 0; vdf_fread returns the bytes read,
// fewer than asked at the end; vdf_fseek places the position (0..size).
int32_t     vdf_fopen(const char* path, int32_t searchMode);
int32_t     vdf_fclose(int32_t handle);
int32_t     vdf_fread(int32_t handle, void* buffer, int32_t count);
int32_t     vdf_fseek(int32_t handle, int32_t position);
int32_t     vdf_ftell(int32_t handle);
int32_t     vdf_ffilesize(int32_t handle);
int32_t     vdf_fexist(const char* path, int32_t searchMode);        // > 0 for a file or a directory

// The library's current directory: the process's working directory below the
// root as "\DIR\SUB\" ("\" at the root), or the full working directory with
// backslashes when it lies outside the root. Returns the text's length.
int32_t     vdf_getdir(char* buffer);

// Looks for a file name (or the end of a path, "SUB\X.TGA") in the volumes,
// below the library's current directory. Returns the number of matches, each
// written as its path below the root without a leading backslash, separated
// by "|" (as many as fit into vdfPATH_BUFFER bytes); 0 when none.
int32_t     vdf_searchfile(const char* name, char* buffer);

// Listing of "dir\pattern" (see hostPath.h for the pattern rules). findfirst
// returns a listing handle >= 1, or -1 when nothing matches; each findnext
// fills the next entry (volumes and disk merged, sorted ignoring case, the
// first of two equal names taken) and returns 0, or -1 at the end.
int32_t     vdf_findfirst(const char* pattern, int32_t searchMode);
int32_t     vdf_findnext(int32_t listing, VDFS_FINDDATA* entry);
void        vdf_findclose(int32_t listing);

// The text of the last failure (vdfERROR_BUFFER bytes); returns its length.
int32_t     vdf_getlasterror(char* buffer);

// Where the library's own reports go (refused volumes); null: nowhere.
void        vdf_setreporthook(void (*hook)(const char* text));
