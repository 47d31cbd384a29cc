// ============================================================================
//  vdfs.cpp - the virtual file system library: volumes and the disk
// ============================================================================
#include "vdfs.h"

#include "hostPath.h"
#include "vdfsVolume.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serves files and directory listings from mounted volumes and from the disk below a root
// directory, with all state in the one s_lib. Initialisation mounts the volumes and then builds
// two indexes: full name to volume entry, and directory to its children. Opens, existence checks
// and listings bring a path to one upper-case backslash form, try those indexes and then the disk,
// as the search mode allows. An open file is a slot in a table, read by absolute offset, so that
// the files of one volume can share its descriptor.
struct Mounted {
    std::string             path;
    int                     fd = -1;
    std::vector<vdfENTRY>   entries;
};

// What a listing tells about one name in a directory. Volumes store no records for directories;
// IndexVolumes derives them from the entry names, so their size and time stay 0.
struct Child {
    bool                    isDir = false;
    uint32_t                size = 0;
    int64_t                 modified = 0;
};

// The slot behind one file handle. The caller's positions count from 0 and are added to base,
// which is 0 for a disk file and the entry's offset for a volume file. Reads and seeks keep 0 <=
// pos <= size.
struct OpenFile {
    bool                    used = false;
    int                     fd = -1;
    bool                    ownsFd = false;     // disk files own theirs; volume files share the volume's
    uint64_t                base = 0;
    int32_t                 size = 0;
    int32_t                 pos = 0;
};

// A snapshot taken by vdf_findfirst: later changes on the disk do not show in it. next equals
// entries.size() once all have been handed out.
struct Listing {
    std::vector<VDFS_FINDDATA> entries;
    size_t                  next = 0;
};

// files refers to volumes and entries by position, so both vectors have to stay unchanged once
// IndexVolumes has run.
struct Library {
    bool                    up = false;
    std::string             root;               // POSIX, the working directory at start
    std::vector<Mounted>    volumes;
    std::unordered_map<std::string, std::pair<size_t, size_t>> files;     // name -> (volume, entry), first wins
    std::unordered_map<std::string, std::map<std::string, Child>> children; // directory ("" = root) -> entries
    std::vector<OpenFile>   open;
    std::map<int32_t, Listing> listings;
    int32_t                 nextListing = 1;
    std::string             lastError;
    void                    (*hook)(const char*) = nullptr;
};

Library s_lib;

// Returns -1 so that a caller can record the text and leave in one statement.
int32_t Fail(const std::string& text)
{
    s_lib.lastError = text;
    return -1;
}

char Upper(char c) { return char(hpUpperByte(static_cast<unsigned char>(c))); }

std::string UpperText(const std::string& text) { return hpUpper(text); }

// The library form of an engine path: upper case, backslashes, no drive, no
// leading backslash, "." and ".." followed (never above the root).
std::string Normalise(const char* path)
{
    // A null path becomes the empty name, which stands for the root.
    std::string p = path ? path : "";
    for (char& c : p)
        c = (c == '/') ? '\\' : Upper(c);
    // A colon marks a drive only before the first backslash. Without a backslash the second find
    // gives npos, larger than any position, so "C:X.TGA" loses its "C:" as well.
    size_t colon = p.find(':');
    if (colon != std::string::npos && colon < p.find('\\'))
        p.erase(0, colon + 1);
    std::vector<std::string> parts;
    size_t pos = 0;
    // "C:\data\sub\..\x.tga" collects DATA and SUB, drops SUB at the ".." and ends as
    // "DATA\X.TGA". Doubled, leading and trailing backslashes give empty components, which are
    // skipped.
    while (pos <= p.size()) {
        size_t end = p.find('\\', pos);
        if (end == std::string::npos)
            end = p.size();
        std::string comp = p.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty() || comp == ".")
            continue;
        if (comp == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(comp);
    }
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : "\\") + part;
    return out;
}

// Expects a name in Normalise's form, with its ".." parts already resolved. The name still has
// backslashes and upper case when it goes to hpResolve; an empty one gives the root itself.
std::string DiskPath(const std::string& name)
{
    std::string p = s_lib.root;
    if (!name.empty())
        p += "/" + name;
    return hpResolve(p);
}

