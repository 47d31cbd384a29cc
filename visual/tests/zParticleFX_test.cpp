// ============================================================================
//  zParticleFX_test.cpp - effects emitting, moving, drawing and finishing
//  (seeded, frames of 40 ms, drawn through a recording renderer)
// ============================================================================
#include "zParticleFXTestKit.h"

#include "zBspTestKit.h"
#include "zWorldServices.h"

#include <cmath>

namespace {

// Runs effects from their first particle to their end and checks counts, places, draws and the
// shared particle pool. Make hangs an effect on a new vob that the fixture deletes; the world
// tests hand that vob over to a world. EmitFrameParticles emits at once, CountNewParticles steps
// the emission clock alone, and Frame renders one step of 40 ms. A script must be loaded before an
// effect is made, since prototypes are found by name.
class Pfx : public zCParticleFXTest {
protected:
    // The vobs go first and take their effects with them, because the base tear-down shuts the
    // particle system down.
    void TearDown() override
    {
        for (zCVob* v : vobs)
            delete v;
        zCParticleFXTest::TearDown();
    }
    // The effect belongs to its vob and the vob to the fixture, so a test must not delete the
    // result.
    zCParticleFX* Make(const char* name, const zVEC3& at = zVEC3(0.0f, 0.0f, 500.0f))
    {
        zCVob* vob = nullptr;
        zCParticleFX* fx = Effect(name, vob, at);
        vobs.push_back(vob);
        return fx;
    }
    std::vector<zCVob*> vobs;
};

// Times are in milliseconds, speeds in units per millisecond. emitRate counts particles per
// second, but for an effect with neither rate keys nor a loop it is the size of one burst.
const char* const kEffects =
    "instance BURST (PFX_BASE) { emitRate = 25.9; lifeTime = 10000.0; };\n"
    "instance TEN (PFX_BASE) { emitRate = 10.0; emitRateKeysLoop = 1; lifeTime = 10000.0; };\n"
    "instance KEYED (PFX_BASE) { emitRate = 100.0; emitRateKeys_S = \"1 0\"; emitRateKeysFPS = 1.0;\n"
    "    lifeTime = 100000.0; };\n"
    "instance LINE (PFX_BASE) { emitRate = 4.0; shapeKind_S = \"LINE\"; shapeSpread_S = \"UNI\";\n"
    "    shapeSize_S = \"10\"; };\n"
    "instance RING (PFX_BASE) { emitRate = 50.0; shapeKind_S = \"CIRCLE\"; shapeSize_S = \"30\"; };\n"
    "instance DISC (PFX_BASE) { emitRate = 50.0; shapeKind_S = \"CIRCLE\"; shapeSize_S = \"30\"; shapeFilled = 1; };\n"
    "instance GATHER (PFX_BASE) { emitRate = 20.0; shapeKind_S = \"BOX\"; shapeSize_S = \"50 50 50\";\n"
    "    launchDir_S = \"TARGET\"; launchTargetPos_S = \"0 100 500\"; launchSpeed = 1.0; };\n"
    "instance HUGE (PFX_BASE) { emitRate = 5000.0; lifeTime = 10000.0; };\n"
    "instance NOLIFE (PFX_BASE) { emitRate = 5.0; lifeTime = 0.0; };\n"
    "instance FLOW (PFX_BASE) { emitRate = 100.0; emitRateKeys_S = \"1\"; emitRateKeysLoop = 1;\n"
    "    emitRateKeysFPS = 1.0; lifeTime = 200.0; };\n"
    "instance ZERO (PFX_BASE) { emitRate = 0.0; emitRateKeysLoop = 1; };\n"
    "instance TRI (PFX_BASE) { emitRate = 1.0; lookQuad = 0; lookSizeStart_S = \"10 20\"; lifeTime = 10000.0;\n"
    "    lookColorStart_S = \"256 300 -4\"; lookColorEnd_S = \"256 300 -4\"; lookAlphaStart = 256.0; };\n"
    "instance FALL (PFX_BASE) { emitRate = 1.0; lifeTime = 10000.0; flightGravity_S = \"0 -0.001 0\"; };\n"
    "instance LATER (PFX_BASE) { emitRate = 1.0; emitFollowUp_S = \"BURST\"; emitFollowUpDelay = 1000.0;\n"
    "    emitRateKeys_S = \"1\"; emitRateKeysLoop = 1; emitRateKeysFPS = 1.0; lifeTime = 100000.0; };\n"
    "instance PING (PFX_BASE) { emitRate = 1.0; emitFollowUp_S = \"PONG\"; lifeTime = 100000.0; };\n"
    "instance PONG (PFX_BASE) { emitRate = 1.0; emitFollowUp_S = \"PING\"; lifeTime = 100000.0; };\n";

// 25.9 is cut to 25 on each call and the rest is dropped: two bursts give 50, where a carried
// fraction would give 51. The ten frames last 400 ms, far below the lifetime of 10000, so none
// dies.
TEST_F(Pfx, AOneShotBurstsOnEachExplicitCallAndNeverThroughRender)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("BURST");
    ASSERT_TRUE(fx->IsEmissionOver());
    fx->EmitFrameParticles();
    EXPECT_EQ(fx->CountLiveParticles(), 25);
    fx->EmitFrameParticles();
    EXPECT_EQ(fx->CountLiveParticles(), 50);
    for (int i = 0; i < 10; ++i)
        Frame(fx);
    EXPECT_EQ(fx->CountLiveParticles(), 50);
}

