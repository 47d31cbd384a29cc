// ============================================================================
//  zError.h - zLOG, the engine's log and error reporter
//
//  Every subsystem reports through zLOG and returns a status; a level-4
//  (Fatal) report ends the program through the exit callback. One reporter
//  exists for the whole process: its state is static, its outputs are the
//  console stream, the external log viewer (a broadcast that no viewer answers
//  on this platform) and the optional message log file.
//
//  The reporter is brought up during static construction and taken down at
//  static destruction (unless Done was called before), so it works before
//  main and an exit through the exit callback still closes the log files.
// ============================================================================
#pragma once

#include "zString.h"

#include <ctime>

class zFILE;

enum {
    zERR_INFO  = 1,     // "Info: "
    zERR_WARN  = 2,     // "Warn: "
    zERR_FAULT = 3,     // "Fault:"
    zERR_FATAL = 4,     // "Fatal:"
};

class zLOG {
public:
    typedef void (*zTExitCallback)();

    static int      Report(int level, int id, const zTEXT& text);  // returns the id
    static int      Info(const zTEXT& text);                       // level 1, id 0
    static int      Warn(const zTEXT& text);                       // level 2, id 2
    static int      Fault(const zTEXT& text);                      // level 3, id 2
    static int      Fatal(const zTEXT& text);                      // level 4, id 2; ends the program

    static void     SetConsoleOutput(int on);
    static void     SetViewerOutput(int on);
    static void     SendSeparator();                   // "---------------" to the viewer, always
    static void     ShowViewer(int show);              // viewer command "SHOW" / "HIDE"

    static void     OpenOpenedFilesLog(const zTEXT& fileName);  // no-op when already open
    static void     OpenMessageLog(const zTEXT& fileName);      // no-op when already open

    static void     Init();                            // the construction steps; resets all state (closes
                                                       // open log files, restores the default exit callback;
                                                       // the hooks below are kept)
    static void     Done();                            // the destruction steps: closes both log files

    // Pieces of the line format, public so that tools and tests can use them.
    static const char* LevelPrefix(int level);         // six characters, empty for unknown levels
    static zTEXT    ElapsedText(long seconds);         // "m:s" padded with blanks to 8 characters
    static zTEXT    ErrorBoxText(const zTEXT& text);   // the text as the error box shows it
    static void     DefaultExit();                     // ends the process with exit code 1

    // Public state, set directly by other code (minimum level by SILENCE,
    // the exit callback by the engine's bootstrap and by tests).
    static zTExitCallback exitCallback;
    static int      minLevel;                          // reports below it are dropped (1)
    static int      msgBoxLevel;                       // reports at or above it show the box (3)
    static int      lastId;
    static int      lastLevel;

    // Hooks set by higher layers: the renderer's switch out of full screen
    // before the error box, and the box itself. Without a box hook the box
    // is headless: its text goes to stderr as "Error-Message: <text>" and
    // nothing waits for an answer.
    static void     (*leaveFullScreenHook)();
    static void     (*messageBoxHook)(const zTEXT& caption, const zTEXT& text);

    // Viewer sink: receives every line and command sent to the external viewer
    // (WM_LOGMSG lines and WM_LOGCOMMAND commands). Null means no viewer runs.
    // A viewer message carries at most zVIEWER_ATOM_MAX characters (the
    // platform's limit for an atom): longer lines reach the viewer as several
    // consecutive pieces of that size; the console and the message log get
    // them whole.
    static void     (*viewerHook)(int isCommand, const zTEXT& text);
    static constexpr size_t zVIEWER_ATOM_MAX = 255;

    static int      GetConsoleOutput()  { return consoleOutput; }
    static int      GetViewerOutput()   { return viewerOutput; }
    static int      IsMessageLogOpen()  { return messageLog != nullptr; }
    static int      IsOpenedFilesLogOpen() { return openedFilesLog != nullptr; }
    // A report of this level would go out and its text reach an output (the
    // console, a viewer that runs, the message log or the box): a caller may
    // skip building a text nobody reads.
    static bool     IsTextUsed(int level);

private:
    static bool     IsLineUsed();                     // an output takes the formatted line
    static void     SendToViewer(int isCommand, const zTEXT& text);
    static void     ShowErrorBox(const zTEXT& text);

    // The two log files, behind a small adapter of their own so that the
    // file layer they are written through can change in one place.
    static zFILE*   LogFileCreate(const zTEXT& fileName);      // created empty, or null
    static void     LogFileWrite(zFILE* file, const zTEXT& text);
    static void     LogFileClose(zFILE*& file);                // closes, deletes and clears; null is fine

    static zFILE*   openedFilesLog;
    static zFILE*   messageLog;
    static time_t   startTime;
    static int      consoleOutput;
    static int      viewerOutput;
};
