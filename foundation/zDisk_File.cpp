// ============================================================================
//  zDisk_File.cpp - zFILE_FILE: paths, streams, lines, backups, search
// ============================================================================
#include "zDisk_File.h"

#include "zError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

zTEXT Slashed(const zTEXT& text)
{
    zTEXT out = text;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

zTEXT UpperRootNoDrive()
{
    zTEXT root = zFILE::GetRootDirNoDrive();
    return root.ToUpper();
}

// Directories below the root are kept relative to it: the root text goes only
// where it leads the directory and ends at a component border, so a directory
// that merely contains the root's text further in stays whole.
void StripLeadingRoot(zTEXT& dir)
{
    const zTEXT root = UpperRootNoDrive();
    if (root.empty() || dir.compare(0, root.size(), root) != 0)
        return;
    if (dir.size() == root.size() || dir[root.size()] == '\\' || root.back() == '\\')
        dir.erase(0, root.size());
}

// The process's working directory in the system's form: "\TMP\GAME\DATA".
zTEXT WorkingDirText()
{
    zTEXT cwd = Slashed(zTEXT(hpGetCwd()));
    return cwd == "\\" ? zTEXT() : cwd;
}

bool IsDirectoryStream(FILE* stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

// Depth of the recursive search: deep enough for any data tree, and a stop
// for directory links that lead back up.
const int kMaxSearchDepth = 32;

} // namespace

// ----------------------------------------------------------------------------
//  Construction
// ----------------------------------------------------------------------------

zFILE_FILE::zFILE_FILE()
{
    SetPath(zSTR_EMPTY);
}

zFILE_FILE::zFILE_FILE(const zTEXT& p)
{
    SetPath(p);
}

zFILE_FILE::~zFILE_FILE()
{
    zFILE_FILE::Close();
    if (listingHandle)
        hpFindClose(listingHandle);
    free(lineBuffer);
}

zFILE_FILE& zFILE_FILE::CurrentDirFile()
{
    static zFILE_FILE file;
    return file;
}

// ----------------------------------------------------------------------------
//  Path parts
// ----------------------------------------------------------------------------

void zFILE_FILE::Rebuild()
{
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    dirPath = drive.empty() ? dir : drive + ":" + dir;
    path = dirPath;
    if (!name.empty()) {
        path += name;
        if (!ext.empty())
            path += "." + ext;
    }
}

void zFILE_FILE::SetPath(const zTEXT& newPath)
{
    drive.clear();
    dir.clear();
    name.clear();
    ext.clear();

    zTEXT p = Slashed(newPath);
    p.ToUpper();

    int colon = p.Search(":");
    if (colon >= 0) {
        drive = p.Substr(0, colon);
        zTEXT rootDrive = zFILE::GetRootDrive();
        if (drive == rootDrive.ToUpper())
            drive.clear();
        p.erase(0, size_t(colon) + 1);
    }

    size_t lastSlash = p.rfind('\\');
    size_t lastDot = p.rfind('.');
    if (lastDot != zTEXT::npos && (lastSlash == zTEXT::npos || lastDot > lastSlash)) {
        ext = p.substr(lastDot + 1);
        p.erase(lastDot);
    }
    if (lastSlash != zTEXT::npos) {
        name = p.substr(lastSlash + 1);
        dir = p.substr(0, lastSlash + 1);
    } else {
        name = p;
    }

    StripLeadingRoot(dir);
    Rebuild();
}

void zFILE_FILE::SetDrive(const zTEXT& d)
{
    drive = Slashed(d);
    drive.ToUpper();
    Rebuild();
}

void zFILE_FILE::SetDir(const zTEXT& d)
{
    dir = Slashed(d);
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    dir.ToUpper();
    Rebuild();
}

void zFILE_FILE::SetName(const zTEXT& n)
{
    name = Slashed(n);
    name.ToUpper();
    Rebuild();
}

void zFILE_FILE::SetExt(const zTEXT& e)
{
    ext = Slashed(e);
    ext.ToUpper();
    Rebuild();
}

void zFILE_FILE::SetFilename(const zTEXT& filename)
{
    zTEXT f = filename;
    f.ToUpper();
    size_t dot = f.find('.');
    if (dot != zTEXT::npos) {
        name = f.substr(0, dot);
        ext = f.substr(dot + 1);
    } else {
        name = f;
        ext.clear();
    }
    Rebuild();
}

zTEXT zFILE_FILE::GetFullPath() const
{
    if (!path.empty() && path[0] == '\\')
        return JoinToRoot(path);
    if (path.size() > 1 && path[1] == ':')
        return path;
    return JoinToRoot(GetCurrentDirText() + path);
}

zTEXT zFILE_FILE::GetCurrentDir()
{
    zTEXT oldName = name, oldExt = ext;
    SetPath(WorkingDirText() + "\\");
    name = oldName;
    ext = oldExt;
    Rebuild();
    return path;
}

int zFILE_FILE::ChangeDir(int)
{
    if (dirPath == GetCurrentDirText())
        return 0;
    zFILE_FILE& current = CurrentDirFile();
    if (!drive.empty())
        current.SetDrive(drive);
    if (!dir.empty())
        current.SetDir(dir[0] == '\\' ? dir : current.GetDir() + dir);
    SetCurrentDirText(current.GetPath());
    return 0;
}

// ----------------------------------------------------------------------------
//  Search and listing
// ----------------------------------------------------------------------------

namespace {

bool SearchHere(const zTEXT& wanted, int depth, zTEXT& foundDir, zTEXT& foundName)
{
    hpFINDDATA entry;
    intptr_t h = hpFindFirst(wanted, &entry);
    if (h >= 1) {
        bool found = false;
        do {
            if (!(entry.attrib & hpATTR_DIR)) {
                found = true;
                break;
            }
        } while (hpFindNext(h, &entry) == 0);
        hpFindClose(h);
        if (found) {
            // A name with a directory part ("SUB\X.TGA", or a root path) was
            // found in that directory, not in the working directory itself.
            zTEXT name = Slashed(wanted);
            size_t slash = name.rfind('\\');
            zTEXT wantedDir = slash == zTEXT::npos ? zTEXT() : zTEXT(name.substr(0, slash + 1));
            if (!wantedDir.empty() && wantedDir[0] == '\\')
                foundDir = wantedDir;
            else
                foundDir = WorkingDirText() + "\\" + wantedDir;
            foundDir.ToUpper();
            foundName = entry.name;
            foundName.ToUpper();
            return true;
        }
    }
    if (depth >= kMaxSearchDepth)
        return false;

    std::vector<std::string> subdirs;
    h = hpFindFirst("*.*", &entry);
    if (h >= 1) {
        do {
            if ((entry.attrib & hpATTR_DIR) && entry.name[0] != '.')
                subdirs.push_back(entry.name);
        } while (hpFindNext(h, &entry) == 0);
        hpFindClose(h);
    }
    for (const std::string& sub : subdirs) {
        // Back by the remembered directory rather than "..", which after a
        // directory link would lead somewhere else.
        std::string here = hpGetCwd();
        if (hpChDir(sub) != 0)
            continue;
        if (SearchHere(wanted, depth + 1, foundDir, foundName))
            return true;
        hpChDir(here);
    }
    return false;
}

// ---- The search index ----------------------------------------------------------
// A folder searched again and again for plain names (every wave, texture or
// mesh of a level) is walked once: where the search would find each name
// (the folder's own files first, then its subfolders depth first, in
// listing order, the first found wins) goes into a table, and later
// searches from the same directory answer from it while no directory of the
// tree has changed (one look at each). The table is made at the second
// search from a directory, for trees of at most kIndexMaxDirs directories.

const size_t kIndexMaxDirs = 24;
const size_t kIndexSlots = 8;

struct zTSearchIndex {
    struct Dir {
        std::string path;                               // POSIX, as the walk found it
        dev_t       dev;
        ino_t       ino;
        timespec    mtime, ctime;
    };
    zTEXT           start;                              // the physical current directory it was made for
    int             searches = 0;                       // from there, before the table is made
    bool            built = false;
    std::vector<Dir> dirs;
    std::unordered_map<std::string, std::pair<zTEXT, zTEXT>> found;    // upper name -> (directory, file name)
    uint64_t        lastUse = 0;
};

std::vector<zTSearchIndex> s_indexes;
uint64_t s_indexClock = 0;
std::pair<zTEXT, std::string> s_rootWorkingDir;            // the root and the working directory it resolved to

bool SameStamp(const zTSearchIndex::Dir& d, const struct stat& st)
{
    return d.dev == st.st_dev && d.ino == st.st_ino && d.mtime.tv_sec == st.st_mtim.tv_sec &&
           d.mtime.tv_nsec == st.st_mtim.tv_nsec && d.ctime.tv_sec == st.st_ctim.tv_sec &&
           d.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

// The walk from the working directory, in the order SearchHere visits. False
// when the tree has too many directories (or one cannot be read).
bool WalkIndex(zTSearchIndex& index, int depth)
{
    struct stat st;
    if (index.dirs.size() >= kIndexMaxDirs || stat(".", &st) != 0)
        return false;
    index.dirs.push_back({hpGetCwd(), st.st_dev, st.st_ino, st.st_mtim, st.st_ctim});
    std::vector<std::string> subdirs;
    hpFINDDATA entry;
    intptr_t h = hpFindFirst("*.*", &entry);
    if (h >= 1) {
        zTEXT dir;
        do {
            if (entry.attrib & hpATTR_DIR) {
                if (entry.name[0] != '.')
                    subdirs.push_back(entry.name);
                continue;
            }
            zTEXT name = entry.name;
            name.ToUpper();
            if (index.found.count(name))
                continue;
            if (dir.empty()) {
                dir = WorkingDirText() + "\\";
                dir.ToUpper();
                StripLeadingRoot(dir);
            }
            index.found.emplace(name, std::make_pair(dir, name));
        } while (hpFindNext(h, &entry) == 0);
        hpFindClose(h);
    }
    if (depth >= kMaxSearchDepth)
        return true;
    for (const std::string& sub : subdirs) {
        std::string here = hpGetCwd();
        if (hpChDir(sub) != 0)
            continue;
        const bool ok = WalkIndex(index, depth + 1);
        hpChDir(here);
        if (!ok)
            return false;
    }
    return true;
}

bool IndexIsCurrent(const zTSearchIndex& index)
{
    struct stat st;
    for (const zTSearchIndex::Dir& d : index.dirs)
        if (stat(d.path.c_str(), &st) != 0 || !SameStamp(d, st))
            return false;
    return true;
}

// The index of the physical current directory, made or kept; null while the
// directory has been searched only once or its tree is too large.
zTSearchIndex* CurrentIndex()
{
    const zTEXT& start = zFILE::GetPhysicalCurrentDir();
    zTSearchIndex* index = nullptr;
    for (zTSearchIndex& i : s_indexes)
        if (i.start == start)
            index = &i;
    if (!index) {
        if (s_indexes.size() >= kIndexSlots)
            s_indexes.erase(std::min_element(s_indexes.begin(), s_indexes.end(),
                                             [](const zTSearchIndex& a, const zTSearchIndex& b) { return a.lastUse < b.lastUse; }));
        s_indexes.emplace_back();
        index = &s_indexes.back();
        index->start = start;
    }
    index->lastUse = ++s_indexClock;
    if (index->built && IndexIsCurrent(*index))
        return index;
    if (!index->built && ++index->searches < 2)
        return nullptr;
    index->dirs.clear();
    index->found.clear();
    index->built = false;
    SetProcessDir(1);
    const std::string startDir = hpGetCwd();
    index->built = WalkIndex(*index, 0);
    hpChDir(startDir);
    SetProcessDir(0);
    s_rootWorkingDir = {zFILE::GetRootDir(), hpGetCwd()};
    if (!index->built) {
        index->dirs.clear();
        index->found.clear();
        index->searches = INT_MIN;                   // too large: searched the usual way from now on
        return nullptr;
    }
    return index;
}

} // namespace

int zFILE_FILE::SearchFile(const zTEXT& wantedName)
{
    // A plain name (no directory, no pattern) from the index of this directory.
    if (wantedName.find_first_of("\\/:*?") == zTEXT::npos && !wantedName.empty()) {
        std::string startDir = hpGetCwd();
        zTSearchIndex* index = CurrentIndex();
        if (index) {
            zTEXT key = wantedName;
            key.ToUpper();
            auto hit = index->found.find(key);
            if (hit != index->found.end()) {
                SetPath(hit->second.first);
                SetFilename(hit->second.second);
                lastError = 0;
            } else {
                lastError = zERR_FILE_NOTFOUND;
            }
            // Where the search leaves the process: at the root (back where it
            // was without one).
            if (GetRootDir().empty())
                hpChDir(startDir);
            else if (hpGetCwd() != s_rootWorkingDir.second || GetRootDir() != s_rootWorkingDir.first) {
                SetProcessDir(0);
                s_rootWorkingDir = {GetRootDir(), hpGetCwd()};
            }
            return lastError;
        }
        if (GetRootDir().empty())
            hpChDir(startDir);
    }

    std::string startDir = hpGetCwd();
    SetProcessDir(1);
    zTEXT wanted = wantedName;
    ExpandRootPath(wanted);

    zTEXT foundDir, foundName;
    if (SearchHere(wanted, 0, foundDir, foundName)) {
        StripLeadingRoot(foundDir);
        SetPath(foundDir);
        SetFilename(foundName);
        lastError = 0;
    } else {
        lastError = zERR_FILE_NOTFOUND;
    }

    SetProcessDir(0);
    if (GetRootDir().empty())
        hpChDir(startDir);                              // no root to return to: back where we were
    return lastError;
}

void zFILE_FILE::TakeListingEntry()
{
    if (listingRecord.attrib & hpATTR_DIR)
        SetPath(zTEXT(listingRecord.name) + "\\");
    else
        SetPath(zTEXT(listingRecord.name));
}

bool zFILE_FILE::FindFirst(const zTEXT& pattern)
{
    if (listingHandle) {
        hpFindClose(listingHandle);
        listingHandle = 0;
    }
    zTEXT where = GetPhysicalCurrentDir();
    if (!where.empty() && where.back() != '\\')
        where += '\\';
    intptr_t h = hpFindFirst(where + pattern, &listingRecord);
    if (h < 1)
        return false;
    listingHandle = h;
    TakeListingEntry();
    return true;
}

bool zFILE_FILE::FindNext()
{
    if (!listingHandle)
        return false;
    if (hpFindNext(listingHandle, &listingRecord) != 0) {
        hpFindClose(listingHandle);
        listingHandle = 0;
        return false;
    }
    TakeListingEntry();
    return true;
}

// ----------------------------------------------------------------------------
//  Opening and closing
// ----------------------------------------------------------------------------

int zFILE_FILE::ErrorCodeOf(int e)
{
    switch (e) {
    case EACCES:  return zERR_FILE_EACCES;
    case EEXIST:  return zERR_FILE_EEXIST;
    case EINVAL:  return zERR_FILE_EINVAL;
    case EBADF:   return zERR_FILE_EBADF;
    case EMFILE:  return zERR_FILE_EMFILE;
    case ENOENT:  return zERR_FILE_ENOENT;
    case ENOEXEC: return zERR_FILE_ENOEXEC;
    case ENOSPC:  return zERR_FILE_ENOSPC;
    case EFBIG:   return zERR_FILE_ENOSPC;  // a quota or size limit: to the user, a full disk
    case EXDEV:   return zERR_FILE_EXDEV;
    default:      return zERR_FILE_UNKNOWN;
    }
}

const char* zFILE_FILE::ErrorTextOf(int code)
{
    switch (code) {
    case zERR_FILE_EACCES:  return "Permission denied. (EACCES)";
    case zERR_FILE_EEXIST:  return "Filename already exists. (EEXIST)";
    case zERR_FILE_EINVAL:  return "??? Invalid flag or pmode argument. (EINVAL)";
    case zERR_FILE_EBADF:   return "Bad file number. Possibly the file handle is not valid. (EBADF)";
    case zERR_FILE_EMFILE:  return "Too many open files. No more file handles are available. (EMFILE)";
    case zERR_FILE_ENOENT:  return "No such file or directory. (ENOENT)";
    case zERR_FILE_ENOEXEC: return "File is not executable. (ENOEXEC)";
    case zERR_FILE_ENOSPC:  return "No space left on device. Maybe your disk is full. (ENOSPC)";
    case zERR_FILE_EXDEV:   return "Cross-device link. An attempt was made to move a file to a different device. (EXDEV)";
    default:                return "Unknown file-error! ";
    }
}

int zFILE_FILE::ReportError(const char* operation, int errnoValue)
{
    int code = ErrorCodeOf(errnoValue);
    zTEXT text = zTEXT("B:(zFILE_FILE::") + operation + ") " + ErrorTextOf(code);
    if (path != "0")
        text += " -> \"" + path + "\"";
    zLOG::Report(zERR_FAULT, code, text);
    return code;
}

int zFILE_FILE::Create(const zTEXT& p)
{
    SetPath(p);
    return Create();
}

int zFILE_FILE::Create()
{
    if (path.empty())
        return zERR_FILE_NONAME;
    if (stream)
        Close();
    stream = hpFOpen(zFILE_FILE::GetFullPath(), "w+b");
    if (!stream)
        return ReportError("Create", errno);
    writeErrno = 0;
    return 0;
}

// ----------------------------------------------------------------------------
//  Whole-file saving
// ----------------------------------------------------------------------------

namespace {

// The temporary sits beside its target, so that the rename stays on one file
// system, and has a name of its own per process and save.
std::string TemporaryFor(const std::string& target)
{
    static unsigned s_saves = 0;
    return target + ".~" + std::to_string(unsigned(getpid())) + "." + std::to_string(++s_saves);
}

} // namespace

int zFILE_FILE::CreateReplacing()
{
    if (path.empty())
        return zERR_FILE_NONAME;
    if (stream)
        Close();

    // An existing file is replaced where it lives, also behind a link, and
    // only when Create could have overwritten it in place.
    std::string target = hpResolve(zFILE_FILE::GetFullPath());
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            free(real);
        }
    }
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && (S_ISDIR(st.st_mode) || access(target.c_str(), W_OK) != 0))
        return ReportError("Create", S_ISDIR(st.st_mode) ? EACCES : errno);
    if (exists && !S_ISREG(st.st_mode))
        return CreateInPlace(target);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = TemporaryFor(target);
        fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 16))
            return ReportError("Create", errno);
    }
    if (exists)
        fchmod(fd, st.st_mode & 07777);         // the new file keeps the old one's permissions
    stream = fdopen(fd, "w+b");
    if (!stream) {
        const int err = errno;
        close(fd);
        unlink(temp.c_str());
        return ReportError("Create", err);
    }
    replaceTemp = temp;
    replaceTarget = target;
    writeErrno = 0;
    return 0;
}