TEST_F(Pfx, RatesGiveWholeParticlesAndCarryTheFraction)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("TEN");
    zframeClock.SetFrameTime(40.0f);
    std::vector<int> counts;
    for (int i = 0; i < 10; ++i)
        counts.push_back(fx->CountNewParticles());
    // Each frame is worth 10 * 0.04 = 0.4 particles. The sum runs 0.4, 0.8, 1.2 (one is born, 0.2
    // stays), 0.6, 1.0 (one is born), and then repeats.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 0, 1, 0, 0, 1, 0, 1}));    // 10 per second
}

// With one key per second, key 1 holds for 25 frames of 100 * 0.04 = 4 particles, which makes 100.
// A blend towards the following key 0 would give fewer.
TEST_F(Pfx, NonLoopingRateKeysRunOutAndEndTheEffectOnly)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("KEYED");
    // This effect shares the prototype but its clock is not moved. It shows that the end is noted
    // in the effect and not in the prototype.
    zCParticleFX* sharer = Make("KEYED");
    zframeClock.SetFrameTime(40.0f);
    int first = 0, second = 0;
    for (int i = 0; i < 25; ++i)
        first += fx->CountNewParticles();
    for (int i = 0; i < 25; ++i)
        second += fx->CountNewParticles();
    EXPECT_EQ(first, 100);                                      // a second at the full rate
    EXPECT_EQ(second, 0);                                       // a second at key 0
    EXPECT_EQ(fx->CountNewParticles(), 0);                      // the clock reaches the end (sums of 0.04)
    EXPECT_TRUE(fx->IsEmissionOver());
    EXPECT_FALSE(sharer->IsEmissionOver());
    EXPECT_EQ(fx->GetEmitter()->oneShot, 0);                    // the shared prototype stays as it was
}

