// ============================================================================
//  oEngineCommands.cpp - the engine's console commands
//
//  The engine's start-up registers its diagnostic commands and their
//  evaluator with the console. Each command is recognised wherever its text
//  stands in the line, in the evaluator's own order, which differs from the
//  order of registration (the help lists them as registered).
// ============================================================================
#include "oGameConsole.h"
#include "oGameHooks.h"
#include "oGameServices.h"

#include "z3d.h"
#include "zArchiver.h"
#include "zCamera.h"
#include "zConsole.h"
#include "zError.h"
#include "zMaterial.h"
#include "zModelProto.h"
#include "zObject.h"
#include "zRenderer.h"
#include "zTexture.h"
#include "zVob.h"
#include "zWorld.h"

namespace {

// Connects console text to engine diagnostics. RegisterEngineCommands gives the console the names
// and help texts plus one evaluator, EvalEngineCommand, which does not read the table but tests
// the line against its own chain of strings; a new command therefore needs an entry in both. The
// helpers act on the world the console currently holds, on the active camera, or on the renderer,
// and write their results to the log, while the reply carries a short status.
struct zTEngineCommand {
    const char* name;
    const char* help;
};

// In the order of registration.
const zTEngineCommand kCommands[] = {
    {"ZMARK", "marks outdoor occluder polys"},
    {"ZWORLD STATUS", "prints some engine-world data"},
    {"ZWORLD ACTIVEVOBS", "prints engine-world activeVobList"},
    {"ZWORLD VOBTREE", "prints engine-world globalVobTree"},
    {"ZWORLD VOBPROPS", "prints props of vob with specified name [VOB_NAME | VOB_ID]"},
    {"ZRMODE MAT", "rendermode material/normal"},
    {"ZRMODE FLAT", "rendermode flat"},
    {"ZRMODE WIRE", "rendermode wireframe"},
    {"ZTOGGLE LIGHTSTAT", "toggles lightmaps/vertLight"},
    {"ZTOGGLE VOBBOX", "toggles bbox3D drawing of vobs"},
    {"ZTOGGLE MODELSKELETON", "toggles drawing of all models node-hierarchies"},
    {"ZRNDSTAT", "renderer statistics"},
    {"ZLIST MAT", "enumerating materials"},
    {"ZLIST TEX", "enumerating textures"},
    {"ZLIST MESH", "enumerating meshes"},
    {"ZLIST CLASSTREE", "enumerating class hierarchy"},
    {"ZMODEL PRINTTREE", "prints a model's node hierarchy [MODEL_NAME]"},
    {"ZMOVECAMTOVOB", "[VOB_NAME | VOB_ID]"},
    {"ZSOUNDMAN DEBUG", "toggles SoundManager debug info"},
    {"ZTRIGGER", "sends trigger-message to vob [VOB_NAME | VOB_ID]"},
    {"ZUNTRIGGER", "sends untrigger-message to vob [VOB_NAME | VOB_ID]"},
    {"ZARCTEST", "tests integrity of each classes' arc/unarc funcs"},
};

// These overloads give ListResources one way to ask for the count, since textures expose it as a
// field and materials and meshes through a method.
int RefCount(const zCTexture& t) { return t.refCtr; }
int RefCount(const zCMaterial& m) { return m.GetRefCtr(); }
int RefCount(const zCMesh& m) { return m.GetRefCtr(); }

// One resource list: head line, a line per object from the head, closing line.
template <typename T, typename NameOf>
void ListResources(const char* className, const T* head, NameOf nameOf)
{
    zLOG::Info(zTEXT("D: *** enumerating ") + className + " ***");
    int n = 0;
    // Follows the intrusive next links from the head; an empty list prints just the head and
    // closing lines.
    for (const T* item = head; item; item = item->next, ++n)
        zLOG::Info("D: " + zTEXT(n) + ": " + nameOf(*item) + " (ref: " + zTEXT(RefCount(*item)) + ")");
    zLOG::Info("D: ****************************");
}

// The vob's ASCII archive text, line by line, at most 99 lines. Lines are
// split at line ends only: a blank inside a line does not split it, and the
// empty lines between an archive's parts are passed over.
void PrintVobProps(zCVob* vob)
{
    // The vob is archived into a memory buffer, not a file, and the text is copied out before the
    // archiver is closed.
    zCArchiver arc;
    arc.OpenWriteBuffer(1);
    arc.WriteObject(vob);
    zTEXT text;
    arc.GetBufferString(text);
    arc.Close();
    for (int n = 1; n < 100; ++n) {
        const zTEXT line = text.GetWord(n, "\r\n", "\r\n");
        // An empty word means that the text is used up, so a short archive ends the loop before
        // the limit.
        if (line.empty())
            break;
        zLOG::Info("D: " + line);
    }
}

void ToggleLightStat(zCWorld* world)
{
    // Anything but 1 counts as off: 1 becomes 0, while 0 or another value becomes 1. Lightmaps and
    // vertex light then share the new value, even if they differed before.
    const int on = world->showLightmaps == 1 ? 0 : 1;
    world->showLightmaps = on;
    world->showVertexLight = on;
    // The tree's flag also needs lightmaps in the world, so a world without them never gets the
    // pass switched on here.
    world->bspTree.drawLightmaps = on && world->hasLightmaps;     // the lightmap pass follows the display
}

void MoveCameraToVob(const zTEXT& line)
{
    // Words count from 1, so in "ZMOVECAMTOVOB TOWER" the vob is word 2.
    zCVob* vob = FindVobByCommandWord(line, 2);
    zCVob* camVob = zCRenderCamera::activeCam ? zCRenderCamera::activeCam->GetVob() : nullptr;
    // Nothing moves unless both the target and an active camera with a vob exist. Just the
    // position is taken over.
    if (vob && camVob)
        camVob->SetWorldPosition(vob->GetWorldPosition());
}

void SendTrigger(const zTEXT& line, int trigger)
{
    zCVob* vob = FindVobByCommandWord(line, 2);
    // A vob without an event manager cannot receive the message, so the command then does nothing.
    if (!vob || !vob->GetEventManager())
        return;
    if (trigger)
        vob->GetEventManager()->OnTrigger(nullptr);
    else
        vob->GetEventManager()->OnUntrigger(nullptr);
}

void SetPolyDrawMode(int mode)
{
    if (zrenderer)
        zrenderer->SetPolyDrawMode(mode);
}

} // namespace

