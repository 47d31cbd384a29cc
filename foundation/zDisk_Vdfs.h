// ============================================================================
//  zDisk_Vdfs.h - zFILE_VDFS, the file read through the virtual file system
//
//  Reads through the virtual file system library (host/vfs), which finds a
//  file in its volumes or on disk as the search mode says (3: volumes first,
//  then the disk). Everything written goes through the zFILE_FILE base to
//  the physical disk: Create and the Write operations are the base's.
//  Paths handed to the library are relative to the root directory.
//
//  A file the library cannot open is Fatal: callers test Exists first where
//  a missing file is a normal case. Reading a file that is open neither
//  through the library nor through a created stream is Fatal too.
// ============================================================================
#pragma once

#include "zDisk_File.h"

#include "vdfs.h"

class zFILE_VDFS : public zFILE_FILE {
public:
                    zFILE_VDFS();
    explicit        zFILE_VDFS(const zTEXT& path);
                    ~zFILE_VDFS() override;

    zTEXT           GetFullPath() const override;               // root-relative: the path, or current directory + path
    zTEXT           GetCurrentDir() override;                   // the library's current directory
    int             SearchFile(const zTEXT& name) override;     // the volumes, then the disk search of the base

    bool            IsOpen() const override;
    using zFILE_FILE::Open;
    int             Open(bool writeAccess = false) override;    // write access: the physical file, through the base
    using zFILE_FILE::Exists;
    bool            Exists() override;
    int             Close() override;

    int             Rewind() override;
    int             SeekEnd() override;
    long            Size() override;
    long            Pos() override;
    int             Seek(long position) override;
    bool            Eof() override;

    using zFILE_FILE::Read;
    int             Read(zTEXT& line) override;
    int             Read(char* line) override;
    long            Read(void* data, long count) override;
    int             ReadChar(char& ch) override;

    bool            FindFirst(const zTEXT& pattern) override;
    bool            FindNext() override;

    int             GetLastResult() const { return lastResult; }

    // Starts the library as the engine's start-up does (product "morvek"),
    // with the library's own reports (volumes left out) going to the log.
    static int      InitLibrary(int* drives, int* volumes);
    static void     ExitLibrary();

private:
    bool            HasStream() const { return stream != nullptr; }
    int             ReportNotOpen();                            // the read Fatal
    bool            FillReadAhead();                            // false when no byte could be read
    void            DropReadAhead() { aheadPos = aheadEnd = 0; }

    int32_t         listingHandle = 0;
    VDFS_FINDDATA   findRecord = {};
    int32_t         fileHandle = -1;
    int32_t         lastResult = -1;
    bool            endOfFile = false;

    // Line, character and small data reads take bytes from a read-ahead
    // instead of one library call each; Pos and Seek account for it.
    enum { zREAD_AHEAD = 16384 };
    char            ahead[zREAD_AHEAD];
    int             aheadPos = 0;
    int             aheadEnd = 0;

    static zTEXT    listingFilter;                              // one listing at a time, process-wide
};
