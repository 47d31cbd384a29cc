// ============================================================================
//  oVisFX_Lightning_test.cpp - the lightning's chain: one hop per phase 1,
//  the return to the caster, vobs stepping into a segment, the scan, the
//  decals, electrified vobs, and candidates leaving the world
// ============================================================================
#include "oVisFX_Lightning.h"

#include "oVisFXTestKit.h"
#include "zDecal.h"
#include "zTestSupport.h"
#include "zVobLight.h"

#include <gtest/gtest.h>

namespace {

class Lightning : public VisualFXWorld {
protected:
    CFXVis_Lightning* bolt = nullptr;
    zCArray<zCVob*>   candidates;

    void SetUp() override
    {
        VisualFXWorld::SetUp();
        // The shipped lightning without its invest keys, whose sparks leap from the hand.
        LoadEffects(Shipped("VISUALFX/VISUALFX.D") +
                    "instance TEST_LIGHTNING (CFX_BASE) { visName_S = \"FX_BOLT.TGA\"; visSize_S = \"60 30\";\n"
                    "    emActionCollDyn_S = \"CREATEONCE\"; emFXCollDyn_S = \"FX_EMBER_SPARKS\"; };\n");
        caster->SetName("CASTER");
        Show(caster);
        candidates.Append(caster);
    }
    // A vob the bolt can hit: a visual shown, a box of 100 about its place.
    static void Show(zCVob* v)
    {
        zCDecal* decal = new zCDecal;
        decal->SetDim(50.0f, 50.0f);
        v->SetVisual(decal);
        v->showVisual = 1;
        Box(v);
    }
    static void Box(zCVob* v)
    {
        const zVEC3 p = v->GetWorldPosition();
        v->bbox3DWS.mins = p - zVEC3(50.0f);
        v->bbox3DWS.maxs = p + zVEC3(50.0f);
    }
    zCVob* Npc(const char* name, const zVEC3& at)
    {
        zCVob* v = Place(at);
        v->SetName(name);
        Show(v);
        candidates.Append(v);
        return v;
    }
    // Bound, in the world at the caster, opened and given its candidates.
    void Start(const char* instance = "SPELLFX_LIGHTNING")
    {
        bolt = new CFXVis_Lightning;
        bolt->SetByScript(instance);
        bolt->GetVob()->SetWorldPosition(caster->GetWorldPosition());
        level->InsertVob(bolt->GetVob());
        if (bolt->GetLight())
            bolt->GetLight()->SetLightRange(300.0f, false);    // the preset's range
        bolt->Open();
        bolt->Init(candidates);
    }
    void Invest()
    {
        bolt->InvestNext();
        ASSERT_TRUE(Step(bolt->GetVob()));
    }
    std::string Chain()
    {
        std::string s;
        for (int i = 0; i < bolt->GetNumBoltPoints(); i++)
            s += (i ? " " : "") + std::string(bolt->GetBoltPoint(i)->GetName().c_str());
        return s;
    }
};

}  // namespace

TEST_F(Lightning, LoneCasterIsElectrifiedWithoutABolt)
{
    Start();
    EXPECT_EQ(bolt->GetLight()->lightData.range, 0.0f);         // dark until the first step
    for (int phase = 0; phase < 4; phase++) {
        const int before = CountEffects("HUMAN_ELECTRIC Vob");
        Invest();
        EXPECT_EQ(bolt->GetBoltPhase(), phase % 2 ? 2 : 1);
        EXPECT_EQ(Chain(), "CASTER");
        if (phase % 2)
            EXPECT_EQ(CountEffects("HUMAN_ELECTRIC Vob"), before);
        else
            EXPECT_GT(CountEffects("HUMAN_ELECTRIC Vob"), before);
        EXPECT_EQ(bolt->GetNumBoltDecals(), 1);                 // the own vob, unplaced
        EXPECT_EQ(CountEffects("SPELLFX_LIGHTNING decal Vob"), 0);
    }
}

// Three in a row: one more per phase 1, none in phase 2; then back to the
// caster for one phase, and the decals follow the points.
TEST_F(Lightning, ChainGrowsByTheNearestFreeCandidate)
{
    Npc("FAR", zVEC3(0, 0, 900));
    Npc("NEAR", zVEC3(0, 0, 300));
    Npc("MIDDLE", zVEC3(0, 0, 600));
    Start();
    const char* expect[] = { "CASTER NEAR", "CASTER NEAR", "CASTER NEAR MIDDLE", "CASTER NEAR MIDDLE",
                             "CASTER NEAR MIDDLE FAR", "CASTER NEAR MIDDLE FAR", "CASTER NEAR MIDDLE FAR CASTER",
                             "CASTER NEAR MIDDLE FAR" };
    for (const char* chain : expect) {
        Invest();
        EXPECT_EQ(Chain(), chain) << bolt->GetBoltPhase();
        if (bolt->GetBoltPhase() == 1) {
            EXPECT_EQ(bolt->GetNumBoltDecals(), bolt->GetNumBoltPoints());
        }
        EXPECT_EQ(CountEffects("SPELLFX_LIGHTNING decal Vob") + 1, bolt->GetNumBoltDecals());
    }
    EXPECT_EQ(bolt->investLevel, 16);                           // two a step
    EXPECT_EQ(bolt->GetLight()->lightData.range, 300.0f);      // back from dark

    // A placed decal lies along its segment, centred between the two ends.
    zCVob* first = bolt->GetVob();
    EXPECT_NEAR(first->GetWorldPosition().z, 150.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(first->trafoOSToWS.GetXAxis().z), 1.0f, 1e-4f);
    EXPECT_NEAR(static_cast<zCDecal*>(first->visual)->decalDim.x, 150.0f, 1e-3f);
    EXPECT_EQ(static_cast<zCDecal*>(first->visual)->decalDim.y, 50.0f);
}

