// ============================================================================
//  hostPath.cpp - case-insensitive resolution, listings and file calls
// ============================================================================
#include "hostPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The engine's upper-casing: a-z and the accented small letters of code page
// 850 as (capital, small) pairs; the last row is the engine's own eth pair.
struct UpperTable {
    // Indexed by the raw byte value, so a plain char has to be cast to unsigned char first; where
    // char is signed, 0x84 would otherwise index below zero.
    unsigned char value[256];
    UpperTable()
    {
        // pair[1] is the index and pair[0] the result: value[0x84] becomes 0x8E, while 0x8E still
        // maps to itself. No capital here is also a small letter of another pair, so folding twice
        // gives the same as folding once.
        static const unsigned char pairs[][2] = {
            { 0x9A, 0x81 }, { 0x90, 0x82 }, { 0xB6, 0x83 }, { 0x8E, 0x84 }, { 0xB7, 0x85 },
            { 0x8F, 0x86 }, { 0x80, 0x87 }, { 0xD2, 0x88 }, { 0xD3, 0x89 }, { 0xD4, 0x8A },
            { 0xD8, 0x8B }, { 0xD7, 0x8C }, { 0xDE, 0x8D }, { 0x92, 0x91 }, { 0xE2, 0x93 },
            { 0x99, 0x94 }, { 0xE3, 0x95 }, { 0xEA, 0x96 }, { 0xEB, 0x97 }, { 0x9D, 0x9B },
            { 0xB5, 0xA0 }, { 0xD6, 0xA1 }, { 0xE0, 0xA2 }, { 0xE9, 0xA3 }, { 0xA5, 0xA4 },
            { 0xC7, 0xC6 }, { 0xE5, 0xE4 }, { 0xE8, 0xE7 }, { 0xED, 0xEC }, { 0xD1, 0xD0 },
        };
        // The identity fill has to come before the pairs, which then overwrite only the accented
        // entries.
        for (int i = 0; i < 256; ++i)
            value[i] = (i >= 'a' && i <= 'z') ? (unsigned char)(i - 'a' + 'A') : (unsigned char)i;
        for (const auto& pair : pairs)
            value[pair[1]] = pair[0];
    }
};

// Made on first use, so that file names resolved while other static objects
// are constructed already fold correctly.
const UpperTable& UpperBytes()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // arrive together.
    static const UpperTable table;
    return table;
}

char FoldUpper(char c)
{
    return char(UpperBytes().value[static_cast<unsigned char>(c)]);
}

// Folds byte by byte and keeps the length. UTF-8 names go through the same table, so 0xC3 0xA4
// becomes 0xC3 0xA5; the result serves as a comparison key, and both the wanted name and the name
// on disk must pass through here to meet.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = FoldUpper(c);
    return out;
}

// Case-insensitive order with the byte order as the tie-break, so that a
// listing has one order whatever the directory's own order is.
bool NameLess(const std::string& a, const std::string& b)
{
    // Folding puts "b.TGA" before "Sub.tga", where plain byte order would put the capital S first.
    std::string ua = Upper(a), ub = Upper(b);
    if (ua != ub)
        return ua < ub;
    return a < b;
}

// ---- the listing cache -----------------------------------------------------

struct DirListing {
    // These four fields stamp the state of the directory the listing was read from, and a cached
    // listing is used only while all of them match a new stat. The device and inode matter because
    // the cache key can be a relative path, which names another directory after a change of
    // working directory.
    dev_t           dev = 0;
    ino_t           ino = 0;
    timespec        mtime = {};
    timespec        ctime = {};
    // Among names that differ only in case this keeps the smallest in byte order: "MIX.TXT" wins
    // over "Mix.txt" and "mix.txt".
    std::unordered_map<std::string, std::string> byUpper;   // upper-case name -> spelling on disk
    std::unordered_map<std::string, std::vector<std::string>> variants;   // upper-case name -> every spelling, byte order
    std::unordered_map<std::string, std::string> dirByUpper; // ... the same among the directories only
    std::unordered_set<std::string> dirNames;               // the spellings that are directories (or lead to one)
};

