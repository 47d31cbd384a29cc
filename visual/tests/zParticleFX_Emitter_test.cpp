// ============================================================================
//  zParticleFX_Emitter_test.cpp - emitter prototypes: resolving the script
//  block, the text forms, the start directions, loading and reloading the set
// ============================================================================
#include "zParticleFXTestKit.h"

#include <cmath>

namespace {

// Turns emitter script texts into resolved values and checks the results. The first tests fill a
// bare zCPFXEmitter, call ResolveScriptFields and read the resolved members, often several times
// on one object, as a new call must replace the old results. The later ones put a script set into
// the scratch root, load it and look prototypes up by name, which also covers follow-up links and
// effects that are alive during a reload.
class PfxEmitter : public zCParticleFXTest {};

void ExpectVec(const zVEC3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Case is ignored and a shape word may stand inside a longer text ("a LINE"). For the space, "o",
// "Obj" and "object" give 1 but "xo" gives 0, so an o further in does not count. Unknown words
// fall back to the point shape and the random launch.
TEST_F(PfxEmitter, ResolvesKeywordsSpacesAndShapesFromTheBlockTexts)
{
    struct zTCase {
        const char* kind;
        const char* space;
        const char* launch;
        int         shape, objectSpace, launchMode;
    } cases[] = {
        {"sphere", "object", "dir", zPFX_SHAPE_SPHERE, 1, zPFX_LAUNCH_DIR},
        {"BOX", "Obj", "MESH", zPFX_SHAPE_BOX, 1, zPFX_LAUNCH_RAND},        // mesh normals need the mesh shape
        {"mesh", "world", "MESH", zPFX_SHAPE_MESH, 0, zPFX_LAUNCH_MESH},
        {"CIRCLE", "", "target", zPFX_SHAPE_CIRCLE, 0, zPFX_LAUNCH_TARGET},
        {"blob", "xo", "up", zPFX_SHAPE_POINT, 0, zPFX_LAUNCH_RAND},
        {"a LINE", "o", "", zPFX_SHAPE_LINE, 1, zPFX_LAUNCH_RAND},
    };
    for (const zTCase& c : cases) {
        zCPFXEmitter em;
        em.shapeKind_S.Set(c.kind);
        // One text goes into both space fields, so a single expected column checks the shape's and
        // the launch's flag.
        em.shapeSpace_S.Set(c.space);
        em.launchDirSpace_S.Set(c.space);
        em.launchDir_S.Set(c.launch);
        em.ResolveScriptFields();
        EXPECT_EQ(em.shape, c.shape) << c.kind;
        EXPECT_EQ(em.shapeInObjectSpace, c.objectSpace) << c.space;
        EXPECT_EQ(em.launchInObjectSpace, c.objectSpace) << c.space;
        EXPECT_EQ(em.launchMode, c.launchMode) << c.launch;
    }
}

// The same emitter is resolved three times: 1 as constructed, 0 with one rate key, and 0 with the
// loop flag once the key text has been replaced.
TEST_F(PfxEmitter, OneShotWithoutLoopAndKeysOnly)
{
    zCPFXEmitter em;
    em.ResolveScriptFields();
    EXPECT_EQ(em.oneShot, 1);
    em.emitRateKeys_S.Set("1");
    em.ResolveScriptFields();
    EXPECT_EQ(em.oneShot, 0);
    em.emitRateKeys_S.Set("");
    em.emitRateKeysLoop = 1;
    em.ResolveScriptFields();
    EXPECT_EQ(em.oneShot, 0);
}

TEST_F(PfxEmitter, NumbersVectorsAndKeysReadAsTheyStand)
{
    zCPFXEmitter em;
    em.shapeSize_S.Set("40 10 5");
    // A word that is no number still takes its place as 0. Were it skipped, the 2 would move from
    // index 3 to index 2.
    em.emitRateKeys_S.Set("1 0.5 x 2");
    em.shapeScaleKeys_S.Set("  3   4 ");
    em.lookSizeStart_S.Set("7");
    em.flightGravity_S.Set("1e39 nan -2");                     // not finite: 0
    em.ResolveScriptFields();
    // The first number of the size serves twice, as the radius and as the x extent.
    EXPECT_EQ(em.shapeRadius, 40.0f);
    ExpectVec(em.shapeExtent, 40, 10, 5);
    ASSERT_EQ(em.rateKeys.GetNumInArray(), 4);
    EXPECT_EQ(em.rateKeys[0], 1.0f);
    EXPECT_EQ(em.rateKeys[1], 0.5f);
    EXPECT_EQ(em.rateKeys[2], 0.0f);
    EXPECT_EQ(em.rateKeys[3], 2.0f);
    ASSERT_EQ(em.shapeScaleKeys.GetNumInArray(), 2);
    EXPECT_EQ(em.sizeStart.x, 7.0f);
    EXPECT_EQ(em.sizeStart.y, 0.0f);
    ExpectVec(em.gravity, 0, 0, -2);

    // A shorter text must not leave the old 10 and 5 behind, and the rate keys must stay at 4
    // instead of growing to 8.
    em.shapeSize_S.Set("40");
    em.ResolveScriptFields();                                   // again: every value replaced
    ExpectVec(em.shapeExtent, 40, 0, 0);
    EXPECT_EQ(em.rateKeys.GetNumInArray(), 4);
}

TEST_F(PfxEmitter, StartDirectionAndItsBox)
{
    zCPFXEmitter em;
    em.launchHeading = 90.0f;
    em.ResolveScriptFields();
    ExpectVec(em.dirBoxMin, -1, 0, 0);                          // heading turns towards -x
    ExpectVec(em.dirBoxExtent, 0, 0, 0);

    em.launchHeading = 0.0f;
    em.launchPitchVar = 10.0f;                                  // pitch +-10: two directions
    em.ResolveScriptFields();
    // Ten degrees in radians: s is about 0.174 and c about 0.985. Both pitch limits have z = c,
    // yet the box must reach z = 1, because the middle direction (0, 0, 1) belongs to it too.
    const float s = std::sin(0.17453292f), c = std::cos(0.17453292f);
    ExpectVec(em.dirBoxMin, 0, -s, c);
    ExpectVec(em.dirBoxMax, 0, s, 1);
    ExpectVec(em.dirBoxExtent, 0, 2 * s, 1 - c);

    em.launchPitchVar = 0.0f;
    em.launchHeadingVar = 90.0f;
    em.launchPitch = 90.0f;                                     // straight up: spread heading changes nothing
    em.ResolveScriptFields();
    // At pitch 90 the horizontal part is the cosine, zero but for rounding, so all headings give
    // the same direction. Hence a small tolerance and not an exact 0.
    EXPECT_NEAR(em.dirBoxExtent.LengthSquared(), 0.0f, 1e-10f);
}

TEST_F(PfxEmitter, LookVisualPicksTextureMeshOrTheDefault)
{
    zCPFXEmitter em;
    em.lookVisual_S.Set("pfx_glow.tga");
    em.lookBlend_S.Set("add");
    em.lookFacing_S.Set("vel");
    em.ResolveScriptFields();
    ASSERT_NE(em.texture, nullptr);
    EXPECT_EQ(em.texture->name, "PFX_GLOW.TGA");
    EXPECT_EQ(em.lookVisual_S.Get(), "PFX_GLOW.TGA");
    EXPECT_EQ(em.blendFunc, zCRenderer::AlphaFuncFromString("ADD"));
    EXPECT_EQ(em.facing, zPFX_FACING_VEL);

    // Resolved on the same emitter, so the default has to take the place of the glow texture
    // picked before.
    em.lookVisual_S.Set("something");
    em.ResolveScriptFields();
    ASSERT_NE(em.texture, nullptr);
    EXPECT_EQ(em.texture->name, "DEFAULT.TGA");
    EXPECT_EQ(em.visualMesh, nullptr);
}

// An assigned emitter must hold its own texture reference and its own key array. With a shared
// array, or without the extra reference, destroying b would pull them away from a.
TEST_F(PfxEmitter, CopiesTakeTheirOwnReferencesAndKeys)
{
    zCPFXEmitter a;
    a.lookVisual_S.Set("PFX_GLOW.TGA");
    a.emitRateKeys_S.Set("1 2");
    a.ResolveScriptFields();
    // Read as a baseline, so the test does not depend on who else holds the texture.
    const int refs = a.texture->refCtr;
    {
        zCPFXEmitter b;
        b = a;
        EXPECT_EQ(b.texture, a.texture);
        EXPECT_EQ(a.texture->refCtr, refs + 1);
        ASSERT_EQ(b.rateKeys.GetNumInArray(), 2);
        EXPECT_NE(b.rateKeys.array, a.rateKeys.array);
        EXPECT_EQ(b.lookVisual_S.Get(), "PFX_GLOW.TGA");
    }
    EXPECT_EQ(a.texture->refCtr, refs);
}

// The order C, A, B differs from the sorted one, so sorting shows. One follow-up is written in
// small letters, the other names no instance.
const char* const kThree =
    "instance PFX_C (PFX_BASE) { emitRate = 3.0; };\n"
    "instance PFX_A (PFX_BASE) { emitRate = 1.0; emitFollowUp_S = \"pfx_c\"; };\n"
    "instance PFX_B (PFX_BASE) { emitRate = 2.0; emitFollowUp_S = \"NONE_SUCH\"; };\n";

TEST_F(PfxEmitter, LoadsEveryInstanceSortedAndResolvesFollowUpsByName)
{
    zCLogRecorder log;
    LoadScript(kThree);
    ASSERT_EQ(zCParticleFX::GetNumPrototypes(), 3);
    EXPECT_EQ(zCParticleFX::GetPrototype(0)->name, "PFX_A");
    EXPECT_EQ(zCParticleFX::GetPrototype(2)->name, "PFX_C");
    zCPFXEmitter* a = zCParticleFX::FindEmitterProto("PFX_A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->emitRate, 1.0f);
    EXPECT_EQ(a->followUp, zCParticleFX::FindEmitterProto("PFX_C"));   // later in the file
    EXPECT_EQ(zCParticleFX::FindEmitterProto("PFX_B")->followUp, nullptr);
    EXPECT_EQ(zCParticleFX::FindEmitterProto("pfx_a"), nullptr);      // exact, case kept
    EXPECT_EQ(zCParticleFX::FindEmitterProto("PFX_BASE"), nullptr);   // a prototype is no instance
    EXPECT_TRUE(log.Contains("D: PFX: Num ParticleFX: 3"));
}

// The class text given here replaces the shipped one, and its two members do not fill an emitter.
// The set stays empty, but loading still runs through to its count line.
TEST_F(PfxEmitter, AClassOfAnotherSizeMakesNoPrototypes)
{
    zCLogRecorder log;
    LoadScript("instance PFX_X (C_PARTICLEFX) { emitRate = 1.0; };\n",
               "class C_PARTICLEFX { var float emitRate; var string shapeKind_S; };\n");
    EXPECT_EQ(zCParticleFX::GetNumPrototypes(), 0);
    EXPECT_EQ(zCParticleFX::FindEmitterProto("PFX_X"), nullptr);
    EXPECT_TRUE(log.Contains("C_PARTICLEFX has 20 bytes"));
    EXPECT_TRUE(log.Contains("D: PFX: Num ParticleFX: 0"));
}

TEST_F(PfxEmitter, AReloadRepointsLiveEffects)
{
    LoadScript(kThree);
    zCVob *va, *vb, *vc;
    zCParticleFX* onA = Effect("PFX_A", va);
    zCParticleFX* onB = Effect("PFX_B", vb);
    zCParticleFX* copy = Effect("PFX_C", vc);
    // The 1 asks for a private copy, where 0 shares the prototype. The reload below must treat the
    // two differently.
    copy->AssignEmitterByName("PFX_A", 1);

    // Writes the set anew under the same name: PFX_A and PFX_C get other rates and PFX_B is left
    // out.
    root.Put("PFX.D", Bytes(zPfxClassText() + "\ninstance PFX_A (PFX_BASE) { emitRate = 7.0; };\n"
                                                "instance PFX_C (PFX_BASE) { emitRate = 9.0; };\n"));
    zCParticleFX::LoadEmitterScript();
    EXPECT_EQ(onA->GetEmitter(), zCParticleFX::FindEmitterProto("PFX_A"));
    EXPECT_EQ(onA->GetEmitter()->emitRate, 7.0f);
    EXPECT_EQ(onB->GetEmitter(), &zCParticleFX::GetEmptyEmitter());   // gone from the set
    EXPECT_EQ(copy->GetEmitter()->emitRate, 1.0f);                    // a copy is its own
    // The copy keeps its old rate of 1, but its follow-up must lead to the new PFX_C with rate 9.
    // The former prototype had rate 3.
    EXPECT_EQ(copy->GetEmitter()->followUp, zCParticleFX::FindEmitterProto("PFX_C"));
    EXPECT_EQ(copy->GetEmitter()->followUp->emitRate, 9.0f);
    delete va;
    delete vb;
    delete vc;
    EXPECT_EQ(zCParticleFX::GetNumEffects(), 0);
}

TEST_F(PfxEmitter, TheShippedSetLoadsWithTheNamesOtherPartsUse)
{
    // LoadScript would write its own source list, so the shipped files are copied under their own
    // relative paths and InitSystem is called directly.
    std::vector<std::string> files = {"ParticleFX.src", "PFX/PFX_CLASSES.D", "PFX/PFX_WORLD.D", "PFX/PFX_MAGIC.D",
                                      "PFX/PFX_EMBER.D", "CONFIG/particleFX.d"};
    for (const std::string& f : files) {
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        root.Put(f, Bytes(text.str()));
    }
    zCParticleFX::InitSystem();
    for (const char* name : {"ZSKYNIGHT1", "PFX_DUST", "PFX_BLOOD", "PFX_MOBDESTROY", "PFX_METALSPARKS",
                             "PFX_WATERSPLASH", "PFX_FIRE", "PFX_BRANDFLAME", "PFX_SMOKE", "PFX_SPELLGLOW", "PFX_SPELLGATHER", "FX_EMBER",
                             "FX_EMBER_L1", "FX_EMBER_L2", "FX_EMBER_L3"})
        EXPECT_NE(zCParticleFX::FindEmitterProto(name), nullptr) << name;
    // Two null pointers would compare equal too. The loop above has already shown that PFX_DUST
    // exists, so this proves a real link.
    EXPECT_EQ(zCParticleFX::FindEmitterProto("PFX_MOBDESTROY")->followUp, zCParticleFX::FindEmitterProto("PFX_DUST"));
    EXPECT_EQ(zCParticleFX::FindEmitterProto("ZSKYNIGHT1")->oneShot, 1);
    EXPECT_EQ(zCParticleFX::FindEmitterProto("PFX_FIRE")->oneShot, 0);
}

} // namespace