// A device, a pipe or a socket is no file to be replaced: a rename would put
// a regular file where the node was, and the bytes would never reach the
// device or the reader. It is opened and written where it is, as Create
// would; a pipe waits here for its reader. Its Close reports the first
// failed write and a failing flush or close as a replaced file's does.
int zFILE_FILE::CreateInPlace(const std::string& target)
{
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ReportError("Create", errno);    // a socket: ENXIO
    stream = fdopen(fd, "wb");
    if (!stream) {
        const int err = errno;
        close(fd);
        return ReportError("Create", err);
    }
    replaceTemp.clear();
    replaceTarget = target;
    writeErrno = 0;
    return 0;
}

int zFILE_FILE::FinishReplacing()
{
    const bool inPlace = replaceTemp.empty();
    int err = writeErrno;
    if (fflush(stream) != 0 && !err)
        err = errno ? errno : EIO;
    // The data and what reading it needs (size, blocks) reach the disk before
    // the rename can; the file's times are not worth waiting for. A device or
    // a pipe has nothing to sync and nothing to rename.
    if (!err && !inPlace && fdatasync(fileno(stream)) != 0)
        err = errno;
    if (fclose(stream) != 0 && !err)
        err = errno ? errno : EIO;
    stream = nullptr;
    if (!err && !inPlace && rename(replaceTemp.c_str(), replaceTarget.c_str()) != 0)
        err = errno;
    if (err && !inPlace)
        unlink(replaceTemp.c_str());
    replaceTemp.clear();
    replaceTarget.clear();
    return err ? ReportError("Close", err) : 0;
}