// "A\B\C.TGA" gives "A\B", that gives "A", and that gives "", which ends the climb in
// IndexVolumes.
std::string ParentOf(const std::string& name)
{
    size_t slash = name.find_last_of('\\');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string LeafOf(const std::string& name)
{
    size_t slash = name.find_last_of('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// pread leaves the descriptor's own position alone, which is what lets several handles read one
// volume. Short reads are repeated until count bytes have arrived. Reaching the end of the file is
// no failure: the result is true with *got below count, so callers have to look at *got.
bool ReadAt(int fd, void* buffer, size_t count, uint64_t offset, size_t* got)
{
    char* out = static_cast<char*>(buffer);
    *got = 0;
    while (*got < count) {
        ssize_t n = pread(fd, out + *got, count - *got, off_t(offset + *got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += size_t(n);
    }
    return true;
}

// For trouble that does not stop the running call. The text is kept for vdf_getlasterror even when
// no hook is set.
void Report(const std::string& text)
{
    s_lib.lastError = text;
    if (s_lib.hook)
        s_lib.hook(text.c_str());
}

// On success the descriptor passes to the new Mounted and stays open for later reads; on failure
// it is closed here and no volume is added. error has to arrive empty, or the general text at the
// end is not set.
bool Mount(const std::string& path, std::string* error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = strerror(errno);
        return false;
    }
    struct stat st;
    uint8_t head[vdfHEADER_SIZE];
    size_t got = 0;
    vdfHEADER header;
    std::vector<uint8_t> dir;
    // The order matters: the header is checked against the real file size first, so the directory
    // size used for the resize below cannot exceed the file.
    bool ok = fstat(fd, &st) == 0 && ReadAt(fd, head, sizeof head, 0, &got)
           && vdfParseHeader(head, got, uint64_t(st.st_size), &header, error);
    if (ok) {
        dir.resize(size_t(header.dirSize));
        ok = ReadAt(fd, dir.data(), dir.size(), header.dirOffset, &got);
        Mounted volume;
        volume.path = path;
        // got is passed as the size, so a directory that was read only in part fails the
        // comparison with header.dirSize.
        ok = ok && vdfParseDirectory(header, dir.data(), got, &volume.entries, error);
        if (ok) {
            volume.fd = fd;
            s_lib.volumes.push_back(std::move(volume));
            return true;
        }
    }
    // A failed fstat or read sets no text of its own, unlike the parsers.
    if (error->empty())
        *error = "cannot be read";
    close(fd);
    return false;
}

// Goes through the volumes in mount order, and emplace does not replace an existing key; together
// these make the first volume win. For "A\B\C.TGA" children receives C.TGA under "A\B", B under
// "A" and A under "".
void IndexVolumes()
{
    for (size_t v = 0; v < s_lib.volumes.size(); ++v) {
        const std::vector<vdfENTRY>& entries = s_lib.volumes[v].entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const vdfENTRY& e = entries[i];
            if (!s_lib.files.emplace(e.name, std::make_pair(v, i)).second)
                continue;                               // shadowed by an earlier volume
            Child file;
            file.size = e.size;
            file.modified = e.modified;
            s_lib.children[ParentOf(e.name)].emplace(LeafOf(e.name), file);
            for (std::string dir = ParentOf(e.name); !dir.empty(); dir = ParentOf(dir)) {
                Child sub;
                sub.isDir = true;
                s_lib.children[ParentOf(dir)].emplace(LeafOf(dir), sub);
            }
        }
    }
}

// The pointer leads into s_lib.open and must not be kept across AddOpen, whose push_back can move
// the slots.
OpenFile* FileOf(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= s_lib.open.size() || !s_lib.open[size_t(handle)].used) {
        Fail("invalid file handle " + std::to_string(handle));
        return nullptr;
    }
    return &s_lib.open[size_t(handle)];
}

// Takes the lowest free slot before growing the table: with handles 0, 1 and 2 open and 1 closed,
// the next open returns 1. Slots are not removed, because handles are indexes and the others would
// shift.
int32_t AddOpen(const OpenFile& file)
{
    for (size_t i = 0; i < s_lib.open.size(); ++i)
        if (!s_lib.open[i].used) {
            s_lib.open[i] = file;
            return int32_t(i);
        }
    s_lib.open.push_back(file);
    return int32_t(s_lib.open.size() - 1);
}

// given is the caller's own spelling and serves only the error texts.
int32_t OpenFromDisk(const std::string& name, const char* given)
{
    std::string path = DiskPath(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(std::string("file not found: ") + given);
    struct stat st;
    // open with O_RDONLY succeeds on a directory too, so the type is checked here. The size limit
    // keeps the cast to int32_t below exact.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
        close(fd);
        return Fail(std::string(S_ISDIR(st.st_mode) ? "not a file: " : "file cannot be read: ") + given);
    }
    OpenFile file;
    file.used = true;
    file.fd = fd;
    file.ownsFd = true;
    file.size = int32_t(st.st_size);
    return AddOpen(file);
}

// The library's current directory below the root ("" at the root), or
// nothing when the working directory lies outside the root.
bool CurrentBelowRoot(std::string* dir)
{
    std::string cwd = hpGetCwd();
    if (cwd == s_lib.root) {
        dir->clear();
        return true;
    }
    // The closing slash keeps "/game2" from passing as a directory below "/game". A root of "/"
    // already ends in one.
    std::string prefix = s_lib.root == "/" ? "/" : s_lib.root + "/";
    if (cwd.compare(0, prefix.size(), prefix) != 0)
        return false;
    *dir = Normalise(cwd.substr(prefix.size()).c_str());
    return true;
}

// strcmp decides only between names that differ in case alone, which gives them a fixed order.
bool NameLess(const VDFS_FINDDATA& a, const VDFS_FINDDATA& b)
{
    std::string ua = UpperText(a.name), ub = UpperText(b.name);
    return ua != ub ? ua < ub : strcmp(a.name, b.name) < 0;
}

// Copies without a length check, so the caller has to make sure that the name and its null fit.
// The whole record is cleared first; other fields must be set after this call.
void CopyName(VDFS_FINDDATA* entry, const std::string& name)
{
    memset(entry, 0, sizeof *entry);
    memcpy(entry->name, name.c_str(), name.size() + 1);
}

} // namespace

int32_t vdf_initall(int32_t /*version*/, const char* /*product*/, int32_t* drives, int32_t* volumes)
{
    // A repeated initialisation starts afresh: open files, listings and volumes are closed, and
    // their handles end here.
    vdf_exitall();
    s_lib.root = hpGetCwd();
    s_lib.lastError.clear();

    std::vector<std::string> names;
    hpFINDDATA found;
    intptr_t h = hpFindFirst(s_lib.root + "/*.vdf", &found);
    if (h >= 1) {
        do {
            if (!(found.attrib & hpATTR_DIR))
                names.push_back(found.name);
        } while (hpFindNext(h, &found) == 0);
        hpFindClose(h);
    }
    for (const std::string& name : names) {
        std::string error;
        if (!Mount(s_lib.root + "/" + name, &error))
            Report("VDFS: volume " + name + " left out: " + error);
    }
    // Runs after the last mount, since the index stores volume positions and gives precedence by
    // them.
    IndexVolumes();
    s_lib.up = true;
    if (drives)
        *drives = 1;
    if (volumes)
        *volumes = int32_t(s_lib.volumes.size());
    return 0;
}

// Volume files are passed over in the first loop, because they borrow the descriptor that the
// second loop closes once. Before any initialisation both tables are empty and nothing is closed.
void vdf_exitall()
{
    for (OpenFile& file : s_lib.open)
        if (file.used && file.ownsFd)
            close(file.fd);
    for (Mounted& volume : s_lib.volumes)
        close(volume.fd);
    // The hook outlives the reset. vdf_initall calls this function first, and a hook set
    // beforehand would otherwise miss the reports about refused volumes.
    void (*hook)(const char*) = s_lib.hook;
    s_lib = Library();
    s_lib.hook = hook;
}

int32_t vdf_fopen(const char* path, int32_t searchMode)
{
    if (!s_lib.up)
        return Fail("the virtual file system is not initialised");
    if (searchMode == 0)
        searchMode = vdfSEARCH_ALL;
    std::string name = Normalise(path);
    if (searchMode & vdfSEARCH_VOLUMES) {
        auto it = s_lib.files.find(name);
        if (it != s_lib.files.end()) {
            const Mounted& volume = s_lib.volumes[it->second.first];
            const vdfENTRY& e = volume.entries[it->second.second];
            OpenFile file;
            file.used = true;
            file.fd = volume.fd;
            file.base = e.offset;
            // The cast keeps the value, as vdfParseDirectory refuses entries above 0x7FFFFFFF
            // bytes.
            file.size = int32_t(e.size);
            return AddOpen(file);
        }
    }
    // An empty name is the root directory, which cannot be opened as a file.
    if ((searchMode & vdfSEARCH_DISK) && !name.empty())
        return OpenFromDisk(name, path ? path : "");
    return Fail(std::string("file not found: ") + (path ? path : ""));
}

int32_t vdf_fclose(int32_t handle)
{
    OpenFile* file = FileOf(handle);
    if (!file)
        return -1;
    // Closing a volume's shared descriptor here would break the other files read from that volume.
    if (file->ownsFd)
        close(file->fd);
    *file = OpenFile();
    return 0;
}

int32_t vdf_fread(int32_t handle, void* buffer, int32_t count)
{
    OpenFile* file = FileOf(handle);
    if (!file)
        return -1;
    if (count < 0 || (count > 0 && !buffer))
        return Fail("invalid read of " + std::to_string(count) + " bytes");
    // With size 100, pos 90 and count 20 this gives 10. At the end it gives 0, and the call
    // returns 0 rather than a failure.
    int32_t wanted = std::min(count, file->size - file->pos);
    size_t got = 0;
    if (wanted > 0 && !ReadAt(file->fd, buffer, size_t(wanted), file->base + uint64_t(file->pos), &got))
        return Fail(std::string("read failed: ") + strerror(errno));
    // Advances by what really arrived; after a failed read the position is unchanged.
    file->pos += int32_t(got);
    return int32_t(got);
}

int32_t vdf_fseek(int32_t handle, int32_t position)
{
    OpenFile* file = FileOf(handle);
    if (!file)
        return -1;
    // A position equal to the size is allowed, and a read from there returns 0 bytes. A refused
    // seek leaves the position as it was.
    if (position < 0 || position > file->size)
        return Fail("seek to " + std::to_string(position) + " outside a file of " + std::to_string(file->size) + " bytes");
    file->pos = position;
    return 0;
}

int32_t vdf_ftell(int32_t handle)
{
    OpenFile* file = FileOf(handle);
    return file ? file->pos : -1;
}

int32_t vdf_ffilesize(int32_t handle)
{
    OpenFile* file = FileOf(handle);
    return file ? file->size : -1;
}

// A result of 0 sets no error text, so vdf_getlasterror may still hold an older one.
int32_t vdf_fexist(const char* path, int32_t searchMode)
{
    if (!s_lib.up)
        return 0;
    if (searchMode == 0)
        searchMode = vdfSEARCH_ALL;
    std::string name = Normalise(path);
    if (searchMode & vdfSEARCH_VOLUMES) {
        if (s_lib.files.count(name))
            return 1;
        if (s_lib.children.count(name) && !name.empty())
            return 1;                                   // a directory of the volumes
    }
    if ((searchMode & vdfSEARCH_DISK) && !name.empty() && hpExists(DiskPath(name)))
        return 1;
    return 0;
}

int32_t vdf_getdir(char* buffer)
{
    std::string dir;
    std::string text;
    if (CurrentBelowRoot(&dir))
        text = dir.empty() ? "\\" : "\\" + dir + "\\";
    else {
        text = hpGetCwd();
        std::replace(text.begin(), text.end(), '/', '\\');
    }
    // The buffer's size is not passed in; it has to be vdfPATH_BUFFER bytes. Longer text is cut to
    // 1023 characters to leave room for the null.
    if (text.size() >= vdfPATH_BUFFER)
        text.resize(vdfPATH_BUFFER - 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return int32_t(text.size());
}

int32_t vdf_searchfile(const char* name, char* buffer)
{
    // Written before the checks, so that an early return leaves a valid empty text.
    buffer[0] = '\0';
    std::string wanted = Normalise(name);
    std::string below;
    if (!s_lib.up || wanted.empty() || !CurrentBelowRoot(&below))
        return 0;
    std::string result;
    int32_t count = 0;
    for (size_t v = 0; v < s_lib.volumes.size(); ++v) {
        for (size_t i = 0; i < s_lib.volumes[v].entries.size(); ++i) {
            const std::string& e = s_lib.volumes[v].entries[i].name;
            // A name held by several volumes is reported once, for the volume that vdf_fopen would
            // read it from.
            auto owner = s_lib.files.find(e);
            if (owner == s_lib.files.end() || owner->second != std::make_pair(v, i))
                continue;                               // shadowed by an earlier volume
            // The match has to begin at a component: "X.TGA" finds "DATA\X.TGA" but not
            // "DATA\MAX.TGA".
            bool nameMatches = e == wanted || (e.size() > wanted.size() && e[e.size() - wanted.size() - 1] == '\\'
                                               && e.compare(e.size() - wanted.size(), wanted.size(), wanted) == 0);
            // The backslash test keeps "DATA2\X.TGA" out when the current directory is "DATA".
            bool inside = below.empty() || (e.size() > below.size() && e.compare(0, below.size(), below) == 0
                                            && e[below.size()] == '\\');
            if (!nameMatches || !inside)
                continue;
            // extra includes the "|" before every match but the first, and >= leaves a byte for
            // the null. A match that does not fit is skipped and not counted; a shorter one after
            // it may still go in.
            size_t extra = e.size() + (result.empty() ? 0 : 1);
            if (result.size() + extra >= vdfPATH_BUFFER)
                continue;
            result += (result.empty() ? "" : "|") + e;
            ++count;
        }
    }
    memcpy(buffer, result.c_str(), result.size() + 1);
    return count;
}

int32_t vdf_findfirst(const char* pattern, int32_t searchMode)
{
    if (!s_lib.up)
        return Fail("the virtual file system is not initialised");
    if (searchMode == 0)
        searchMode = vdfSEARCH_ALL;
    std::string p = pattern ? pattern : "";
    std::replace(p.begin(), p.end(), '/', '\\');
    size_t slash = p.find_last_of('\\');
    std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
    // Only the directory part is normalised; the pattern keeps its spelling for hpMatchPattern.
    // The substr temporary lives until the whole expression ends, so its c_str() stays valid
    // during the call.
    std::string dir = Normalise(slash == std::string::npos ? "" : p.substr(0, slash).c_str());

    Listing listing;
    std::vector<std::string> taken;                     // upper-case names already listed
    // Keeps the first entry of each name, ignoring case. Volumes are added before the disk, so a
    // volume's file hides a disk file of the same name, just as in vdf_fopen.
    auto add = [&](const std::string& name, bool isDir, uint32_t size, int64_t modified) {
        if (name.size() >= sizeof(VDFS_FINDDATA::name) || !hpMatchPattern(leaf, name))
            return;
        std::string key = UpperText(name);
        if (std::find(taken.begin(), taken.end(), key) != taken.end())
            return;
        taken.push_back(key);
        VDFS_FINDDATA entry;
        CopyName(&entry, name);
        entry.attrib = isDir ? vdfATTR_DIR : 0;
        entry.size = size;
        entry.modified = modified;
        listing.entries.push_back(entry);
    };
    if (searchMode & vdfSEARCH_VOLUMES) {
        auto it = s_lib.children.find(dir);
        if (it != s_lib.children.end())
            for (const auto& [name, child] : it->second)
                add(name, child.isDir, child.size, child.modified);
    }
    if (searchMode & vdfSEARCH_DISK) {
        hpFINDDATA found;
        intptr_t h = hpFindFirst(DiskPath(dir) + "/" + leaf, &found);
        if (h >= 1) {
            do {
                bool isDir = (found.attrib & hpATTR_DIR) != 0;
                // Sizes above INT32_MAX are listed as INT32_MAX.
                uint32_t size = isDir ? 0 : uint32_t(std::min<int64_t>(found.size, INT32_MAX));
                add(found.name, isDir, size, found.timeWrite);
            } while (hpFindNext(h, &found) == 0);
            hpFindClose(h);
        }
    }
    if (listing.entries.empty())
        return Fail(std::string("no entry matches ") + (pattern ? pattern : ""));
    // Sorting has to wait until both sources are in, as each arrives in its own order.
    std::sort(listing.entries.begin(), listing.entries.end(), NameLess);
    int32_t handle = s_lib.nextListing++;
    if (s_lib.nextListing <= 0)
        s_lib.nextListing = 1;
    s_lib.listings[handle] = std::move(listing);
    return handle;
}

int32_t vdf_findnext(int32_t handle, VDFS_FINDDATA* entry)
{
    auto it = s_lib.listings.find(handle);
    if (it == s_lib.listings.end())
        return Fail("invalid listing handle " + std::to_string(handle));
    // The end does not release the listing; it stays in s_lib until vdf_findclose or vdf_exitall.
    if (it->second.next >= it->second.entries.size())
        return Fail("no more entries");
    *entry = it->second.entries[it->second.next++];
    return 0;
}

// An unknown or already closed handle has no effect.
void vdf_findclose(int32_t handle)
{
    s_lib.listings.erase(handle);
}

// Cuts the text to 255 characters plus the null. Successful file calls do not clear it, so it has
// meaning only right after a failure.
int32_t vdf_getlasterror(char* buffer)
{
    std::string text = s_lib.lastError.substr(0, vdfERROR_BUFFER - 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return int32_t(text.size());
}

void vdf_setreporthook(void (*hook)(const char* text))
{
    s_lib.hook = hook;
}
