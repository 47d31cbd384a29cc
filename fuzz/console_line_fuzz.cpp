// ============================================================================
//  console_line_fuzz.cpp - console lines of any bytes: evaluation,
//  assignments and completion over variables of every kind, and keys
//
//  The sound system's evaluator sees every line first, then the music
//  system's (one system for the whole run, on a music script and a theme of
//  its own in a scratch folder, its library pulled and never rendered), then
//  the camera's (one camera AI in an empty world, its modes from a script of
//  its own, so that the mode editor and the marker vobs are made), as on the
//  main console. The first byte picks what the rest is given to. Variables live between
//  guard words that must never change; a null text pointer must stay null.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"
#include "zAICamera.h"
#include "zConfig.h"
#include "zConsole.h"
#include "zMusic_DM.h"
#include "zParser.h"
#include "zScriptBlock.h"
#include "zSndMSS.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include "dmHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct zTFuzzVariables {
    uint32_t        guard0 = 0xA5A5A5A5;
    int             count = 0;
    uint32_t        guard1 = 0xA5A5A5A5;
    float           speed = 0.0f;
    uint32_t        guard2 = 0xA5A5A5A5;
    zTEXT           title;
    zTEXT           pointed;
    zTEXT*          pointer = &pointed;
    zTEXT*          none = nullptr;
    zSTRINGSLOT     slot;
    zSTRINGPSLOT    pslot;
    zSTRINGPSLOT    pnone;
    uint32_t        guard3 = 0xA5A5A5A5;
};

int EvalAny(const zTEXT& line, zTEXT& reply)
{
    if (!line.empty() && line[0] == 'P')
        reply = line;
    return line.size() & 1;
}

int Changed(const zTEXT& name)
{
    return int(name.size());
}

const char kMusicScript[] =
    "class C_MUSICSYS_CFG { var float volume; var int a; var int b; var int c; var int d; var int e; };\n"
    "class C_MUSICTHEME { var string file; var float volume; var int looping; var int embellishment; var int boundary; };\n"
    "class C_MUSICJINGLE { var string motif; var float volume; var int looping; var int boundary; };\n"
    "instance musicSysConfig (C_MUSICSYS_CFG) { volume = 0.5; };\n"
    "instance FUZZ_THEME (C_MUSICTHEME) { file = \"FUZZ.MID\"; embellishment = 2; boundary = 3; };\n"
    "instance FUZZ_FAST (C_MUSICTHEME) { file = \"FUZZ.MID\"; boundary = 2; };\n"
    "instance FUZZ_JINGLE (C_MUSICJINGLE) { motif = \"HORN\"; boundary = 2; };\n"
    "instance FUZZ_MISSING (C_MUSICJINGLE) { motif = \"NONE\"; };\n";

// A beat of music and the motif "HORN".
const uint8_t kTheme[] = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
    'M', 'T', 'r', 'k', 0, 0, 0, 0x16, 0x00, 0xFF, 0x03, 0x05, 'm', 'u', 's', 'i', 'c',
    0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00,
    'M', 'T', 'r', 'k', 0, 0, 0, 0x1B, 0x00, 0xFF, 0x03, 0x0A, 'm', 'o', 't', 'i', 'f', ' ', 'H', 'O', 'R', 'N',
    0x00, 0x90, 0x48, 0x64, 0x81, 0x70, 0x80, 0x48, 0x00, 0x00, 0xFF, 0x2F, 0x00,
};

void StartMusic()
{
    const std::string& dir = zFuzzScratchDir("skarbel-console-");
    zFuzzWriteFile("music.src", reinterpret_cast<const uint8_t*>("MUSIC.D\n"), 8);
    zFuzzWriteFile("MUSIC.D", reinterpret_cast<const uint8_t*>(kMusicScript), sizeof(kMusicScript) - 1);
    zFuzzWriteFile("FUZZ.MID", kTheme, sizeof(kTheme));
    zconfig.InitDefault(dir.c_str());
    hostDMusicUsePull(true);
    static zCMusicSys_DirectMusic* s_music = new zCMusicSys_DirectMusic;   // for the whole run
    (void)s_music;
}

const char kCameraScript[] =
    "class CCAMSYS { var float f[28]; var int i[9]; };"
    "instance CAMMODNORMAL (CCAMSYS) { f[0] = 3.0; f[1] = 1.0; f[2] = 6.0; f[3] = 20.0; f[24] = 0.4; i[4] = 1; };";

void StartCamera()
{
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
    zCClassDef::RegisterList(zGetCameraClassList());
    camScriptParser = new zCScriptParser(100);
    camScriptParser->ParseText(kCameraScript, "FUZZCAM.D");
    camScriptParser->Link();
    static zCWorld* s_world = new zCWorld;                      // for the whole run
    static zCAICamera* s_cam = new zCAICamera;
    s_cam->SetWorld(s_world);
    s_cam->LoadCamSys("CAMMODNORMAL", 1, zCArray<zCVob*>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    StartMusic();
    StartCamera();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    zTFuzzVariables v;
    v.pslot.Set(&v.pointed);
    zCCommandConsole c;
    c.Register("show ways", "");
    c.Register("show boxes", "");
    c.Register("zworld status", "");
    c.RegisterSymbolCommand("edit instance", "", 2);    // no parser: plain completion
    c.RegisterVariable("count", "count", zCON_TYPE_INT, &v.count);
    c.RegisterVariable("", "speed", zCON_TYPE_FLOAT, &v.speed);
    c.RegisterVariable("", "title", zCON_TYPE_STRING, &v.title);
    c.RegisterVariable("", "pointed", zCON_TYPE_STRINGP, &v.pointer);
    c.RegisterVariable("", "none", zCON_TYPE_STRINGP, &v.none);
    c.RegisterVariable("", "slot", zCON_TYPE_STRINGSLOT, &v.slot);
    c.RegisterVariable("", "pslot", zCON_TYPE_STRINGPSLOT, &v.pslot);
    c.RegisterVariable("", "pnone", zCON_TYPE_STRINGPSLOT, &v.pnone);
    c.AddEvalFunc(zCSndSys_MSS::EvalConsoleCommand);
    c.AddEvalFunc(zCMusicSys_DirectMusic::EvalMusicCommand);
    c.AddEvalFunc(zCAICamera::EvalConsoleFunc);
    c.AddEvalFunc(EvalAny);
    c.SetChangedFunc(Changed);

    const zTEXT line(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0:
        c.Evaluate(line);
        break;
    case 1:
        c.SetVariable(line);
        break;
    case 2: {
        zTEXT completed = line;
        c.AutoComplete(completed);
        break;
    }
    default:
        c.SetFocus();
        for (size_t i = 1; i + 1 < size; i += 2)
            zCCommandConsole::HandleKeyEvent(data[i] | (data[i + 1] & 1) << 8);
        break;
    }
    if (v.guard0 != 0xA5A5A5A5 || v.guard1 != 0xA5A5A5A5 || v.guard2 != 0xA5A5A5A5 || v.guard3 != 0xA5A5A5A5)
        abort();                                        // a write past a variable
    if (v.none || v.pnone.Get() || v.pointer != &v.pointed || v.pslot.Get() != &v.pointed)
        abort();                                        // a pointer variable was changed itself
    if (zCCommandConsole::s_focused == &c || (zCCommandConsole::s_focused && zCCommandConsole::s_focused != &zcon))
        zCCommandConsole::ResetFocus();                 // the console, or the camera's mode editor
    return 0;
}