TEST_F(Pfx, UniformLineAndCirclesPlaceParticlesOnTheShape)
{
    LoadScript(kEffects);
    zCParticleFX* line = Make("LINE", zVEC3(0.0f));
    line->EmitFrameParticles();
    std::vector<float> zs;
    for (zTParticle* p = line->particles; p; p = p->next)
        zs.insert(zs.begin(), p->position.z);                   // the list is newest first
    // Four particles over the length from -10 to 10 lie 20 / 4 = 5 apart, starting at -10, so the
    // far end stays empty.
    EXPECT_EQ(zs, (std::vector<float>{-10.0f, -5.0f, 0.0f, 5.0f}));

    zCParticleFX* ring = Make("RING", zVEC3(0.0f));
    zCParticleFX* disc = Make("DISC", zVEC3(0.0f));
    ring->EmitFrameParticles();
    disc->EmitFrameParticles();
    // The nearest and farthest distances tell a filled disc from a ring: some particle must lie
    // within 10 of the centre and another beyond 20. The fixed seed makes this repeatable.
    float least = 1e9f, most = 0.0f;
    for (zTParticle* p = ring->particles; p; p = p->next) {
        EXPECT_NEAR(p->position.Length(), 30.0f, 1e-3f);
        EXPECT_EQ(p->position.y, 0.0f);
    }
    for (zTParticle* p = disc->particles; p; p = p->next) {
        least = std::min(least, p->position.Length());
        most = std::max(most, p->position.Length());
    }
    EXPECT_LT(least, 10.0f);
    EXPECT_LE(most, 30.0f);
    EXPECT_GT(most, 20.0f);
}

TEST_F(Pfx, ATargetSendsEveryParticleTowardsItsPoint)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("GATHER");
    fx->EmitFrameParticles();
    for (zTParticle* p = fx->particles; p; p = p->next) {
        const zVEC3 to = zVEC3(0, 100, 500) - p->position;
        // The product is the dot product. Divided by the distance, it gives the speed towards the
        // target, and as launchSpeed is 1, a result of 1 confirms direction and speed together.
        EXPECT_NEAR(to * p->velocity / to.Length(), 1.0f, 5e-3f);     // the fast normalisation
    }
}

// All effects draw on one pool. HUGE asks for 5000 and gets 4096, after which another effect's
// burst yields nothing until particles are given back.
TEST_F(Pfx, ThePoolLendsAtMost4096Particles)
{
    LoadScript(kEffects);
    zCParticleFX* first = Make("HUGE");
    zCParticleFX* second = Make("BURST");
    first->EmitFrameParticles();
    EXPECT_EQ(first->CountLiveParticles(), 4096);
    EXPECT_EQ(zCParticleFX::GetNumFreeParticles(), 0);
    second->EmitFrameParticles();                               // the 4097th is not born
    EXPECT_EQ(second->CountLiveParticles(), 0);
    first->FreeAllParticles();
    EXPECT_EQ(zCParticleFX::GetNumFreeParticles(), 4096);
}

// Emission does not look at the lifetime, so five particles exist at first. Rendering removes them
// before it draws and returns them to the pool.
TEST_F(Pfx, TheDeadAreNeverDrawn)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("NOLIFE");
    fx->EmitFrameParticles();
    EXPECT_EQ(fx->CountLiveParticles(), 5);
    EXPECT_EQ(Frame(fx), 0);                                    // lifetime 0: gone before drawing
    EXPECT_EQ(fx->CountLiveParticles(), 0);
    EXPECT_EQ(zCParticleFX::GetNumFreeParticles(), 4096);
}

TEST_F(Pfx, EffectsFinishWhenNothingIsLeftUnlessKeptAlive)
{
    LoadScript(kEffects);
    zCParticleFX* burst = Make("NOLIFE");
    zCParticleFX* zero = Make("ZERO");
    zCParticleFX* kept = Make("ZERO");
    // Same script as the effect before it, so keepAlive alone makes the difference.
    kept->keepAlive = 1;
    zCParticleFX* flow = Make("FLOW");
    burst->EmitFrameParticles();
    Frame(burst);
    EXPECT_TRUE(burst->IsFinished());
    Frame(zero);
    EXPECT_TRUE(zero->IsFinished());                            // looping at rate 0
    for (int i = 0; i < 5; ++i)
        Frame(kept);
    EXPECT_FALSE(kept->IsFinished());
    // Fifty frames are two seconds, twice the length of the one-second key list, so without the
    // loop the emission would have ended.
    for (int i = 0; i < 50; ++i)
        Frame(flow);
    EXPECT_FALSE(flow->IsFinished());
    EXPECT_GT(flow->CountLiveParticles(), 0);
}

