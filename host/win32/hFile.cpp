// ============================================================================
//  hFile.cpp - Win32 stand-in: files on POSIX descriptors and named mappings
//  held as file locks
// ============================================================================
#include "hInternal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

using namespace hst;

namespace {

// Owns its descriptor. A call that holds the shared_ptr from FileFromHandle keeps the descriptor
// open until it finishes, because the close happens only when the last reference goes.
struct File : Object {
    File() : Object(Kind::File) {}
    ~File() override { if (fd >= 0) close(fd); }
    int     fd = -1;
    // The rights as given to CreateFileA. ReadFile and WriteFile test these before they use the
    // descriptor, so a file opened with access 0 refuses reads although its descriptor is
    // O_RDONLY.
    DWORD   access = 0;
};

// A paging-file mapping: only its name matters here. The lock descriptor
// holds the name against other processes for as long as the object lives.
struct Mapping : Object {
    Mapping() : Object(Kind::Mapping) {}
    ~Mapping() override { if (lockFd >= 0) close(lockFd); }
    std::string name;
    // Stays -1 for an unnamed mapping and for one whose name another process holds; such an object
    // owns no lock.
    int     lockFd = -1;
};

// The kind is checked before the static cast, which has no check of its own. Null covers both an
// unknown handle and a handle of another kind, so callers report ERROR_INVALID_HANDLE for either.
std::shared_ptr<File> FileFromHandle(HANDLE handle)
{
    auto object = FromHandle(handle);
    if (!object || object->kind != Kind::File)
        return nullptr;
    return std::static_pointer_cast<File>(object);
}

// Allocated once and never destroyed, so it stays usable while static destructors run at exit. The
// name table below is kept the same way and is touched only with this mutex held.
std::mutex& MappingMutex() { static auto* m = new std::mutex; return *m; }
// Weak references: the table finds a live mapping by name but does not keep it, or its lock,
// alive.
std::map<std::string, std::weak_ptr<Mapping>>& MappingNames()
{
    static auto* names = new std::map<std::string, std::weak_ptr<Mapping>>;
    return *names;
}

// The first variable that is set and not empty wins. Processes see each other's names only if they
// arrive at the same directory.
std::string LockDirectory()
{
    for (const char* var : {"SKARBEL_LOCK_DIR", "XDG_RUNTIME_DIR"}) {
        const char* dir = getenv(var);
        if (dir && *dir)
            return dir;
    }
    return "/tmp";
}

// The name has to be a single path component, so separators are replaced: with neither variable
// set, "Local\abc" gives "/tmp/Local_abc.lck".
std::string LockFileName(const std::string& name)
{
    std::string file;
    for (char c : name)
        file += (c == '/' || c == '\\') ? '_' : c;
    return LockDirectory() + "/" + file + ".lck";
}

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD, HANDLE)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = PosixPath(name);
    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;

    struct stat st;
    // Has to be asked before open, which may create the file. The answer serves the directory test
    // and the final error code; whether CREATE_NEW fails is decided by O_EXCL in open itself.
    bool existed = stat(path.c_str(), &st) == 0;
    switch (creation) {
    case CREATE_NEW:        flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:     flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING:     break;
    case OPEN_ALWAYS:       flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // POSIX lets a directory be opened O_RDONLY, so without this test a directory would get a file
    // handle.
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastError(ErrnoToWin32(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<File>();
    file->fd = fd;
    file->access = access;
    // Creating over an existing file succeeds and says so, as the platform does.
    SetLastError(existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                   : ERROR_SUCCESS);
    return AddHandle(file);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED)
{
    if (read)
        *read = 0;
    auto file = FileFromHandle(handle);
    if (!file || !(file->access & GENERIC_READ)) {
        SetLastError(file ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    // One read may deliver less than asked, so the loop goes on until the count is met: for 100
    // bytes arriving as 60 and 40, done goes 0, 60, 100. An interrupted call moved nothing and is
    // repeated at the same place.
    while (done < count) {
        ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (read)
                *read = done;
            SetLastError(errno == EIO ? ERROR_READ_FAULT : ErrnoToWin32(errno));
            return FALSE;
        }
        if (n == 0)
            break;                          // end of file: success with fewer bytes
        done += DWORD(n);
    }
    if (read)
        *read = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    if (written)
        *written = 0;
    auto file = FileFromHandle(handle);
    if (!file || !(file->access & GENERIC_WRITE)) {
        SetLastError(file ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes written before the failure are still reported, and the file position has moved
            // past them.
            if (written)
                *written = done;
            SetLastError(ErrnoToWin32(errno));
            return FALSE;
        }
        done += DWORD(n);
    }
    if (written)
        *written = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method)
{
    auto file = FileFromHandle(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the low one is taken as unsigned, so its top bit cannot spread over the
    // high half: high 1 and low 0x10 give 0x100000010. Without a high part the distance is signed,
    // and -16 moves back 16 bytes.
    int64_t offset = distanceHigh ? (int64_t(*distanceHigh) << 32) | uint32_t(distance) : int64_t(distance);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = lseek(file->fd, off_t(offset), whence);
    if (position < 0) {
        SetLastError(errno == EINVAL ? 131 : ErrnoToWin32(errno));  // ERROR_NEGATIVE_SEEK
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = LONG(int64_t(position) >> 32);
    // A low half of 0xFFFFFFFF is a valid position but equals INVALID_SET_FILE_POINTER; the
    // cleared error code lets the caller tell them apart. GetFileSize does the same.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(position) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh)
{
    auto file = FileFromHandle(handle);
    struct stat st;
    if (!file || fstat(file->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh)
        *sizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(st.st_size) & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = FileFromHandle(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // EINVAL means the descriptor refers to something that cannot be synchronized, which counts as
    // success here.
    if (fdatasync(file->fd) != 0 && errno != EINVAL) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCSTR name)
{
    if (file != INVALID_HANDLE_VALUE) {
        // Mappings of real files are not needed by this system.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mapping = std::make_shared<Mapping>();
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return AddHandle(mapping);
    }
    // Held from the lookup to the registration, so two threads creating the same name cannot both
    // find it absent.
    Lock lock(MappingMutex());
    auto& names = MappingNames();
    // This lookup must come before the file lock: flock conflicts between separate opens even
    // within one process, so a second create here would otherwise look like a foreign holder. An
    // entry whose mapping has died gives null and is overwritten below.
    if (auto existing = names[name].lock()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return AddHandle(existing);
    }
    mapping->name = name;
    std::string path = LockFileName(name);
    // The file stays on disk after the mapping is gone; the name is taken only while someone holds
    // the flock, not because the file exists.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ErrnoToWin32(errno));
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another process holds the name: the caller gets the existing object.
        close(fd);
        // This object holds no lock and is not entered in the table, so a later create of the name
        // in this process tries the lock again.
        SetLastError(ERROR_ALREADY_EXISTS);
        return AddHandle(mapping);
    }
    mapping->lockFd = fd;
    names[name] = mapping;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(mapping);
}
