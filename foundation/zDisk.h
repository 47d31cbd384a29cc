// ============================================================================
//  zDisk.h - the engine's abstract file, its path parts and file dates
//
//  zFILE is the interface every engine file is used through; the object
//  factory makes the implementation (zFILE_FILE on the disk, zFILE_VDFS
//  through the virtual file system). A file object keeps its path as upper-
//  case parts (drive, directory, name, extension) and rebuilds the path
//  from them; a directory that starts with a backslash is relative to the
//  engine's root directory, any other to the engine's current directory.
//
//  The directory state is one per process: the root directory (where the
//  directory configuration found config.d, without a trailing backslash),
//  the current directory below it (changed only by ChangeDir) and the
//  physical current directory, the two joined. Paths stay in the system's
//  form (backslashes, upper case); the host path layer maps them onto the
//  disk, resolving every component whatever its case.
// ============================================================================
#pragma once

#include "zString.h"

#include <cstdint>
#include <ctime>

// ----------------------------------------------------------------------------
//  zTIMESTAMP - a file date in local time. Stored in files as 16 bytes: year
//  (i32), month, day, hour, minute, second (u16 each), 2 bytes of padding.
// ----------------------------------------------------------------------------
struct zTIMESTAMP {
    int32_t         year = 0;
    uint16_t        month = 0;                  // 1..12
    uint16_t        day = 0;                    // 1..31
    uint16_t        hour = 0;
    uint16_t        minute = 0;
    uint16_t        second = 0;

    enum { zSIZE_IN_FILE = 16 };

    void            SetTime(time_t when);                       // local time of a calendar time
    uint32_t        GetDateKey() const { return uint32_t(year) * 256u + month; }
    uint32_t        GetTimeKey() const { return ((uint32_t(day) * 256u + hour) * 256u + minute) * 256u + second; }

    bool            operator==(const zTIMESTAMP& other) const;  // all six fields
    bool            operator!=(const zTIMESTAMP& other) const { return !(*this == other); }
    bool            operator<(const zTIMESTAMP& other) const;   // earlier: year, month, day, hour, minute, second in order

    void            ToBytes(unsigned char out[zSIZE_IN_FILE]) const;          // little-endian, padding 0
    void            FromBytes(const unsigned char in[zSIZE_IN_FILE]);
};

// The file information record.
struct zTFILEINFO {
    zTIMESTAMP      accessed;
    zTIMESTAMP      created;
    zTIMESTAMP      modified;
    int32_t         size = 0;                   // bytes (clamped to 2^31 - 1)
};

// ----------------------------------------------------------------------------
//  zFILE - the abstract file; the 48 operations in their slot order. Status
//  results are 0 for success, else an error code (2: no file name).
// ----------------------------------------------------------------------------
class zFILE {
public:
    virtual         ~zFILE() = default;                         // implementations close an open file

    virtual void    SetSearchMode(int mode) = 0;                // 0 plain, 3 virtual file system
    virtual int     GetSearchMode() const = 0;

    // Path parts; every setter upper-cases its part and rebuilds the path.
    virtual void    SetPath(const zTEXT& path) = 0;             // splits; the directory is made root-relative
    virtual void    SetDrive(const zTEXT& drive) = 0;
    virtual void    SetDir(const zTEXT& dir) = 0;               // a trailing backslash is added
    virtual void    SetName(const zTEXT& name) = 0;
    virtual void    SetExt(const zTEXT& ext) = 0;
    virtual void    SetFilename(const zTEXT& filename) = 0;     // name and extension, split at the first dot
    virtual zTEXT   GetFullPath() const = 0;                    // the path handed to the platform
    virtual zTEXT   GetPath() const = 0;                        // directory path, name, dot and extension
    virtual zTEXT   GetDirPath() const = 0;                     // "drive:" and directory
    virtual zTEXT   GetDrive() const = 0;
    virtual zTEXT   GetDir() const = 0;
    virtual zTEXT   GetName() const = 0;
    virtual zTEXT   GetExt() const = 0;
    virtual zTEXT   GetFilename() const = 0;                    // "NAME.EXT"; "NAME." without extension
    virtual zTEXT   GetCurrentDir() = 0;                        // the working directory as the implementation sees it
    virtual int     ChangeDir(int unused = 0) = 0;              // this object's directory becomes the current one; 0
    virtual int     SearchFile(const zTEXT& name) = 0;          // below the physical current directory; 0 or 5003