TEST_F(Pfx, EndingOneSharerLeavesTheOtherEmitting)
{
    LoadScript(kEffects);
    zCParticleFX* ended = Make("FLOW");
    zCParticleFX* going = Make("FLOW");
    ended->EndEmission();
    for (int i = 0; i < 3; ++i) {
        Frame(ended);
        Frame(going);
    }
    EXPECT_EQ(ended->CountLiveParticles(), 0);
    // Three frames at 100 * 0.04 = 4 particles. After 120 ms none has reached its lifetime of 200
    // ms.
    EXPECT_EQ(going->CountLiveParticles(), 12);
    ended->AssignEmitterByName("FLOW", 0);                      // a new assignment starts it again
    Frame(ended);
    EXPECT_EQ(ended->CountLiveParticles(), 4);
}

TEST_F(Pfx, NamesWithExtensionOrSmallLettersAssignOnePrototype)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("BURST");
    for (const char* name : {"FLOW.pfx", "flow", "FLOW"}) {
        // Going back to BURST in between keeps the FLOW of the round before from passing the
        // check.
        fx->AssignEmitterByName("BURST", 0);
        fx->AssignEmitterByName(name, 0);
        EXPECT_EQ(fx->GetEmitter(), zCParticleFX::FindEmitterProto("FLOW")) << name;
    }
    EXPECT_EQ(fx->GetVisualName(), "FLOW.pfx");
    // An unknown name leaves the current emitter in place.
    fx->AssignEmitterByName("UNKNOWN", 0);
    EXPECT_EQ(fx->GetEmitter()->name, "FLOW");
    zCParticleFX plain;
    EXPECT_EQ(plain.GetVisualName(), "");
}

TEST_F(Pfx, ParticlesDrawAsTrianglesShiftedWithClampedColours)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("TRI", zVEC3(0.0f, 0.0f, 1000.0f));
    fx->EmitFrameParticles();
    zTParticle* p = fx->particles;
    ASSERT_NE(p, nullptr);
    // Place and speed are set by hand, so the random launch has no part in the corners checked
    // below.
    p->position = zVEC3(0.0f, 0.0f, 1000.0f);
    p->velocity = zVEC3(0.0f);
    ASSERT_EQ(Frame(fx), 1);
    const zTPfxDraw& d = renderer.draws[0];
    EXPECT_EQ(d.numVert, 3);
    EXPECT_EQ(d.color.r, 255);                                  // 256 and 300 clamp, -4 is 0
    EXPECT_EQ(d.color.g, 255);
    EXPECT_EQ(d.color.b, 0);
    EXPECT_EQ(d.color.alpha, 255);
    EXPECT_EQ(d.light.r, 255);
    EXPECT_NEAR(d.invZ, 1.0f / 1000.0f, 1e-7f);
    EXPECT_LT(d.y[1], 240.0f);                                  // view-space up is screen up
    // Corners (x - 0.5 sx, y + 0.5 sy), (x + 1.5 sx, ...), (..., y - 1.5 sy) in view space.
    zCMesh* tri = zCParticleFX::GetTriMesh();
    // With sx = 10 and sy = 20 around x = 0, y = 0: -0.5 * 10 = -5, 0.5 * 20 = 10, 1.5 * 10 = 15
    // and -1.5 * 20 = -30. The camera sits at the origin looking along +z, so view space equals
    // world space. The triangle mesh is shared and holds the particle drawn last.
    EXPECT_EQ(tri->vertList[0]->position.x, -5.0f);
    EXPECT_EQ(tri->vertList[0]->position.y, 10.0f);
    EXPECT_EQ(tri->vertList[1]->position.x, 15.0f);
    EXPECT_EQ(tri->vertList[2]->position.y, -30.0f);
    EXPECT_EQ(tri->vertList[2]->position.z, 1000.0f);
}