void zFILE_FILE::DiscardReplacing()
{
    if (!IsReplacing()) {
        Close();
        return;
    }
    if (replaceTemp.empty())
        __fpurge(stream);                       // written in place: what is still buffered never goes out
    fclose(stream);
    stream = nullptr;
    if (!replaceTemp.empty())
        unlink(replaceTemp.c_str());
    replaceTemp.clear();
    replaceTarget.clear();
}

int zFileCreateReplacing(zFILE& file)
{
    zFILE_FILE* plain = dynamic_cast<zFILE_FILE*>(&file);
    return plain ? plain->CreateReplacing() : file.Create();
}

void zFileDiscard(zFILE& file)
{
    if (zFILE_FILE* plain = dynamic_cast<zFILE_FILE*>(&file))
        plain->DiscardReplacing();
    else
        file.Close();
}

int zFILE_FILE::Open(const zTEXT& p, bool writeAccess)
{
    SetPath(p);
    return Open(writeAccess);
}

int zFILE_FILE::Open(bool writeAccess)
{
    if (stream) {
        zLOG::Warn("B: (zFILE_FILE::Open) File is still opened");
        return 0;
    }
    if (path.empty())
        return zERR_FILE_NONAME;
    // Read-only unless the caller writes: data files may be write-protected.
    stream = hpFOpen(zFILE_FILE::GetFullPath(), writeAccess ? "r+b" : "rb");
    if (!stream)
        return ReportError("Open", errno);
    if (IsDirectoryStream(stream)) {
        fclose(stream);
        stream = nullptr;
        return ReportError("Open", EACCES);            // as the system's platform refuses a directory
    }
    writeErrno = 0;
    return 0;
}

