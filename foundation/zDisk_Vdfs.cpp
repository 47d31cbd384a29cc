// ============================================================================
//  zDisk_Vdfs.cpp - zFILE_VDFS: reading through the virtual file system
// ============================================================================
#include "zDisk_Vdfs.h"

#include "zError.h"

#include <algorithm>
#include <cstring>

// Reads files and lists directories through the vdf library, while writing and created streams
// stay with the zFILE_FILE base. The handle in fileHandle picks the route: at 0 or above, reads,
// positions and sizes use the library; below 0 they go to the base or are reported as not open.
// Line, character and small data reads share one read-ahead block, which has to be dropped
// whenever the file is opened, closed or moved. FindFirst starts a listing, and FindNext puts each
// match into the object's own path. InitLibrary starts the library and ExitLibrary shuts it down.
zTEXT zFILE_VDFS::listingFilter;

namespace {

void LibraryReport(const char* text)
{
    // Library reports become warnings, so none of them ends the program the way a Fatal would.
    zLOG::Warn("B: " + zTEXT(text));
}

} // namespace

int zFILE_VDFS::InitLibrary(int* drives, int* volumes)
{
    // The hook goes in before the library starts, so that reports made during vdf_initall already
    // reach the log.
    vdf_setreporthook(&LibraryReport);
    int32_t d = 0, v = 0;
    int result = vdf_initall(1, "morvek", &d, &v);
    if (drives)
        *drives = d;
    if (volumes)
        *volumes = v;
    return result;
}

void zFILE_VDFS::ExitLibrary()
{
    vdf_exitall();
}

// ----------------------------------------------------------------------------
//  Construction and paths
// ----------------------------------------------------------------------------

zFILE_VDFS::zFILE_VDFS() : zFILE_FILE()
{
    SetSearchMode(vdfSEARCH_ALL);
}

zFILE_VDFS::zFILE_VDFS(const zTEXT& p) : zFILE_FILE(p)
{
    SetSearchMode(vdfSEARCH_ALL);
}

zFILE_VDFS::~zFILE_VDFS()
{
    // In a destructor this call runs this class's own Close, so the library handle is released
    // before the base part is destroyed.
    Close();
    if (listingHandle > 0)
        vdf_findclose(listingHandle);
}

zTEXT zFILE_VDFS::GetFullPath() const
{
    // The library's paths are relative to the root: no root in front.
    if (!path.empty() && path[0] == '\\')
        return path;
    return GetCurrentDirText() + path;
}

zTEXT zFILE_VDFS::GetCurrentDir()
{
    char buffer[vdfPATH_BUFFER];
    lastResult = vdf_getdir(buffer);
    return zTEXT(buffer);
}

int zFILE_VDFS::SearchFile(const zTEXT& wanted)
{
    char buffer[vdfPATH_BUFFER];
    lastResult = vdf_searchfile(wanted.c_str(), buffer);
    if (lastResult < 1)
        return zFILE_FILE::SearchFile(wanted);
    zTEXT found(buffer);
    // Only the text before a bar is the path: "DIR\A.TGA|X" becomes "\DIR\A.TGA". The leading
    // backslash makes GetFullPath return it unchanged instead of putting the current directory in
    // front.
    int bar = found.Search("|");
    if (bar >= 0)
        found = found.Substr(0, bar);
    SetPath("\\" + found);
    return 0;
}

// ----------------------------------------------------------------------------
//  Opening and closing
// ----------------------------------------------------------------------------

bool zFILE_VDFS::IsOpen() const
{
    return fileHandle >= 0 || HasStream();
}

int zFILE_VDFS::Open(bool writeAccess)
{
    if (writeAccess)
        return zFILE_FILE::Open(true);                  // only the physical file can be written
    // The file that is already open keeps its handle and position, and the call still counts as a
    // success.
    if (IsOpen()) {
        zLOG::Warn("B: (zFILE_VDFS::Open) File is still opened");
        return 0;
    }
    lastResult = vdf_fopen(GetFullPath().c_str(), searchMode);
    // Handle 0 is a valid file, so only negative results are failures.
    if (lastResult < 0) {
        char error[vdfERROR_BUFFER];
        vdf_getlasterror(error);
        // Should the exit callback return, the caller gets the nonzero id from Fatal, and
        // fileHandle is still -1.
        return zLOG::Fatal("B: (zFILE_VDFS::Open) " + zTEXT(error));
    }
    fileHandle = lastResult;
    endOfFile = false;
    DropReadAhead();
    return 0;
}