// The rate of 5 makes about one particle due within the five frames, so the zero comes from the
// missing mesh. Such an effect does not count as finished either.
TEST_F(Pfx, AMeshShapeWithoutItsMeshDoesNothing)
{
    LoadScript("instance NOMESH (PFX_BASE) { emitRate = 5.0; emitRateKeysLoop = 1; shapeKind_S = \"MESH\";\n"
               "    shapeMesh_S = \"NOT_THERE.3DS\"; };\n");
    zCParticleFX* fx = Make("NOMESH");
    ASSERT_EQ(fx->GetEmitter()->shapeMesh, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Frame(fx), 0);
    EXPECT_EQ(fx->CountLiveParticles(), 0);
    EXPECT_FALSE(fx->IsFinished());
}

TEST_F(Pfx, ParticlesBehindTheCameraMoveUndrawn)
{
    LoadScript(kEffects);
    zCParticleFX* fx = Make("FALL", zVEC3(0.0f, 0.0f, -100.0f));
    fx->EmitFrameParticles();
    zTParticle* p = fx->particles;
    p->velocity = zVEC3(0.0f);
    EXPECT_EQ(Frame(fx), 0);
    EXPECT_EQ(Frame(fx), 0);
    // The first frame moves by speed 0 and then sets the speed to -0.001 * 40 = -0.04; the second
    // moves by -0.04 * 40 = -1.6. With gravity added first, the result would be -4.8.
    EXPECT_NEAR(p->position.y, -0.001f * 40.0f * 40.0f, 1e-4f); // gravity added after the first move
}

// ---- In a world: follow-ups, the vob's visual by name, collisions ----

class PfxWorld : public Pfx {
protected:
    zCWorld* world = nullptr;
    void SetUp() override
    {
        Pfx::SetUp();
        world = new zCWorld;
    }
    void TearDown() override
    {
        // The world goes before the base tear-down, as the vobs in it carry effects that need the
        // particle system.
        delete world;
        Pfx::TearDown();
    }
    zCParticleFX* InWorld(const char* name, const zVEC3& at = zVEC3(0.0f, 0.0f, 500.0f))
    {
        zCParticleFX* fx = Make(name, at);
        world->InsertVob(vobs.back());
        // Left in the list, the vob would be deleted twice, by the world and by the fixture.
        vobs.pop_back();                                        // the world owns it
        return fx;
    }
};

TEST_F(PfxWorld, AFollowUpStartsOnceAfterItsDelay)
{
    LoadScript(kEffects);
    zCParticleFX* fx = InWorld("LATER");
    const int before = zCParticleFX::GetNumEffects();
    // 24 frames make 960 ms, still short of the delay of 1000. The 25th reaches it, and the 30
    // frames afterwards show that the start is not repeated.
    for (int i = 0; i < 24; ++i)
        Frame(fx);
    EXPECT_EQ(zCParticleFX::GetNumEffects(), before);
    Frame(fx);                                                  // 25 frames of 40 ms: 1000 ms
    EXPECT_EQ(zCParticleFX::GetNumEffects(), before + 1);
    for (int i = 0; i < 30; ++i)
        Frame(fx);
    EXPECT_EQ(zCParticleFX::GetNumEffects(), before + 1);
    EXPECT_EQ(world->CountVobs(), 2);
}

// PING starts PONG and PONG starts PING, both without delay. If a new effect started its own
// follow-up within the same call, the chain would never end.
TEST_F(PfxWorld, FollowUpsThatNameEachOtherWaitAFrameEach)
{
    LoadScript(kEffects);
    zCParticleFX* fx = InWorld("PING");
    zframeClock.SetFrameTime(40.0f);
    fx->EmitFrameParticles();                                   // delay 0: at once, in a world
    EXPECT_EQ(zCParticleFX::GetNumEffects(), 2);
    fx->EmitFrameParticles();
    EXPECT_EQ(zCParticleFX::GetNumEffects(), 2);                // the new one's own waits a frame
    EXPECT_EQ(world->CountVobs(), 2);
}

