// ============================================================================
//  zCrashReport.cpp - "errorlog.txt": what crashed, where, on what machine,
//  with registers, code bytes, stack and modules
//
//  Runs inside a fault's signal handler: only system calls and the C
//  library's formatter, fixed buffers on the stack, and checked reads of
//  memory that may be bad. The process's own maps stand in for the walk over
//  the address space; ELF images are the modules.
// ============================================================================
#include "zCrashReport.h"

#include "hException.h"
#include "zTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Appends one crash report, with WriteCrashReport driving the writers, which share the open
// descriptor s_file. Inside the signal handler it writes the fault, system, registers, code bytes
// and stack, then hands FinishReport to hostRunAfterFault. FinishReport runs the installed hooks,
// lists the modules and closes the file, so s_file must stay open between the two phases.
// MapsReader turns addresses into module names and stack bounds, and bytes at doubtful addresses
// are fetched through zCrashSafeRead. s_started lets one call through until zCrashReportReset
// clears it.
std::atomic<bool> s_started{false};
// Indexed by zTCrashCleanup; a null entry is a step that nobody installed, and RunCleanup passes
// over it.
void (*s_cleanup[zCRASH_CLEANUP_COUNT])() = {};
// An empty text means that the report goes beside the executable.
char s_directory[MAX_PATH] = "";        // tests: where the report goes instead
int s_file = -1;                        // the report being written

