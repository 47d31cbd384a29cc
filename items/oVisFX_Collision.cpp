// ============================================================================
//  oVisFX_Collision.cpp - what an effect does when its vob hits the level or
//  another vob: bounce, end, make a hit effect, or pass through once hit
// ============================================================================
#include "oVisFX.h"

#include "zParticleFX.h"
#include "zVob.h"

namespace {
bool AlongNormal(zSTRINGSLOT& align) { return align.Get() == "COLLISIONNORMAL"; }
}  // namespace

// Refuses null, the effect's own vob, its origin and vobs whose ID OnCollision recorded for a
// CREATEONCE reaction. IDs are compared, so a recorded vob need not exist any more.
int CFXVis_Base::CanCollideWith(zCVob* other)
{
    if (!other || other == vob || other == GetOrigin())
        return 0;
    for (int i = 0; i < hitVobIDs.GetNumInArray(); i++)
        if (hitVobIDs[i] == other->GetID())
            return 0;
    return 1;
}

void CFXVis_Base::OnCollision(const zTCollisionReport& report, int& restart)
{
    // Children leave their hits to the head of their chain.
    if (parent && parent != this && (parent != root || attached)) {
        parent->OnCollision(report, restart);
        return;
    }
    // Reached by the head of a chain, or by an unattached child directly under the root, which
    // handles its own hits.
    collided = 1;
    const zVEC3 at = vob->GetWorldPosition();
    if (report.kind == 0) {
        // A hit of kind 0 ends detection whatever the reaction is. In the other branch a bare
        // CREATE or CREATEONCE leaves detection on, so the effect can go on to hit further vobs.
        vob->SetStaticCollision(false);
        vob->SetDynamicCollision(false);
        if (collStat & zFXCOLL_BOUNCE)
            trajectory.InsertBounceKey(at, moveDir, report, AlongNormal(block.emFXCollStatAlign_S));
        else if (collStat & zFXCOLL_COLLIDE)
            Collide(1);
        if ((collStat & zFXCOLL_CREATE) && !block.emFXCollStat_S.Get().empty())
            CreateFXAtPos(block.emFXCollStat_S.Get(), at, investLevel);
        return;
    }
    if (collDyn & zFXCOLL_BOUNCE) {
        vob->SetStaticCollision(false);
        vob->SetDynamicCollision(false);
        trajectory.InsertBounceKey(at, moveDir, report, AlongNormal(block.emFXCollDynAlign_S));
    } else if (collDyn & zFXCOLL_COLLIDE) {
        Collide(1);
    }
    if (block.emFXCollDyn_S.Get().empty() || !report.otherVob)
        return;
    if (collDyn & zFXCOLL_CREATE) {
        CreateFX(block.emFXCollDyn_S.Get(), report.otherVob, investLevel);
    } else if (collDyn & zFXCOLL_CREATEONCE) {
        // From here on CanCollideWith refuses this vob. The CREATE branch above records nothing,
        // so the same vob may set it off again.
        hitVobIDs.Append(report.otherVob->GetID());
        CreateFX(block.emFXCollDyn_S.Get(), report.otherVob, investLevel);
    }
}

void CFXVis_Base::Collide(int kill)
{
    isOpen = 0;
    stopTimer = 1.0f;
    zFXForEachChild(childrenAttached, [kill](CFXVis_Base* c) { c->Collide(kill); });
    // The COLLIDE key goes in before EndVisual, so that its changes reach the visual before it is
    // ended.
    ApplyPhaseKey("COLLIDE");
    EndVisual(kill);
}

void CFXVis_Base::SetCollisionReaction(int on)
{
    if (!on) {
        collStat = 0;
        return;
    }
    const zTEXT stat = block.emActionCollStat_S.Get();
    collStat = 0;
    if (stat.Search("BOUNCE") >= 0)  collStat = zFXCOLL_BOUNCE;
    // Flags add up: "COLLIDE CREATE" sets both, and OnCollision then ends the effect and makes the
    // hit effect as well. "CREATEONCE" contains "CREATE" and counts as CREATE here.
    if (stat.Search("CREATE") >= 0)  collStat |= zFXCOLL_CREATE;
    if (stat.Search("COLLIDE") >= 0) collStat |= zFXCOLL_COLLIDE;
}

// The vob's detection follows the switch; a vob that detects already keeps
// doing so and the switch says so.
void CFXVis_Base::SetCollisionCheck(int on)
{
    if (vob->cdStatic || vob->cdDyn) {
        block.emCheckCollision = 1;
        return;
    }
    block.emCheckCollision = on ? 1 : 0;
    vob->SetStaticCollision(on != 0);
    vob->SetDynamicCollision(on != 0);
    if (on && GetVisual() && GetVisual()->visualKind == zVISUAL_KIND_PARTICLEFX)
        vob->collisionVolume = zVOB_CDVOLUME_SMALL_MESH;
}
