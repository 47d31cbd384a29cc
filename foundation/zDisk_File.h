// ============================================================================
//  zDisk_File.h - zFILE_FILE, the file on the physical disk
//
//  Works through the C library's buffered streams on the host path layer,
//  so the system's upper-case, backslash names find files whatever their
//  case on disk. The class of the plain object factory, the base of
//  zFILE_VDFS (which writes through it) and the class of the one
//  current-directory file.
//
//  Errors of Create, Open, Close and Write are reported at level 3 with the
//  code as channel: "B:(zFILE_FILE::Open) No such file or directory.
//  (ENOENT) -> \"\DATA\X.TXT\"" and returned as that code.
//
//  Whole files are saved all or nothing. CreateReplacing opens a new, empty
//  temporary file beside the path instead of the path itself; every write
//  goes there, and Close puts it in place only when nothing failed: it
//  flushes, syncs the data to the disk, closes and renames the temporary over
//  the path, one step that leaves either the old file or the new one. A write
//  that came up short (remembered from the first), a failing flush, sync,
//  close or rename, or DiscardReplacing remove the temporary instead, and
//  the file at the path keeps its old bytes. Only a regular file (or a link
//  to one) is replaced so: a device, a pipe or a socket at the path is
//  written where it is, never renamed over. Every writer of a whole file
//  goes this way through zFileCreateReplacing / zFileDiscard below: archives
//  (worlds, savegames, the option file, presets), chunked caches (zCFileBin:
//  textures, meshes and whatever cache comes next), the script image and
//  parse caches and rewritten text files. Writers that append (logs) and
//  callers that write into a file they opened themselves are not affected.
// ============================================================================
#pragma once

#include "zDisk.h"

#include "hostPath.h"

#include <cstdio>
#include <string>

// Error codes of the plain file.
enum {
    zERR_FILE_UNKNOWN   = 5100,
    zERR_FILE_EACCES    = 5101,
    zERR_FILE_EEXIST    = 5102,         // also: GetFileInfo could not examine the file
    zERR_FILE_EINVAL    = 5103,
    zERR_FILE_EBADF     = 5104,
    zERR_FILE_EMFILE    = 5105,
    zERR_FILE_ENOENT    = 5106,
    zERR_FILE_ENOEXEC   = 5107,
    zERR_FILE_ENOSPC    = 5108,
    zERR_FILE_EXDEV     = 5109,
    zERR_FILE_NOTFOUND  = 5003,         // SearchFile found nothing
    zERR_FILE_NONAME    = 2,            // the path part is empty
};

class zFILE_FILE : public zFILE {
public:
                    zFILE_FILE();                               // empty path
    explicit        zFILE_FILE(const zTEXT& path);
                    ~zFILE_FILE() override;
                    zFILE_FILE(const zFILE_FILE&) = delete;
    zFILE_FILE&     operator=(const zFILE_FILE&) = delete;

    void            SetSearchMode(int mode) override { searchMode = mode; }
    int             GetSearchMode() const override { return searchMode; }

    void            SetPath(const zTEXT& path) override;
    void            SetDrive(const zTEXT& drive) override;
    void            SetDir(const zTEXT& dir) override;
    void            SetName(const zTEXT& name) override;
    void            SetExt(const zTEXT& ext) override;
    void            SetFilename(const zTEXT& filename) override;
    zTEXT           GetFullPath() const override;               // root (+ current directory) + path
                                                                // (Create, Open, Exists, GetFileInfo and the
                                                                // backups use this rule in subclasses too)
    zTEXT           GetPath() const override { return path; }
    zTEXT           GetDirPath() const override { return dirPath; }
    zTEXT           GetDrive() const override { return drive; }
    zTEXT           GetDir() const override { return dir; }
    zTEXT           GetName() const override { return name; }
    zTEXT           GetExt() const override { return ext; }
    zTEXT           GetFilename() const override { return name + "." + ext; }
    zTEXT           GetCurrentDir() override;                   // the process's working directory, as a path
    int             ChangeDir(int unused = 0) override;
    int             SearchFile(const zTEXT& name) override;     // depth first, listing order; restores the working directory