// ---- Writing -----------------------------------------------------------------------------
void WriteRaw(const char* text, size_t length)
{
    // write may take only part of the text, so the loop goes on from where it stopped. A signal
    // interruption is retried; any other failure drops the rest, since there is nowhere left to
    // report it.
    while (length > 0) {
        ssize_t n = write(s_file, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void WriteReportText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteReportText(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what fitted. A result of
    // 1500 must therefore be cut to the 1023 characters that are in the buffer, or WriteRaw would
    // read past its end.
    if (n > 0)
        WriteRaw(text, size_t(n) < sizeof(text) ? size_t(n) : sizeof(text) - 1);
}

void SinkToReport(void*, const char* text, size_t length) { WriteRaw(text, length); }

// ---- The process's maps -------------------------------------------------------------------
struct Mapping {
    uintptr_t   start, end, offset;
    char        path[MAX_PATH];         // empty for anonymous memory
};

// Reads /proc/self/maps line by line without the heap.
class MapsReader {
public:
    // A failed open is not reported: fd stays negative, NextLine then yields no line, and the
    // users end up with "Unknown", no stack bounds or an empty module list.
    MapsReader() : fd(open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}
    ~MapsReader()
    {
        if (fd >= 0)
            close(fd);
    }
    // Moves on to the next line that parses and skips the others. The kernel lists mappings by
    // rising address, which FindStack relies on.
    bool Next(Mapping& m)
    {
        char line[1024];
        while (NextLine(line, sizeof(line)))
            if (Parse(line, m))
                return true;
        return false;
    }

private:
    // Hands out one line from the 4096-byte buffer, refilling it when pos reaches length. The
    // result is false only when not a single character was left, so a last line without a newline
    // still counts.
    bool NextLine(char* line, size_t size)
    {
        size_t n = 0;
        bool any = false;
        for (;;) {
            if (pos == length) {
                if (fd < 0)
                    break;
                ssize_t got = read(fd, buffer, sizeof(buffer));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                length = size_t(got);
                pos = 0;
            }
            char c = buffer[pos++];
            any = true;
            if (c == '\n')
                break;
            // Characters beyond the caller's buffer are dropped but still consumed up to the
            // newline, so that an overlong line cannot make its tail look like the next one.
            if (n + 1 < size)
                line[n++] = c;
        }
        line[n] = 0;
        return any;
    }

    // Stops at the first character that is not a lower-case hex digit and leaves p on it, so the
    // caller can check the separator. "1f-" gives 31 with p on the '-'; no digits at all give 0.
    static uintptr_t Hex(const char*& p)
    {
        uintptr_t v = 0;
        for (;; ++p) {
            char c = *p;
            if (c >= '0' && c <= '9')
                v = v * 16 + uintptr_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v = v * 16 + uintptr_t(c - 'a' + 10);
            else
                return v;
        }
    }

    static void SkipField(const char*& p)
    {
        while (*p && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }

    // "start-end perms offset dev inode   path"
    static bool Parse(const char* p, Mapping& m)
    {
        // For "1000-3000 r-xp 00000200 08:01 77   /a/b" this yields start 0x1000, end 0x3000,
        // offset 0x200 and path "/a/b".
        m.start = Hex(p);
        if (*p++ != '-')
            return false;
        m.end = Hex(p);
        if (*p != ' ')
            return false;
        while (*p == ' ')
            ++p;
        SkipField(p);                   // permissions
        m.offset = Hex(p);
        while (*p == ' ')
            ++p;
        SkipField(p);                   // device
        SkipField(p);                   // inode
        // Takes the rest of the line, so blanks inside a path survive. Without a path p is already
        // at the terminator and the result is empty.
        snprintf(m.path, sizeof(m.path), "%s", p);
        // Rejects empty or reversed ranges, so users can count on start < end.
        return m.end > m.start;
    }

    int         fd;
    char        buffer[4096];
    size_t      length = 0, pos = 0;
};

// Returns a pointer into the given text, not a copy; WriteCrashReport subtracts the two pointers
// to get the length of the directory part. A path without a separator comes back unchanged.
const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// The module that holds `address`: its file's name, or "Unknown".
void ModuleOf(uintptr_t address, char* out, size_t size)
{
    MapsReader maps;
    Mapping m;
    while (maps.Next(m))
        if (address >= m.start && address < m.end) {
            // Only names that begin with '/' are files. Anonymous memory and bracketed names such
            // as "[stack]" end the search as "Unknown", because no other mapping can hold the
            // address.
            if (m.path[0] == '/') {
                snprintf(out, size, "%s", BaseName(m.path));
                return;
            }
            break;
        }
    snprintf(out, size, "Unknown");
}

// The stack that holds `sp`, or lies just above it when the pointer has run
// off the stack's lowest page (an overflow): false when none is found.
bool FindStack(uintptr_t sp, uintptr_t* low, uintptr_t* top)
{
    MapsReader maps;
    Mapping m;
    while (maps.Next(m))
        if (m.end > sp) {
            // The first mapping that ends above sp either holds it or is the next one up. In the
            // second case a gap of 64 KiB or more is too wide to count as an overflow: sp 0x7000
            // accepts a mapping at 0x8000 but not one at 0x17000.
            if (m.start > sp && m.start - sp >= 65536)
                return false;
            *low = m.start;
            *top = m.end;
            return true;
        }
    return false;
}

// ---- Checked reads -------------------------------------------------------------------------
// The kernel copies for us and answers EFAULT where a load would fault. Where
// that call is refused, a pipe does the same.
bool ReadThroughPipe(void* destination, uintptr_t source, size_t bytes)
{
    // The pipe is made on first use and kept for later reads. It is non-blocking so that neither
    // end can hang the handler.
    static int fds[2] = {-1, -1};
    if (fds[0] < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    for (size_t done = 0; done < bytes;) {
        // Each chunk is read back before the next is written, so the pipe is empty again every
        // time and never has to hold more than 4096 bytes.
        size_t chunk = bytes - done < 4096 ? bytes - done : 4096;
        ssize_t n = write(fds[1], reinterpret_cast<const void*>(source + done), chunk);
        if (n <= 0)
            return false;
        if (read(fds[0], static_cast<char*>(destination) + done, size_t(n)) != n)
            return false;
        done += size_t(n);
    }
    return true;
}

// ---- Modules ----------------------------------------------------------------------------------
// The first four bytes of an image's GNU build id, which names the build as a
// link time stamp would; 0 when the image carries none.
uint32_t BuildIdStamp(uintptr_t base)
{
    // The 64-byte ELF header gives the program header table's offset, entry size and entry count.
    // The fields are copied out with memcpy, which needs no alignment.
    unsigned char header[64];
    if (!zCrashSafeRead(header, base, sizeof(header)) || header[4] != 2)   // 64-bit images only
        return 0;
    uint64_t phoff;
    uint16_t phentsize, phnum;
    memcpy(&phoff, header + 32, 8);
    memcpy(&phentsize, header + 54, 2);
    memcpy(&phnum, header + 56, 2);
    // An entry shorter than 56 bytes would not hold the fields read below, and more than 64
    // entries would overrun segments.
    if (phentsize < 56 || phnum > 64)
        return 0;
    struct Segment {
        uint32_t type;
        uint64_t offset, vaddr, size;
    } segments[64];
    int count = 0;
    uint64_t loadBias = base;
    for (uint16_t i = 0; i < phnum; ++i) {
        unsigned char ph[56];
        if (!zCrashSafeRead(ph, base + phoff + uint64_t(i) * phentsize, sizeof(ph)))
            return 0;
        Segment& s = segments[count++];
        memcpy(&s.type, ph, 4);
        memcpy(&s.offset, ph + 8, 8);
        memcpy(&s.vaddr, ph + 16, 8);
        memcpy(&s.size, ph + 32, 8);
        // Addresses in the headers are relative to the load bias, not to the base. With vaddr 0
        // the bias is the base itself; an image linked at 0x400000 and loaded there has bias 0.
        // Notes are searched in a second loop because the bias is settled only after all segments
        // are read.
        if (s.type == 1 && s.offset == 0)       // the load segment that maps the header
            loadBias = base - s.vaddr;
    }
    for (int i = 0; i < count; ++i) {
        if (segments[i].type != 4)              // notes
            continue;
        uintptr_t p = loadBias + segments[i].vaddr, end = p + segments[i].size;
        while (p + 12 <= end) {
            uint32_t note[3];                   // name size, description size, type
            if (!zCrashSafeRead(note, p, sizeof(note)))
                return 0;
            // Name and description are each padded to four bytes, so a size of 5 takes up 8. Both
            // sizes are needed to find the next note.
            uintptr_t name = p + 12, desc = name + ((note[0] + 3) & ~3u);
            char owner[4] = {};
            // Type 3 with the owner "GNU" and its terminator, four bytes in all, marks a build id.
            if (note[2] == 3 && note[0] == 4 && note[1] >= 4 && zCrashSafeRead(owner, name, 4) &&
                memcmp(owner, "GNU", 4) == 0) {
                unsigned char id[4];
                if (!zCrashSafeRead(id, desc, 4))
                    return 0;
                // The first byte goes on top, so that printing with %08x shows the id's leading
                // digits in their usual order: bytes ab cd ef 01 give abcdef01.
                return uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | id[3];
            }
            p = desc + ((note[1] + 3) & ~3u);
        }
    }
    return 0;
}

void WriteModuleLine(const Mapping& m)
{
    // Mapped data files also reach this method; the ELF magic keeps them out of the list.
    unsigned char magic[4];
    if (!zCrashSafeRead(magic, m.start, 4) || memcmp(magic, "\x7f" "ELF", 4) != 0)
        return;
    long long size = 0;
    char date[64] = "";
    struct stat st;
    // Size and date come from the file on disk, not from the mapping. When stat fails the line is
    // still written, with 0 bytes and no date.
    if (stat(m.path, &st) == 0) {
        size = static_cast<long long>(st.st_size);
        char when[40];
        if (FormatFileTime(st.st_mtime, when, sizeof(when)))
            snprintf(date, sizeof(date), " - file date is %s", when);
    }
    WriteReportText("%s, loaded at 0x%08llx - %lld bytes - %08x%s\r\n", m.path,
                    static_cast<unsigned long long>(m.start), size, BuildIdStamp(m.start), date);
}

void WriteModuleList()
{
    WriteReportText("\r\n\tModule list: names, addresses, sizes, time stamps and file times:\r\n");
    MapsReader maps;
    Mapping m;
    uintptr_t lastBase = 0;
    bool any = false;
    // A module has several mappings, and the one at file offset 0 carries the ELF header that
    // WriteModuleLine needs. Bases must rise, so the same base is not listed twice.
    while (maps.Next(m))
        if (m.path[0] == '/' && m.offset == 0 && (!any || m.start > lastBase)) {
            WriteModuleLine(m);
            lastBase = m.start;
            any = true;
        }
}

// ---- System ---------------------------------------------------------------------------------------
size_t FormatTm(const struct tm& t, char* out, size_t size)
{
    // struct tm counts months from 0 and years from 1900. Clearing the lowest bit makes the
    // seconds even: 59 becomes 58.
    int n = snprintf(out, size, "%d/%d/%d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
                     t.tm_min, t.tm_sec & ~1);
    // A text that did not fit counts as failure and returns 0, though a cut-off piece is left in
    // out; FormatFileTime clears it.
    return n > 0 && size_t(n) < size ? size_t(n) : 0;
}

void WriteSystemInfo(const char* executable)
{
    char now[40] = "";
    FormatTm(zGetLocalTime(), now, sizeof(now));
    WriteReportText("Error occurred at %s.\r\n", now);

    // The name from the environment: looking the user up may take locks.
    const char* user = getenv("USER");
    // An empty variable is treated like an unset one.
    if (!user || !*user)
        user = getenv("LOGNAME");
    if (!user || !*user)
        user = "Unknown";
    WriteReportText("%s, run by %.200s.\r\n", executable[0] ? executable : "Unknown", user);

    long processors = sysconf(_SC_NPROCESSORS_ONLN);
#if defined(__x86_64__)
    const int processorType = 8664;     // the system's number for an x86-64 processor
#else
    const int processorType = 0;
#endif
    WriteReportText("%d processor(s), type %d.\r\n", int(processors > 0 ? processors : 1), processorType);

    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it does not know, which must not be multiplied as an unsigned
    // number; the report then shows 0 MBytes.
    uint64_t bytes = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    WriteReportText("%d MBytes physical memory.\r\n", int(zCrashMegabytes(bytes)));
}

void WriteRegisters(const CONTEXT& c)
{
    typedef unsigned long long U;
    WriteReportText("\r\nRegisters:\r\n");
    WriteReportText("RAX=%016llx CS=%04x RIP=%016llx EFLGS=%08x\r\n", U(c.Rax), c.SegCs, U(c.Rip), unsigned(c.EFlags));
    WriteReportText("RBX=%016llx SS=%04x RSP=%016llx RBP=%016llx\r\n", U(c.Rbx), c.SegSs, U(c.Rsp), U(c.Rbp));
    WriteReportText("RCX=%016llx DS=%04x RSI=%016llx FS=%04x\r\n", U(c.Rcx), c.SegDs, U(c.Rsi), c.SegFs);
    WriteReportText("RDX=%016llx ES=%04x RDI=%016llx GS=%04x\r\n", U(c.Rdx), c.SegEs, U(c.Rdi), c.SegGs);
    WriteReportText("R8 =%016llx R9 =%016llx R10=%016llx R11=%016llx\r\n", U(c.R8), U(c.R9), U(c.R10), U(c.R11));
    WriteReportText("R12=%016llx R13=%016llx R14=%016llx R15=%016llx\r\n", U(c.R12), U(c.R13), U(c.R14), U(c.R15));
}

void WriteCodeBytes(uintptr_t address)
{
    WriteReportText("Bytes at CS:RIP:\r\n");
    char text[16 * 3 + 1];
    size_t n = 0;
    for (int i = 0; i < 16; ++i) {
        unsigned char byte;
        if (zCrashSafeRead(&byte, address + uintptr_t(i), 1))
            n += size_t(snprintf(text + n, sizeof(text) - n, "%02x ", byte));
        else
            n += size_t(snprintf(text + n, sizeof(text) - n, "?? "));
    }
    WriteRaw(text, n);
}

// ---- After the signal handler ---------------------------------------------------------------
LONG WINAPI TakeAnyFault(PEXCEPTION_POINTERS) { return EXCEPTION_EXECUTE_HANDLER; }

// The clean-up steps, each protected: a fault or an escaping exception ends them.
bool RunCleanup()
{
    sigjmp_buf resume;
    HOSTEXCEPTIONFRAME frame = {TakeAnyFault, &resume, nullptr};
    // A nonzero return means that a jump has come back here after a fault in a hook. The point
    // must be set before the frame that refers to it is pushed. The second argument saves the
    // signal mask along with it.
    if (sigsetjmp(resume, 1))
        return false;
    hostPushExceptionFrame(&frame);
    bool completed = true;
    try {
        for (int step = 0; step < zCRASH_CLEANUP_COUNT; ++step)
            if (void (*hook)() = s_cleanup[step])
                hook();
    } catch (...) {
        // An exception skips the remaining hooks but, unlike a fault, continues below to the pop
        // of the frame.
        completed = false;
    }
    hostPopExceptionFrame(&frame);
    return completed;
}

void FinishReport(void*)
{
    // The module list is written whether or not the clean-up completed, and the file is closed
    // last so that both can still write to it.
    if (!RunCleanup())
        WriteReportText("Exception encountered during stack dump.\r\n");
    WriteModuleList();
    close(s_file);
    s_file = -1;
}

} // namespace

// ---- The report ------------------------------------------------------------------------------------
LONG WriteCrashReport(EXCEPTION_POINTERS* info, const char* where)
{
    // The exchange tests and sets in one step, so of two threads that crash together only one
    // writes. It also stops a fault raised during the report from starting another.
    if (s_started.exchange(true))
        return EXCEPTION_CONTINUE_SEARCH;

    // 2. Names: the program, and the report beside it.
    char executable[MAX_PATH] = "";
    if (!GetModuleFileNameA(nullptr, executable, MAX_PATH))
        executable[0] = 0;
    const char* name = BaseName(executable);
    char program[MAX_PATH];
    snprintf(program, sizeof(program), "%s", name);
    // Cuts the extension from the copy only; executable must stay whole for the path below and for
    // WriteSystemInfo.
    if (char* dot = strrchr(program, '.'))
        *dot = 0;
    char path[MAX_PATH + 16];
    // A set directory wins. Otherwise the executable's directory is kept with its separator: for
    // "/opt/game/run.exe" the first 10 characters give "/opt/game/errorlog.txt". A bare name falls
    // back to the current directory.
    if (s_directory[0])
        snprintf(path, sizeof(path), "%s/errorlog.txt", s_directory);
    else if (name != executable)
        snprintf(path, sizeof(path), "%.*serrorlog.txt", int(name - executable), executable);
    else
        snprintf(path, sizeof(path), "errorlog.txt");

    // 3. Appended to, written through.
    s_file = open(path, O_WRONLY | O_CREAT | O_DSYNC | O_CLOEXEC, 0644);
    if (s_file < 0) {
        static const char kText[] = "Error creating exception report\n";
        ssize_t ignored = write(STDERR_FILENO, kText, sizeof(kText) - 1);
        (void)ignored;
        return EXCEPTION_CONTINUE_SEARCH;
    }
    lseek(s_file, 0, SEEK_END);

    static const EXCEPTION_RECORD kNoRecord = {};
    static const CONTEXT kNoContext = {};
    // Zeroed records stand in for a missing info or a missing part of it, so the rest can read its
    // fields without further checks.
    const EXCEPTION_RECORD& rec = info && info->ExceptionRecord ? *info->ExceptionRecord : kNoRecord;
    const CONTEXT& ctx = info && info->ContextRecord ? *info->ContextRecord : kNoContext;
    uintptr_t address = reinterpret_cast<uintptr_t>(rec.ExceptionAddress);

    // 4 - 7.
    WriteReportText("\r\n\r\n\r\n\r\n");
    char module[MAX_PATH];
    ModuleOf(address, module, sizeof(module));
    WriteReportText("%s caused %s in module %s at %04x:%08llx.\r\n", program, GetExceptionKindText(rec.ExceptionCode),
                    module, ctx.SegCs, static_cast<unsigned long long>(address));
    WriteReportText("Exception handler called in %s.\r\n", where ? where : "");
    WriteSystemInfo(executable);

    // 8 - 10.
    if (rec.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec.NumberParameters >= 2)
        WriteReportText("%s location %08llx caused an access violation.\r\n",
                        rec.ExceptionInformation[0] ? "Write to" : "Read from",
                        static_cast<unsigned long long>(rec.ExceptionInformation[1]));
    WriteRegisters(ctx);
    WriteCodeBytes(address);

    // 11. The stack, then (outside the signal handler) the clean-up; 12 - 13.
    WriteReportText("\r\nStack dump:\r\n");
    // A stack pointer that overflowed the stack points below its lowest page:
    // the dump starts where the stack does.
    uintptr_t start = uintptr_t(ctx.Rsp), low = 0, top = 0;
    bool known = FindStack(start, &low, &top);
    if (known && low > start)
        start = low;
    // At most 8192 bytes are dumped, which is 1024 words or 128 lines, and fewer when the stack's
    // top comes first. With the top unknown the full length is tried and the checked reads end the
    // dump.
    uintptr_t end = start + 8192;
    if (known && top < end)
        end = top;
    if (!WriteStackDump(SinkToReport, nullptr, start, end))
        WriteReportText("Exception encountered during stack dump.\r\n");
    // FinishReport gets no data from here: this method's locals are not needed later, and s_file
    // carries the open report over.
    hostRunAfterFault(FinishReport, nullptr);
    return EXCEPTION_CONTINUE_SEARCH;
}

// ---- Pieces ---------------------------------------------------------------------------------------------
const char* GetExceptionKindText(DWORD code)
{
    // The texts bring their own article because they complete the sentence "... caused %s in
    // module ...".
    switch (code) {
    case 0x40010005: return "a Control-C";
    case 0x40010008: return "a Control-Break";
    case 0x80000002: return "a Datatype Misalignment";
    case 0x80000003: return "a Breakpoint";
    case 0xC0000005: return "an Access Violation";
    case 0xC0000006: return "an In Page Error";
    case 0xC0000017: return "a No Memory";
    case 0xC000001D: return "an Illegal Instruction";
    case 0xC0000025: return "a Noncontinuable Exception";
    case 0xC0000026: return "an Invalid Disposition";
    case 0xC000008C: return "a Array Bounds Exceeded";
    case 0xC000008D: return "a Float Denormal Operand";
    case 0xC000008E: return "a Float Divide by Zero";
    case 0xC000008F: return "a Float Inexact Result";
    case 0xC0000090: return "a Float Invalid Operation";
    case 0xC0000091: return "a Float Overflow";
    case 0xC0000092: return "a Float Stack Check";
    case 0xC0000093: return "a Float Underflow";
    case 0xC0000094: return "an Integer Divide by Zero";
    case 0xC0000095: return "an Integer Overflow";
    case 0xC0000096: return "a Privileged Instruction";
    case 0xC00000FD: return "a Stack Overflow";
    case 0xC0000142: return "a DLL Initialization Failed";
    case 0xE06D7363: return "a Microsoft C++ Exception";
    default:         return "Unknown exception type";
    }
}

size_t FormatFileTime(time_t when, char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    // Emptied before the conversion, so that a failure leaves a valid empty text.
    out[0] = 0;
    struct tm local;
    if (!localtime_r(&when, &local))
        return 0;
    size_t n = FormatTm(local, out, size);
    if (!n)
        out[0] = 0;
    return n;
}

// Adding one byte less than a mebibyte rounds up: 1048577 bytes give 2, 1048576 give 1, and 0
// stays 0.
uint32_t zCrashMegabytes(uint64_t bytes) { return uint32_t((bytes + 1048575) / 1048576); }

bool WriteStackDump(zTCrashSink sink, void* user, uintptr_t start, uintptr_t end)
{
    typedef unsigned long long U;
    const uintptr_t word = sizeof(uint64_t);
    char text[1000];
    size_t n = 0;
    unsigned count = 0;
    bool readable = true;
    // A trailing piece shorter than a word is left out. The second test ends the loop when the
    // address would wrap round at the top of the address space.
    for (uintptr_t p = start; p + word <= end && p + word > p; p += word, ++count) {
        uint64_t value;
        if (!zCrashSafeRead(&value, p, sizeof(value))) {
            readable = false;
            break;
        }
        if (count % 8 == 0)
            n += size_t(snprintf(text + n, sizeof(text) - n, "%016llx: ", U(p)));
        // A line ends after eight words or when no further whole word fits. From 0 to 24, the word
        // at 16 ends the line, as 16 + 16 > 24.
        bool lineEnds = (count + 1) % 8 == 0 || p + 2 * word > end;
        n += size_t(snprintf(text + n, sizeof(text) - n, "%016llx%s", U(value), lineEnds ? "\r\n" : " "));
        // One pass adds at most 36 characters, an address and a word, so flushing above 950 keeps
        // n within the 1000-byte buffer.
        if (n > 950) {
            sink(user, text, n);
            n = 0;
        }
    }
    // Also reached after a failed read, so the words collected before it are not lost.
    if (n)
        sink(user, text, n);
    return readable;
}

bool zCrashSafeRead(void* destination, uintptr_t source, size_t bytes)
{
    if (bytes == 0)
        return true;
    // A range that wraps past the top of the address space cannot be valid.
    if (source + bytes < source)
        return false;
    static std::atomic<bool> usePipe{false};
    if (!usePipe) {
        iovec local = {destination, bytes};
        iovec remote = {reinterpret_cast<void*>(source), bytes};
        ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n == ssize_t(bytes))
            return true;
        // A short count or EFAULT is an answer about the memory, so it is final. Only other
        // errors, which concern the call itself, lead on to the pipe.
        if (n >= 0 || errno == EFAULT)
            return false;
        usePipe = true;                 // refused here (ENOSYS, EPERM): the pipe answers from now on
    }
    return ReadThroughPipe(destination, source, bytes);
}

// ---- Set-up and tests ------------------------------------------------------------------------------------------
void zCrashReportSetCleanup(zTCrashCleanup step, void (*hook)())
{
    // A step outside the table is ignored. Installing again replaces the earlier hook.
    if (step >= 0 && step < zCRASH_CLEANUP_COUNT)
        s_cleanup[step] = hook;
}

// Clears only the one-report latch; hooks and directory stay as they were set.
void zCrashReportReset() { s_started = false; }

void zCrashReportSetDirectory(const char* directory)
{
    snprintf(s_directory, sizeof(s_directory), "%s", directory ? directory : "");
}