TEST_F(PfxWorld, CollidingParticlesBounceOffTheLevelAndKeepTheirPlace)
{
    LoadScript("instance BOUNCE (PFX_BASE) { emitRate = 1.0; flightCollide = 1; lifeTime = 10000.0; };\n");
    zBspGridTree grid(world->bspTree, zBSP_MODE_INDOOR, 1);     // a room: floor at y 0, ceiling at 50
    // The tree is built by hand, so the world is marked as compiled by hand too.
    world->compiled = 1;
    zCParticleFX* fx = InWorld("BOUNCE", zVEC3(50.0f, 10.0f, 50.0f));
    fx->EmitFrameParticles();
    zTParticle* p = fx->particles;
    ASSERT_NE(p, nullptr);
    p->position = zVEC3(50.0f, 10.0f, 50.0f);
    p->velocity = zVEC3(0.0f, -1.0f, 0.5f);                     // 40 units down in a frame: the floor
    Frame(fx);
    // The step would end at y = 10 - 40 = -30, below the floor, so it is given up and the particle
    // stays put. The speed turns from (0, -1, 0.5) to (0, 0.6, 0.3), and the next frame climbs 0.6
    // * 40 = 24 to y = 34, still under the ceiling.
    EXPECT_EQ(p->position.y, 10.0f);
    EXPECT_EQ(p->position.z, 50.0f);
    EXPECT_NEAR(p->velocity.y, 0.6f, 1e-5f);                    // mirrored, at 0.6 of the speed
    EXPECT_NEAR(p->velocity.z, 0.3f, 1e-5f);
    Frame(fx);
    EXPECT_NEAR(p->position.y, 34.0f, 1e-3f);                   // free again
}

// An emitter given to a vob before the vob is placed: its box, and the
// vob's, follow the vob while it has no particles, so that the camera finds
// it where it is (a box left at the first place kept it undrawn, and an
// undrawn emitter never emits).
TEST_F(PfxWorld, WithoutParticlesTheBoxFollowsTheOwner)
{
    LoadScript(kEffects);
    zCVob* vob = new zCVob;
    vob->SetVisual("NOLIFE.PFX");
    ASSERT_NE(vob->visual, nullptr);
    world->InsertVob(vob);
    auto* fx = static_cast<zCParticleFX*>(vob->visual);
    ASSERT_EQ(fx->particles, nullptr);
    vob->SetWorldPosition(zVEC3(100.0f, 50.0f, 700.0f));
    const zVEC3 centre = vob->bbox3DWS.GetCenter();
    EXPECT_NEAR((centre - zVEC3(100.0f, 50.0f, 700.0f)).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR((fx->GetBBox3D().GetCenter() - zVEC3(100.0f, 50.0f, 700.0f)).Length(), 0.0f, 1e-3f);
    // The local box has to stay around the vob's own origin. If it took in the world position, the
    // vob's move would count twice.
    EXPECT_NEAR(vob->bbox3DLocal.GetCenter().Length(), 0.0f, 1e-3f);
}

TEST_F(PfxWorld, AVobShowingAnEffectByNameIsDeletedWhenItFinishes)
{
    LoadScript(kEffects);
    zBspGridTree grid(world->bspTree, zBSP_MODE_INDOOR, 2);
    world->compiled = 1;
    // The camera stands 145 units in front of the effect, in the same grid, so the world's render
    // pass reaches it.
    camVob->trafo = zMAT4::MakeTranslation(zVEC3(100, 50, 5));
    world->InsertVob(camVob);
    zCVob* vob = new zCVob;
    vob->trafo = zMAT4::MakeTranslation(zVEC3(100, 50, 150));
    vob->SetVisual("NOLIFE.PFX");
    ASSERT_NE(vob->visual, nullptr);
    EXPECT_EQ(vob->visual->visualKind, zVISUAL_KIND_PARTICLEFX);
    world->InsertVob(vob);
    auto* fx = static_cast<zCParticleFX*>(vob->visual);
    EXPECT_EQ(vob->ignoredByTraceRay, 1);
    fx->EmitFrameParticles();
    EXPECT_EQ(fx->CountLiveParticles(), 5);
    EXPECT_EQ(zCountParticleFXHook(), 1);
    {
        zCLogRecorder log;
        world->DumpStatus();                                    // "ZWORLD STATUS"
        EXPECT_TRUE(log.Contains("Num ParticleFX  : 1"));
    }
    // The camera's vob is counted as well. The render below deletes the effect's vob, so vob and
    // fx must not be used after it.
    const int vobsBefore = world->CountVobs();
    zframeClock.SetFrameTime(40.0f);
    world->Render(&camera);
    EXPECT_EQ(world->CountVobs(), vobsBefore - 1);
    EXPECT_EQ(zCountParticleFXHook(), 0);
    // The fixture deletes the camera's vob itself, so it has to leave the world before the world
    // is deleted.
    world->TakeOutVob(camVob);
}

} // namespace