bool zFILE_FILE::Exists(const zTEXT& p)
{
    SetPath(p);
    return Exists();
}

bool zFILE_FILE::Exists()
{
    if (stream)
        return true;
    if (path.empty())
        return false;
    return hpExists(zFILE_FILE::GetFullPath());
}

int zFILE_FILE::Close()
{
    if (!stream)
        return 0;
    if (IsReplacing())
        return FinishReplacing();
    // fclose frees the stream even when it fails, so the object is closed
    // either way; a failure (a lost write) is still reported.
    int rc = fclose(stream);
    int err = errno;
    stream = nullptr;
    if (rc != 0)
        return ReportError("Close", err);
    return 0;
}

// ----------------------------------------------------------------------------
//  Position and size
// ----------------------------------------------------------------------------

int zFILE_FILE::Rewind()
{
    return Seek(0);
}

int zFILE_FILE::SeekEnd()
{
    return stream ? fseek(stream, 0, SEEK_END) : -1;
}

long zFILE_FILE::Size()
{
    if (!stream) {
        zLOG::Fault("B: (zFILE_FILE::Size) File not open: " + GetFilename());
        return -1;
    }
    long here = ftell(stream);
    if (fseek(stream, 0, SEEK_END) != 0)
        return -1;
    long size = ftell(stream);
    fseek(stream, here, SEEK_SET);
    return size;
}