// A candidate that steps into a segment joins the chain at that place.
TEST_F(Lightning, CandidateSteppingIntoASegmentIsInserted)
{
    Npc("TARGET", zVEC3(0, 0, 800));
    zCVob* walker = Npc("WALKER", zVEC3(600, 0, 400));
    Start();
    Invest();
    EXPECT_EQ(Chain(), "CASTER WALKER");                        // the nearer one first
    Invest();
    Invest();
    EXPECT_EQ(Chain(), "CASTER WALKER TARGET");
    walker->SetWorldPosition(zVEC3(900, 0, 900));               // out of the way: it stays on the chain
    Box(walker);
    ASSERT_TRUE(Step(bolt->GetVob()));
    EXPECT_EQ(Chain(), "CASTER WALKER TARGET");

    zCVob* late = Npc("LATE", zVEC3(900, 0, 0));
    bolt->Init(candidates);
    ASSERT_TRUE(Step(bolt->GetVob()));
    EXPECT_EQ(Chain(), "CASTER WALKER TARGET");
    late->SetWorldPosition(zVEC3(450, 0, 450));                 // on the segment from the caster to WALKER
    Box(late);
    ASSERT_TRUE(Step(bolt->GetVob()));
    EXPECT_EQ(Chain(), "CASTER LATE WALKER TARGET");
}

// InvestNext: the level two up a step; the scan shows in phase 2 and hides
// at the next phase 1; Cast stops at once.
TEST_F(Lightning, LevelsScanAndCast)
{
    Npc("NPC", zVEC3(0, 0, 400));
    Start();
    for (int i = 0; i < 3; i++)
        Invest();
    EXPECT_EQ(bolt->investLevel, 6);
    EXPECT_EQ(bolt->IsScanActive(), 0);                         // phase 1 again
    Invest();
    EXPECT_EQ(bolt->IsScanActive(), 1);
    EXPECT_EQ(CountEffects("SPELLFX_LIGHTNING scan Vob"), 3);
    Invest();
    EXPECT_EQ(bolt->IsScanActive(), 0);
    zCArray<zCVob*> scans;
    level->SearchVobListByName("SPELLFX_LIGHTNING scan Vob", scans);
    ASSERT_EQ(scans.GetNumInArray(), 3);
    EXPECT_EQ(scans[0]->showVisual, 0);

    bolt->Cast();
    EXPECT_GT(bolt->stopTimer, 0.0f);
    EXPECT_EQ(bolt->isCast, 0);
    delete bolt;                                                // the caster deletes it
    EXPECT_EQ(CountEffects("SPELLFX_LIGHTNING decal Vob"), 0);
    EXPECT_EQ(CountEffects("SPELLFX_LIGHTNING scan Vob"), 0);
    EXPECT_EQ(CountEffects("SPELLFX_LIGHTNING Vob"), 0);
}

// CREATEONCE: every vob on the chain gets its hit effect once, however many
// phases electrify it.
TEST_F(Lightning, CreateOnceHitsEachVobOnce)
{
    Npc("A", zVEC3(0, 0, 300));
    Npc("B", zVEC3(0, 0, 600));
    Start("TEST_LIGHTNING");
    for (int i = 0; i < 8; i++)
        Invest();
    EXPECT_EQ(Chain(), "CASTER A B");
    EXPECT_EQ(CountEffects("FX_EMBER_SPARKS Vob"), 2);          // A and B; the caster is passed
}

// Candidates and bolt points gone from the world are dropped; the caster
// listed twice and vobs outside the world are no trouble.
TEST_F(Lightning, VobsLeavingTheWorldAreDropped)
{
    zCVob* a = Npc("A", zVEC3(0, 0, 300));
    Npc("B", zVEC3(0, 0, 600));
    candidates.Append(caster);
    zCVob outside;
    candidates.Append(&outside);
    zCLogRecorder log;
    Start();
    EXPECT_EQ(log.Count("in no or another world"), 1);
    Invest();
    Invest();
    Invest();
    EXPECT_EQ(Chain(), "CASTER A B");
    level->TakeOutVob(a);
    a->Release();
    ASSERT_TRUE(Step(bolt->GetVob()));
    EXPECT_EQ(Chain(), "CASTER B");
    EXPECT_EQ(bolt->targetVobs.GetNumInArray(), 3);             // the caster twice and B
    level->TakeOutVob(caster);
    caster->Release();
    ASSERT_TRUE(Step(bolt->GetVob()));
    Invest();
    EXPECT_EQ(Chain(), "B");
    delete bolt;
}
