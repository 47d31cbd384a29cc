// ============================================================================
//  zError.cpp - zLOG, the engine's log and error reporter
// ============================================================================
#include "zError.h"

#include "zDisk_File.h"
#include "zObjectFactory.h"
#include "zTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// State. Everything here is constant-initialised, so a report made during
// another file's static construction finds sane values even before the
// reporter's own start-up below has run.
// ---------------------------------------------------------------------------
zLOG::zTExitCallback zLOG::exitCallback = &zLOG::DefaultExit;
int         zLOG::minLevel      = 1;
int         zLOG::msgBoxLevel   = 3;
int         zLOG::lastId        = 0;
int         zLOG::lastLevel     = 0;
void        (*zLOG::leaveFullScreenHook)() = nullptr;
void        (*zLOG::messageBoxHook)(const zTEXT&, const zTEXT&) = nullptr;
void        (*zLOG::viewerHook)(int, const zTEXT&) = nullptr;
zFILE*      zLOG::openedFilesLog = nullptr;
zFILE*      zLOG::messageLog     = nullptr;
time_t      zLOG::startTime     = 0;
int         zLOG::consoleOutput = 0;
int         zLOG::viewerOutput  = 1;

namespace {

const char* const s_separator = "---------------";
const char* const s_boxCaption = "Error-Message";

// True between Init and Done; the reporter's static lifetime below only takes
// it down when nobody called Done by name.
bool        s_up = false;

} // namespace

// ---------------------------------------------------------------------------
// Log files: made by the object factory like every other file (a plain file
// when no factory exists yet), created empty, closed by Done.
// ---------------------------------------------------------------------------
zFILE* zLOG::LogFileCreate(const zTEXT& fileName)
{
    zFILE* file = zfactory ? zfactory->CreateZFile(fileName) : new zFILE_FILE(fileName);
    if (file->Create(fileName) != 0) {
        Report(zERR_FAULT, 0, "B: (zLOG) cannot create log file -> \"" + fileName + "\"");
        delete file;
        return nullptr;
    }
    return file;
}

void zLOG::LogFileWrite(zFILE* file, const zTEXT& text)
{
    if (file)
        file->Write(text);
}

void zLOG::LogFileClose(zFILE*& file)
{
    if (!file)
        return;
    file->Close();
    delete file;
    file = nullptr;
}

void zLOG::OpenOpenedFilesLog(const zTEXT& fileName)
{
    if (openedFilesLog)
        return;
    openedFilesLog = LogFileCreate(fileName);
    LogFileWrite(openedFilesLog, "Logfile \"opened files\"\n\n");
    LogFileWrite(openedFilesLog, "Morvek opened the following files while the last run of the program.\n\n");
}

void zLOG::OpenMessageLog(const zTEXT& fileName)
{
    if (messageLog)
        return;
    messageLog = LogFileCreate(fileName);
    LogFileWrite(messageLog, "Logfile \"Messages\"\n\n");
    LogFileWrite(messageLog, "\n\n");
}

// ---------------------------------------------------------------------------
// Lifetime
// ---------------------------------------------------------------------------
void zLOG::Init()
{
    LogFileClose(openedFilesLog);
    LogFileClose(messageLog);
    minLevel    = 1;
    startTime   = zGetTime();
    lastId      = 0;
    lastLevel   = 0;
    msgBoxLevel = 3;
    // The window messages WM_LOGMSG and WM_LOGCOMMAND are told apart by the
    // viewer hook's first argument; there is nothing to register here.
    consoleOutput = 0;
    viewerOutput  = 1;
    SendToViewer(1, "START");
    SendSeparator();
    SendSeparator();
    ShowViewer(1);
    exitCallback = &DefaultExit;
    s_up = true;
}

void zLOG::Done()
{
    SendSeparator();
    ShowViewer(0);
    LogFileClose(openedFilesLog);
    LogFileClose(messageLog);
    s_up = false;
}

void zLOG::DefaultExit()
{
    std::exit(1);
}

namespace {

// The one reporter lives from static construction to static destruction.
struct zCLogLifetime {
    zCLogLifetime()  { zLOG::Init(); }
    ~zCLogLifetime() { if (s_up) zLOG::Done(); }
};
zCLogLifetime s_lifetime;

} // namespace