long zFILE_FILE::Pos()
{
    return stream ? ftell(stream) : -1;
}

int zFILE_FILE::Seek(long position)
{
    if (!stream || position < 0)
        return -1;
    return fseek(stream, position, SEEK_SET);
}

bool zFILE_FILE::Eof()
{
    return !stream || feof(stream) != 0;
}

int zFILE_FILE::GetFileInfo(zTFILEINFO& info)
{
    hpFINDDATA data;
    if (path.empty() || hpStat(zFILE_FILE::GetFullPath(), &data) != 0)
        return zERR_FILE_EEXIST;
    info.accessed.SetTime(data.timeAccess);
    info.created.SetTime(data.timeCreate);
    info.modified.SetTime(data.timeWrite);
    info.size = int32_t(std::min<int64_t>(data.size, 0x7FFFFFFF));
    return 0;
}

// ----------------------------------------------------------------------------
//  Writing
// ----------------------------------------------------------------------------

long zFILE_FILE::Write(const void* data, long count)
{
    if (!stream) {
        ReportError("Write", EBADF);
        return 0;
    }
    if (count <= 0 || !data)
        return 0;
    errno = 0;
    const size_t written = fwrite(data, 1, size_t(count), stream);
    if (written != size_t(count) && !writeErrno)
        writeErrno = errno ? errno : ENOSPC;
    return long(written);
}

