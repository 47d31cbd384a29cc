// ============================================================================
//  oGameServices_Model.cpp - the model visual behind the session's calls:
//  the console's model commands, the character's model tree for the debug
//  key, the ani read-out of the debug infos, and the 2D layer's text for the
//  model's own debug printouts
// ============================================================================
#include "oGameServices.h"

#include "oGameConsole.h"
#include "oGameKeys.h"

#include "oNpc.h"
#include "zModel.h"
#include "zView.h"

namespace {

// Answers the requests of the console, the debug key and the HUD that concern a character's model.
// The two narrowing helpers give null for a missing NPC, a missing visual or a visual of another
// kind, and the functions that use them then do nothing or return null. Animations leave here as
// untyped pointers and come back the same way to be started or tuned. The installer writes the
// functions into the call tables, so it has to run before those entries are used.
zCModel* ModelOf(zCVisual* visual)
{
    return visual && visual->visualKind == zVISUAL_KIND_MODEL ? static_cast<zCModel*>(visual) : nullptr;
}

zCModel* ModelOf(oCNpc* npc)
{
    return npc ? ModelOf(npc->visual) : nullptr;
}

// Null covers a missing NPC and a visual that is no model, besides whatever the model itself
// returns for the name.
void* GetAniInst(oCNpc* npc, const zTEXT& name)
{
    zCModel* model = ModelOf(npc);
    return model ? model->GetAniInst(name) : nullptr;
}

// The cast is unchecked, so ani must be a pointer that came from GetAniInst.
void StartAniInst(oCNpc* npc, void* ani, int mode)
{
    if (zCModel* model = ModelOf(npc))
        model->StartAniInst(static_cast<zCModelAniInst*>(ani), mode);
}

void ApplyOverlayMds(oCNpc* npc, const zTEXT& mdsName)
{
    if (zCModel* model = ModelOf(npc))
        model->ApplyOverlayMds(mdsName);
}

// After an overlay the controller looks its animations up again.
void BuildAniTable(oCNpc* npc)
{
    if (oCAIHuman* ai = npc ? npc->GetHumanAI() : nullptr)
        ai->BuildAniTable();
}

// Both pointers are used without a null test, so a caller has to check its lookups first.
void AddRandomAniEntry(void* ani, void* randomAni, int weight)
{
    static_cast<zCModelAniInst*>(ani)->AddRandomAniEntry(static_cast<zCModelAniInst*>(randomAni), weight);
}

void SetRandomFrequency(void* ani, float seconds)
{
    static_cast<zCModelAniInst*>(ani)->randAniFreq = seconds;
}

void PrintModelTree(oCNpc* npc)
{
    zCModel* model = ModelOf(npc);
    if (zCModelPrototype* proto = model ? model->GetBaseProto() : nullptr)
        proto->PrintTree();
}

void PrintModelAnis(zCVisual* visual, zCView* view, int x, int y)
{
    if (zCModel* model = ModelOf(visual))
        model->PrintActiveAnis(x, y, view);
}

void PrintModelDebugLines(zCVisual* visual, zCView* view, int x)
{
    if (zCModel* model = ModelOf(visual))
        model->PrintDebugLines(x, view);
}

} // namespace

void oInstallModelServices()
{
    // The switch is a static of the model class, so it does not belong to one NPC.
    oconsoleCalls.ToggleModelSkeleton = [] { zCModel::s_drawSkeleton = !zCModel::s_drawSkeleton; };
    oconsoleCalls.GetAniInst = GetAniInst;
    oconsoleCalls.StartAniInst = StartAniInst;
    oconsoleCalls.ApplyOverlayMds = ApplyOverlayMds;
    oconsoleCalls.BuildAniTable = BuildAniTable;
    oconsoleCalls.AddRandomAniEntry = AddRandomAniEntry;
    oconsoleCalls.SetRandomFrequency = SetRandomFrequency;
    ogameKeyCalls.PrintModelTree = PrintModelTree;
    ogameCalls.PrintModelAnis = PrintModelAnis;
    ogameCalls.PrintModelDebugLines = PrintModelDebugLines;
    zCModel::s_printCalls.PrintText = [](zCView* view, int x, int y, const zTEXT& text) {
        if (view)
            view->PrintText(x, y, text);
    };
    zCModel::s_printCalls.GetFontHeight = [](zCView* view) { return view ? view->GetFontHeight() : 0; };
}