bool zFILE_VDFS::Exists()
{
    lastResult = vdf_fexist(GetFullPath().c_str(), searchMode);
    return lastResult > 0;
}

int zFILE_VDFS::Close()
{
    int result = zFILE_FILE::Close();                   // a stream opened by Create
    if (fileHandle >= 0) {
        lastResult = vdf_fclose(fileHandle);
        if (lastResult < 0)
            return zLOG::Fatal("B: (zFILE_VDFS::Close) Error while closing file");
        fileHandle = -1;
    }
    DropReadAhead();
    endOfFile = false;
    return result;
}

// ----------------------------------------------------------------------------
//  Position and size
// ----------------------------------------------------------------------------

int zFILE_VDFS::Rewind()
{
    return Seek(0);
}

int zFILE_VDFS::SeekEnd()
{
    return Seek(Size());
}

long zFILE_VDFS::Size()
{
    if (fileHandle < 0)
        return zFILE_FILE::Size();
    lastResult = vdf_ffilesize(fileHandle);
    return lastResult;
}

long zFILE_VDFS::Pos()
{
    if (fileHandle < 0)
        return zFILE_FILE::Pos();
    lastResult = vdf_ftell(fileHandle);
    // The library stands at the end of the block it last delivered, so the bytes not yet handed
    // out are subtracted. After a first block of 16384 bytes and a line of 40, that is 16384 -
    // (16384 - 40) = 40.
    return lastResult < 0 ? lastResult : long(lastResult) - (aheadEnd - aheadPos);
}

int zFILE_VDFS::Seek(long position)
{
    if (fileHandle < 0)
        return zFILE_FILE::Seek(position);
    // The buffered bytes belong to the old position; if kept, the next read would deliver them
    // first.
    DropReadAhead();
    // The library takes a 32-bit offset, so a position that does not fit is refused before the
    // cast could change it.
    lastResult = (position < 0 || position > 0x7FFFFFFF) ? -1 : vdf_fseek(fileHandle, int32_t(position));
    if (lastResult < 0)
        return -1;
    endOfFile = false;
    return 0;
}

bool zFILE_VDFS::Eof()
{
    if (fileHandle < 0)
        return zFILE_FILE::Eof();
    return endOfFile;
}

// ----------------------------------------------------------------------------
//  Reading
// ----------------------------------------------------------------------------

int zFILE_VDFS::ReportNotOpen()
{
    return zLOG::Fatal("B: (zFILE_VDFS::Read) File not open");
}

bool zFILE_VDFS::FillReadAhead()
{
    aheadPos = 0;
    int32_t n = vdf_fread(fileHandle, ahead, zREAD_AHEAD);
    // A read error counts like the end of the file: no bytes, and endOfFile is set.
    aheadEnd = n > 0 ? n : 0;
    if (aheadEnd == 0)
        endOfFile = true;
    return aheadEnd > 0;
}