int zFILE_FILE::Write(const zTEXT& text)
{
    if (!stream)
        return ReportError("Write", EBADF);
    errno = 0;
    if (!text.empty() && fwrite(text.data(), 1, text.size(), stream) != text.size()) {
        if (!writeErrno)
            writeErrno = errno ? errno : ENOSPC;
        return ReportError("Write", writeErrno);
    }
    return 0;
}

int zFILE_FILE::Write(const char* text)
{
    return Write(zTEXT(text));
}

// ----------------------------------------------------------------------------
//  Reading
// ----------------------------------------------------------------------------

int zFILE_FILE::Read(zTEXT& line)
{
    // The whole line at once, however long, zero bytes included; then every
    // line feed and carriage return at its end goes. (Taking the line in
    // 253-character pieces and trimming each would also drop a lone carriage
    // return that happens to end a piece.)
    line.clear();
    if (!stream)
        return 0;
    ssize_t n = getdelim(&lineBuffer, &lineCapacity, '\n', stream);
    if (n <= 0)
        return 0;
    size_t len = size_t(n);
    while (len > 0 && (lineBuffer[len - 1] == '\n' || lineBuffer[len - 1] == '\r'))
        --len;
    line.assign(lineBuffer, len);
    return 0;
}

int zFILE_FILE::Read(char* line)
{
    if (!stream || !fgets(line, zLINE_CHUNK + 1, stream))
        line[0] = '\0';
    return 0;
}

