// ============================================================================
//  oParticleEditor.cpp
// ============================================================================
#include "oParticleEditor.h"

#include "oGame.h"
#include "oGameConsole.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zObjectFactory.h"
#include "zParser.h"
#include "zParticleFX.h"
#include "zVob.h"
#include "zWorld.h"

#include <cctype>
#include <memory>

namespace {

// Serves the console's particle commands through one editor object that is made on demand for the
// session's world. Each command goes through Editor(), which replaces the object when the world
// has changed, and then acts on a test vob and an effect. Ownership moves as they are used: the
// effect passes to the vob once it is the visual, and the vob counts as the world's once inserted.
// vobInWorld and effectShown record this, and the cleanup code depends on them.
oCParticleEditor* s_editor = nullptr;

// A program that configured no directories (tools, tests) uses its current one.
void ChangeToScripts()
{
    if (!zconfig.GetDirPath(zDIR_SCRIPTS).empty())
        zconfig.ChangeDir(zDIR_SCRIPTS);
}

zCWorld* SessionWorld()
{
    oCGame* game = oCGame::GetGame();
    return game ? game->GetWorld() : nullptr;
}

// The console's editor, made with the running world; a session with another
// world gets a new one (the old world took its test vob along).
oCParticleEditor* Editor()
{
    zCWorld* world = SessionWorld();
    // Abandon has to come before the delete, as the destructor would otherwise call into the old
    // world, which may be gone.
    if (s_editor && s_editor->GetWorld() != world) {
        s_editor->Abandon();
        delete s_editor;
        s_editor = nullptr;
    }
    if (!s_editor)
        s_editor = new oCParticleEditor(world);
    return s_editor;
}

// The edited prototype's engine values follow its changed script fields.
int OnParticleFieldChanged(const zTEXT&)
{
    // The shared empty emitter is skipped, as it is not the edited prototype.
    if (s_editor && s_editor->GetEffect())
        if (zCPFXEmitter* emitter = s_editor->GetEffect()->GetEmitter())
            if (emitter != &zCParticleFX::GetEmptyEmitter())
                emitter->ResolveScriptFields();
    return 1;
}

} // namespace

// ---- Appending empty script instances ----------------------------------------------------------
bool oIsScriptIdentifier(const zTEXT& name)
{
    if (name.empty())
        return false;
    // The cast matters: isalnum is undefined for a negative char, such as an umlaut where char is
    // signed.
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
            return false;
    return true;
}

int oAppendEmptyInstance(const zTEXT& fileName, const zTEXT& upperName, const char* className)
{
    ChangeToScripts();
    std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(fileName) : new zFILE_FILE(fileName));
    if (!file->Exists()) {
        zLOG::Warn("C: the script file \"" + fileName + "\" does not exist: instance " + upperName + " not written");
        return 0;
    }
    // The write position must be at the end, or the new instance would overwrite script text.
    if (file->Open(true) != 0 || file->SeekEnd() != 0) {
        zLOG::Warn("C: the script file \"" + fileName + "\" cannot be written: instance " + upperName + " not written");
        file->Close();
        return 0;
    }
    const int status = file->Write("\nINSTANCE " + upperName + "(" + className + ")\n") |
                       file->Write("{\n") | file->Write("};\n");
    file->Close();
    if (status != 0)
        zLOG::Warn("C: writing instance " + upperName + " to \"" + fileName + "\" failed");
    return status == 0;
}

// ---- oCParticleEditor ---------------------------------------------------------------------------
oCParticleEditor::oCParticleEditor(zCWorld* world) : world(world)
{
    effect = new zCParticleFX;
    testVob = NewTestVob();
    // With no world, or when the insertion fails, vobInWorld stays 0 and the editor releases the
    // vob itself.
    if (world && world->InsertVob(testVob))
        vobInWorld = 1;
}

oCParticleEditor::~oCParticleEditor()
{
    delete console;
    console = nullptr;
    // DropTestVob clears effect if the vob was showing it, so the release below only meets one
    // still owned here.
    DropTestVob();
    if (effect)
        effect->Release();
}

void oCParticleEditor::Abandon()
{
    // Only what the editor still owns is released; the console stays for the destructor.
    if (!vobInWorld && testVob)
        testVob->Release();
    if (!effectShown && effect)
        effect->Release();
    testVob = nullptr;
    effect = nullptr;
    vobInWorld = effectShown = 0;
    world = nullptr;
}

zCVob* oCParticleEditor::NewTestVob()
{
    zCVob* vob = new zCVob;
    vob->SetName(kTestVobName);
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    return vob;
}