// Reaching this count empties the whole cache; there is no eviction of single entries.
const size_t kMaxCachedDirs = 2048;

// Guards s_cache and also the listings inside it: a pointer from FreshListing may be used only
// while this lock is held.
std::mutex                          s_cacheLock;
std::map<std::string, DirListing>   s_cache;

// The nanoseconds count too, so that two changes within one second can still be told apart.
bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Fills `listing` with the entries of `dir` and stamps it with `st`, which the caller obtained
// before the read. If the directory's times move during the read, the stamp is already out of date
// and the next use reads the directory again.
bool ReadListing(const std::string& dir, const struct stat& st, DirListing* listing)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    listing->dev = st.st_dev;
    listing->ino = st.st_ino;
    listing->mtime = st.st_mtim;
    listing->ctime = st.st_ctim;
    listing->byUpper.clear();
    listing->variants.clear();
    listing->dirByUpper.clear();
    listing->dirNames.clear();
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string key = Upper(name);
        auto it = listing->byUpper.find(key);
        // readdir gives no useful order, so the smallest spelling is chosen here by comparison and
        // does not depend on which variant came first.
        if (it == listing->byUpper.end() || name < it->second)
            listing->byUpper[key] = name;
        std::vector<std::string>& spellings = listing->variants[key];
        // Inserting at the upper bound keeps the spellings sorted, which the binary search in
        // AnswerFromListing relies on.
        spellings.insert(std::upper_bound(spellings.begin(), spellings.end(), name), name);
        bool isDir = e->d_type == DT_DIR;
        // A link, or an entry whose type the file system does not report, needs a stat. It follows
        // links, so a link to a directory counts as a directory and a dangling link does not.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat target;
            isDir = stat((dir + "/" + name).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        }
        if (isDir) {
            listing->dirNames.insert(name);
            auto dirIt = listing->dirByUpper.find(key);
            if (dirIt == listing->dirByUpper.end() || name < dirIt->second)
                listing->dirByUpper[key] = name;
        }
    }
    closedir(d);
    return true;
}

// The cached listing of `dir` (whose stat is `st`), read again when the
// directory changed since; null when it cannot be read. Called under
// s_cacheLock.
const DirListing* FreshListing(const std::string& dir, const struct stat& st)
{
    auto it = s_cache.find(dir);
    bool fresh = it != s_cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino
              && SameTime(it->second.mtime, st.st_mtim) && SameTime(it->second.ctime, st.st_ctim);
    if (!fresh) {
        // Clearing invalidates `it`, which is not read again before insert_or_assign gives it a
        // new value.
        if (s_cache.size() >= kMaxCachedDirs)
            s_cache.clear();
        // The read goes into a local listing, so a failed read never leaves a half-filled one in
        // the cache.
        DirListing listing;
        if (!ReadListing(dir, st, &listing))
            return nullptr;
        it = s_cache.insert_or_assign(dir, std::move(listing)).first;
    }
    return &it->second;
}

// The spelling on disk of `name` inside `dir`, or empty when there is none.
// A component that more components follow must be a directory: when a file
// and a directory differ only in case, it resolves to the directory.
// The answer of FindEntry from a listing of the directory: the exact
// spelling wins (for a component that must be a directory, when it is one),
// then a directory variant, then the smallest variant.
std::string AnswerFromListing(const DirListing& listing, const std::string& name, bool wantDirectory)
{
    const std::string key = Upper(name);
    auto spellings = listing.variants.find(key);
    // The spellings under one key differ only in case, so finding `name` itself among them means
    // that the exact spelling is on disk.
    const bool exact = spellings != listing.variants.end() &&
                       std::binary_search(spellings->second.begin(), spellings->second.end(), name);
    if (exact && (!wantDirectory || listing.dirNames.count(name)))
        return name;
    // With a file "FOO" beside a directory "Foo", the name "FOO" is exact but not in dirNames, so
    // a component that must be a directory becomes "Foo" here.
    if (wantDirectory) {
        auto dirHit = listing.dirByUpper.find(key);
        if (dirHit != listing.dirByUpper.end())
            return dirHit->second;
    }
    // Reached for a wanted directory only when no variant is one; the file's spelling is then the
    // best answer left.
    if (exact)
        return name;
    auto hit = listing.byUpper.find(key);
    return hit == listing.byUpper.end() ? std::string() : hit->second;
}

