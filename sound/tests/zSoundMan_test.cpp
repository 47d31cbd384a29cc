// ============================================================================
//  zSoundMan_test.cpp - the collision-sound manager: the tables Init reads,
//  slots and material codes, hits, attacks and breaks with their sounds and
//  particle effects (through a recording stand-in of the particle effects)
// ============================================================================
#include "zSoundMan.h"

#include "zSoundTestKit.h"
#include "zParser.h"
#include "zVisual.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

namespace {

// Drives the collision-sound manager on the scripted sample library and checks which script
// instance a contact picks, where it plays and which particle effect goes with it. StartManager
// builds the sound system from a script, points zsound at it and only then runs Init; the tests
// then call the manager and read the result from the playing table, the log, s_effects and
// s_pfxCalls. Those two lists and the hooks in zsoundManPFXCalls are globals, so SetUp clears and
// installs them and TearDown puts the hooks back. The last test runs on the project's own script
// instead of this one.
const char kCollisionSounds[] =
    "const string CS_MH = \"WO_ST_ME\";\n"
    "const string CS_HI = \"WO_ME_GL\";\n"
    "const string CS_IH = \"WO_ST\";\n"
    "const string CS_HL = \"UN_ME_ST_WO_EA_WA\";\n"
    "const string CS_MA = \"FI_ME\";\n"
    "const string CS_AM = \"LE_ME\";\n"
    "const string CS_HO = \"WO_ST_ME_LE_CL_GL\";\n"
    "const string CS_ODD = \"WO\";\n"                           // four characters: no code list
    "instance CS_MHI (C_SFX) { waveFile = \"door.wav\"; };\n"
    "instance CS_MHI_ME_ME (C_SFX) { waveFile = \"TONE22.WAV\"; extraName = \"SPARKS\"; };\n"
    "instance CS_IHL (C_SFX) { waveFile = \"TONE11.WAV\"; extraName = \"DUST\"; };\n"
    "instance CS_IHL_WO_ST (C_SFX) { waveFile = \"TONE22.WAV\"; };\n"
    "instance CS_MAM (C_SFX) { waveFile = \"door.wav\"; };\n"
    "instance CS_MAM_ME_LE (C_SFX) { waveFile = \"TONE22.WAV\"; extraName = \"SPARKS\"; };\n"
    "instance CS_LHL (C_SFX) { waveFile = \"door.wav\"; };\n"  // the level first in a hit: no slot
    "instance CS_MHOX (C_SFX) { waveFile = \"door.wav\"; };\n" // seven characters: counted, unused
    "instance DS_WO (C_SFX) { waveFile = \"door.wav\"; extraName = \"SPLINTERS\"; };\n"
    "instance DS_GL (C_SFX) { waveFile = \"TONE11.WAV\"; };\n"
    "instance SS_STEP (C_SFX) { waveFile = \"door.wav\"; };\n";

// The particle effects as the manager sees them: prototypes with a rate and
// box extents, effects that record what was asked of them.
struct zTEmitterDouble {
    std::string name;
    float       rate = 20.0f;
    float       extentX = 10.0f, extentZ = 10.0f;
};

// Takes the place of a particle visual. AssignEmitter fills emitter and copied, EmitFrameParticles
// counts in emitted, and SetOwnerVob keeps the vob that carries the effect, so a test can reach
// its position and world.
struct zCParticleFXDouble : public zCVisual {
    zTEmitterDouble* emitter = nullptr;
    // Decides ownership of emitter: non-zero means a private copy that the destructor deletes,
    // zero means a prototype that belongs to s_prototypes and must outlive this effect.
    int             copied = 0;
    int             emitted = 0;
    zCVob*          owner = nullptr;
    void            SetOwnerVob(zCVob* vob) override { owner = vob; }
    ~zCParticleFXDouble() override
    {
        if (copied)
            delete emitter;
    }
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return zAABB3D{}; }
    zTEXT           GetVisualName() override { return "PARTICLES.PFX"; }
};