// ---------------------------------------------------------------------------
// Outputs
// ---------------------------------------------------------------------------
void zLOG::SetConsoleOutput(int on) { consoleOutput = on; }
void zLOG::SetViewerOutput(int on)  { viewerOutput = on; }

void zLOG::SendSeparator()
{
    SendToViewer(0, s_separator);
}

void zLOG::ShowViewer(int show)
{
    SendToViewer(1, show ? "SHOW" : "HIDE");
}

void zLOG::SendToViewer(int isCommand, const zTEXT& text)
{
    if (!viewerHook)
        return;
    if (text.size() <= zVIEWER_ATOM_MAX) {
        viewerHook(isCommand, text);
        return;
    }
    for (size_t pos = 0; pos < text.size(); pos += zVIEWER_ATOM_MAX)
        viewerHook(isCommand, zTEXT(text.substr(pos, zVIEWER_ATOM_MAX)));
}

zTEXT zLOG::ErrorBoxText(const zTEXT& text)
{
    zTEXT box = "\n" + text + "\n";
    size_t close = box.find(')');
    if (close != std::string::npos) {
        box.insert(close + 1, "\n\n");
        size_t after = close + 3;
        if (after < box.size() && box[after] == ' ')
            box.erase(after, 1);
    }
    return box;
}

void zLOG::ShowErrorBox(const zTEXT& text)
{
    zTEXT box = ErrorBoxText(text);
    if (leaveFullScreenHook)
        leaveFullScreenHook();
    if (messageBoxHook) {
        messageBoxHook(s_boxCaption, box);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", s_boxCaption, box.c_str());
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------
const char* zLOG::LevelPrefix(int level)
{
    switch (level) {
    case zERR_INFO:  return "Info: ";
    case zERR_WARN:  return "Warn: ";
    case zERR_FAULT: return "Fault:";
    case zERR_FATAL: return "Fatal:";
    default:         return "";
    }
}

zTEXT zLOG::ElapsedText(long seconds)
{
    if (seconds < 0)                    // the clock was set back: count from 0
        seconds = 0;
    zTEXT text = zTEXT(seconds / 60) + ":" + zTEXT(seconds % 60);
    return text.Align(zSTR_LEFT, 8, ' ');
}

bool zLOG::IsLineUsed()
{
    return consoleOutput || (viewerOutput && viewerHook) || messageLog;
}

bool zLOG::IsTextUsed(int level)
{
    if (level < minLevel || (!consoleOutput && !viewerOutput))
        return false;
    return IsLineUsed() || level >= msgBoxLevel;
}

int zLOG::Report(int level, int id, const zTEXT& text)
{
    if (level < minLevel)
        return id;
    if (!consoleOutput && !viewerOutput)
        return id;

    lastId    = id;
    lastLevel = level;
    // A line no output takes, below the box and the end: nothing more to do
    // (most Info lines of a game without a console or a viewer).
    if (level < msgBoxLevel && level != zERR_FATAL && !IsLineUsed())
        return lastId;

    // The line, built only for an output that takes it, and its sending: apart
    // from the tests above, so that the many reports no output takes leave
    // without setting up what building a line needs.
    const auto write = [level, &text]() __attribute__((noinline)) -> int {
        zTEXT line;
        if (IsLineUsed()) {
            const long elapsed = static_cast<long>(difftime(zGetTime(), startTime));
            line = ElapsedText(elapsed) + " " + LevelPrefix(level) + " " + text;
        }

        if (consoleOutput) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);                                // only after a line of ours: a lock and a call each
        }

        if (viewerOutput)
            SendToViewer(0, line);
        if (messageLog)
            LogFileWrite(messageLog, line + "\n");
        if (level >= msgBoxLevel)
            ShowErrorBox(text);
        if (level == zERR_FATAL && exitCallback)
            exitCallback();
        return lastId;
    };
    return write();
}

int zLOG::Info(const zTEXT& text)  { return Report(zERR_INFO, 0, text); }
int zLOG::Warn(const zTEXT& text)  { return Report(zERR_WARN, 2, text); }
int zLOG::Fault(const zTEXT& text) { return Report(zERR_FAULT, 2, text); }
int zLOG::Fatal(const zTEXT& text) { return Report(zERR_FATAL, 2, text); }
