// ============================================================================
//  oNpc_FocusCollect.cpp - the player's focus: collected twice a second from
//  the vobs around by the focus mode's kinds, ranges, angles and
//  priorities, shown in a small text view with the hit-point bar of a focus
//  NPC; the neighbours left and right for the side attacks
// ============================================================================
#include "oNpc.h"

#include "oMob.h"
#include "oMobInter.h"
#include "oSpell_Kinds.h"
#include "zFrameClock.h"
#include "zView.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// CollectFocus counts up to this and subtracts it again. What ran over stays in focusTimer for the
// next round.
constexpr float kFocusPeriod = 500.0f;                          // ms between two collections
constexpr int kFocusWake = 500000;                              // a new focus NPC scans at once
constexpr int kBarLeft = 2500, kBarRight = 5500;

// One window shared by all characters. Null means not created or already released, and
// UpdateFocusWindow then does nothing.
zCView* s_focusWindow = nullptr;
int s_focusBackColor = 0;                                      // the window's background value

} // namespace

// Rebuilds vobList in the order the vobs were gathered, leaving out null entries; the moving tail
// keeps that order in a list that only inserts after a position. The list stays filled afterwards,
// and FindNpcBeside reads it.
void oCNpc::CreateVobList(float range)
{
    vobList.clear();
    zCArray<zCVob*> found;
    oGatherVobsAround(this, range, found);
    auto tail = vobList.before_begin();
    for (int i = 0; i < found.GetNumInArray(); i++)
        if (found[i])
            tail = vobList.insert_after(tail, found[i]);
}

void oCNpc::CollectFocus()
{
    // With focusTimer at 490 and a frame of 16.7 the sum 506.7 is cut to 506. The next call passes
    // this test, leaves 6 and collects.
    if (focusTimer < kFocusPeriod) {                                            // 1
        focusTimer = std::trunc(focusTimer + zframeClock.frameTimeFloat);
        return;
    }
    focusTimer -= kFocusPeriod;
    focusCollections++;
    // Kept only to compare pointers at the end. The focus is cleared before the mode is looked up,
    // so a character without a focus mode ends up with none.
    oCNpc* oldFocus = focusNpc;                                                 // 2
    SetFocusVob(nullptr);
    SetFocusNpc(nullptr);
    enemy = nullptr;
    oCFocusMode* mode = GetFocusMode();
    if (!mode)
        return;
    // 0 means nothing chosen yet. The first vob to pass the other tests is therefore taken without
    // comparing priority or azimuth.
    int bestKind = 0;
    float bestAzimuth = 181.0f;
    CreateVobList(mode->GetMaxRange());                                         // 3
    const zVEC3 at = GetWorldPosition();
    for (zCVob* vob : vobList) {                                                // 4
        if (vob == this)
            continue;
        // Usable objects keep the plain vob kind; they rank as mobs here.
        int kind = dynamic_cast<oCMOB*>(vob) ? int(zVOB_TYPE_MOB) : vob->vobType;
        if (kind != zVOB_TYPE_MOB && kind != zVOB_TYPE_ITEM && kind != zVOB_TYPE_NSC)
            continue;
        if (kind == zVOB_TYPE_ITEM) {
            auto* item = static_cast<oCItem*>(vob);
            if (item->IsFlying() || (item->block.flags & 0x800000))
                continue;
        }
        if (IsInHand(vob))
            continue;
        // A dead character changes its kind but npc still points to it. It can thus become
        // focusNpc, which StartPlundering relies on, while enemy stays null.
        oCNpc* npc = kind == zVOB_TYPE_NSC ? FindLive(vob) : nullptr;
        if (kind == zVOB_TYPE_NSC && (!npc || npc->IsDead()))
            kind = zVOB_TYPE_MOB;                               // the dead rank as objects
        if (!mode->IsEnabled(kind) || (bestKind != 0 && mode->HasLowerPriority(kind, bestKind)))
            continue;
        const zVEC3 p = vob->GetWorldPosition();
        const zAABB3D& box = vob->bbox3DWS;
        const float half = std::max(box.maxs.x - box.mins.x, box.maxs.z - box.mins.z) / 2.0f;
        const float dx = p.x - at.x, dz = p.z - at.z;
        // This is a squared value on the ground plane; height is ignored. A vob 300 away with a
        // box 200 wide gives 90000 - 10000 = 80000, and standing within half the box gives 0.
        const float distance = std::max(0.0f, dx * dx + dz * dz - half * half);
        if (!mode->IsInRange(kind, distance))
            continue;
        float azimuth, elevation;
        GetAngles(vob, azimuth, elevation);
        if (!mode->IsInAngles(kind, azimuth, elevation))
            continue;
        // At equal priority the vob nearer to straight ahead wins, measured in whole degrees.
        // Against a best of 10.2 an azimuth of -10.9 also counts as 10, so the earlier vob stays.
        const bool samePriority = bestKind != 0 && mode->GetPriority(kind) == mode->GetPriority(bestKind);
        if (samePriority && std::trunc(std::fabs(azimuth)) >= std::trunc(std::fabs(bestAzimuth)))
            continue;
        // Tested last, so it runs only for a vob that would otherwise win. A blocked one leaves
        // the previous best in place.
        if (!FreeLineOfSight(vob))
            continue;
        SetFocusVob(vob);
        SetFocusNpc(npc);
        bestKind = kind;
        bestAzimuth = azimuth;
        enemy = kind == zVOB_TYPE_NSC ? npc : nullptr;
    }
    // Only a change of focus raises the timer. Without the comparison a focus that is held would
    // be woken at each collection.
    if (focusNpc && focusNpc != oldFocus)                                       // 5
        focusNpc->perceptionTimer = kFocusWake;
}

