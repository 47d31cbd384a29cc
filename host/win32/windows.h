// ============================================================================
//  windows.h - the Win32 stand-in: types, constants, messages and entry points
//
//  Only what the framework uses, under the names it uses them by, with the
//  behaviour it relies on; implemented on POSIX (kernel side) and on a
//  headless or SDL2 back end (window side). hWin32.h holds the stand-in's
//  own controls (back end choice, injected input, dialog answers).
// ============================================================================
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// ---- Basic types ------------------------------------------------------------
typedef unsigned char   BYTE;
typedef unsigned short  WORD;
typedef uint32_t        DWORD;
typedef int32_t         LONG;
typedef uint32_t        ULONG;
typedef unsigned int    UINT;
typedef int             INT;
typedef int             BOOL;
typedef char            CHAR;
typedef short           SHORT;
typedef BYTE*           LPBYTE;
typedef DWORD*          LPDWORD;
typedef LONG*           PLONG;
typedef void*           LPVOID;
typedef const void*     LPCVOID;
typedef char*           LPSTR;
typedef const char*     LPCSTR;
typedef size_t          SIZE_T;
typedef uintptr_t       UINT_PTR;
typedef intptr_t        INT_PTR;
typedef intptr_t        LONG_PTR;
typedef uintptr_t       ULONG_PTR;
typedef uintptr_t       DWORD_PTR;
typedef uintptr_t       WPARAM;
typedef intptr_t        LPARAM;
typedef intptr_t        LRESULT;
typedef WORD            ATOM;
typedef DWORD           COLORREF;
typedef char16_t        WCHAR;                  // UTF-16, as the platform's wide texts
typedef WCHAR*          LPWSTR;
typedef const WCHAR*    LPCWSTR;

#define TRUE  1
#define FALSE 0

// Distinct handle types, as the platform declares them.
#define HOST_DECLARE_HANDLE(name) struct name##__; typedef struct name##__* name
typedef void* HANDLE;
HOST_DECLARE_HANDLE(HWND);
HOST_DECLARE_HANDLE(HINSTANCE);
HOST_DECLARE_HANDLE(HDC);
HOST_DECLARE_HANDLE(HHOOK);
HOST_DECLARE_HANDLE(HMENU);
HOST_DECLARE_HANDLE(HICON);
HOST_DECLARE_HANDLE(HBRUSH);
HOST_DECLARE_HANDLE(HFONT);
HOST_DECLARE_HANDLE(HRGN);
typedef HINSTANCE   HMODULE;
typedef HICON       HCURSOR;
typedef void*       HGDIOBJ;
typedef HANDLE      HLOCAL;

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

typedef union _LARGE_INTEGER {
    struct { DWORD LowPart; LONG HighPart; };
    int64_t QuadPart;
} LARGE_INTEGER;

typedef struct tagPOINT { LONG x; LONG y; } POINT, *LPPOINT;
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *LPRECT;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD   nLength;
    LPVOID  lpSecurityDescriptor;
    BOOL    bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#define MAKEWORD(lo, hi)    ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
#define MAKELONG(lo, hi)    ((LONG)(((WORD)(lo)) | ((DWORD)((WORD)(hi))) << 16))
#define LOWORD(l)           ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l)           ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w)           ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w)           ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWPARAM(lo, hi)  ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi)  ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE(i)  MAKEINTRESOURCEA(i)
#define IS_INTRESOURCE(p)   ((((ULONG_PTR)(p)) >> 16) == 0)
#define MAX_PATH            260

// ---- Errors -----------------------------------------------------------------
#define ERROR_SUCCESS               0
#define NO_ERROR                    0
#define ERROR_FILE_NOT_FOUND        2
#define ERROR_PATH_NOT_FOUND        3
#define ERROR_TOO_MANY_OPEN_FILES   4
#define ERROR_ACCESS_DENIED         5
#define ERROR_INVALID_HANDLE        6
#define ERROR_NOT_ENOUGH_MEMORY     8
#define ERROR_OUTOFMEMORY           14
#define ERROR_WRITE_FAULT           29
#define ERROR_READ_FAULT            30
#define ERROR_SHARING_VIOLATION     32
#define ERROR_HANDLE_EOF            38
#define ERROR_FILE_EXISTS           80
#define ERROR_INVALID_PARAMETER     87
#define ERROR_DISK_FULL             112
#define ERROR_INSUFFICIENT_BUFFER   122
#define ERROR_ALREADY_EXISTS        183
#define ERROR_NOT_OWNER             288
#define ERROR_CLASS_ALREADY_EXISTS  1410
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

DWORD   GetLastError();
void    SetLastError(DWORD error);

#define FORMAT_MESSAGE_IGNORE_INSERTS   0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM      0x00001000
#define LANG_NEUTRAL                    0x00
#define SUBLANG_DEFAULT                 0x01
#define MAKELANGID(p, s)                ((((WORD)(s)) << 10) | (WORD)(p))

// The system's text for an error number (English); the length written, 0 when
// the number is unknown.
DWORD   FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                       LPSTR buffer, DWORD size, va_list* arguments);

// ---- Handles, waiting, synchronisation ---------------------------------------
#define INFINITE            0xFFFFFFFF
#define WAIT_OBJECT_0       0x00000000
#define WAIT_ABANDONED      0x00000080
#define WAIT_TIMEOUT        0x00000102
#define WAIT_FAILED         0xFFFFFFFF
#define DUPLICATE_CLOSE_SOURCE  0x00000001
#define DUPLICATE_SAME_ACCESS   0x00000002