// Owns the prototypes. Each sits in its own allocation, so the raw pointers handed out by Proto
// stay valid when the vector grows.
std::vector<std::unique_ptr<zTEmitterDouble>> s_prototypes;
// Holds plain pointers in order of creation and owns none of them; clearing the list only forgets
// the effects, it does not delete them.
std::vector<zCParticleFXDouble*> s_effects;
std::vector<std::string> s_pfxCalls;

zTEmitterDouble* Proto(const std::string& name)
{
    for (auto& p : s_prototypes)
        if (p->name == name)
            return p.get();
    return nullptr;
}

// Gives every test fresh prototypes with rate 20 and extents of 10, empties both records and
// points the five hooks at the doubles. It must run before the manager starts its first effect.
void InstallParticleDouble()
{
    s_prototypes.clear();
    s_effects.clear();
    s_pfxCalls.clear();
    for (const char* name : {"SPARKS", "DUST", "SPLINTERS"})
        s_prototypes.push_back(std::make_unique<zTEmitterDouble>(zTEmitterDouble{name}));
    // The lookup is recorded even when it fails, and an unknown name gives null. The cast makes
    // the double pass as an emitter, which works because the other hooks cast it back before they
    // touch it.
    zsoundManPFXCalls.FindEmitterProto = [](const zTEXT& name) {
        s_pfxCalls.push_back("FindEmitterProto " + name);
        return reinterpret_cast<zCPFXEmitter*>(Proto(name));
    };
    zsoundManPFXCalls.CreateParticleFX = []() -> zCVisual* {
        s_effects.push_back(new zCParticleFXDouble);
        return s_effects.back();
    };
    // The copy flag chooses between a new emitter the effect owns and the prototype itself.
    // Whatever SetEmitterBox later writes to a shared prototype would show in every later effect
    // of that name. The proto must not be null, since its name goes into the record.
    zsoundManPFXCalls.AssignEmitter = [](zCVisual* fx, zCPFXEmitter* proto, int copy) {
        auto* effect = static_cast<zCParticleFXDouble*>(fx);
        auto* p = reinterpret_cast<zTEmitterDouble*>(proto);
        s_pfxCalls.push_back("AssignEmitter " + p->name + " " + std::to_string(copy));
        effect->copied = copy;
        effect->emitter = copy ? new zTEmitterDouble(*p) : p;
        return reinterpret_cast<zCPFXEmitter*>(effect->emitter);
    };
    // Leaves no entry in s_pfxCalls, so the expected call lists have no line for shaping; tests
    // check it through the emitter's values.
    zsoundManPFXCalls.SetEmitterBox = [](zCPFXEmitter* emitter, float rate, float x, float z) {
        auto* e = reinterpret_cast<zTEmitterDouble*>(emitter);
        e->rate = rate, e->extentX = x, e->extentZ = z;
    };
    zsoundManPFXCalls.EmitFrameParticles = [](zCVisual* fx) {
        s_pfxCalls.push_back("EmitFrameParticles");
        ++static_cast<zCParticleFXDouble*>(fx)->emitted;
    };
}

} // namespace

