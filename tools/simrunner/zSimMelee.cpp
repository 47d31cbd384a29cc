// ============================================================================
//  zSimMelee.cpp - the melee scene
// ============================================================================
#include "zSimMelee.h"

#include "zModel.h"
#include "zModelProto.h"
#include "zModelTestKit.h"
#include "zModelVisuals.h"
#include "zVisual.h"

#include <string>

namespace {

// A box that collides and draws nothing: objects and the enemy's body.
class zCSimBoxVisual : public zCVisual {
public:
    // The box is centred on the vob's position: size 50 and height 200 reach 100 down, so a body
    // placed at y 100 stands on the ground at 0.
    explicit        zCSimBoxVisual(float size, float height)
    {
        visualKind = zVISUAL_KIND_DECAL;
        box.mins = zVEC3(-size * 0.5f, -height * 0.5f, -size * 0.5f);
        box.maxs = zVEC3(size * 0.5f, height * 0.5f, size * 0.5f);
    }
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return box; }
    zTEXT           GetVisualName() override { return "SIMBOX"; }

    zAABB3D         box{};
};

// The fighter's nodes, each on a fixed place relative to its parent.
struct zTSimNode {
    const char*     name;
    // Row number of the parent in this table, -1 for the root.
    int             parent;
    zVEC3           at;
};
// Row order is the node order of the prototype, so parents and kNodes[node] share the same
// numbers. Offsets add up along the chain: ZS_RIGHTHAND lies at (20, 50, 55) from the root.
const zTSimNode kNodes[] = {
    { "BIP01", -1, zVEC3(0, 0, 0) },
    { "BIP01 R HAND", 0, zVEC3(20, 50, 50) },
    { "BIP01 L HAND", 0, zVEC3(-20, 50, 50) },
    { "BIP01 R FOOT", 0, zVEC3(15, -80, 40) },
    { "BIP01 L FOOT", 0, zVEC3(-15, -80, 40) },
    { "ZS_RIGHTHAND", 1, zVEC3(0, 0, 5) },
};

// Turns each word list into one record: the first word is the tag, the next ones fill its strings.
// Each list needs at least one word. The caller passes the number of records to add separately,
// and it must match the lists.
zCModelAniEventRec* Tags(std::initializer_list<std::initializer_list<const char*>> tags)
{
    auto* events = new zCModelAniEventRec[tags.size()];
    int i = 0;
    for (const auto& words : tags) {
        auto word = words.begin();
        events[i].tagString = *word++;
        // Four strings at most; further words are dropped. The four limbs of T_FISTATTACKL use
        // them all.
        for (int k = 0; word != words.end() && k < 4; k++)
            events[i].string[k] = *word++;
        i++;
    }
    return events;
}

// Each call builds a prototype of its own, so fighter and enemy share no animations or tags.
zCModel* BuildFighterModel()
{
    std::vector<int> parents;
    for (const zTSimNode& n : kNodes)
        parents.push_back(n.parent);
    zCModelProtoBuilder builder(parents, "SIMFIGHTER");
    for (size_t i = 0; i < parents.size(); i++)
        builder.proto->nodeList[int(i)]->nodeName = kNodes[i].name;
    builder.proto->bbox3D.mins = zVEC3(-25, -100, -25);
    builder.proto->bbox3D.maxs = zVEC3(25, 100, 25);

    // An animation that loops names itself as its successor; the others have none. The records
    // made by Tags pass to the animation here.
    auto add = [&](const char* name, int frames, bool loops, zCModelAniEventRec* tags, int numTags) {
        zTTestAni spec;
        spec.name = name;
        spec.frames = frames;
        spec.next = loops ? name : nullptr;
        // Ignores the frame number, so the nodes keep their places through every animation and hit
        // results depend on the frame count, not on limb movement.
        spec.pos = [](int, int node) { return kNodes[node].at; };
        zCModelAni* ani = builder.Add(spec);
        ani->aniEvents = tags;
        ani->numAniEvents = numTags;
    };
    for (const char* stand : { "S_FISTRUN", "S_FISTWALK", "S_FISTAIM", "S_FISTDEFEND" })
        add(stand, std::string(stand) == "S_FISTDEFEND" ? 1 : 10, true, nullptr, 0);
    for (const char* move : { "T_FISTRUN_2_FISTWALK", "T_FISTWALK_2_FISTAIM", "T_FISTAIM_2_FISTDEFEND" })
        add(move, std::string(move) == "T_FISTAIM_2_FISTDEFEND" ? 1 : 10, false, nullptr, 0);
    add("T_FISTAT1", 10, false, Tags({ { "DEF_OPT_FRAME", "5" }, { "DEF_HIT_LIMB", "BIP01 R HAND" } }), 2);
    add("T_FISTAT1STEP", 10, false, Tags({ { "DEF_OPT_FRAME", "5" }, { "DEF_HIT_LIMB", "BIP01 R HAND" } }), 2);
    add("T_FISTAT2", 10, false, Tags({ { "DEF_OPT_FRAME", "5" } }), 1);
    add("T_FISTATTACKL", 10, false,
        Tags({ { "DEF_OPT_FRAME", "5" },
               { "DEF_HIT_LIMB", "BIP01 R HAND", "BIP01 L HAND", "BIP01 R FOOT", "BIP01 L FOOT" } }), 2);
    add("T_FISTPARADEL", 10, false, Tags({ { "DEF_OPT_FRAME", "1" } }), 1);
    add("T_FISTPARADEM", 10, false, Tags({ { "DEF_OPT_FRAME", "2" } }), 1);
    add("T_FISTPARADES", 10, false, Tags({ { "DEF_OPT_FRAME", "3" } }), 1);
    auto* limbs = new zCModelAniEventRec;                      // the prototype deletes its tags one by one
    limbs->tagString = "DEF_HIT_LIMB";
    limbs->string[0] = "BIP01 L HAND";
    builder.proto->modelTags.Append(limbs);
    return builder.MakeModel();
}

} // namespace