    // Opening and closing.
    virtual bool    IsOpen() const = 0;
    virtual int     Create(const zTEXT& path) = 0;              // SetPath, then Create()
    virtual int     Create() = 0;                               // new and empty, for writing and reading
    virtual int     Open(const zTEXT& path, bool writeAccess = false) = 0;  // SetPath, then Open()
    virtual int     Open(bool writeAccess = false) = 0;         // an existing file; for reading unless asked
    virtual bool    Exists(const zTEXT& path) = 0;              // SetPath, then Exists()
    virtual bool    Exists() = 0;
    virtual int     Close() = 0;                                // closing a closed file succeeds

    // Position and size.
    virtual int     Rewind() = 0;                               // Seek(0)
    virtual int     SeekEnd() = 0;
    virtual long    Size() = 0;                                 // -1 when not open; the position stays
    virtual long    Pos() = 0;
    virtual int     Seek(long position) = 0;                    // from the start; 0, non-zero on failure
    virtual bool    Eof() = 0;                                  // true once a read has hit the end
    virtual int     GetFileInfo(zTFILEINFO& info) = 0;          // 0, or 5102 when the file cannot be examined

    // Writing.
    virtual long    Write(const void* data, long count) = 0;    // bytes written
    virtual int     Write(const zTEXT& text) = 0;               // the characters, no terminator; status
    virtual int     Write(const char* text) = 0;

    // Reading.
    virtual int     Read(zTEXT& line) = 0;                      // one line without its line end; 0
    virtual int     Read(char* line) = 0;                       // one line, at most 253 characters + zero, line feed kept; 0
    virtual long    Read(void* data, long count) = 0;           // bytes read
    virtual int     ReadChar(char& ch) = 0;                     // 0, or 2 when no byte could be read
    virtual zTEXT   FindLine(const zTEXT& text) = 0;            // next line holding text; empty at the end
    virtual zTEXT   ReadLines(long position, int count) = 0;    // that many lines from position, each + "\n"
    virtual int     ReplaceLines(const zTEXT& text, long position, int count) = 0;  // through NAME.BAK
    virtual int     RemoveLines(long position, int count) = 0;                      // through NAME.BAK

    // Directory listing: each entry becomes this object's path.
    virtual bool    FindFirst(const zTEXT& pattern) = 0;
    virtual bool    FindNext() = 0;

    // ---- the process-wide directory state (not virtual) ----
    static const zTEXT& GetRootDir();                           // e.g. "\HOME\ME\GAME" or "C:\GAME"
    static void     SetRootDir(const zTEXT& root);              // the directory configuration sets it once
    static const zTEXT& GetCurrentDirText();                    // e.g. "\_WORK\DATA\"; empty at start
    static const zTEXT& GetPhysicalCurrentDir();                // root and current directory joined
    static void     ResetDirState();                            // empty root and current directory (tests)

    // Text before the root's first colon ("C" for "C:\GAME"), and the text after
    // it ("\GAME"); without a colon, empty and the whole root.
    static zTEXT    GetRootDrive();
    static zTEXT    GetRootDirNoDrive();
    // root + rest with exactly one backslash between them (rest unchanged when the root is empty)
    static zTEXT    JoinToRoot(const zTEXT& rest);

protected:
    static void     SetCurrentDirText(const zTEXT& current);    // only ChangeDir moves the current directory
};

// The process's working directory: the physical current directory (1) or the
// root directory (0). Nothing happens while the root directory is empty.
void    SetProcessDir(int toCurrent);
void    ExpandRootPath(zTEXT& path);                            // "\X" -> root + "\X"; others unchanged
void    ExpandRootPathAndSetDir(zTEXT& path, int toCurrent);

// ----------------------------------------------------------------------------
//  zCFilePath - takes a path apart without opening anything. Owns one file
//  object made by the object factory (a plain file when there is no factory).
// ----------------------------------------------------------------------------
class zCFilePath {
public:
                    zCFilePath();                               // empty path
    explicit        zCFilePath(const zTEXT& path);
                    ~zCFilePath();
                    zCFilePath(const zCFilePath&) = delete;
    zCFilePath&     operator=(const zCFilePath&) = delete;

    zTEXT           GetPath() const;
    zTEXT           GetDirPath() const;
    zTEXT           GetDrive() const;
    zTEXT           GetDir() const;
    zTEXT           GetName() const;
    zTEXT           GetExt() const;
    void            SetExt(const zTEXT& ext);
    int             SearchFile(const zTEXT& name);              // the file object's search; 0 or 5003
    zFILE*          GetFile() const { return file; }

private:
    zFILE*          file;
};