class zSoundManTest : public zCSoundSystemTest {
protected:
    void SetUp() override
    {
        zCSoundSystemTest::SetUp();
        InstallParticleDouble();
    }
    void TearDown() override
    {
        // The order matters: the manager gives back its loaded effects while the sound system
        // still exists, and zsound is cleared before the base TearDown destroys that system. The
        // hooks stay in place until manager and world are gone.
        man.reset();
        world.reset();
        zsound = nullptr;
        zsoundManPFXCalls = zTSoundManPFXCalls{};
        zCSoundSystemTest::TearDown();
    }
    void StartManager(const std::string& script = kCollisionSounds)
    {
        Start(script);
        // Init reads the script through zsound, so the pointer has to be set first.
        zsound = sys.get();
        world = std::make_unique<zCWorld>();
        man = std::make_unique<zCSoundManager>();
        man->Init();
    }
    // A vob in the world with a box of the given size around its place.
    zCVob* Thing(const zVEC3& at, const zVEC3& size, const zVEC3& velocity = zVEC3(0, 0, 0))
    {
        zCVob* vob = new zCVob;
        vob->SetWorldPosition(at);
        world->InsertVob(vob);
        // Transform and box are written after the insertion, so they hold exactly the test's
        // values whatever inserting the vob computed. A size of (50, 20, 100) at the origin gives
        // a box from (-25, -10, -50) to (25, 10, 50).
        vob->trafoOSToWS = zMAT4::MakeIdentity();
        vob->trafoOSToWS.SetTranslation(at);
        vob->bbox3DWS.mins = at - size * 0.5f;
        vob->bbox3DWS.maxs = at + size * 0.5f;
        // A vob without a velocity keeps its physics switched off, which is how the tests make a
        // resting one.
        if (velocity.LengthSquared() > 0) {
            vob->physicsEnabled = 1;
            vob->rigidBody->SetVelocity(velocity);
        }
        return vob;
    }
    // The effect the last started 3D sound plays, by its frame's instance.
    static zTEXT LastSoundInstance()
    {
        const auto& table = zCSndSys_MSS::s_playing;
        // Gives an empty text when nothing has played. A call that stays silent leaves the earlier
        // sound last in the table, so tests for silence compare the table's length instead.
        return table.GetNumInArray() ? table[table.GetNumInArray() - 1]->frame->instanceName : zTEXT();
    }

    std::unique_ptr<zCWorld> world;
    std::unique_ptr<zCSoundManager> man;
};

// ---- Init and the tables -------------------------------------------------------------------------------------------------
TEST_F(zSoundManTest, InitSortsTheScriptsNamesIntoTheirTables)
{
    StartManager();
    // The count takes in all eleven instances of the script, also CS_LHL and CS_MHOX, which end up
    // in no slot. Of the eight constants, seven become code lists and CS_ODD is left out.
    EXPECT_TRUE(log.Contains("D: zCSoundManager: script sounds registered: 11"));
    EXPECT_EQ(man->codeLists.GetNumInArray(), 7);
    EXPECT_EQ(man->slots[1].defaultSound.name, "CS_MHI");
    ASSERT_EQ(man->slots[1].pairSounds.GetNumInArray(), 1);
    // A pair entry keeps only the part of the name after the slot, while the default entry keeps
    // the whole instance name.
    EXPECT_EQ(man->slots[1].pairSounds[0]->name, "ME_ME");
    EXPECT_EQ(man->slots[6].defaultSound.name, "CS_IHL");
    EXPECT_EQ(man->slots[9].defaultSound.name, "CS_MAM");
    EXPECT_EQ(man->slots[3].defaultSound.name, "");          // CS_LHL has no slot
    ASSERT_EQ(man->dsSounds.GetNumInArray(), 2);
    // The script names DS_WO first, so this order shows the sorting. The release test relies on it
    // when it takes DS_WO from index 1.
    EXPECT_EQ(man->dsSounds[0]->name, "DS_GL");                 // sorted
    ASSERT_EQ(man->ssSounds.GetNumInArray(), 1);
    EXPECT_EQ(man->GetDebug(), 0);
}

TEST_F(zSoundManTest, TheSilentSystemRegistersNothing)
{
    zCSoundSystemDummy silent;
    // Points at a local object, so it is set back to null before the test returns.
    zsound = &silent;
    zCSoundManager quiet;
    log.Clear();
    quiet.Init();
    EXPECT_EQ(quiet.codeLists.GetNumInArray(), 0);
    EXPECT_FALSE(log.Contains("script sounds registered"));
    zsound = nullptr;
}