// A test vob its world no longer holds was deleted with the world's vobs
// (and the effect it showed with it).
void oCParticleEditor::DropTestVob()
{
    if (!testVob)
        return;
    if (!vobInWorld) {
        testVob->Release();
    } else if (world && world->HoldsVob(testVob)) {
        world->TakeOutVob(testVob);
        testVob->Release();
    }
    testVob = nullptr;
    // The effect went with the vob that showed it; keeping the pointer would lead to a second
    // release.
    if (effectShown)
        effect = nullptr;
    vobInWorld = effectShown = 0;
}

void oCParticleEditor::SetEmitter(const zTEXT& name)
{
    // Kept even without an effect, because Recreate and EditInstance look the prototype up by this
    // name later.
    effectName = name;
    if (!effect)
        return;
    zTEXT upper = name;
    upper.ToUpper();
    if (zCPFXEmitter* proto = zCParticleFX::FindEmitterProto(upper))
        effect->AssignEmitter(proto, 0);
    else
        effect->ReleaseEmitter();
}

void oCParticleEditor::Recreate()
{
    DropTestVob();
    if (!world)
        return;
    if (effect)
        effect->Release();
    effect = new zCParticleFX;
    testVob = NewTestVob();
    // Placed before the insertion, so the world receives the vob at its final position.
    testVob->Translate(position);
    vobInWorld = world->InsertVob(testVob) != nullptr;
    testVob->SetVisual(effect);
    effectShown = 1;
    effect->AssignEmitterByName(effectName, 0);
    effect->EmitFrameParticles();
}

void oCParticleEditor::EditInstance(zTConsoleChangedFunc changed)
{
    zCScriptParser* parser = zCParticleFX::GetParser();
    if (!testVob || !parser)
        return;
    zTEXT upper = effectName;
    upper.ToUpper();
    zCPFXEmitter* proto = zCParticleFX::FindEmitterProto(upper);
    if (!proto) {
        zLOG::Warn("C: oCParticleEditor: no particle effect " + upper + " to edit");
        return;
    }
    // An unknown effect has returned above, so the open console is closed only when a new one can
    // replace it.
    delete console;
    console = new zCCommandConsole(0, 0, zTEXT());
    console->SetParser(parser);
    console->SetPosition(0, 0);
    console->EditInstance(upper, static_cast<zTPFXEmitterBlock*>(proto));
    console->SetChangedFunc(changed);
    console->SetFocus();
}

void oCParticleEditor::Reset()
{
    if (!testVob)
        return;
    DropTestVob();
    if (effect)
        effect->Release();
    // Made without NewTestVob, so it lacks the test name; as vobInWorld is 0 after DropTestVob,
    // the editor keeps ownership.
    testVob = new zCVob;
    effect = new zCParticleFX;
}

int oCParticleEditor::WriteInstanceFile(const zTEXT& name)
{
    zTEXT upper = name;
    upper.ToUpper();
    if (!oIsScriptIdentifier(upper)) {
        zLOG::Warn("C: oCParticleEditor: \"" + name + "\" is no instance name (letters, digits and _ only): not written");
        return 0;
    }
    if (!oAppendEmptyInstance("config\\particleFX.d", upper, "C_PARTICLEFX"))
        return 0;
    // Parsed again only after a successful append, as the new instance is so far just text in the
    // file.
    zCParticleFX::LoadEmitterScript();
    return 1;
}

// ---- The game console's editor ------------------------------------------------------------------
void oInstallParticleEditor()
{
    oconsoleCalls.ParticleReset = [] { Editor()->Reset(); };
    oconsoleCalls.ParticleSetEmitter = [](const zTEXT& name) { Editor()->SetEmitter(name); };
    oconsoleCalls.ParticleSetPosition = [](const zVEC3& position) { Editor()->SetPosition(position); };
    oconsoleCalls.ParticleRecreate = [] { Editor()->Recreate(); };
    oconsoleCalls.ParticleWriteInstanceFile = [](const zTEXT& name) { Editor()->WriteInstanceFile(name); };
    oconsoleCalls.ParticleEditInstance = [] { Editor()->EditInstance(OnParticleFieldChanged); };
}

// A pointer kept by the caller goes stale when Editor() replaces the object or ResetParticleEditor
// deletes it.
oCParticleEditor* GetParticleEditor() { return s_editor; }

void ResetParticleEditor()
{
    if (s_editor && s_editor->GetWorld() != SessionWorld())
        s_editor->Abandon();                                    // its world may be gone
    delete s_editor;
    s_editor = nullptr;
}