BOOL    CloseHandle(HANDLE object);
DWORD   WaitForSingleObject(HANDLE object, DWORD milliseconds);     // mutex, event, thread
BOOL    DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                        HANDLE* target, DWORD access, BOOL inherit, DWORD options);

HANDLE  CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);  // recursive; unnamed only
BOOL    ReleaseMutex(HANDLE mutex);                                  // FALSE unless the caller owns it
HANDLE  CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL    SetEvent(HANDLE event);
BOOL    ResetEvent(HANDLE event);

// ---- Processes and threads ----------------------------------------------------
typedef DWORD (WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define CREATE_SUSPENDED                0x00000004
#define STILL_ACTIVE                    259
#define THREAD_PRIORITY_LOWEST          -2
#define THREAD_PRIORITY_BELOW_NORMAL    -1
#define THREAD_PRIORITY_NORMAL          0
#define THREAD_PRIORITY_ABOVE_NORMAL    1
#define THREAD_PRIORITY_HIGHEST         2
#define THREAD_PRIORITY_TIME_CRITICAL   15

HANDLE  CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                     LPVOID parameter, DWORD flags, LPDWORD threadId);
HANDLE  GetCurrentThread();                 // pseudo handle, valid in the calling thread only
HANDLE  GetCurrentProcess();                // pseudo handle
DWORD   GetCurrentThreadId();
DWORD   GetCurrentProcessId();
BOOL    SetThreadPriority(HANDLE thread, int priority);  // recorded; the host scheduler decides
int     GetThreadPriority(HANDLE thread);
// A suspended thread stops at the first point where it holds no mutex of this
// stand-in and is outside the stand-in's own locks, so that the thread that
// suspended it can still take those locks.
DWORD   SuspendThread(HANDLE thread);       // previous suspend count, or (DWORD)-1
DWORD   ResumeThread(HANDLE thread);
BOOL    GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
[[noreturn]] void ExitThread(DWORD exitCode);
void    Sleep(DWORD milliseconds);
[[noreturn]] void ExitProcess(UINT exitCode);   // flushes the C streams, then ends at once

// ---- Modules --------------------------------------------------------------------
HMODULE GetModuleHandleA(LPCSTR moduleName);                         // null: the executable
DWORD   GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size); // full path, cut to size - 1
// The stand-in's Windows and system directories, "C:\\WINDOWS" and
// "C:\\WINDOWS\\SYSTEM": places LoadLibraryA knows, not folders on disk.
// Return the length copied, or the size needed (with the terminator) when
// `size` is too small.
UINT    GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT    GetSystemDirectoryA(LPSTR buffer, UINT size);

// ---- Local heap -----------------------------------------------------------------
#define LMEM_FIXED      0x0000
#define LMEM_MOVEABLE   0x0002
#define LMEM_ZEROINIT   0x0040
#define LPTR            (LMEM_FIXED | LMEM_ZEROINIT)

HLOCAL  LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL  LocalReAlloc(HLOCAL memory, SIZE_T bytes, UINT flags);   // LMEM_ZEROINIT zeroes the growth
HLOCAL  LocalFree(HLOCAL memory);                                // null on success
SIZE_T  LocalSize(HLOCAL memory);

typedef struct _MEMORYSTATUS {
    DWORD   dwLength;
    DWORD   dwMemoryLoad;           // percent
    SIZE_T  dwTotalPhys;
    SIZE_T  dwAvailPhys;
    SIZE_T  dwTotalPageFile;
    SIZE_T  dwAvailPageFile;
    SIZE_T  dwTotalVirtual;
    SIZE_T  dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

void    GlobalMemoryStatus(LPMEMORYSTATUS status);

// ---- Files ------------------------------------------------------------------------
#define GENERIC_READ                0x80000000
#define GENERIC_WRITE               0x40000000
#define FILE_SHARE_READ             0x00000001
#define FILE_SHARE_WRITE            0x00000002
#define CREATE_NEW                  1
#define CREATE_ALWAYS               2
#define OPEN_EXISTING               3
#define OPEN_ALWAYS                 4
#define TRUNCATE_EXISTING           5
#define FILE_ATTRIBUTE_NORMAL       0x00000080
#define FILE_FLAG_SEQUENTIAL_SCAN   0x08000000
#define FILE_BEGIN                  0
#define FILE_CURRENT                1
#define FILE_END                    2
#define INVALID_SET_FILE_POINTER    ((DWORD)-1)
#define INVALID_FILE_SIZE           ((DWORD)0xFFFFFFFF)

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// Names may use backslashes as separators; they are taken as POSIX paths.
HANDLE  CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                    DWORD creation, DWORD flags, HANDLE templateFile);
BOOL    ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
BOOL    WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
DWORD   SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD   GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL    FlushFileBuffers(HANDLE file);

// File mappings serve only as named markers here (a paging-file mapping of a
// name): the name is held by an exclusive lock on a file in the lock directory
// (environment SKARBEL_LOCK_DIR, else XDG_RUNTIME_DIR, else /tmp), so that another
// process creating the same name gets a handle and ERROR_ALREADY_EXISTS.
#define PAGE_READONLY   0x02
#define PAGE_READWRITE  0x04
HANDLE  CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                           DWORD sizeHigh, DWORD sizeLow, LPCSTR name);