namespace {

// The shipped effects for 300 frames of 40 ms from seed 1: the live
// particles, the draws and the pool's free records of every frame, against
// the checked-in trace (SKARBEL_UPDATE_GOLDEN=1 writes it anew).
TEST_F(Pfx, TheShippedEffectsRunAsTheirGoldenTrace)
{
    std::vector<std::string> files = {"PFX/PFX_WORLD.D", "PFX/PFX_MAGIC.D"};
    std::string instances;
    for (const std::string& f : files) {
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        instances += text.str();
    }
    LoadScript(instances);
    // Seeds again after loading, so random numbers drawn before this point cannot shift the trace.
    // The six effects share one generator, which makes their order part of the result.
    zSRand(1);
    const char* names[] = {"PFX_FIRE", "PFX_SMOKE", "PFX_SPELLGLOW", "ZSKYNIGHT1", "PFX_BLOOD", "PFX_WATERSPLASH"};
    std::vector<zCParticleFX*> fx;
    for (int i = 0; i < 6; ++i)
        fx.push_back(Make(names[i], zVEC3(float(i * 40 - 100), -20.0f, 400.0f + float(i * 50))));
    std::string trace;
    for (int frame = 0; frame < 300; ++frame) {
        // The last three effects are set off by hand at frames 0, 60, 120, 180 and 240, that is
        // every 2.4 seconds.
        if (frame % 60 == 0)
            for (int i = 3; i < 6; ++i)
                fx[size_t(i)]->EmitFrameParticles();            // the bursts, again and again
        zframeClock.SetFrameTime(40.0f);
        // Frame is not used here because it clears the draws for each effect, while the trace
        // needs the sum over all six.
        renderer.draws.clear();
        int live = 0;
        for (zCParticleFX* f : fx) {
            camera.MakeCurrent();
            zTRenderContext context;
            context.clipFlags = 0;
            f->Render(context);
            live += f->CountLiveParticles();
        }
        trace += std::to_string(frame) + " " + std::to_string(live) + " " + std::to_string(renderer.draws.size()) +
                 " " + std::to_string(zCParticleFX::GetNumFreeParticles()) + "\n";
    }
    const std::string path = std::string(SKARBEL_VISUAL_GOLDEN_DIR) + "/pfx_trace.txt";
    // Any value of the variable will do. The run is then marked as skipped, so a trace just
    // written does not pass as a check of itself.
    if (std::getenv("SKARBEL_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << trace;
        GTEST_SKIP() << "golden trace written";
    }
    // Read in binary, as it is written, so line ends stay the same. A file that cannot be opened
    // gives an empty text and the comparison fails.
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(trace, golden.str());
}

} // namespace
