// ============================================================================
//  oGameServices.cpp - the game shell's call table and the least form of
//  the visual effects
// ============================================================================
#include "oGameServices.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zObjectFactory.h"
#include "zParser.h"

#include <memory>

oTGameServiceCalls ogameCalls;

namespace {

zCScriptParser* s_visualFXParser = nullptr;

// A file of the current directory; 1 when it is there. The name is the
// system's, case and all.
int FileExists(const zTEXT& name)
{
    if (!zfactory)
        return 0;
    std::unique_ptr<zFILE> file(zfactory->CreateZFile(name));
    return file && file->Exists();
}

// A program that configured no directories (tools, tests) reads from its
// current one.
void ChangeDirIfConfigured(int entry)
{
    if (!zconfig.GetDirPath(entry).empty())
        zconfig.ChangeDir(entry);
}

} // namespace

zCSoundSystem* oCreateSoundSystem(int silent)
{
    return ogameCalls.CreateSoundSystem ? ogameCalls.CreateSoundSystem(silent) : nullptr;
}

// ---- Visual effects ------------------------------------------------------------------------------
// The module's parser is made once and reset on every later start, so a
// session's start reads the effect scripts anew. A missing script set is
// reported and the effects stay empty.
void oStartupVisualFX()
{
    if (ogameCalls.StartupVisualFX) {
        ogameCalls.StartupVisualFX();
        return;
    }
    if (!s_visualFXParser) {
        zLOG::Info("C: *** Visual FX Implementation v0.09b");
        s_visualFXParser = new zCScriptParser(100);
    } else {
        s_visualFXParser->Reset();
    }
    ChangeDirIfConfigured(zDIR_SCRIPTS);
    if (!FileExists("visualfx.src")) {
        zLOG::Warn("C: StartupVisualFX: \"visualfx.src\" not found, no visual effects");
        return;
    }
    if (s_visualFXParser->Parse("visualfx.src") == 0)
        s_visualFXParser->Link();
}

int oEvalVisualFXCommand(const zTEXT& line, zTEXT& reply)
{
    return ogameCalls.EvalVisualFXCommand ? ogameCalls.EvalVisualFXCommand(line, reply) : 0;
}

void oResetVisualFX()
{
    delete s_visualFXParser;
    s_visualFXParser = nullptr;
}

// ---- The camera-path recorder ----------------------------------------------------------------------
oCCutsceneRecorder* oNewCutsceneRecorder()
{
    return ogameCalls.CreateCutsceneRecorder ? ogameCalls.CreateCutsceneRecorder() : new oCCutsceneRecorder;
}
