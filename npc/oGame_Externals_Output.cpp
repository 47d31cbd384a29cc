// ============================================================================
//  oGame_Externals_Output.cpp - the game's script built-ins for output,
//  utilities, world queries, sound and models (the bodies; their rows are in
//  oGame_Externals.cpp)
//
//  A model built-in works on the object's visual when that is a model, and
//  does nothing otherwise; the human AI is that of an object that is an NPC.
// ============================================================================
#include "oGame_ExternalsKit.h"
#include "oSessionManagers.h"

#include "oItem.h"
#include "oNpc.h"
#include "zConstants.h"
#include "zError.h"
#include "zGrafix.h"
#include "zModel.h"
#include "zMorphMesh.h"
#include "zParser.h"
#include "zRandom.h"
#include "zSound.h"
#include "zView.h"

#include <cmath>
#include <vector>

namespace oExternals {

namespace {

constexpr int kNumMultiTexts = 5;

zCModel* ModelOf(zCVob* vob)
{
    zCVisual* visual = vob ? vob->visual : nullptr;
    return visual && visual->visualKind == zVISUAL_KIND_MODEL ? static_cast<zCModel*>(visual) : nullptr;
}

zCModel* ModelOf(void* object)
{
    return ModelOf(AsVob(object));
}

bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A sound started at an object keeps its effect loaded until it has played:
// its reference is given back at a later start once the sound is over. A
// reference of a sound system that has since gone is forgotten, not given.
struct oTPlayingEffect {
    zCSoundSystem*  system;
    zTSoundHandle   handle;
    zCSoundFX*      effect;
};
std::vector<oTPlayingEffect> s_playing;

void ReleaseFinishedEffects()
{
    std::erase_if(s_playing, [](oTPlayingEffect& p) {
        if (p.system != zsound)
            return true;
        if (zsound->IsSoundActive(p.handle))
            return false;
        p.effect->Release();
        return true;
    });
}

} // namespace

// ---- Output and utilities -----------------------------------------------------------------------------------

// Only the texts before the first empty one take part.
void B_PrintMulti(oTArgs& a, oTResult&)
{
    int count = 0;
    while (count < kNumMultiTexts && !a.texts[count].empty())
        count++;
    if (count > 0)
        PrintLine(a.texts[zRand() % count]);
}

void B_Quit(oTArgs&, oTResult&)
{
    if (oscriptTextView)
        oscriptTextView->SetFontColor(zCImage2D::RGBToPixel(128, 138, 135));
    PrintLine("< NSC beendet Dialog. >");
    if (oscriptTextView)
        oscriptTextView->SetFontColor(zCImage2D::RGBToPixel(255, 255, 255));
}

void B_SetDamage(oTArgs& a, oTResult& r)
{
    const uint32_t value = uint32_t(a.ints[0]) * 16777216u + uint32_t(a.ints[1]) * 256u + uint32_t(a.ints[2]);
    r.value = int(value);
}

void B_GetValue(oTArgs&, oTResult& r)
{
    r.value = 1;
}

// The scripts rely on the name and the parameters only.
void B_NoEffect(oTArgs&, oTResult&) {}

void B_Hlp_IsItem(oTArgs& a, oTResult& r)
{
    auto* vob = dynamic_cast<oCVob*>(AsVob(a.objects[0]));
    r.value = vob && vob->GetInstance() == a.ints[1] ? 1 : 0;
}

// ---- World queries ------------------------------------------------------------------------------------------

void B_Wld_DetectItem(oTArgs& a, oTResult& r)
{
    oCNpc* npc = a.Npc(0);
    oCItem* item = npc ? npc->DetectItem(a.ints[1]) : nullptr;
    if (!item)
        return;
    Current()->SetInstanceByName("ITEM", item);
    r.value = 1;
}

void B_Wld_DetectPlayer(oTArgs& a, oTResult& r)
{
    oCNpc* npc = a.Npc(0);
    oCNpc* player = npc ? npc->DetectPlayer() : nullptr;
    if (!player)
        return;
    Current()->SetInstanceByName("OTHER", player);
    r.value = 1;
}

// ---- Sound --------------------------------------------------------------------------------------------------

void B_Snd_Play3d(oTArgs& a, oTResult&)
{
    zCVob* vob = AsVob(a.objects[0]);
    if (!vob || !zsound)
        return;
    ReleaseFinishedEffects();
    zCSoundFX* effect = zsound->LoadSoundFXByIdentifier(a.texts[1]);
    if (!effect)
        return;
    const zTSoundHandle handle = zsound->PlaySound3D(effect, vob, 0);
    s_playing.push_back({ zsound, handle, effect });
}

// ---- Models -------------------------------------------------------------------------------------------------

// The human AI looks its animations up again after an overlay.
void B_Mdl_ApplyOverlayMds(oTArgs& a, oTResult&)
{
    zCModel* model = ModelOf(a.objects[0]);
    if (!model)
        return;
    model->ApplyOverlayMds(a.texts[1]);
    oCNpc* npc = oCNpc::FindLive(a.objects[0]);
    if (oCAIHuman* ai = npc ? npc->GetHumanAI() : nullptr)
        ai->BuildAniTable();
}

void B_Mdl_ApplyRandomAni(oTArgs& a, oTResult&)
{
    zCModel* model = ModelOf(a.objects[0]);
    if (!model)
        return;
    a.texts[1].ToUpper();
    a.texts[2].ToUpper();
    zCModelAniInst* ani = model->GetAniInst(a.texts[1]);
    zCModelAniInst* randomAni = model->GetAniInst(a.texts[2]);
    if (ani && randomAni)
        ani->AddRandomAniEntry(randomAni, 1);
}

void B_Mdl_ApplyRandomAniFreq(oTArgs& a, oTResult&)
{
    zCModel* model = ModelOf(a.objects[0]);
    if (!model)
        return;
    if (!AllFinite({ a.floats[2] })) {
        zLOG::Warn("U:Skript: Mdl_ApplyRandomAniFreq: the frequency of " + a.texts[1] + " is no number");
        return;
    }
    a.texts[1].ToUpper();
    if (zCModelAniInst* ani = model->GetAniInst(a.texts[1]))
        ani->randAniFreq = a.floats[2];
}

void B_Mdl_ApplyNewStandAni(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    oCAIHuman* ai = npc && npc->GetModel() ? npc->GetHumanAI() : nullptr;
    if (!ai)
        return;
    a.texts[2].ToUpper();
    ai->SetStandAni(a.ints[1], a.texts[2]);
}

// A scale that is no number would make the model's box and every measure
// taken from it no number: it is refused.
void B_Mdl_SetModelScale(oTArgs& a, oTResult&)
{
    zCVob* vob = AsVob(a.objects[0]);
    zCModel* model = ModelOf(vob);
    if (!model)
        return;
    if (!AllFinite({ a.floats[1], a.floats[2], a.floats[3] })) {
        zLOG::Warn("U:Skript: Mdl_SetModelScale: the scale is no number");
        return;
    }
    model->SetModelScale(zVEC3(a.floats[1], a.floats[2], a.floats[3]));
    oCNpc* npc = oCNpc::FindLive(a.objects[0]);
    if (oCAIHuman* ai = npc ? npc->GetHumanAI() : nullptr)
        ai->InitFromModel(vob);
}

void B_Mdl_StartFaceAni(oTArgs& a, oTResult&)
{
    if (oCNpc* npc = a.Npc(0))
        npc->StartFaceAni(a.texts[1], a.floats[2], a.floats[3]);
}

void B_Mdl_ApplyRandomFaceAni(oTArgs& a, oTResult&)
{
    oCNpc* npc = a.Npc(0);
    zCModel* model = npc ? npc->GetModel() : nullptr;
    zCModelNodeState* head = model ? model->FindNode(zMDL_NODE_NAME_HEAD) : nullptr;
    zCVisual* visual = head ? head->nodeVisual : nullptr;
    if (!visual || visual->visualKind != zVISUAL_KIND_MORPHMESH)
        return;
    auto* mesh = static_cast<zCMorphMesh*>(visual);
    if (zCMorphAni* ani = mesh->FindAni(a.texts[1]))
        mesh->AddRandAni(ani, a.floats[2], a.floats[3], a.floats[4], a.floats[5], a.floats[6]);
}

} // namespace oExternals