// ---- Time -------------------------------------------------------------------------
BOOL    QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL    QueryPerformanceCounter(LARGE_INTEGER* count);
DWORD   timeGetTime();              // milliseconds of the multimedia timer, wrapping at 2^32
DWORD   GetTickCount();

// ---- System version -------------------------------------------------------------
#define VER_PLATFORM_WIN32s         0
#define VER_PLATFORM_WIN32_WINDOWS  1
#define VER_PLATFORM_WIN32_NT       2

typedef struct _OSVERSIONINFOA {
    DWORD   dwOSVersionInfoSize;
    DWORD   dwMajorVersion;
    DWORD   dwMinorVersion;
    DWORD   dwBuildNumber;
    DWORD   dwPlatformId;
    CHAR    szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

// An NT platform whose version is the host kernel's release; the service-pack
// text names the host system.
BOOL    GetVersionExA(LPOSVERSIONINFOA info);

// ---- Exceptions -------------------------------------------------------------------
#define EXCEPTION_ACCESS_VIOLATION          0xC0000005
#define EXCEPTION_IN_PAGE_ERROR             0xC0000006
#define EXCEPTION_ILLEGAL_INSTRUCTION       0xC000001D
#define EXCEPTION_FLT_DENORMAL_OPERAND      0xC000008D
#define EXCEPTION_FLT_DIVIDE_BY_ZERO        0xC000008E
#define EXCEPTION_FLT_INEXACT_RESULT        0xC000008F
#define EXCEPTION_FLT_INVALID_OPERATION     0xC0000090
#define EXCEPTION_FLT_OVERFLOW              0xC0000091
#define EXCEPTION_FLT_STACK_CHECK           0xC0000092
#define EXCEPTION_FLT_UNDERFLOW             0xC0000093
#define EXCEPTION_INT_DIVIDE_BY_ZERO        0xC0000094
#define EXCEPTION_INT_OVERFLOW              0xC0000095
#define EXCEPTION_PRIV_INSTRUCTION          0xC0000096
#define EXCEPTION_STACK_OVERFLOW            0xC00000FD
#define EXCEPTION_BREAKPOINT                0x80000003

#define EXCEPTION_EXECUTE_HANDLER           1
#define EXCEPTION_CONTINUE_SEARCH           0
#define EXCEPTION_CONTINUE_EXECUTION        (-1)
#define EXCEPTION_MAXIMUM_PARAMETERS        15

typedef struct _EXCEPTION_RECORD {
    DWORD   ExceptionCode;
    DWORD   ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    LPVOID  ExceptionAddress;
    DWORD   NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];  // access violation: 0 read, 1 write; address
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

// The registers of the faulting thread (x86-64 host; zero where the host does
// not report them).
typedef struct _CONTEXT {
    uint64_t Rax, Rbx, Rcx, Rdx, Rsi, Rdi, Rbp, Rsp, Rip;
    uint64_t R8, R9, R10, R11, R12, R13, R14, R15;
    DWORD   EFlags;
    WORD    SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT          ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS, *LPEXCEPTION_POINTERS;

typedef LONG (WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(PEXCEPTION_POINTERS info);

// Installed on the fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL; stack
// overflow on an alternate stack). The filter's answer: CONTINUE_SEARCH hands
// the fault to the system (the process dies by the signal), EXECUTE_HANDLER
// ends the process with exit code 128 + signal, CONTINUE_EXECUTION retries.
// A null filter restores the system's handling.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// ---- Windows, classes, messages ---------------------------------------------------
typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void    (CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagMSG {
    HWND    hwnd;
    UINT    message;
    WPARAM  wParam;
    LPARAM  lParam;
    DWORD   time;
    POINT   pt;
} MSG, *LPMSG;

typedef struct tagWNDCLASSA {
    UINT        style;
    WNDPROC     lpfnWndProc;
    int         cbClsExtra;
    int         cbWndExtra;
    HINSTANCE   hInstance;
    HICON       hIcon;
    HCURSOR     hCursor;
    HBRUSH      hbrBackground;
    LPCSTR      lpszMenuName;
    LPCSTR      lpszClassName;
} WNDCLASSA;

typedef struct tagCREATESTRUCTA {
    LPVOID      lpCreateParams;
    HINSTANCE   hInstance;
    HMENU       hMenu;
    HWND        hwndParent;
    int         cy, cx, y, x;
    LONG        style;
    LPCSTR      lpszName;
    LPCSTR      lpszClass;
    DWORD       dwExStyle;
} CREATESTRUCTA;

// Messages
#define WM_NULL             0x0000
#define WM_CREATE           0x0001
#define WM_DESTROY          0x0002
#define WM_MOVE             0x0003
#define WM_SIZE             0x0005
#define WM_ACTIVATE         0x0006
#define WM_SETFOCUS         0x0007
#define WM_KILLFOCUS        0x0008
#define WM_ENABLE           0x000A
#define WM_SETTEXT          0x000C
#define WM_GETTEXT          0x000D
#define WM_GETTEXTLENGTH    0x000E
#define WM_PAINT            0x000F
#define WM_CLOSE            0x0010
#define WM_QUIT             0x0012
#define WM_ERASEBKGND       0x0014
#define WM_SYSCOLORCHANGE   0x0015
#define WM_SHOWWINDOW       0x0018
#define WM_WININICHANGE     0x001A
#define WM_DEVMODECHANGE    0x001B
#define WM_ACTIVATEAPP      0x001C
#define WM_SETCURSOR        0x0020
#define WM_GETMINMAXINFO    0x0024
#define WM_DRAWITEM         0x002B
#define WM_MEASUREITEM      0x002C
#define WM_SETFONT          0x0030
#define WM_SETICON          0x0080
#define WM_NCCREATE         0x0081
#define WM_NCDESTROY        0x0082
#define WM_NCHITTEST        0x0084
#define WM_NCPAINT          0x0085
#define WM_NCACTIVATE       0x0086
#define WM_NCLBUTTONDOWN    0x00A1
#define WM_KEYDOWN          0x0100
#define WM_KEYUP            0x0101
#define WM_CHAR             0x0102
#define WM_DEADCHAR         0x0103
#define WM_SYSKEYDOWN       0x0104
#define WM_SYSKEYUP         0x0105
#define WM_SYSCHAR          0x0106
#define WM_INITDIALOG       0x0110
#define WM_COMMAND          0x0111
#define WM_SYSCOMMAND       0x0112
#define WM_TIMER            0x0113
#define WM_INITMENU         0x0116
#define WM_HSCROLL          0x0114
#define WM_VSCROLL          0x0115
#define WM_MOUSEMOVE        0x0200
#define WM_LBUTTONDOWN      0x0201
#define WM_LBUTTONUP        0x0202
#define WM_LBUTTONDBLCLK    0x0203
#define WM_RBUTTONDOWN      0x0204
#define WM_RBUTTONUP        0x0205
#define WM_MBUTTONDOWN      0x0207
#define WM_MBUTTONUP        0x0208
#define WM_ENTERMENULOOP    0x0211
#define WM_EXITMENULOOP     0x0212
#define WM_SIZING           0x0214
#define WM_USER             0x0400

// WM_ACTIVATE
#define WA_INACTIVE     0
#define WA_ACTIVE       1
#define WA_CLICKACTIVE  2

// WM_SIZE
#define SIZE_RESTORED   0
#define SIZE_MINIMIZED  1
#define SIZE_MAXIMIZED  2

// WM_SYSCOMMAND
#define SC_SIZE         0xF000
#define SC_MINIMIZE     0xF020
#define SC_MAXIMIZE     0xF030
#define SC_CLOSE        0xF060
#define SC_KEYMENU      0xF100
#define SC_RESTORE      0xF120
#define SC_SCREENSAVE   0xF140
#define SC_MONITORPOWER 0xF170

// Mouse-message key flags
#define MK_LBUTTON      0x0001
#define MK_RBUTTON      0x0002
#define MK_SHIFT        0x0004
#define MK_CONTROL      0x0008
#define MK_MBUTTON      0x0010

// WM_NCHITTEST results
#define HTERROR         (-2)
#define HTNOWHERE       0
#define HTCLIENT        1
#define HTCAPTION       2
#define HTLEFT          10
#define HTRIGHT         11
#define HTTOP           12
#define HTTOPLEFT       13
#define HTTOPRIGHT      14
#define HTBOTTOM        15
#define HTBOTTOMLEFT    16
#define HTBOTTOMRIGHT   17

// Window styles
#define WS_OVERLAPPED       0x00000000L
#define WS_POPUP            0x80000000L
#define WS_CHILD            0x40000000L
#define WS_MINIMIZE         0x20000000L
#define WS_VISIBLE          0x10000000L
#define WS_DISABLED         0x08000000L
#define WS_MAXIMIZE         0x01000000L
#define WS_CAPTION          0x00C00000L
#define WS_BORDER           0x00800000L
#define WS_DLGFRAME         0x00400000L
#define WS_VSCROLL          0x00200000L
#define WS_HSCROLL          0x00100000L
#define WS_SYSMENU          0x00080000L
#define WS_THICKFRAME       0x00040000L
#define WS_TABSTOP          0x00010000L
#define WS_MINIMIZEBOX      0x00020000L
#define WS_MAXIMIZEBOX      0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST       0x00000008L
#define WS_EX_WINDOWEDGE    0x00000100L
#define WS_EX_CLIENTEDGE    0x00000200L

// Class styles
#define CS_VREDRAW      0x0001
#define CS_HREDRAW      0x0002
#define CS_DBLCLKS      0x0008
#define CS_NOCLOSE      0x0200
#define CS_SAVEBITS     0x0800

#define CW_USEDEFAULT   ((int)0x80000000)

// GetWindowLong indices
#define GWL_WNDPROC     (-4)
#define GWL_STYLE       (-16)
#define GWL_EXSTYLE     (-20)
#define GWL_USERDATA    (-21)
#define GWL_ID          (-12)
#define DWL_MSGRESULT   0

// ShowWindow
#define SW_HIDE             0
#define SW_SHOWNORMAL       1
#define SW_SHOWMINIMIZED    2
#define SW_SHOWMAXIMIZED    3
#define SW_MAXIMIZE         3
#define SW_SHOW             5
#define SW_MINIMIZE         6
#define SW_SHOWNA           8
#define SW_RESTORE          9
#define SW_SHOWDEFAULT      10

// SetWindowPos
#define HWND_TOP        ((HWND)0)
#define HWND_TOPMOST    ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST  ((HWND)(intptr_t)-2)
#define SWP_NOSIZE          0x0001
#define SWP_NOMOVE          0x0002
#define SWP_NOZORDER        0x0004
#define SWP_NOREDRAW        0x0008
#define SWP_NOACTIVATE      0x0010
#define SWP_FRAMECHANGED    0x0020
#define SWP_SHOWWINDOW      0x0040
#define SWP_HIDEWINDOW      0x0080
#define SWP_NOSENDCHANGING  0x0400

// RedrawWindow
#define RDW_INVALIDATE      0x0001
#define RDW_ERASE           0x0004
#define RDW_UPDATENOW       0x0100
#define RDW_FRAME           0x0400

// PeekMessage
#define PM_NOREMOVE     0x0000
#define PM_REMOVE       0x0001

ATOM    RegisterClassA(const WNDCLASSA* windowClass);      // 0 and ERROR_CLASS_ALREADY_EXISTS for a repeat
BOOL    UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND    CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                        int x, int y, int width, int height, HWND parent, HMENU menu,
                        HINSTANCE instance, LPVOID parameter);
BOOL    DestroyWindow(HWND window);
BOOL    IsWindow(HWND window);
BOOL    IsWindowVisible(HWND window);
BOOL    IsIconic(HWND window);
BOOL    IsZoomed(HWND window);
BOOL    ShowWindow(HWND window, int command);               // previous visibility
BOOL    UpdateWindow(HWND window);
BOOL    SetWindowTextA(HWND window, LPCSTR text);
int     GetWindowTextA(HWND window, LPSTR text, int size);
LONG    GetWindowLongA(HWND window, int index);
LONG    SetWindowLongA(HWND window, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
BOOL    GetWindowRect(HWND window, LPRECT rect);            // screen coordinates
BOOL    GetClientRect(HWND window, LPRECT rect);            // 0, 0, width, height
BOOL    SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL    MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL    ClientToScreen(HWND window, LPPOINT point);
BOOL    ScreenToClient(HWND window, LPPOINT point);
int     MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND    WindowFromPoint(POINT point);
HWND    GetDesktopWindow();
HWND    GetParent(HWND window);
BOOL    InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL    ValidateRect(HWND window, const RECT* rect);
BOOL    RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
BOOL    EnableWindow(HWND window, BOOL enable);
BOOL    PtInRect(const RECT* rect, POINT point);

HWND    SetFocus(HWND window);                              // previous focus window
HWND    GetFocus();
HWND    GetActiveWindow();
HWND    GetForegroundWindow();
BOOL    SetForegroundWindow(HWND window);
HWND    SetCapture(HWND window);
BOOL    ReleaseCapture();

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message queue belongs to the calling thread; it is created on first use.
BOOL    PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL    GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);  // 0 on WM_QUIT
BOOL    TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL    PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL    PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // waits for another thread's answer
void    PostQuitMessage(int exitCode);
BOOL    WaitMessage();
DWORD   GetMessageTime();

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC proc);
BOOL    KillTimer(HWND window, UINT_PTR id);

// ---- Paint ------------------------------------------------------------------------
typedef struct tagPAINTSTRUCT {
    HDC     hdc;
    BOOL    fErase;
    RECT    rcPaint;
    BOOL    fRestore;
    BOOL    fIncUpdate;
    BYTE    rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

HDC     BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL    EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- Hooks and keyboard --------------------------------------------------------------
#define WH_KEYBOARD     2
#define WH_MOUSE        7       // accepted and kept; mouse messages are not offered to it
#define HC_ACTION       0
#define HC_NOREMOVE     3

// Thread hooks only: the hook runs in the hooked thread whenever that thread
// takes a key message out of its queue (HC_ACTION) or peeks at one
// (HC_NOREMOVE); a non-zero answer drops the message.
HHOOK   SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL    UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Key data of key messages: bits 0-15 repeat count, 16-23 scan code,
// 24 extended key, 29 Alt held, 30 previous state, 31 released.
SHORT   GetKeyState(int virtualKey);        // as of the last key message taken: bit 15 down, bit 0 toggled
SHORT   GetAsyncKeyState(int virtualKey);   // the keyboard now: bit 15 down

#define VK_LBUTTON      0x01
#define VK_RBUTTON      0x02
#define VK_CANCEL       0x03
#define VK_MBUTTON      0x04
#define VK_BACK         0x08
#define VK_TAB          0x09
#define VK_CLEAR        0x0C
#define VK_RETURN       0x0D
#define VK_SHIFT        0x10
#define VK_CONTROL      0x11
#define VK_MENU         0x12
#define VK_PAUSE        0x13
#define VK_CAPITAL      0x14
#define VK_ESCAPE       0x1B
#define VK_SPACE        0x20
#define VK_PRIOR        0x21
#define VK_NEXT         0x22
#define VK_END          0x23
#define VK_HOME         0x24
#define VK_LEFT         0x25
#define VK_UP           0x26
#define VK_RIGHT        0x27
#define VK_DOWN         0x28
#define VK_SNAPSHOT     0x2C
#define VK_INSERT       0x2D
#define VK_DELETE       0x2E
#define VK_LWIN         0x5B
#define VK_RWIN         0x5C
#define VK_APPS         0x5D
#define VK_NUMPAD0      0x60
#define VK_NUMPAD1      0x61
#define VK_NUMPAD2      0x62
#define VK_NUMPAD3      0x63
#define VK_NUMPAD4      0x64
#define VK_NUMPAD5      0x65
#define VK_NUMPAD6      0x66
#define VK_NUMPAD7      0x67
#define VK_NUMPAD8      0x68
#define VK_NUMPAD9      0x69
#define VK_MULTIPLY     0x6A
#define VK_ADD          0x6B
#define VK_SUBTRACT     0x6D
#define VK_DECIMAL      0x6E
#define VK_DIVIDE       0x6F
#define VK_F1           0x70
#define VK_F2           0x71
#define VK_F3           0x72
#define VK_F4           0x73
#define VK_F5           0x74
#define VK_F6           0x75
#define VK_F7           0x76
#define VK_F8           0x77
#define VK_F9           0x78
#define VK_F10          0x79
#define VK_F11          0x7A
#define VK_F12          0x7B
#define VK_NUMLOCK      0x90
#define VK_SCROLL       0x91
#define VK_OEM_1        0xBA
#define VK_OEM_PLUS     0xBB
#define VK_OEM_COMMA    0xBC
#define VK_OEM_MINUS    0xBD
#define VK_OEM_PERIOD   0xBE
#define VK_OEM_2        0xBF
#define VK_OEM_3        0xC0
#define VK_OEM_4        0xDB
#define VK_OEM_5        0xDC
#define VK_OEM_6        0xDD
#define VK_OEM_7        0xDE
#define VK_OEM_102      0xE2

// ---- Cursor ---------------------------------------------------------------------------
#define IDC_ARROW       MAKEINTRESOURCEA(32512)
#define IDC_SIZENWSE    MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW    MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE      MAKEINTRESOURCEA(32644)
#define IDC_SIZENS      MAKEINTRESOURCEA(32645)

int     ShowCursor(BOOL show);              // the new display count; shown while it is 0 or more
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
BOOL    GetCursorPos(LPPOINT point);
BOOL    SetCursorPos(int x, int y);
BOOL    ClipCursor(const RECT* rect);       // null releases the confinement
BOOL    HideCaret(HWND window);             // the stand-in's controls show no caret

// ---- Icons ----------------------------------------------------------------------------
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_ERROR       MAKEINTRESOURCEA(32513)
#define IDI_WARNING     MAKEINTRESOURCEA(32515)
#define IDI_INFORMATION MAKEINTRESOURCEA(32516)
#define ICON_SMALL      0
#define ICON_BIG        1               // WM_SETICON: wParam which, lParam the icon
HICON   LoadIconA(HINSTANCE instance, LPCSTR name);

// ---- System metrics and parameters ------------------------------------------------------
#define SM_CXSCREEN     0
#define SM_CYSCREEN     1
#define SM_CXVSCROLL    2
#define SM_CYCAPTION    4
#define SM_CYMENU       15
#define SM_CXFRAME      32
#define SM_CYFRAME      33
int     GetSystemMetrics(int index);

#define SPI_GETSCREENSAVETIMEOUT    0x000E
#define SPI_GETWORKAREA             0x0030
#define SPI_GETLOWPOWERTIMEOUT      0x004F
#define SPI_SETSCREENSAVERRUNNING   0x0061
// Answers what the host knows: the work area is the screen; the screen-saver
// and low-power time-outs are unknown (FALSE, the value left as it was).
BOOL    SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);

// ---- Menus ----------------------------------------------------------------------------
#define MF_BYCOMMAND    0x0000
#define MF_BYPOSITION   0x0400
HMENU   CreateMenu();
BOOL    DestroyMenu(HMENU menu);
BOOL    DeleteMenu(HMENU menu, UINT position, UINT flags);
int     GetMenuItemCount(HMENU menu);
BOOL    SetMenu(HWND window, HMENU menu);
HMENU   GetMenu(HWND window);
BOOL    DrawMenuBar(HWND window);

// ---- Code pages -------------------------------------------------------------------------
#define CP_ACP              0                   // the ANSI code page: Windows-1252 here
#define MB_PRECOMPOSED      0x00000001          // the only form the stand-in writes

// Windows-1252 text into UTF-16. Length -1: up to and with the terminating
// zero. Returns the characters written (the zero counted), or with
// wideLength 0 the characters needed; 0 and ERROR_INSUFFICIENT_BUFFER when
// the text does not fit (the buffer then holds an empty text).
int     MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);

// ---- Message boxes and dialogs --------------------------------------------------------
#define MB_OK               0x00000000L
#define MB_OKCANCEL         0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL      0x00000003L
#define MB_YESNO            0x00000004L
#define MB_RETRYCANCEL      0x00000005L
#define MB_ICONERROR        0x00000010L
#define MB_ICONQUESTION     0x00000020L
#define MB_ICONWARNING      0x00000030L
#define MB_ICONINFORMATION  0x00000040L
#define MB_DEFBUTTON2       0x00000100L
#define MB_DEFBUTTON3       0x00000200L
#define MB_SETFOREGROUND    0x00010000L
#define MB_TOPMOST          0x00040000L

#define IDOK        1
#define IDCANCEL    2
#define IDABORT     3
#define IDRETRY     4
#define IDIGNORE    5
#define IDYES       6
#define IDNO        7

// Headless: the text is written to the standard error stream and the default
// button answers; with a display the box waits for a person.
int     MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Dialog templates come from the executable's resources (hWin32.h). The
// dialog runs modally on the calling thread; headless it is answered with its
// default push button (BS_DEFPUSHBUTTON), then closed if that did not end it.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND    CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL    EndDialog(HWND dialog, INT_PTR result);
HWND    GetDlgItem(HWND dialog, int id);
int     GetDlgCtrlID(HWND control);
BOOL    SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT    GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL    CheckDlgButton(HWND dialog, int id, UINT check);
UINT    IsDlgButtonChecked(HWND dialog, int id);

// Control styles
#define SS_LEFT             0x00000000L
#define SS_CENTER           0x00000001L
#define SS_ICON             0x00000003L
#define SS_OWNERDRAW        0x0000000DL
#define BS_PUSHBUTTON       0x00000000L
#define BS_DEFPUSHBUTTON    0x00000001L
#define BS_AUTOCHECKBOX     0x00000003L
#define BS_RADIOBUTTON      0x00000004L
#define BS_AUTORADIOBUTTON  0x00000009L
#define BS_OWNERDRAW        0x0000000BL
#define BST_UNCHECKED       0
#define BST_CHECKED         1
#define BN_CLICKED          0
#define STM_SETICON         0x0170
#define STM_GETICON         0x0171
#define BM_GETCHECK         0x00F0
#define BM_SETCHECK         0x00F1

typedef struct tagDRAWITEMSTRUCT {
    UINT    CtlType;
    UINT    CtlID;
    UINT    itemID;
    UINT    itemAction;
    UINT    itemState;
    HWND    hwndItem;
    HDC     hDC;
    RECT    rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// ---- GDI ------------------------------------------------------------------------------
#define HORZRES     8
#define VERTRES     10
#define BITSPIXEL   12
#define PLANES      14
#define LOGPIXELSY  90
#define DT_CENTER       0x0001
#define DT_VCENTER      0x0004
#define DT_SINGLELINE   0x0020

HDC     GetDC(HWND window);                 // null: the screen
int     ReleaseDC(HWND window, HDC dc);
HDC     CreateCompatibleDC(HDC dc);
BOOL    DeleteDC(HDC dc);
int     GetDeviceCaps(HDC dc, int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL    DeleteObject(HGDIOBJ object);
HFONT   CreateFontA(int height, int width, int escapement, int orientation, int weight,
                    DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                    DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                    DWORD pitchAndFamily, LPCSTR face);
int     DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
int     MulDiv(int number, int numerator, int denominator);
#define FW_BOLD 700

// ---- Registry -----------------------------------------------------------------------------
// A per-user file store: each key is a folder below the registry root
// (environment SKARBEL_REGISTRY_DIR, else $XDG_CONFIG_HOME/skarbel-registry, else
// ~/.config/skarbel-registry), one folder per root key; key names are matched
// without case. A key's values are kept typed and sized in one file beside
// its subkeys, rewritten whole (through a temporary file) on every change.
HOST_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT       ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER       ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE      ((HKEY)(ULONG_PTR)0x80000002)
#define KEY_QUERY_VALUE         0x0001
#define KEY_SET_VALUE           0x0002
#define KEY_READ                0x20019
#define KEY_WRITE               0x20006
#define KEY_ALL_ACCESS          0xF003F
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY     0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002
#define REG_NONE                0
#define REG_SZ                  1
#define REG_BINARY              3
#define REG_DWORD               4
#define ERROR_MORE_DATA         234
#define ERROR_BADKEY            1010
#define ERROR_CANTWRITE         1013

// Each returns ERROR_SUCCESS or an error number. A missing key or value is
// ERROR_FILE_NOT_FOUND; a buffer too small for a value is ERROR_MORE_DATA with
// the needed size in *size and nothing copied.
LONG    RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG    RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG    RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG    RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG    RegDeleteValueA(HKEY key, LPCSTR valueName);
LONG    RegCloseKey(HKEY key);

// ---- GDI: bitmaps, palettes, drawing -----------------------------------------------------
// Device contexts draw into memory: a memory DC into the DIB section selected
// into it, a window DC into the window's client image (32-bit, kept by the
// stand-in and shown on the display when the DC is released). A window's
// non-client DC draws nowhere: the host's window manager draws frames.
HOST_DECLARE_HANDLE(HBITMAP);
HOST_DECLARE_HANDLE(HPALETTE);
HOST_DECLARE_HANDLE(HPEN);

#define RGB(r, g, b)    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c)    ((BYTE)(c))
#define GetGValue(c)    ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c)    ((BYTE)((c) >> 16))

typedef struct tagBITMAPINFOHEADER {
    DWORD   biSize;
    LONG    biWidth;
    LONG    biHeight;               // negative: top-down rows
    WORD    biPlanes;
    WORD    biBitCount;
    DWORD   biCompression;
    DWORD   biSizeImage;
    LONG    biXPelsPerMeter;
    LONG    biYPelsPerMeter;
    DWORD   biClrUsed;
    DWORD   biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; } RGBQUAD;

// The colour table follows the header: up to 256 entries (BI_BITFIELDS: the
// red, green and blue masks as the first three DWORDs).
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD          bmiColors[1];
} BITMAPINFO;

#define BI_RGB          0
#define BI_BITFIELDS    3
#define DIB_RGB_COLORS  0
#define DIB_PAL_COLORS  1

// Rows of a DIB section are padded to 4 bytes; 8, 16, 24 and 32 bits per pixel.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
UINT    SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

typedef struct tagPALETTEENTRY { BYTE peRed, peGreen, peBlue, peFlags; } PALETTEENTRY;
typedef struct tagLOGPALETTE {
    WORD            palVersion;
    WORD            palNumEntries;
    PALETTEENTRY    palPalEntry[1];
} LOGPALETTE;
#define PC_NOCOLLAPSE   0x04
#define SYSPAL_STATIC   1
#define SYSPAL_NOSTATIC 2

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT    RealizePalette(HDC dc);
// The 20 static colours of the system palette: 0 to 9 and 246 to 255.
UINT    GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
UINT    SetSystemPaletteUse(HDC dc, UINT use);

#define WHITE_BRUSH     0
#define BLACK_BRUSH     4
#define NULL_BRUSH      5
#define WHITE_PEN       6
#define BLACK_PEN       7
#define NULL_PEN        8
HGDIOBJ GetStockObject(int object);
HBRUSH  CreateSolidBrush(COLORREF color);

int     SaveDC(HDC dc);                     // the level, 0 on failure
BOOL    RestoreDC(HDC dc, int saved);       // -1: the last saved

#define SRCCOPY         0x00CC0020
BOOL    BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL    StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                   DWORD rop);                  // nearest pixel
BOOL    Rectangle(HDC dc, int left, int top, int right, int bottom);   // pen outline, brush inside
int     FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Text: one built-in bitmap face; a glyph cell is (|height| * 3 / 5) by |height| pixels.
typedef struct tagLOGFONTA {
    LONG    lfHeight;
    LONG    lfWidth;
    LONG    lfEscapement;
    LONG    lfOrientation;
    LONG    lfWeight;
    BYTE    lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
    BYTE    lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
    CHAR    lfFaceName[32];
} LOGFONTA;
#define OUT_TT_PRECIS           4
#define ANTIALIASED_QUALITY     4
#define TRANSPARENT             1
#define OPAQUE                  2
HFONT   CreateFontIndirectA(const LOGFONTA* font);
int     SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
BOOL    TextOutA(HDC dc, int x, int y, LPCSTR text, int count);

// System colours: Windows' standard scheme.
#define COLOR_ACTIVECAPTION         2
#define COLOR_INACTIVECAPTION       3
#define COLOR_CAPTIONTEXT           9
#define COLOR_INACTIVECAPTIONTEXT   19
#define COLOR_WINDOW                5
#define COLOR_WINDOWTEXT            8
DWORD   GetSysColor(int index);

typedef struct tagNONCLIENTMETRICSA {
    UINT    cbSize;
    int     iBorderWidth;
    int     iScrollWidth;
    int     iScrollHeight;
    int     iCaptionWidth;
    int     iCaptionHeight;
    LOGFONTA lfCaptionFont;
    int     iSmCaptionWidth;
    int     iSmCaptionHeight;
    LOGFONTA lfSmCaptionFont;
    int     iMenuWidth;
    int     iMenuHeight;
    LOGFONTA lfMenuFont;
    LOGFONTA lfStatusFont;
    LOGFONTA lfMessageFont;
} NONCLIENTMETRICSA;
#define SPI_GETNONCLIENTMETRICS     0x0029

// Frame controls and icons (drawn as plain raised buttons with a glyph).
#define DFC_CAPTION             1
#define DFCS_CAPTIONCLOSE       0x0000
#define DFCS_CAPTIONMIN         0x0001
#define DFCS_CAPTIONMAX         0x0002
#define DFCS_CAPTIONRESTORE     0x0003
#define DI_NORMAL               0x0003
BOOL    DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
BOOL    DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags);