TEST(zSoundManSlots, SlotIndicesCoverTheSeventeenPairs)
{
    // The middle letter picks the group and the outer ones the place in it. Unlisted letters are
    // not all refused: IHM lands on 3, the slot of MHL, and XHI on 1, the slot of MHI, while LHM
    // and names that are too short give -1.
    const struct {
        const char* letters;
        int         slot;
    } cases[] = {
        {"MHM", 0}, {"MHI", 1}, {"MHO", 2}, {"MHL", 3}, {"IHI", 4}, {"IHO", 5}, {"IHL", 6}, {"OHO", 7},
        {"OHL", 8}, {"MAM", 9}, {"MAI", 10}, {"MAO", 11}, {"MAL", 12}, {"IAM", 13}, {"IAI", 14}, {"IAO", 15},
        {"IAL", 16}, {"IHM", 3}, {"LHM", -1}, {"XHI", 1}, {"MH", -1}, {"", -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(zCSoundManager::GetSlotIndex(c.letters), c.slot) << c.letters;
}

TEST_F(zSoundManTest, MaterialCodesFallBackQuietly)
{
    StartManager();
    // Codes stand three characters apart: in WO_ST_ME, material 2 starts at character 6 and gives
    // ME, while material 3 would start at 9, past the end. For 2000000000 that offset no longer
    // fits a 32-bit int, so the huge value checks the range test as well.
    const struct {
        const char* code;
        int         material;
        const char* expected;
    } cases[] = {
        {"MH", 0, "WO"}, {"MH", 2, "ME"}, {"MH", 3, ""},           // past the end
        {"HL", 5, "WA"}, {"XX", 0, ""},                            // no list
        {"MH", -1, ""}, {"MH", 2000000000, ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(man->GetMaterialCode(c.code, c.material), zTEXT(c.expected)) << c.code << " " << c.material;
    // A list of odd length: the last code has one letter only.
    man->codeLists[0]->list = "WO_S";
    // A list's key packs its two letters into one number, the first in the low byte. Unpacking it
    // here asks for whichever list stands first, without relying on the order of the lists.
    const zTEXT first = zTEXT(char(man->codeLists[0]->code & 0xFF)) + char((man->codeLists[0]->code >> 8) & 0xFF);
    EXPECT_EQ(man->GetMaterialCode(first, 1), "");
}

// A slot's pairs are found by name whether their keys are indexed (each its
// own) or searched (two instances naming one pair of one slot).
TEST_F(zSoundManTest, PairsAreFoundByNameIndexedOrSearched)
{
    // Slot 1 now holds ME_ME and MEME twice, so its keys are not unique and the index cannot serve
    // it. Slot 6 holds WO_ST, ST_WO and ME_ME, all different, and is indexed. Both have three
    // pairs, hence the same argument to Covers.
    StartManager(std::string(kCollisionSounds) +
                 "instance CS_MHIX_MEME (C_SFX) { waveFile = \"door.wav\"; };\n"
                 "instance CS_MHIY_MEME (C_SFX) { waveFile = \"door.wav\"; };\n"
                 "instance CS_IHL_ST_WO (C_SFX) { waveFile = \"door.wav\"; };\n"
                 "instance CS_IHL_ME_ME (C_SFX) { waveFile = \"door.wav\"; };\n");
    EXPECT_TRUE(man->slots[6].pairIndex.Covers(3));
    EXPECT_FALSE(man->slots[1].pairIndex.Covers(3));
    // The misses are near ones on purpose: a last letter changed, a known pair with more text
    // behind it, a shorter beginning and an empty text. Both ways of finding must compare the
    // whole name.
    const struct {
        int         slot;
        const char* pair;
        const char* found;                                      // empty: none
    } cases[] = {
        {6, "WO_ST", "WO_ST"}, {6, "ST_WO", "ST_WO"}, {6, "ME_ME", "ME_ME"},             // indexed
        {6, "WO_SU", ""}, {6, "WO_STXXXXX", ""}, {6, "", ""},
        {1, "ME_ME", "ME_ME"}, {1, "MEME", "MEME"}, {1, "MEMEXXXXX", ""}, {1, "ME", ""},  // searched
    };
    for (auto& c : cases) {
        const zTScriptSound* entry = man->FindPairSound(c.slot, c.pair);
        EXPECT_EQ(entry ? entry->name : zTEXT(), zTEXT(c.found)) << c.slot << " " << c.pair;
    }
}

// ---- Hits ----------------------------------------------------------------------------------------------------------------
TEST_F(zSoundManTest, AnItemHittingAnNpcIsTheNpcHittingTheItemWithThePairSound)
{
    StartManager();
    man->SetDebug(1);
    zCVob* item = Thing(zVEC3(0, 0, 0), zVEC3(50, 20, 100));
    // The kinds are 0 for M, 1 for I, 2 for O and 3 for L. Item against NPC is turned round to MHI
    // and the materials change places with it: NPC material 2 in CS_MH is ME, item material 1 in
    // CS_HI is ME, so the pair is ME_ME and the log shows (2,1).
    man->StartHitSound(item, 1, 0, 1, 2, nullptr);              // item of ME, NPC material 2 (ME)
    EXPECT_EQ(man->prefix, "CS_MHI_");
    EXPECT_EQ(LastSoundInstance(), "CS_MHI_ME_ME");
    EXPECT_TRUE(log.Contains("D: SoundMan: startHitSound: CS_MHI_, ME_ME, soundName: CS_MHI_ME_ME(2,1)"));
    const zTPlayingSound* sound = zCSndSys_MSS::s_playing[zCSndSys_MSS::s_playing.GetNumInArray() - 1];
    EXPECT_EQ(sound->vob, item);
    EXPECT_EQ(sound->slot, 8);
    EXPECT_EQ(sound->radius, 1500.0f);

    man->StartHitSound(item, 0, 1, 0, 0, nullptr);              // WO and WO: no pair, the default
    EXPECT_EQ(LastSoundInstance(), "CS_MHI");
    EXPECT_TRUE(log.Contains("startHitSound: CS_MHI_, WO_WO, soundName: CS_MHI(0,0)"));
}

TEST_F(zSoundManTest, SlowContactsAreSilentAndOneMovingVobIsEnough)
{
    StartManager();
    zCVob* item = Thing(zVEC3(0, 0, 0), zVEC3(50, 20, 50), zVEC3(0, -40, 0));
    zCArray<zCPolygon*> polys;
    zTCollisionReport floor;
    floor.kind = 0;
    floor.polyList = &polys;
    man->StartHitSound(item, 1, 3, 0, 0, &floor);               // 40 a second: nothing
    EXPECT_EQ(zCSndSys_MSS::s_playing.GetNumInArray(), 0);
    EXPECT_TRUE(s_effects.empty());

    item->rigidBody->SetVelocity(zVEC3(0, -50, 0));              // 50: heard
    // The speed limit itself counts as heard. Item material 0 is WO and level material 2 is ST, so
    // the pair sound plays; it has no extraName and therefore starts no effect, which is why the
    // next call is expected to leave just one.
    man->StartHitSound(item, 1, 3, 0, 2, &floor);
    EXPECT_EQ(LastSoundInstance(), "CS_IHL_WO_ST");
    // Level material 0 is UN, and there is no WO_UN pair, so CS_IHL plays with its DUST. The floor
    // report sets no contact point, and the effect goes to the middle of the item's box.
    man->StartHitSound(item, 1, 3, 0, 0, &floor);                // the default, with dust at the box centre
    ASSERT_EQ(s_effects.size(), 1u);
    EXPECT_EQ(s_effects[0]->owner->trafoOSToWS.GetTranslation(), item->bbox3DWS.GetCenter());

    zCVob* resting = Thing(zVEC3(100, 0, 0), zVEC3(40, 40, 40));
    zCVob* other = Thing(zVEC3(300, 0, 0), zVEC3(10, 10, 10));
    zTCollisionReport touch;
    touch.kind = 1;
    touch.otherVob = other;
    touch.contactPoint = zVEC3(200, 0, 0);
    // Earlier sounds are still in the table, so silence is checked as an unchanged count.
    const int before = zCSndSys_MSS::s_playing.GetNumInArray();
    man->StartHitSound(resting, 1, 3, 0, 0, &touch);             // both still
    EXPECT_EQ(zCSndSys_MSS::s_playing.GetNumInArray(), before);
    EXPECT_EQ(s_effects.size(), 1u);
    // The moving partner alone is enough to make the contact audible, though the vob passed in has
    // no physics.
    other->physicsEnabled = 1;
    other->rigidBody->SetVelocity(zVEC3(60, 0, 0));
    man->StartHitSound(resting, 1, 3, 0, 0, &touch);             // the other moves: at the contact, its smaller box
    EXPECT_EQ(zCSndSys_MSS::s_playing.GetNumInArray(), before + 1);
    ASSERT_EQ(s_effects.size(), 2u);
    EXPECT_EQ(s_effects[1]->owner->trafoOSToWS.GetTranslation(), zVEC3(200, 0, 0));
    // The box comes from the smaller vob: 0.4 x 10 = 4, where the 40-wide one would give 16.
    EXPECT_FLOAT_EQ(s_effects[1]->emitter->extentX, 4.0f);
}

TEST_F(zSoundManTest, AHitsDustRunsAShapedCopyAndLeavesThePrototypeAlone)
{
    StartManager();
    const struct {
        zVEC3       size;
        float       rate;
    } cases[] = {
        {zVEC3(50, 20, 50), 8.0f},                              // 20 x 20 x 0.04 = 16
        {zVEC3(10, 10, 10), 8.0f},                              // tiny: at least 8
        {zVEC3(1000, 10, 1000), 64.0f},                         // huge: at most 64
    };
    for (auto& c : cases) {
        // Each round starts with empty records, so the checks at the end of the loop see its own
        // effect only, and the call list after the loop is that of the last round.
        s_effects.clear();
        s_pfxCalls.clear();
        zCVob* item = Thing(zVEC3(0, 0, 0), c.size);
        // CS_IH has no third code, so material 2 gives no pair and the default with DUST plays.
        man->StartHitSound(item, 1, 3, 2, 0, nullptr);          // no report: the vob's own place and box
        ASSERT_EQ(s_effects.size(), 1u);
        const zCParticleFXDouble* fx = s_effects[0];
        EXPECT_EQ(fx->copied, 1);
        EXPECT_FLOAT_EQ(fx->emitter->extentX, 0.4f * c.size.x);
        EXPECT_FLOAT_EQ(fx->emitter->extentZ, 0.4f * c.size.z);
        // The rate follows the area of the shaped box and is then held between 8 and 64. The tiny
        // box gives 4 x 4 x 0.04 = 0.64 and is raised to 8; the huge one gives 400 x 400 x 0.04 =
        // 6400 and is cut to 64.
        const float rate = std::clamp(0.4f * c.size.x * 0.4f * c.size.z * 0.04f, 8.0f, 64.0f);
        EXPECT_FLOAT_EQ(fx->emitter->rate, rate);
        EXPECT_EQ(fx->emitted, 1);
        ASSERT_NE(fx->owner, nullptr);
        EXPECT_EQ(fx->owner->homeWorld, world.get());
        // The vob that carries the effect takes no part in collisions, neither with the level nor
        // with other vobs.
        EXPECT_EQ(fx->owner->cdStatic, 0);
        EXPECT_EQ(fx->owner->cdDyn, 0);
        EXPECT_EQ(fx->owner->trafoOSToWS.GetTranslation(), zVEC3(0, 0, 0));
    }
    // Shaping must touch the copy only; a changed prototype would pass its size on to the next
    // effect.
    const zTEmitterDouble* dust = Proto("DUST");
    EXPECT_EQ(dust->rate, 20.0f);
    EXPECT_EQ(dust->extentX, 10.0f);
    // No FindEmitterProto appears here: the prototype was looked up in the first round and kept by
    // the manager.
    EXPECT_EQ(s_pfxCalls, (std::vector<std::string>{"AssignEmitter DUST 1", "EmitFrameParticles"}));
}

// ---- Attacks and breaks -------------------------------------------------------------------------------------------------------
TEST_F(zSoundManTest, AttacksPlayByAttackerAndTargetAndStartNoEffect)
{
    StartManager();
    man->SetDebug(1);
    zCVob* npc = Thing(zVEC3(0, 0, 0), zVEC3(50, 180, 50));
    // Attacker material 1 in CS_MA is ME and target material 0 in CS_AM is LE. The chosen instance
    // names SPARKS, yet an attack starts no effect.
    man->StartAttackSound(npc, 0, 0, 1, 0);                      // ME against LE
    EXPECT_EQ(man->prefix, "CS_MAM_");
    EXPECT_EQ(LastSoundInstance(), "CS_MAM_ME_LE");
    EXPECT_TRUE(s_effects.empty());
    EXPECT_TRUE(log.Contains("startAttackSound: CS_MAM_, ME_LE, soundName: CS_MAM_ME_LE(1,0)"));
    const int before = zCSndSys_MSS::s_playing.GetNumInArray();
    man->StartAttackSound(npc, 2, 0, 0, 0);
    man->StartAttackSound(npc, 3, 0, 0, 0);
    EXPECT_EQ(zCSndSys_MSS::s_playing.GetNumInArray(), before);
    EXPECT_EQ(man->prefix, "CS_MAM_");
}

TEST_F(zSoundManTest, ABreakPlaysTheDsSoundOfTheMaterialWithItsEffectUnchanged)
{
    StartManager();
    zCVob* chest = Thing(zVEC3(10, 20, 30), zVEC3(80, 60, 50));
    // Breaks take their code from CS_HO, where material 0 is WO, and put DS_ before it. There is
    // no second material and no pair.
    man->StartDestroySound(chest, 0);                            // WO
    EXPECT_EQ(LastSoundInstance(), "DS_WO");
    EXPECT_EQ(zCSndSys_MSS::s_playing[zCSndSys_MSS::s_playing.GetNumInArray() - 1]->slot, 6);
    ASSERT_EQ(s_effects.size(), 1u);
    // A break uses the prototype as it is, so the effect must not delete it.
    EXPECT_EQ(s_effects[0]->copied, 0);
    EXPECT_EQ(s_pfxCalls, (std::vector<std::string>{"FindEmitterProto SPLINTERS", "AssignEmitter SPLINTERS 0",
                                                    "EmitFrameParticles"}));
    const int before = zCSndSys_MSS::s_playing.GetNumInArray();
    // Three ways to find nothing: a code without an instance, a material past the end of the list,
    // and no vob at all. All must stay silent.
    man->StartDestroySound(chest, 3);                            // LE: no DS_LE
    man->StartDestroySound(chest, 99);                           // no code: "DS_"
    man->StartDestroySound(nullptr, 0);
    EXPECT_EQ(zCSndSys_MSS::s_playing.GetNumInArray(), before);
}

TEST_F(zSoundManTest, TheManagerReleasesTheEffectsItLoaded)
{
    StartManager();
    zCVob* chest = Thing(zVEC3(0, 0, 0), zVEC3(10, 10, 10));
    man->StartDestroySound(chest, 0);
    man->StartDestroySound(chest, 0);                            // loaded once, kept
    zCSoundFX* fx = man->dsSounds[1]->sfx;
    ASSERT_NE(fx, nullptr);
    // Two breaks leave a single reference, the manager's own, since the loaded effect is kept in
    // the table entry. After man.reset() the pointer fx must not be used.
    EXPECT_EQ(fx->refCtr, 1);
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 1);
    man.reset();
    EXPECT_EQ(zCSndSys_MSS::s_effects.GetNumInArray(), 0);
}

// ---- The project's sound script ----------------------------------------------------------------------------------------------
TEST_F(zSoundManTest, TheProjectsScriptHasEveryListDefaultAndWave)
{
    // Copies the project's scripts and waves into the scratch folder before the system is built.
    // This test does not use Start, which would write its own sfx.src.
    root->Put("sfx.src", zSoundDataFile("scripts/sfx.src"));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SKARBEL_DATA_DIR) + "/scripts/SFX"))
        root->Put("SFX/" + entry.path().filename().string(), zSoundDataFile("scripts/SFX/" + entry.path().filename().string()));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SKARBEL_DATA_DIR) + "/sound/sfx"))
        if (entry.is_regular_file())
            PutWave(entry.path().filename().string(), entry.path().filename().string());
    AILSCRIPT script;
    hostSampleLibUseScript(&script);
    sys = std::make_unique<zCSndSys_MSS>();
    zsound = sys.get();
    world = std::make_unique<zCWorld>();
    man = std::make_unique<zCSoundManager>();
    man->Init();
    EXPECT_EQ(man->codeLists.GetNumInArray(), 13);
    // Unlike the small test script, the project's must give each slot a default, so that a hit or
    // attack without a matching pair still has a sound.
    for (int slot = 0; slot < zCSoundManager::kNumSlots; ++slot)
        EXPECT_FALSE(man->slots[slot].defaultSound.name.empty()) << slot;
    EXPECT_EQ(man->dsSounds.GetNumInArray(), 6);
    EXPECT_EQ(man->ssSounds.GetNumInArray(), 1);

    // Every instance loads with its own wave.
    std::vector<zCSoundFX*> loaded;
    zCScriptParser* parser = sys->GetSFXParser();
    // The loop ends at the first index without a symbol. The system's configuration is an instance
    // too and is left out, as are names starting with byte 0xFF; the cast is needed because a
    // signed char would never equal 0xFF.
    for (int i = 0; zCScriptSymbol* symbol = parser->GetSymbol(i); ++i)
        if (symbol->type == zPAR_TYPE_INSTANCE && symbol->name != "SNDSYSCONFIG" && uint8_t(symbol->name[0]) != 0xFF) {
            // The count is taken anew for each instance, so a warning is blamed on the one that
            // caused it.
            const int warned = log.Count("Warn");
            zCSoundFX* fx = sys->LoadSoundFXByIdentifier(symbol->name);
            EXPECT_NE(fx, nullptr) << symbol->name;
            EXPECT_EQ(log.Count("Warn"), warned) << symbol->name;
            if (fx)
                loaded.push_back(fx);
        }
    // The number is fixed, so adding or removing an instance in the project's scripts means
    // changing it here.
    EXPECT_EQ(loaded.size(), 56u);                              // menu 3, level 13, collisions 34, game 6
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("Wave not found"), std::string::npos) << line;
    EXPECT_FALSE(log.Contains("refused"));
    zCSoundFX* greeting = sys->LoadSoundFXByIdentifier("GREETING_V1");
    EXPECT_EQ(greeting->GetNumChannels(), 3);
    EXPECT_EQ(greeting->GetNumChannelFrames(0), 2);
    greeting->Release();
    // Each load handed out a reference, and they are given back while the sound system still
    // exists.
    for (zCSoundFX* fx : loaded)
        fx->Release();
}