// With 30 of 40 hit points this gives 30 * 75 = 2250. The division drops its remainder, so a full
// 70 of 70 gives 70 * 42 = 2940. Without a maximum the result is -1, which UpdateFocusWindow takes
// as no bar.
int oCNpc::GetFocusBarLength(int hitPoints, int maxHitPoints)
{
    // Integer division first: a maximum above 3000 leaves the bar empty.
    return maxHitPoints > 0 ? hitPoints * (3000 / maxHitPoints) : -1;
}

void oCNpc::CreateFocusWindow()
{
    zCView* screen = zCView::s_screen;
    if (s_focusWindow || !screen)
        return;
    // Two text lines high: the name goes on the first, the bar on the second.
    const int h = screen->GetFontHeight();
    s_focusWindow = new zCView(2096, 0, 6096, 2 * h, 2);
    s_focusWindow->SetFlags(0x14);
    s_focusWindow->SetBackgroundColor(s_focusBackColor);
    screen->InsertChild(s_focusWindow);
    s_focusWindow->PrintWindow("<Focusfenster>\n");
}

void oCNpc::ReleaseFocusWindow()
{
    // Clearing the pointer lets CreateFocusWindow build a new window later.
    delete s_focusWindow;
    s_focusWindow = nullptr;
}

void oCNpc::UpdateFocusWindow()
{
    zCView* view = s_focusWindow;
    if (!view)
        return;
    view->Clear();
    zCVob* focus = GetFocusVob();
    if (!focus)
        return;
    zTEXT name;
    if (focus->vobType == zVOB_TYPE_NSC) {
        if (oCNpc* npc = FindLive(focus))
            name = npc->GetName();
    } else if (focus->vobType == zVOB_TYPE_ITEM) {
        name = static_cast<oCItem*>(focus)->GetName();
    } else if (auto* usable = dynamic_cast<oCMOB*>(focus)) {
        name = usable->GetName();
    } else if (auto* mob = dynamic_cast<oCMob*>(focus)) {
        name = mob->GetName();
    }
    view->PrintCenteredXText(0, name);
    // A dead focus has its name printed above but gets no bar.
    oCNpc* npc = focus->vobType == zVOB_TYPE_NSC ? FindLive(focus) : nullptr;
    if (!npc || npc->IsDead())
        return;
    const int length = GetFocusBarLength(npc->GetAttribute(NPC_ATR_HITPOINTS), npc->GetAttribute(NPC_ATR_HITPOINTS_MAX));
    if (length < 0)
        return;                                                 // no maximum: no bar
    const int h = view->GetFontHeight();
    // The empty bar is drawn first and the hit-point part over it. Its width of 3000 matches the
    // scale in GetFocusBarLength, and the clamp holds the bar inside when hit points exceed the
    // maximum. With a font height of 200 it runs from 250 to 350.
    view->FillRect(kBarLeft, h + h / 4, kBarRight, 2 * h - h / 4, s_focusBackColor + 1);
    view->FillRect(kBarLeft, h + h / 4, kBarLeft + std::min(length, kBarRight - kBarLeft), 2 * h - h / 4,
                   view->GetFontColor());
}

oCNpc* oCNpc::FindNpcBeside(bool left)
{
    oCNpc* focus = GetFocusNpc();
    oCNpc* best = nullptr;
    float bestAzimuth = 0.0f;
    // Uses the list of the last CreateVobList call instead of gathering again, so FindLive checks
    // each character first.
    for (zCVob* vob : vobList) {
        oCNpc* npc = vob && vob->vobType == zVOB_TYPE_NSC ? FindLive(vob) : nullptr;
        if (!npc || npc == this || npc == focus)
            continue;
        float azimuth, elevation, distance;
        GetAngles(npc, azimuth, elevation);
        const int rangeClass = GetFightRangeClassTo(npc, distance);
        // Negative azimuths lie to the left. A character at exactly 0 counts for both sides.
        const bool beside = left ? azimuth >= -90.0f && azimuth <= 0.0f && rangeClass <= 1
                                 : azimuth >= 0.0f && azimuth <= 90.0f && rangeClass <= 2;
        // The smallest turn wins; at equal angles the one listed first stays.
        if (beside && (!best || std::fabs(azimuth) < std::fabs(bestAzimuth))) {
            best = npc;
            bestAzimuth = azimuth;
        }
    }
    return best;
}