// Regions are rectangles (or empty) here.
#define NULLREGION      1
#define SIMPLEREGION    2
#define ERROR_REGION    0
HDC     GetWindowDC(HWND window);
HRGN    CreateRectRgn(int left, int top, int right, int bottom);
int     SelectClipRgn(HDC dc, HRGN region);
int     OffsetClipRgn(HDC dc, int x, int y);
int     ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int     GetClipRgn(HDC dc, HRGN region);
BOOL    LockWindowUpdate(HWND window);

// ---- Window sizing and menus --------------------------------------------------------------
#define WMSZ_LEFT           1
#define WMSZ_RIGHT          2
#define WMSZ_TOP            3
#define WMSZ_TOPLEFT        4
#define WMSZ_TOPRIGHT       5
#define WMSZ_BOTTOM         6
#define WMSZ_BOTTOMLEFT     7
#define WMSZ_BOTTOMRIGHT    8

typedef struct tagMINMAXINFO {
    POINT   ptReserved;
    POINT   ptMaxSize;
    POINT   ptMaxPosition;
    POINT   ptMinTrackSize;
    POINT   ptMaxTrackSize;
} MINMAXINFO;

#define MIIM_STATE      0x0001
#define MIIM_ID         0x0002
#define MIIM_SUBMENU    0x0004
#define MIIM_TYPE       0x0010
#define MFT_STRING      0x0000
#define MFT_SEPARATOR   0x0800
#define MFT_RADIOCHECK  0x0200
#define MFS_ENABLED     0x0000
#define MFS_GRAYED      0x0003
#define MFS_CHECKED     0x0008

typedef struct tagMENUITEMINFOA {
    UINT    cbSize;
    UINT    fMask;
    UINT    fType;
    UINT    fState;
    UINT    wID;
    HMENU   hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR   dwTypeData;
    UINT    cch;
} MENUITEMINFOA;

HMENU   CreatePopupMenu();
BOOL    InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
BOOL    GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
BOOL    RemoveMenu(HMENU menu, UINT position, UINT flags);     // a popup is kept, not destroyed

// Opening a document: the stand-in has no shell; the answer is "no association".
#define SE_ERR_NOASSOC  31
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);

// ---- Modules loaded at run time ------------------------------------------------------------
// Only the stand-in's own modules (hWin32.h, hostRegisterModule) load.
typedef void (*FARPROC)();
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL    FreeLibrary(HMODULE module);
// String resource `id` of a loaded module, cut to size - 1 characters and
// ended by a zero; the characters copied, 0 when the module has no such string.
int     LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