long zFILE_FILE::Read(void* data, long count)
{
    if (!stream || count <= 0 || !data)
        return 0;
    return long(fread(data, 1, size_t(count), stream));
}

int zFILE_FILE::ReadChar(char& ch)
{
    int c = stream ? getc_unlocked(stream) : EOF;       // files are not shared between threads
    if (c == EOF)
        return 2;
    ch = char(c);
    return 0;
}

zTEXT zFILE_FILE::FindLine(const zTEXT& text)
{
    zTEXT line;
    for (;;) {
        Read(line);
        if (line.Search(text) >= 0)
            return line;
        if (Eof())
            return zTEXT();
    }
}

zTEXT zFILE_FILE::ReadLines(long position, int count)
{
    Seek(position);
    zTEXT out, line;
    for (int i = 0; i < count; ++i) {
        Read(line);
        out += line + "\n";
    }
    return out;
}

// ----------------------------------------------------------------------------
//  Rewriting lines through a backup
// ----------------------------------------------------------------------------

namespace {

// Copies up to `count` bytes (all that is left for count < 0); false when a
// write came up short.
bool CopyBytes(zFILE& from, zFILE& to, long count)
{
    std::vector<char> buffer(1 << 16);
    while (count != 0) {
        long want = long(buffer.size());
        if (count > 0 && count < want)
            want = count;
        long got = from.Read(buffer.data(), want);
        if (got <= 0)
            break;
        if (to.Write(buffer.data(), got) != got)
            return false;
        if (count > 0)
            count -= got;
    }
    return true;
}

bool CopyDiskFile(const zTEXT& from, const zTEXT& to, int* err)
{
    FILE* in = hpFOpen(from, "rb");
    if (!in) {
        *err = errno;
        return false;
    }
    FILE* out = hpFOpen(to, "wb");
    if (!out) {
        *err = errno;
        fclose(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    size_t n;
    while (ok && (n = fread(buffer.data(), 1, buffer.size(), in)) > 0)
        ok = fwrite(buffer.data(), 1, n, out) == n;
    ok = ok && !ferror(in);
    if (!ok)
        *err = errno ? errno : EIO;
    fclose(in);
    if (fclose(out) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    return ok;
}

} // namespace

int zFILE_FILE::ReplaceLines(const zTEXT& text, long position, int count)
{
    return RewriteLines(&text, position, count);
}

int zFILE_FILE::RemoveLines(long position, int count)
{
    return RewriteLines(nullptr, position, count);
}

int zFILE_FILE::RewriteLines(const zTEXT* text, long position, int count)
{
    const char* who = text ? "B: (zFILE_FILE::ReplaceLines) " : "B: (zFILE_FILE::RemoveLines) ";
    zFILE_FILE backup(GetPath());
    backup.SetExt("BAK");

    // The old text goes to NAME.BAK first; only then is NAME written anew.
    // It is copied rather than moved so that NAME keeps its own spelling on
    // disk; when the copy fails the source is left alone.
    SetProcessDir(1);
    zTEXT source = zFILE_FILE::GetFullPath(), target = backup.GetFullPath();
    hpRemove(target);
    int err = 0;
    if (!CopyDiskFile(source, target, &err)) {
        hpRemove(target);
        SetProcessDir(0);
        return ReportError(text ? "ReplaceLines" : "RemoveLines", err);
    }
    SetProcessDir(0);

    int rc = backup.Open();
    if (rc != 0)
        return rc;
    long n = backup.Size() + 1;
    if (text)
        zLOG::Info("B: Updating Source (" + zTEXT(float(n) / 1024.0f, 3) + "kb)");
    rc = CreateReplacing();                     // a failed rewrite leaves NAME as it was
    if (rc != 0) {
        zLOG::Fault(zTEXT(who) + "the old text is kept in \"" + backup.GetPath() + "\"");
        return rc;
    }

    bool ok = CopyBytes(backup, *this, position);
    if (!text && backup.Pos() != position)
        zLOG::Info("Delete: Different Positions");
    if (text)
        ok = ok && Write(*text) == 0;
    backup.ReadLines(position, count);
    ok = ok && CopyBytes(backup, *this, -1);
    if (ok)
        rc = Close();
    else
        DiscardReplacing();
    backup.Close();
    if (!ok || rc != 0) {
        zLOG::Fault(zTEXT(who) + "writing failed; the old text is kept in \"" + backup.GetPath() + "\"");
        return rc != 0 ? rc : zERR_FILE_ENOSPC;
    }
    return 0;
}
