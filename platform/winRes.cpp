// ============================================================================
//  winRes.cpp - the executable's dialog templates
// ============================================================================
#include "winRes.h"

#include "hWin32.h"
#include "winSnd.h"
#include "winSpy.h"

namespace {

// Describes the framework's dialogs as tables of controls and registers them with the host. Each
// row of kTemplates ties a dialog's ID and caption to its control table, and winRegisterResources
// passes the rows on before the sound and log viewer code register their own. Controls with empty
// text have IDs of their own, by which they can be filled at run time; fixed labels share
// IDC_STATIC.
constexpr WORD IDC_STATIC = 0xFFFF;

const HOSTDLGITEM kInternalError[] = {
    {"STATIC", "", IDC_FATAL_TITLE, SS_OWNERDRAW},
    {"STATIC", "", IDC_FATAL_TEXT, SS_LEFT},
    {"BUTTON", "Close", IDC_FATAL_CLOSE, BS_DEFPUSHBUTTON},
};

const HOSTDLGITEM kUsage[] = {
    {"STATIC", "", IDC_USAGE_ICON, SS_ICON},
    {"STATIC", "", IDC_USAGE_TEXT, SS_LEFT},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON},
};

// Most rows come in pairs, a fixed label followed by the field for its value, so keep the two
// together when adding one.
const HOSTDLGITEM kOutOfMemory[] = {
    {"STATIC", "", IDC_OOM_TEXT, SS_LEFT},
    {"STATIC", "Requested (KB):", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_REQUEST, SS_LEFT},
    {"STATIC", "Physical memory, total (KB):", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_TOTAL_PHYS, SS_LEFT},
    {"STATIC", "Physical memory, available (KB):", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_AVAIL_PHYS, SS_LEFT},
    {"STATIC", "Page file, total (KB):", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_TOTAL_PAGE, SS_LEFT},
    {"STATIC", "Page file, available (KB):", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_AVAIL_PAGE, SS_LEFT},
    {"STATIC", "Available in all (KB):", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_AVAIL_SUM, SS_LEFT},
    {"STATIC", "Left after the request (KB):", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_LEFT, SS_LEFT},
    {"STATIC", "Memory load:", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_OOM_LOAD, SS_LEFT},
    {"BUTTON", "Retry", IDC_OOM_RETRY, BS_DEFPUSHBUTTON},
    {"BUTTON", "Cancel", IDC_OOM_CANCEL, BS_PUSHBUTTON},
};

// The button reads "OK" but carries IDC_EXC_PASS_ON, so a dialog procedure must not test for IDOK.
const HOSTDLGITEM kException[] = {
    {"STATIC", "", IDC_EXC_TITLE, SS_OWNERDRAW},
    {"STATIC", "", IDC_EXC_MESSAGE, SS_LEFT},
    {"STATIC", "", IDC_EXC_REGISTERS, SS_LEFT},
    {"STATIC", "", IDC_EXC_SEGMENTS, SS_LEFT},
    {"STATIC", "", IDC_EXC_POINTERS, SS_LEFT},
    {"BUTTON", "OK", IDC_EXC_PASS_ON, BS_DEFPUSHBUTTON},
};

// RegistryDlgProc sets the icon at WM_INITDIALOG and closes on IDOK. The text names what
// regReadSettings resets, so change both together.
const HOSTDLGITEM kRegistry[] = {
    {"STATIC", "", IDC_REGISTRY_ICON, SS_ICON},
    {"STATIC", "The settings stored for this program were not consistent. The sound and the log "
               "viewer are switched back to safe settings.", IDC_REGISTRY_TEXT, SS_LEFT},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON},
};

// Takes the length from the array's type, so counts follow the tables; a plain pointer would not
// compile.
template <int N>
constexpr int Count(const HOSTDLGITEM (&)[N]) { return N; }

const HOSTDLGTEMPLATE kTemplates[] = {
    {IDD_INTERNAL_ERROR, "Internal Error", kInternalError, Count(kInternalError)},
    {IDD_USAGE, "Command-Line Options", kUsage, Count(kUsage)},
    {IDD_OUT_OF_MEMORY, "Out of Memory", kOutOfMemory, Count(kOutOfMemory)},
    {IDD_EXCEPTION, "Application Error", kException, Count(kException)},
    {IDD_REGISTRY, "Registry Settings", kRegistry, Count(kRegistry)},
};

} // namespace

void winRegisterResources()
{
    hostRegisterDialogs(kTemplates, int(sizeof(kTemplates) / sizeof(kTemplates[0])));
    sndRegisterResources();
    spyRegisterResources();
}