void RegisterEngineCommands()
{
    for (const zTEngineCommand& c : kCommands)
        zcon.Register(c.name, c.help);
    zcon.AddEvalFunc(EvalEngineCommand);
}

// Resolves a word of the command to a vob of the console's world. Callers must be ready for null,
// which comes back when no world is set.
zCVob* FindVobByCommandWord(const zTEXT& line, int wordNumber)
{
    zCWorld* world = zcon.GetWorld();
    if (!world)
        return nullptr;
    const zTEXT word = line.GetWord(wordNumber, " ");
    // A word that converts to a non-zero number is an ID and is not tried as a name: "ZTRIGGER
    // 1234" looks for ID 1234, "ZTRIGGER GATE" for the name GATE. The word "0" converts to zero
    // and is therefore looked up as a name.
    if (const int id = word.ToInt())
        return world->FindVobByID(id);
    return world->FindVobByName(word);
}

void PrintRendererStatistics()
{
    // Zeroed first, so without a renderer the report prints zeros instead of stray values.
    zTRnd_Stats stats{};
    if (zrenderer)
        zrenderer->GetStatistics(stats);
    zLOG::Info("D: *** zCRenderer Statistics ***");
    zLOG::Info("D: pixels In                : " + zTEXT(stats.pixelsIn));
    zLOG::Info("D: pixels Out               : " + zTEXT(stats.pixelsOut));
    zLOG::Info("D: pixels w/chroma fail     : " + zTEXT(stats.chromaKeyFails));
    zLOG::Info("D: pixels w/alpha func fail : " + zTEXT(stats.alphaTestFails));
    zLOG::Info("D: pixels w/zFunc fail      : " + zTEXT(stats.depthTestFails));
    zLOG::Info("D: texture memory fetched   : " + zTEXT(stats.texBytesDownloaded));
    zLOG::Info("D: texture memory used      : " + zTEXT(stats.texBytesUsed));
}

