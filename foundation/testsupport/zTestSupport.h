// ============================================================================
//  zTestSupport.h - what every test program shares
//
//  zCFatalCapture turns a Fatal report into a C++ exception so that a test can
//  drive a path that would end the program and then check what was reported:
//
//      zCFatalCapture fatal;
//      EXPECT_THROW(array.GetSafe(0), zTFatalReport);
//      EXPECT_NE(fatal.LastFatal().find("numInArray<=0"), std::string::npos);
//
//  zCLogRecorder keeps every line that reaches the log viewer. Both restore the
//  reporter's previous hooks when they go out of scope. zCFileSizeLimit cuts
//  the process's file writes at a size, as a full disk would.
// ============================================================================
#pragma once

#include "zError.h"

#include <csignal>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>

// Lets GoogleTest print a zTEXT as text instead of a list of characters.
inline void PrintTo(const zTEXT& text, std::ostream* out) { *out << '"' << static_cast<const std::string&>(text) << '"'; }

// Thrown from the exit callback while a zCFatalCapture is active.
struct zTFatalReport : std::exception {
    std::string line;                                   // the whole log line of the Fatal report
    explicit zTFatalReport(std::string l) : line(std::move(l)) {}
    const char* what() const noexcept override { return line.c_str(); }
};

class zCLogRecorder {
public:
    zCLogRecorder();
    ~zCLogRecorder();

    const std::vector<std::string>& Lines() const { return lines; }    // log lines, in order
    const std::vector<std::string>& Commands() const { return commands; }  // viewer commands
    bool        Contains(const std::string& part) const;               // any line holds `part`
    int         Count(const std::string& part) const;                  // lines holding `part`
    void        Clear() { lines.clear(); commands.clear(); }

private:
    static void Receive(int isCommand, const zTEXT& text);
    void        (*previousHook)(int, const zTEXT&);
    zCLogRecorder* previousRecorder;
    std::vector<std::string> lines;
    std::vector<std::string> commands;
};

class zCFatalCapture {
public:
    zCFatalCapture();
    ~zCFatalCapture();

    int         Count() const { return count; }                        // Fatal reports seen
    const std::string& LastFatal() const { return lastFatal; }         // line of the last one

private:
    static void OnExit();
    zCLogRecorder recorder;
    zLOG::zTExitCallback previousExit;
    zCFatalCapture* previousCapture;
    int         count = 0;
    std::string lastFatal;
};

// A Fatal report that ends a construction or a step ends the program; a test
// unwinds from it instead, leaving what the step had made. Those objects are
// no leaks of the program, so the leak checker (in sanitizer builds) looks
// away while such a test runs the step.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class zCFatalLeaksIgnored {
public:
    zCFatalLeaksIgnored() { if (__lsan_disable) __lsan_disable(); }
    ~zCFatalLeaksIgnored() { if (__lsan_enable) __lsan_enable(); }
    zCFatalLeaksIgnored(const zCFatalLeaksIgnored&) = delete;
    zCFatalLeaksIgnored& operator=(const zCFatalLeaksIgnored&) = delete;
};

// A file-size limit for this process while it lives, as a full disk or a
// user's quota cuts writes: a write past `bytes` fails (EFBIG) instead of
// raising the signal.
class zCFileSizeLimit {
public:
    explicit zCFileSizeLimit(rlim_t bytes)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit cut = old;
        cut.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &cut);
    }
    ~zCFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    zCFileSizeLimit(const zCFileSizeLimit&) = delete;
    zCFileSizeLimit& operator=(const zCFileSizeLimit&) = delete;

private:
    struct rlimit old {};
    void (*oldHandler)(int) = SIG_DFL;
};