    bool            IsOpen() const override { return stream != nullptr; }
    int             HostDescriptor() const { return stream ? fileno(stream) : -1; }  // -1 when not open
    int             Create(const zTEXT& path) override;
    int             Create() override;                          // "w+b" on the full path
    int             Open(const zTEXT& path, bool writeAccess = false) override;
    int             Open(bool writeAccess = false) override;    // "rb", or "r+b" with write access
    bool            Exists(const zTEXT& path) override;
    bool            Exists() override;                          // open, or present on disk
    int             Close() override;                           // a replacing file: put in place or discarded (above)

    // Whole-file saving (see the file header).
    int             CreateReplacing();                          // as Create(); 0 or the error code (reported)
    void            DiscardReplacing();                         // closes and removes the temporary; the path keeps its file
    bool            IsReplacing() const { return !replaceTarget.empty(); }  // also while written in place

    int             Rewind() override;
    int             SeekEnd() override;
    long            Size() override;                            // Fault and -1 when not open
    long            Pos() override;
    int             Seek(long position) override;
    bool            Eof() override;
    int             GetFileInfo(zTFILEINFO& info) override;

    long            Write(const void* data, long count) override;
    int             Write(const zTEXT& text) override;
    int             Write(const char* text) override;

    int             Read(zTEXT& line) override;
    int             Read(char* line) override;
    long            Read(void* data, long count) override;
    int             ReadChar(char& ch) override;
    zTEXT           FindLine(const zTEXT& text) override;
    zTEXT           ReadLines(long position, int count) override;
    int             ReplaceLines(const zTEXT& text, long position, int count) override;
    int             RemoveLines(long position, int count) override;

    bool            FindFirst(const zTEXT& pattern) override;
    bool            FindNext() override;

    int             GetLastError() const { return lastError; }  // 0, or 5003 after a failed SearchFile
    static int      ErrorCodeOf(int errnoValue);                // the code table above
    static const char* ErrorTextOf(int code);                   // "No such file or directory. (ENOENT)", ...

    // The one current-directory file; its path parts hold the current directory.
    static zFILE_FILE& CurrentDirFile();

    // The most characters Read (character buffer) takes, as the engine's C
    // library line read with its 254-byte buffer did.
    enum { zLINE_CHUNK = 253 };

protected:
    int             ReportError(const char* operation, int errnoValue);  // level 3 report; returns the code
    void            Rebuild();
    void            TakeListingEntry();                         // the listing record becomes the path
    int             RewriteLines(const zTEXT* text, long position, int count);
    int             CreateInPlace(const std::string& target);   // CreateReplacing of a device, pipe or socket
    int             FinishReplacing();                          // Close of a replacing file

    // Path parts, all upper case.
    zTEXT           dir;
    zTEXT           drive;
    zTEXT           name;
    zTEXT           ext;
    zTEXT           path;
    zTEXT           dirPath;

    int             lastError = 0;
    FILE*           stream = nullptr;
    int             searchMode = 0;
    hpFINDDATA      listingRecord;
    intptr_t        listingHandle = 0;
    char*           lineBuffer = nullptr;                       // grown by the line read, freed with the object
    size_t          lineCapacity = 0;

    // Whole-file saving: the host paths of the temporary and of the file it
    // replaces; no temporary when a device, pipe or socket is written in place.
    std::string     replaceTemp;
    std::string     replaceTarget;
    int             writeErrno = 0;                             // the first failed write's error; 0 when none
};

// Whole-file saving through any engine file: a plain file (or a subclass,
// the virtual file system's too) is made with CreateReplacing, and its Close
// puts it in place; any other file object is simply created.
int             zFileCreateReplacing(zFILE& file);              // 0 or the error code
void            zFileDiscard(zFILE& file);                      // a replacing file is removed; any other is closed