// Returns 1 when a command was recognised and 0 otherwise. In both cases the reply is rewritten.
int EvalEngineCommand(const zTEXT& line, zTEXT& reply)
{
    zCWorld* world = zcon.GetWorld();
    // This refuses every command, including those that need no world, such as ZRNDSTAT. A
    // session's Shutdown detaches its world from the console, which leads here until another is
    // set.
    if (!world) {
        reply = "ERROR: no zCWorld registered to zcon !";
        return 0;
    }
    // The default answer, which most branches leave alone. It says that the command was
    // recognised, not that it found its target: ZTRIGGER with an unknown vob still answers "ok".
    reply = "ok";
    auto has = [&line](const char* command) { return line.Search(command) >= 0; };

    // The first match in this chain decides, wherever the texts stand in the line: "ZRMODE FLAT
    // ZMARK" marks the occluders and leaves the draw mode alone. A command whose text contains
    // another's must be tested before it.
    if (has("ZMARK")) {
        world->MarkOccluderPolys();
        reply = "marking occluder polys (outdoor)";
    } else if (has("ZWORLD STATUS")) {
        world->DumpStatus();
    } else if (has("ZWORLD VOBTREE")) {
        world->DumpVobTree();
    } else if (has("ZWORLD ACTIVEVOBS")) {
        world->DumpActiveVobs();
    } else if (has("ZTOGGLE LIGHTSTAT")) {
        ToggleLightStat(world);
    } else if (has("ZRMODE MAT")) {
        SetPolyDrawMode(0);
    } else if (has("ZRMODE FLAT")) {
        SetPolyDrawMode(1);
    } else if (has("ZRMODE WIRE")) {
        SetPolyDrawMode(2);
    } else if (has("ZTOGGLE VOBBOX")) {
        world->bspTree.drawVobBBox3D = !world->bspTree.drawVobBBox3D;
    } else if (has("ZRNDSTAT")) {
        PrintRendererStatistics();
    } else if (has("ZLIST MESH")) {
        ListResources("zCMesh", zCMesh::s_meshRoot, [](const zCMesh& m) { return m.GetMeshName(); });
    } else if (has("ZLIST TEX")) {
        ListResources("zCTexture", zCTexture::s_texList, [](const zCTexture& t) { return t.name; });
    } else if (has("ZLIST MAT")) {
        ListResources("zCMaterial", zCMaterial::s_matList, [](const zCMaterial& m) { return m.name; });
    } else if (has("ZLIST CLASSTREE")) {
        zCClassDef::PrintHierarchy();
    } else if (has("ZMOVECAMTOVOB")) {
        MoveCameraToVob(line);
    } else if (has("ZWORLD VOBPROPS")) {
        // The command itself is two words, so the vob is word 3 here and not word 2 as for the
        // triggers.
        if (zCVob* vob = FindVobByCommandWord(line, 3))
            PrintVobProps(vob);
        else
            reply = "no vob found";
    } else if (has("ZMODEL PRINTTREE")) {
        if (zCModelPrototype* proto = zCModelPrototype::SearchByName(line.GetWord(3, " ")))
            proto->PrintTree();
    } else if (has("ZSOUNDMAN DEBUG")) {
        oCallService(oconsoleCalls.ToggleSoundManagerDebug);
    } else if (has("ZTRIGGER")) {
        SendTrigger(line, 1);
    } else if (has("ZUNTRIGGER")) {
        SendTrigger(line, 0);
    } else if (has("ZTOGGLE MODELSKELETON")) {
        oCallService(oconsoleCalls.ToggleModelSkeleton);
    } else if (has("ZARCTEST")) {
        zCArchiver::TestClassIntegrity();
    } else {
        // An empty reply with 0 marks a line that is none of these commands. EDIT FX, for one, has
        // an evaluator of its own.
        reply.clear();
        return 0;
    }
    return 1;
}