int zFILE_VDFS::Read(zTEXT& line)
{
    if (fileHandle < 0)
        return HasStream() ? zFILE_FILE::Read(line) : ReportNotOpen();
    line.clear();
    for (;;) {
        // The end is noticed only when a refill brings nothing. A last line without a newline is
        // therefore returned with Eof already true, while after a last line with one, Eof turns
        // true on the next, empty read.
        if (aheadPos == aheadEnd && !FillReadAhead())
            break;
        const char* start = ahead + aheadPos;
        const char* feed = static_cast<const char*>(memchr(start, '\n', size_t(aheadEnd - aheadPos)));
        int take = feed ? int(feed - start) + 1 : aheadEnd - aheadPos;
        // A line may cross blocks, so it is collected piece by piece until a newline turns up.
        line.append(start, size_t(take));
        aheadPos += take;
        if (feed)
            break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // The result is 0 at the end of the file too; an empty line and the end differ only in Eof.
    return 0;
}

int zFILE_VDFS::Read(char* line)
{
    if (fileHandle < 0)
        return HasStream() ? zFILE_FILE::Read(line) : (line[0] = '\0', ReportNotOpen());
    int n = 0;
    // The newline stays in the text, and a longer line continues with the next call. The caller's
    // buffer needs room for zLINE_CHUNK characters and the closing zero.
    while (n < zLINE_CHUNK) {
        if (aheadPos == aheadEnd && !FillReadAhead())
            break;
        char c = ahead[aheadPos++];
        line[n++] = c;
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return 0;
}

long zFILE_VDFS::Read(void* data, long count)
{
    if (fileHandle < 0) {
        if (HasStream())
            return zFILE_FILE::Read(data, count);
        ReportNotOpen();
        // The id from ReportNotOpen is 2, which a caller would take for two bytes read.
        return -1;
    }
    if (count <= 0 || !data)
        return 0;
    char* out = static_cast<char*>(data);
    long got = std::min<long>(count, aheadEnd - aheadPos);
    memcpy(out, ahead + aheadPos, size_t(got));
    aheadPos += int(got);
    // Small reads are served from the read-ahead, refilled as it runs dry
    // (one library call per block, not per read); a read of a block or more
    // goes straight to the caller's buffer.
    if (got < count && count - got < zREAD_AHEAD && FillReadAhead()) {
        long take = std::min<long>(count - got, aheadEnd);
        memcpy(out + got, ahead, size_t(take));
        aheadPos = int(take);
        got += take;
    }
    // The read-ahead is used up whenever this loop runs, so reading past it keeps the bytes in
    // order and Pos correct. Large requests are split because the library counts in 32 bits.
    while (got < count) {
        int32_t want = int32_t(std::min<long>(count - got, 0x40000000));
        int32_t n = vdf_fread(fileHandle, out + got, want);
        if (n <= 0)
            break;
        got += n;
        if (n < want)
            break;
    }
    lastResult = int32_t(std::min<long>(got, 0x7FFFFFFF));
    if (got < count)
        endOfFile = true;
    return got;
}

int zFILE_VDFS::ReadChar(char& ch)
{
    if (fileHandle < 0)
        return zFILE_FILE::ReadChar(ch);
    // At the end the result is 2 and ch keeps its old value.
    if (aheadPos == aheadEnd && !FillReadAhead())
        return 2;
    ch = ahead[aheadPos++];
    return 0;
}

// ----------------------------------------------------------------------------
//  Listing
// ----------------------------------------------------------------------------

bool zFILE_VDFS::FindFirst(const zTEXT& pattern)
{
    if (listingHandle > 0) {
        vdf_findclose(listingHandle);
        listingHandle = 0;
    }
    listingFilter.clear();
    int dot = pattern.SearchBackward(".");
    if (dot >= 0) {
        // The bar marks the end of the name, so the extension matches only there: "*.tga" gives
        // ".TGA|", which is found in "WALL.TGA|" but not in "WALL.TGA.BAK|". An empty filter lets
        // everything through.
        listingFilter = pattern.Substr(dot, int(pattern.size()) - dot) + "|";
        if (listingFilter == ".*|")
            listingFilter.clear();
        listingFilter.ToUpper();
    }
    zTEXT where = GetCurrentDirText() + pattern;
    lastResult = vdf_findfirst(where.c_str(), searchMode);
    if (lastResult < 1)
        return false;
    listingHandle = lastResult;
    return FindNext();
}

bool zFILE_VDFS::FindNext()
{
    if (listingHandle <= 0)
        return false;
    for (;;) {
        lastResult = vdf_findnext(listingHandle, &findRecord);
        if (fileHandle >= 0) {                          // a listing object is never an open file
            // An entry that the caller opened on this same object is closed here, before the path
            // moves on to the next one.
            vdf_fclose(fileHandle);
            DropReadAhead();
        }
        fileHandle = -1;
        // The listing is over. Clearing the handle keeps the destructor and the next FindFirst
        // from closing it a second time.
        if (lastResult < 0) {
            vdf_findclose(listingHandle);
            listingHandle = 0;
            return false;
        }
        zTEXT entry(findRecord.name);
        if (findRecord.attrib & vdfATTR_DIR) {
            // Directories are compared as they are spelt, files ignoring case.
            if (listingFilter.empty() || (entry + "|").Search(listingFilter) >= 0) {
                // The trailing backslash is how a caller tells a directory from a file.
                SetPath(entry + "\\");
                return true;
            }
        } else {
            zTEXT probe = entry + "|";
            if (listingFilter.empty() || probe.ToUpper().Search(listingFilter) >= 0) {
                SetPath(entry);
                return true;
            }
        }
    }
}