zCSimMeleeRig::zCSimMeleeRig(const std::function<void(zCSimLevel&)>& pieces)
{
    zInstallModelVisuals();
    // Saved whole before two entries are replaced, so any other entry stays in force and the
    // destructor can restore the set.
    previousCalls = oCAniCtrl_Human::meleeObjectCalls;
    oCAniCtrl_Human::meleeObjectCalls.GetTargetKind = GetTargetKind;
    oCAniCtrl_Human::meleeObjectCalls.Hit = Hit;
    // The installed calls are static and find their rig through this pointer, so only the rig made
    // last receives object hits.
    current = this;

    level.Ground(-3000, -3000, 3000, 3000);
    if (pieces)
        pieces(level);
    level.Compile();

    model = BuildFighterModel();
    fighter = new zCSimNpc;
    // The fighter's model is also its visual, unlike the enemy's, whose visual stays the box from
    // AddNpc.
    fighter->model = model;
    fighter->SetVisual(model);
    level.world.InsertVob(fighter);
    fighter->SetWorldPosition(zVEC3(0, 100, 0));

    enemy = AddNpc(zVEC3(0, 100, 120));
    enemyModel = BuildFighterModel();
    // Gives the enemy's controller animations to bind without changing the body that is hit.
    enemy->model = enemyModel;
    // Both characters get their fight mode and model before their controller is bound and the fist
    // animations, mode 1, are selected.
    enemy->fightMode = 1;
    enemyCtrl.SetVob(enemy);
    enemyCtrl.SelectFightAnis(1);

    fighter->fightMode = 1;
    ctrl.SetVob(fighter);
    ctrl.SelectFightAnis(1);
    ctrl.SetWalkMode(oCAniCtrl_Human::WALKMODE_RUN);
    fighter->SetFightRanges(kFightStep, kFightFar, kFightThird);
    fighter->SetFightRangeBase(kFightBase);
    fighter->enemy = enemy;
    // The controllers are members of the rig, so these pointers hold only as long as it does.
    fighter->aniCtrl = &ctrl;
    enemy->aniCtrl = &enemyCtrl;

    // The stand puts the nodes on their places.
    model->StartAniInst(ctrl.GetAni(oCAniCtrl_Human::CUR_WALK + oCAniCtrl_Human::STEM_S), 0);
    // At 25 frames a second 40 ms is exactly one animation frame. The setting stays after the
    // constructor, so later Frame calls step by it until a test sets another.
    zTestSetFrameTime(40.0f);
    model->ProcessAniFrame();
}

zCSimMeleeRig::~zCSimMeleeRig()
{
    current = nullptr;
    oCAniCtrl_Human::meleeObjectCalls = previousCalls;
    // Nothing else owns this model, as it is not the enemy's visual. The fighter's model belongs
    // to its vob and must not be deleted here.
    delete enemyModel;
}

// The character gets a body only; a test that wants a model, controller or fight mode must set
// them, as the constructor does for the enemy.
zCSimNpc* zCSimMeleeRig::AddNpc(const zVEC3& position)
{
    auto* npc = new zCSimNpc;
    Place(npc, new zCSimBoxVisual(50.0f, 200.0f), position);
    return npc;
}

zCVob* zCSimMeleeRig::AddObject(const zVEC3& center, float size, int kind)
{
    zCVob* vob = new zCVob;
    vob->vobType = zTVobType(kind);
    Place(vob, new zCSimBoxVisual(size, size), center);
    return vob;
}

void zCSimMeleeRig::Place(zCVob* vob, zCVisual* body, const zVEC3& position)
{
    // Placed before it enters the world: nothing stands in its way there.
    vob->SetStaticCollision(false);
    vob->SetVisual(body);
    vob->SetWorldPosition(position);
    level.world.InsertVob(vob);
    // Switched on only once the vob is in the world. Static collision stays off, so the body is
    // not held up by the level.
    vob->SetDynamicCollision(true);
}

// Gives the place as of the last ProcessAniFrame; the constructor runs one, so it can be asked
// before the first Frame.
zVEC3 zCSimMeleeRig::NodePosition(const char* name) const
{
    return fighter->GetModelNodeWorldTransform(name).GetTranslation();
}

void zCSimMeleeRig::PlaceEnemy(float distance)
{
    // Measured from where the fighter stands now; a negative distance puts the enemy behind it.
    enemy->SetWorldPosition(fighter->GetWorldPosition() + zVEC3(0, 0, distance));
}

void zCSimMeleeRig::Frame()
{
    // The model advances first, so the check works on the new frame. The enemy's model is not
    // advanced.
    model->ProcessAniFrame();
    ctrl.CheckMeleeHit();
}

int zCSimMeleeRig::HitsOn(const zCVob* object) const
{
    int n = 0;
    // The comparison adds 1 or 0. The rig never empties objectHits, so a test that wants a fresh
    // count clears it.
    for (const zTObjectHit& hit : objectHits)
        n += hit.object == object;
    return n;
}

int zCSimMeleeRig::GetTargetKind(zCVob* vob, int& material)
{
    // Set for every vob, including those the result 0 tells the controller to ignore.
    material = 1;
    return vob->vobType == zVOB_TYPE_MOB ? 2 : vob->vobType == zVOB_TYPE_ITEM ? 1 : 0;
}

void zCSimMeleeRig::Hit(zCVob* vob, int damage)
{
    if (current)
        current->objectHits.push_back({ vob, damage });
}
