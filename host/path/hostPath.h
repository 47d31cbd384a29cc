// ============================================================================
//  hostPath.h - the system's file names on a POSIX file system
//
//  The engine names its files the Windows way: upper case, backslashes,
//  sometimes a drive ("C:\GAME\_INTERN\LENSFLARE.TXT"). This layer maps such
//  a name onto the host's case-sensitive file system and stands in for the
//  C run-time calls the file layer makes (fopen, _findfirst/_findnext/
//  _findclose, _stat, rename, remove, _chdir, _getcwd):
//
//  - backslash and slash both separate components; a drive ("C:") is dropped;
//  - every component that exists on disk is found whatever its case (an exact
//    spelling wins; among several case variants the smallest name in byte
//    order is taken), so an existing file keeps its own spelling;
//  - a component that more components follow must be a directory: when a
//    file and a directory differ only in case ("FOO" beside "Foo/"), it
//    resolves to the directory;
//  - a component that does not exist keeps the spelling it was given, so a
//    new file is created in the system's spelling;
//  - case is folded as the engine upper-cases its texts (zTEXT::ToUpper:
//    a-z and the accented small letters of its code page), so that a name
//    the engine upper-cased still meets its file on disk.
//
//  Directory listings are sorted by name, ignoring case, so that searches
//  walk the tree in the same order on every machine. "." and ".." are never
//  listed. Listings of directories seen before are cached and checked against
//  the directory's change time on every use, so creating, moving or removing
//  files is seen at once.
// ============================================================================
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

// Attribute bits of a listing entry (the values the file layer tests).
enum {
    hpATTR_READONLY = 0x01,
    hpATTR_DIR      = 0x10,
};

// One entry of a directory listing or of hpStat.
struct hpFINDDATA {
    unsigned int    attrib = 0;                 // hpATTR_* bits
    time_t          timeCreate = 0;             // birth time where the file system keeps one, else change time
    time_t          timeAccess = 0;
    time_t          timeWrite = 0;              // modification time
    int64_t         size = 0;                   // bytes
    char            name[260] = {};             // the entry's own spelling, zero-terminated
};

// The POSIX path for a system path (see above). Relative paths stay relative
// to the process's working directory; an empty path gives ".".
std::string     hpResolve(std::string_view systemPath);

// C run-time stand-ins on system paths. Results and errno as the C library's.
FILE*           hpFOpen(std::string_view systemPath, const char* mode);
int             hpStat(std::string_view systemPath, hpFINDDATA* info);  // 0, or -1 and errno; name is the last component
bool            hpExists(std::string_view systemPath);                  // file or directory
int             hpRename(std::string_view from, std::string_view to);   // 0, or -1 and errno
int             hpRemove(std::string_view systemPath);                  // files only; 0, or -1 and errno
int             hpChDir(std::string_view systemPath);                   // 0, or -1 and errno
std::string     hpGetCwd();                                             // POSIX form, no trailing slash ("/" at the top)

// Directory listing on "directory\pattern": '*' and '?' match any run of
// characters and any one character, ignoring case; "*.*" also matches names
// without a dot. FindFirst returns a handle >= 1 and fills the first entry, or
// -1 when nothing matches (errno ENOENT). FindNext returns 0 and fills the next
// entry, or -1 at the end. FindClose frees the listing (0, or -1 for an
// unknown handle).
intptr_t        hpFindFirst(std::string_view systemPattern, hpFINDDATA* entry);
int             hpFindNext(intptr_t handle, hpFINDDATA* entry);
int             hpFindClose(intptr_t handle);

// The engine's upper-casing of a byte and of a text (the same table as zTEXT's).
unsigned char   hpUpperByte(unsigned char c);
std::string     hpUpper(std::string_view text);

// Pattern test as the listing uses it (exposed for tests).
bool            hpMatchPattern(std::string_view pattern, std::string_view name);

// Forgets every cached directory listing (tests; never needed for correctness).
void            hpFlushCache();