// Looks first in a cached listing that is still fresh, then at the exact spelling on disk, and
// reads the directory only when neither settles the answer. An empty result tells hpResolve to
// keep the spelling it was given.
std::string FindEntry(const std::string& dir, const std::string& name, bool wantDirectory)
{
    struct stat st;
    // A directory listed before (its names did not all match exactly) and
    // unchanged since answers alone: one look at the directory instead of one
    // at the exact spelling and one at the directory.
    {
        std::unique_lock<std::mutex> lock(s_cacheLock);
        auto it = s_cache.find(dir);
        if (it != s_cache.end()) {
            // The lock is released during the stat so that a slow disk does not hold up other
            // threads. The cache may change meanwhile, so the entry is looked up again afterwards
            // instead of reusing `it`.
            lock.unlock();
            if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                lock.lock();
                it = s_cache.find(dir);
                if (it != s_cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
                    SameTime(it->second.mtime, st.st_mtim) && SameTime(it->second.ctime, st.st_ctim))
                    return AnswerFromListing(it->second, name, wantDirectory);
            }
        }
    }
    std::string direct = (dir == "/") ? "/" + name : dir + "/" + name;
    bool exact = false;
    // lstat looks at the entry itself, so even a dangling link counts as an existing spelling.
    if (lstat(direct.c_str(), &st) == 0) {
        exact = true;                                   // the exact spelling exists
        if (!wantDirectory || S_ISDIR(st.st_mode))
            return name;
        struct stat target;
        if (S_ISLNK(st.st_mode) && stat(direct.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            return name;
    }
    // A parent that does not exist has nothing to search, so the components below a missing
    // directory keep their given spelling.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return exact ? name : std::string();

    // Held until the return, because `listing` points into the cache.
    std::lock_guard<std::mutex> lock(s_cacheLock);
    const DirListing* listing = FreshListing(dir, st);
    if (!listing)
        return std::string();
    const std::string key = Upper(name);
    // Here an exact spelling is already known not to be a directory, so a directory variant goes
    // before it. The order of choice is otherwise that of AnswerFromListing, and the two must stay
    // in step.
    if (wantDirectory) {
        auto dirHit = listing->dirByUpper.find(key);
        if (dirHit != listing->dirByUpper.end())
            return dirHit->second;
    }
    if (exact)
        return name;
    auto hit = listing->byUpper.find(key);
    return hit == listing->byUpper.end() ? std::string() : hit->second;
}

// Backslashes become slashes and a leading drive ("C:") goes.
std::string ToPosixSpelling(std::string_view systemPath)
{
    std::string p(systemPath);
    std::replace(p.begin(), p.end(), '\\', '/');
    size_t colon = p.find(':');
    // The colon must come before the first slash; without a slash, find gives npos, which is
    // larger than any position. "C:\GAME\X" becomes "/GAME/X", and "C:X" becomes the relative "X".
    if (colon != std::string::npos && colon > 0 && colon < p.find('/')) {
        // A prefix of letters of any length counts as a drive, while one with another character,
        // as in "a1:x", stays part of the name.
        bool letters = true;
        for (size_t i = 0; i < colon; ++i)
            letters = letters && ((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z'));
        if (letters)
            p.erase(0, colon + 1);
    }
    return p;
}

// ---- listings --------------------------------------------------------------

struct OpenListing {
    // A snapshot taken by hpFindFirst; files created or removed later do not change a search that
    // is under way.
    std::vector<hpFINDDATA> entries;
    size_t          next = 0;
};

std::mutex                              s_listLock;
std::map<intptr_t, OpenListing>         s_listings;
// Handles count up and are not reused, so a closed handle stays unknown instead of reaching a
// newer search.
intptr_t                                s_nextHandle = 1;

void FillInfo(const struct stat& st, hpFINDDATA* info)
{
    info->attrib = 0;
    if (S_ISDIR(st.st_mode))
        info->attrib |= hpATTR_DIR;
    // Read-only means that nobody has a write bit: mode 0444 sets the flag, 0644 does not, whoever
    // the calling user is.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        info->attrib |= hpATTR_READONLY;
    info->timeAccess = st.st_atime;
    info->timeWrite = st.st_mtime;
    info->timeCreate = st.st_ctime;
    info->size = st.st_size;
}

// Has to run after FillInfo, which puts the change time into timeCreate; that value stays when no
// birth time is available.
void FillBirthTime(const std::string& path, hpFINDDATA* info)
{
#if defined(STATX_BTIME)
    struct statx sx;
    // statx can succeed without supplying the birth time, so the returned mask is tested as well.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        info->timeCreate = sx.stx_btime.tv_sec;
#else
    (void)path;
    (void)info;
#endif
}

// Trace of "*ab*b" on "xabab": the first '*' takes "x", "ab" matches, the second '*' first takes
// nothing, fails on 'a' against 'b', then takes that 'a', and the last 'b' matches.
bool MatchFrom(std::string_view pat, std::string_view name)
{
    // Iterative glob with one back-tracking point for the last '*'.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || FoldUpper(pat[p]) == FoldUpper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes just behind
            // it. Earlier stars need no second try, since the last one can take up whatever they
            // would have.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can match nothing, may remain in the pattern.
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

} // namespace

unsigned char hpUpperByte(unsigned char c)
{
    return UpperBytes().value[c];
}

std::string hpUpper(std::string_view text)
{
    return Upper(text);
}

std::string hpResolve(std::string_view systemPath)
{
    std::string p = ToPosixSpelling(systemPath);
    if (p.empty())
        return ".";
    bool absolute = p[0] == '/';
    std::string result = absolute ? "/" : "";
    size_t pos = 0;
    // When a path ends in a slash, pos equals the size here and the last component is empty; it is
    // skipped, so "DIR\" gives "DIR".
    while (pos <= p.size()) {
        size_t end = p.find('/', pos);
        if (end == std::string::npos)
            end = p.size();
        std::string comp = p.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty())
            continue;
        if (comp != "." && comp != "..") {
            // The search runs in the path built so far, so each corrected spelling leads to the
            // next component. `end < p.size()` is true when a slash follows, which makes this
            // component a directory; "." and ".." are copied without a search.
            std::string real = FindEntry(result.empty() ? "." : result, comp, end < p.size());
            if (!real.empty())
                comp = real;
        }
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += comp;
    }
    return result.empty() ? "." : result;
}

FILE* hpFOpen(std::string_view systemPath, const char* mode)
{
    return fopen(hpResolve(systemPath).c_str(), mode);
}

int hpStat(std::string_view systemPath, hpFINDDATA* info)
{
    std::string path = hpResolve(systemPath);
    struct stat st;
    // `info` is written only after the stat succeeded, so a failure leaves the caller's data as it
    // was.
    if (stat(path.c_str(), &st) != 0)
        return -1;
    *info = hpFINDDATA();
    FillInfo(st, info);
    FillBirthTime(path, info);
    size_t slash = path.find_last_of('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // Copies at most 259 bytes; the structure was zeroed above, so the name stays terminated even
    // when it is cut.
    strncpy(info->name, leaf.c_str(), sizeof(info->name) - 1);
    return 0;
}

bool hpExists(std::string_view systemPath)
{
    struct stat st;
    return stat(hpResolve(systemPath).c_str(), &st) == 0;
}

int hpRename(std::string_view from, std::string_view to)
{
    // Both names are resolved, so a target that exists in another case is replaced under its own
    // spelling, while a new target gets the spelling given.
    std::string src = hpResolve(from);
    std::string dst = hpResolve(to);
    return rename(src.c_str(), dst.c_str());
}

int hpRemove(std::string_view systemPath)
{
    return unlink(hpResolve(systemPath).c_str());
}

int hpChDir(std::string_view systemPath)
{
    // Relative cache keys such as "." mean another directory from here on; the device and inode
    // check in the cache notices that.
    return chdir(hpResolve(systemPath).c_str());
}

std::string hpGetCwd()
{
    std::vector<char> buffer(512);
    // Only ERANGE means that the buffer is too small and doubling it helps; any other failure ends
    // the loop with ".".
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return ".";
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool hpMatchPattern(std::string_view pattern, std::string_view name)
{
    if (pattern.empty())
        return false;
    // The whole pattern is tried first. "X.*" fails on "x" for want of a dot, then the fallback
    // below drops ".*" and matches "X" against "x".
    if (MatchFrom(pattern, name))
        return true;
    // "*.*" and "NAME.*" also take names without any extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

intptr_t hpFindFirst(std::string_view systemPattern, hpFINDDATA* entry)
{
    std::string p = ToPosixSpelling(systemPattern);
    size_t slash = p.find_last_of('/');
    // The trailing slash is kept so that hpResolve treats the last folder as a directory, even
    // beside a file that differs only in case. The pattern itself is split off first and never
    // resolved.
    std::string dirPart = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
    std::string dir = dirPart.empty() ? "." : hpResolve(dirPart);

    std::vector<std::string> names;
    if (leaf.find_first_of("*?") == std::string::npos) {
        // A plain name matches only its case variants: the cached listing
        // has them at hand, so a search in a large folder does not read the
        // whole folder for every name.
        struct stat st;
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !leaf.empty()) {
            std::lock_guard<std::mutex> lock(s_cacheLock);
            if (const DirListing* listing = FreshListing(dir, st)) {
                // Uses `variants`, not `byUpper`, because a search must return every case variant.
                // The names are copied out while the lock is held.
                auto hit = listing->variants.find(Upper(leaf));
                if (hit != listing->variants.end())
                    for (const std::string& name : hit->second)
                        if (name.size() < sizeof(entry->name))
                            names.push_back(name);
            }
        }
    } else if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Names that would not fit the entry with their terminator are left out, which the
            // memcpy further down depends on.
            if (name == "." || name == ".." || name.size() >= sizeof(entry->name))
                continue;
            if (hpMatchPattern(leaf, name))
                names.push_back(name);
        }
        closedir(d);
    }
    if (names.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::sort(names.begin(), names.end(), NameLess);

    OpenListing listing;
    for (const std::string& name : names) {
        std::string full = (dir == "/") ? "/" + name : dir + "/" + name;
        struct stat st;
        // The second call keeps dangling links in the listing, described by the link itself; an
        // entry is dropped only when both calls fail.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0)
            continue;                                   // vanished meanwhile
        hpFINDDATA info;
        FillInfo(st, &info);
        FillBirthTime(full, &info);
        memcpy(info.name, name.c_str(), name.size() + 1);
        listing.entries.push_back(info);
    }
    if (listing.entries.empty()) {
        errno = ENOENT;
        return -1;
    }
    *entry = listing.entries[0];
    // The caller already has entry 0, so hpFindNext goes on with entry 1.
    listing.next = 1;
    std::lock_guard<std::mutex> lock(s_listLock);
    intptr_t handle = s_nextHandle++;
    s_listings[handle] = std::move(listing);
    return handle;
}

int hpFindNext(intptr_t handle, hpFINDDATA* entry)
{
    std::lock_guard<std::mutex> lock(s_listLock);
    auto it = s_listings.find(handle);
    if (it == s_listings.end()) {
        errno = EINVAL;
        return -1;
    }
    // The listing stays open at its end, and further calls keep failing with ENOENT until
    // hpFindClose frees it.
    if (it->second.next >= it->second.entries.size()) {
        errno = ENOENT;
        return -1;
    }
    *entry = it->second.entries[it->second.next++];
    return 0;
}

int hpFindClose(intptr_t handle)
{
    std::lock_guard<std::mutex> lock(s_listLock);
    if (s_listings.erase(handle) == 0) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

void hpFlushCache()
{
    // Searches already opened by hpFindFirst hold their own entries and go on unaffected.
    std::lock_guard<std::mutex> lock(s_cacheLock);
    s_cache.clear();
}
