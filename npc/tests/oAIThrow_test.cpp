// ============================================================================
//  oAIThrow_test.cpp - what flies: thrown vobs and characters, torches,
//  drops, the thrown creature, arrows; their archives and bad savegames
// ============================================================================
#include "oNpcHandKit.h"

#include <gtest/gtest.h>

#include "oAIArrow.h"
#include "oAIDrop.h"
#include "oAIThrow.h"
#include "oMob.h"
#include "zArchiver.h"
#include "zDecal.h"
#include "zBuffer.h"
#include "zCamera.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zSimLevel.h"
#include "zVobRigidBody.h"
#include "zArchiveRoundTrip.h"
#include "zScratchRoot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// One frame of a vob's own pass at a fixed frame time; false when the vob
// asked to be deleted (it is gone then).
bool Frame(zCVob* vob, float ms)
{
    zframeClock.SetFrameTime(ms);
    int deleteRequested = 0;
    vob->BeginMovement();
    if (zCAIBase* running = vob->ai) {
        running->DoAI(vob, deleteRequested);
        zCAIBase::ReleaseIfEnded(vob, running);
    }
    vob->EndMovement();
    if (deleteRequested) {
        delete vob;
        return false;
    }
    return true;
}

// A collision report against one polygon of the material, or another vob.
struct oTReport {
    zCPolygon poly;
    zCArray<zCPolygon*> polys;
    zTCollisionReport report;
    explicit oTReport(zCMaterial* material)
    {
        poly.material = material;
        polys.Append(&poly);
        report.kind = 0;
        report.polyList = &polys;
    }
    ~oTReport() { poly.material = nullptr; }                    // the level's: not the polygon's to release
    explicit oTReport(zCVob* other)
    {
        report.kind = 1;
        report.otherVob = other;
    }
    void Hit(zCAIBase* ai)
    {
        int restart = 0;
        ai->OnCollision(report, restart);
    }
};

class oCThrowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.ok);
        npc = w.MakeNpc("ARCHER", zVEC3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        zframeClock.SetFrameTime(0.0f);
        npc->Disable();
        delete npc;
    }

    // A ground of the level and an archer on it at the origin.
    oCNpc* ThrowerOnGround(zCSimLevel& level)
    {
        level.Ground(-3000.0f, -3000.0f, 3000.0f, 3000.0f, 0.0f);
        level.Compile();
        oCNpc* thrower = w.MakeNpc("ARCHER", zVEC3(0.0f, 100.0f, 0.0f));
        thrower->Disable();
        thrower->Enable(0.0f, 100.0f, 0.0f, nullptr, &level.world);
        return thrower;
    }

    oCItem* Loose(const char* instance, const zVEC3& at)
    {
        auto* item = new oCItem(w.Index(instance), 1);
        item->InsertInWorld(at, nullptr, &w.kit.world);
        return item;
    }

    oCHandWorld w;
    oCNpc* npc = nullptr;
};

} // namespace

// A thrown item sounds and makes noise but hurts no one; a thrown mob hits
// each character once; the thrower is passed through; at rest it ends.
TEST_F(oCThrowTest, ThrownItemsMakeNoiseAndMobsHitOnce)
{
    oCNpc* victim = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 300.0f));
    oCItem* apple = Loose("APPLE", zVEC3(0.0f, 0.0f, 50.0f));
    ASSERT_TRUE(npc->ThrowVob(apple, 600.0f));
    auto* ai = dynamic_cast<oCAIThrow*>(apple->ai);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->CanCollideWith(npc), 0);
    EXPECT_EQ(ai->CanCollideWith(victim), 1);
    EXPECT_TRUE(apple->physicsEnabled);
    EXPECT_TRUE(apple->rigidBody->gravityOn);
    EXPECT_TRUE(apple->cdStatic);
    EXPECT_TRUE(apple->cdDyn);
    EXPECT_NEAR(apple->rigidBody->velocity.Length(), 600.0f, 0.01f);
    oTReport(victim).Hit(ai);
    oTReport(victim).Hit(ai);
    EXPECT_EQ(victim->hitsReceived, 0);
    EXPECT_EQ(w.noises, 2);
    oTReport(npc).Hit(ai);
    EXPECT_EQ(w.noises, 2) << "the thrower makes no noise";

    EXPECT_TRUE(Frame(apple, 20.0f));
    EXPECT_EQ(apple->ai, ai) << "still flying";
    apple->EnablePhysics(false);
    EXPECT_TRUE(Frame(apple, 20.0f));
    EXPECT_EQ(apple->ai, nullptr) << "at rest: ended and freed";
    EXPECT_EQ(apple->sleepMode, zVOB_SLEEPING);

    auto* crate = new oCMob;
    crate->vobType = zVOB_TYPE_MOB;
    oScriptBound::InsertAtOrigin(&w.kit.world, crate, nullptr);
    auto* mobAI = new oCAIThrow;
    crate->ai = mobAI;
    mobAI->Init(crate, npc);
    oTReport(victim).Hit(mobAI);
    oTReport(victim).Hit(mobAI);
    EXPECT_EQ(victim->hitsReceived, 1) << "once per throw";
    w.kit.world.RemoveVob(crate);
    crate->Release();
    victim->Disable();
    delete victim;
}

// A thrown character flies until its first collision: the one it hits gets
// a blow, and its own AI comes back.
TEST_F(oCThrowTest, AThrownCharacterLandsOnItsFirstCollision)
{
    oCNpc* flyer = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 80.0f));
    oCNpc* victim = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 400.0f));
    zCAIBase* human = flyer->ai;
    ASSERT_TRUE(npc->ThrowVob(flyer, 400.0f));
    EXPECT_EQ(flyer->collisionClass, 2);
    zCAIBase* flight = flyer->ai;
    flyer->BeginMovement();
    oTReport(victim).Hit(flight);
    flyer->EndMovement();
    EXPECT_TRUE(zCAIBase::ReleaseIfEnded(flyer, flight));
    EXPECT_EQ(victim->hitsReceived, 1);
    EXPECT_EQ(flyer->ai, human);
    EXPECT_EQ(flyer->collisionClass, 1);
    victim->Disable();
    delete victim;
    flyer->Disable();
    delete flyer;
}

// Torches: burnTime 0 goes out on the first frame and becomes the burnt
// torch, the same object; a torch vob that is no item burns 30 s.
TEST_F(oCThrowTest, TorchesBurnOut)
{
    oCItem* torch = Loose("TORCH", zVEC3(0.0f, 0.0f, 100.0f));
    torch->block.burnTime = 0;
    ASSERT_TRUE(npc->ThrowVob(torch, 100.0f));
    auto* ai = dynamic_cast<oCAITorch*>(torch->ai);
    ASSERT_NE(ai, nullptr);
    EXPECT_FALSE(torch->cdStatic || torch->cdDyn) << "a torch passes through while held";
    EXPECT_TRUE(Frame(torch, 10.0f));
    EXPECT_EQ(ai->removed, 1);
    EXPECT_EQ(torch->GetInstanceName(), "TORCHBURNED");
    EXPECT_EQ(torch->homeWorld, &w.kit.world);
    EXPECT_TRUE(torch->cdStatic && torch->cdDyn) << "not in the thrower's hand";

    auto* stick = new zCVob;
    oScriptBound::InsertAtOrigin(&w.kit.world, stick, nullptr);
    auto* burning = new oCAITorch;
    stick->ai = burning;
    burning->Init(stick, npc);
    EXPECT_FLOAT_EQ(burning->timeLeft, 30000.0f);
    stick->EnablePhysics(false);
    for (int i = 0; i < 299; i++)
        ASSERT_TRUE(Frame(stick, 100.0f));
    EXPECT_EQ(stick->ai, burning) << "29.9 s";
    EXPECT_TRUE(Frame(stick, 100.0f));
    EXPECT_EQ(stick->ai, nullptr) << "out at 30 s, at rest: ended";
    w.kit.world.RemoveVob(stick);
    stick->Release();
}

// A torch under water within 1000 goes out at once.
TEST_F(oCThrowTest, WaterAboveATorchPutsItOut)
{
    zCSimLevel level;
    level.Ground(-2000.0f, -2000.0f, 2000.0f, 2000.0f, -100.0f);
    level.WaterSurface(-2000.0f, -2000.0f, 2000.0f, 2000.0f, 600.0f);
    level.Compile();
    oCNpc* diver = w.MakeNpc("ARCHER", zVEC3(0.0f, 0.0f, 0.0f));
    diver->Disable();
    diver->Enable(0.0f, 0.0f, 0.0f, nullptr, &level.world);
    auto* torch = new oCItem(w.Index("TORCH"), 1);
    torch->InsertInWorld(zVEC3(0.0f, 0.0f, 50.0f), nullptr, &level.world);
    ASSERT_TRUE(diver->ThrowVob(torch, 0.0f));
    auto* ai = dynamic_cast<oCAITorch*>(torch->ai);
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(Frame(torch, 10.0f));
    EXPECT_EQ(ai->removed, 1);
    EXPECT_EQ(ai->timeLeft, 0.0f);
    EXPECT_EQ(torch->GetInstanceName(), "TORCHBURNED");
    delete torch;                                               // with its AI, out of the level
    diver->Disable();
    delete diver;
}

// Arrows: into wood 35 deep, fading 1, 0.5, 0 over 20 s, then gone; a hit
// character gets one blow and the arrow is gone the next frame.
TEST_F(oCThrowTest, ArrowsStickInWoodFadeAndHitOnce)
{
    zCSimLevel level;
    oCItem* arrow = Loose("ARROW", zVEC3(0.0f, 100.0f, 0.0f));
    auto* ai = new oCAIArrow;
    arrow->ai = ai;
    ai->Init(arrow, npc, nullptr);
    const zVEC3 direction = arrow->GetWorldRightVector() * -1.0f;
    EXPECT_NEAR((arrow->rigidBody->velocity - direction * 2500.0f).Length(), 0.0f, 0.01f);
    const zVEC3 before = arrow->GetWorldPosition();
    oTReport(level.Wood()).Hit(ai);
    EXPECT_FALSE(arrow->physicsEnabled);
    EXPECT_FALSE(arrow->cdStatic || arrow->cdDyn);
    EXPECT_NEAR((arrow->GetWorldPosition() - before - direction * 35.0f).Length(), 0.0f, 0.01f);
    EXPECT_EQ(ai->timeLeft, 1.0f);
    EXPECT_EQ(ai->startDustFX, 1);
    const struct { float ms; float alpha; } fade[] = {{0.0f, 1.0f}, {10000.0f, 0.5f}, {9999.0f, 0.0f}};
    for (const auto& step : fade) {
        ASSERT_TRUE(Frame(arrow, step.ms));
        EXPECT_NEAR(arrow->visualAlpha, step.alpha, 0.001f) << step.ms;
    }
    EXPECT_TRUE(arrow->visualAlphaEnabled);
    EXPECT_FALSE(Frame(arrow, 2.0f)) << "faded out: deleted";

    oCNpc* victim = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 500.0f));
    oCItem* second = Loose("ARROW", zVEC3(0.0f, 100.0f, 0.0f));
    auto* shot = new oCAIArrow;
    second->ai = shot;
    shot->Init(second, npc, victim);
    EXPECT_NEAR(second->rigidBody->velocity.z, 2500.0f, 0.01f) << "at the target";
    oTReport(victim).Hit(shot);
    EXPECT_EQ(victim->hitsReceived, 1);
    EXPECT_EQ(shot->CanCollideWith(victim), 0) << "never twice";
    EXPECT_FALSE(second->cdDyn);
    EXPECT_FALSE(Frame(second, 10.0f)) << "gone the frame after its hit";
    victim->Disable();
    delete victim;
}

// The gobbo flies at most 2000 (untargeted 1000) and lands on its first
// collision: program state 0, its own AI again; the landing shakes a camera
// within 10000 (three quarters of (10, 30, 10) at 5000, for a second).
TEST_F(oCThrowTest, TheGobboFliesAtMost2000)
{
    zCVob eye;
    zCRenderCamera camera;
    camera.SetVob(&eye);
    oCNpc* gobbo = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 60.0f));
    oCNpc* target = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 5060.0f));
    zCAIBase* human = gobbo->ai;
    auto* flight = new oCAIGobboFlies;
    gobbo->ai = flight;
    flight->Init(gobbo, npc, target);
    EXPECT_FLOAT_EQ(flight->lastSpeed, oCNpcInterface::oThrowVelocity(2300.0f, 35.0f));
    EXPECT_EQ(flight->CanCollideWith(npc), 0);
    flight->Init(gobbo, npc, nullptr);
    EXPECT_FLOAT_EQ(flight->lastSpeed, oCNpcInterface::oThrowVelocity(1300.0f, 35.0f));
    const zVEC3 v = gobbo->rigidBody->velocity;
    EXPECT_NEAR(std::atan2(v.y, v.z) * 57.29578f, 35.0f, 0.01f);
    EXPECT_EQ(gobbo->collisionClass, 2);

    eye.trafoOSToWS = zMAT4::MakeTranslation(gobbo->GetWorldPosition() + zVEC3(0.0f, 3000.0f, 4000.0f));
    zCRenderCamera::activeCam = &camera;
    gobbo->BeginMovement();
    oTReport(target).Hit(flight);
    gobbo->EndMovement();
    zCRenderCamera::activeCam = nullptr;
    EXPECT_FLOAT_EQ(camera.shakeFactor, 1.0f);
    EXPECT_NEAR(camera.shakeAmplitude.x, 7.5f, 1e-3f);
    EXPECT_NEAR(camera.shakeAmplitude.y, 22.5f, 1e-3f);
    EXPECT_NEAR(camera.shakeAmplitude.z, 7.5f, 1e-3f);
    EXPECT_FLOAT_EQ(camera.shakeRate, 0.001f);
    EXPECT_TRUE(zCAIBase::ReleaseIfEnded(gobbo, flight));
    EXPECT_EQ(gobbo->ai, human);
    EXPECT_EQ(gobbo->collisionClass, 1);
    EXPECT_EQ(gobbo->GetProgramState(), 0);
    target->Disable();
    delete target;
    gobbo->Disable();
    delete gobbo;
}

// ---- Archives ----------------------------------------------------------------------------------------------------
namespace {

std::string Write(zCObject* object, int mode)
{
    zCArchiver arc;
    arc.OpenWriteBuffer(mode);
    arc.WriteObject("ai", object);
    zCBuffer* buffer = arc.GetBuffer();
    std::string bytes(reinterpret_cast<const char*>(buffer->data), buffer->usedSize);
    arc.Close();
    return bytes;
}

zCObject* Read(const std::string& bytes)
{
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size() + 1]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    zCBuffer buffer(block.get(), uint32_t(bytes.size()));
    zCArchiver arc;
    if (!arc.OpenBuffer(&buffer))
        return nullptr;
    zCObject* object = arc.ReadObject("ai", nullptr);
    arc.Close();
    return object;
}

} // namespace

// Every class goes through both forms with its ignore list reversed and its
// numbers kept; the property form writes nothing of it.
TEST_F(oCThrowTest, ArchivesKeepTheFlightAndReverseTheIgnoreList)
{
    oCItem* a = Loose("APPLE", zVEC3(0.0f));
    oCItem* b = Loose("LOAF", zVEC3(0.0f));
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        auto* torch = new oCAITorch;
        torch->ignoreVobs.Insert(a);
        torch->ignoreVobs.Insert(b);                            // b first, a second
        torch->timeLeft = 1234.5f;
        torch->removed = 1;
        const std::string bytes = Write(torch, mode);
        delete torch;
        auto* read = dynamic_cast<oCAITorch*>(Read(bytes));
        ASSERT_NE(read, nullptr) << mode;
        ASSERT_EQ(read->ignoreVobs.GetCount(), 2);
        auto* first = dynamic_cast<oCItem*>(read->ignoreVobs.Get(0));
        auto* second = dynamic_cast<oCItem*>(read->ignoreVobs.Get(1));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetInstanceName(), "APPLE") << "reversed";
        EXPECT_EQ(second->GetInstanceName(), "LOAF");
        EXPECT_FLOAT_EQ(read->timeLeft, 1234.5f);
        EXPECT_EQ(read->removed, 1);
        zCVob::ReleaseObjectsReadAside();
        EXPECT_EQ(read->ignoreVobs.GetCount(), 0) << "the copies read went: forgotten";
        read->Release();
    }
    const struct { const char* name; zCAIBase* (*make)(); } classes[] = {
        {"oCAIThrow", [] { return static_cast<zCAIBase*>(new oCAIThrow); }},
        {"oCAIThrowNpc", [] { return static_cast<zCAIBase*>(new oCAIThrowNpc); }},
        {"oCAIDrop", [] { auto* d = new oCAIDrop; d->timeLeft = 7.0f; d->collision = 1; return static_cast<zCAIBase*>(d); }},
        {"oCAIGobboFlies", [] { auto* g = new oCAIGobboFlies; g->collision = 1; return static_cast<zCAIBase*>(g); }},
        {"oCAIArrow", [] { auto* r = new oCAIArrow; r->timeLeft = 0.25f; r->startDustFX = 1; return static_cast<zCAIBase*>(r); }},
    };
    for (const auto& c : classes)
        for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
            zCAIBase* ai = c.make();
            const std::string bytes = Write(ai, mode);
            zCObject* read = Read(bytes);
            ASSERT_NE(read, nullptr) << c.name;
            EXPECT_EQ(std::string(read->GetClassDef()->GetClassName()), c.name);
            if (auto* d = dynamic_cast<oCAIDrop*>(read)) {
                EXPECT_EQ(d->timeLeft, 7.0f);
                EXPECT_EQ(d->collision, 1);
            }
            if (auto* g = dynamic_cast<oCAIGobboFlies*>(read)) {
                EXPECT_EQ(g->collision, 1);
            }
            if (auto* r = dynamic_cast<oCAIArrow*>(read)) {
                EXPECT_EQ(r->timeLeft, 0.25f);
                EXPECT_EQ(r->startDustFX, 1);
            }
            read->Release();
            ai->Release();
        }
    auto* torch = new oCAITorch;
    torch->timeLeft = 5.0f;
    const std::string props = Write(torch, zARC_MODE_ASCII_PROPS);
    EXPECT_EQ(props.find("timeLeft"), std::string::npos);
    torch->Release();
    w.kit.world.RemoveVob(a);
    a->Release();
    w.kit.world.RemoveVob(b);
    b->Release();
}

// Bad savegames: counts beyond the entries or below 0, a NaN time: reported, defaults kept; an AI without its vob ends.
TEST_F(oCThrowTest, BadSavegameEntriesAreReportedAndAVoblessAIEnds)
{
    auto* torch = new oCAITorch;
    torch->timeLeft = std::numeric_limits<float>::quiet_NaN();
    std::string bytes = Write(torch, zARC_MODE_ASCII);
    torch->Release();
    const size_t count = bytes.find("ignoreVobNr=int:0");
    ASSERT_NE(count, std::string::npos);
    for (const char* bad : {"ignoreVobNr=int:5", "ignoreVobNr=int:-3"}) {
        std::string text = bytes;
        text.replace(count, std::strlen("ignoreVobNr=int:0"), bad);
        w.log.Clear();
        auto* read = dynamic_cast<oCAITorch*>(Read(text));
        ASSERT_NE(read, nullptr) << bad;
        EXPECT_EQ(read->ignoreVobs.GetCount(), 0);
        EXPECT_TRUE(w.log.Contains("ignoreVobNr")) << bad;
        EXPECT_TRUE(w.log.Contains("timeLeft is no number"));
        EXPECT_EQ(read->timeLeft, 0.0f) << "the default kept";

        auto* holder = new zCVob;
        holder->ai = read;
        EXPECT_TRUE(Frame(holder, 10.0f));
        EXPECT_EQ(holder->ai, nullptr) << "nothing to burn: ended";
        holder->Release();
        zCVob::ReleaseObjectsReadAside();
    }
}

// Through the world's own pass: a thrown item flies, lands on the ground of
// a level and comes to rest; its AI ends inside the pass and is freed there.
TEST_F(oCThrowTest, AThrowLandsInALevelAndTheWorldFreesItsAI)
{
    zCSimLevel level;
    oCNpc* thrower = ThrowerOnGround(level);
    auto* apple = new oCItem(w.Index("APPLE"), 1);
    auto* look = new zCDecal;                                   // a visual with a box, so that it collides
    look->SetDim(5.0f, 5.0f);
    apple->SetVisual(look);
    apple->InsertInWorld(zVEC3(0.0f, 150.0f, 0.0f), nullptr, &level.world);
    ASSERT_TRUE(thrower->ThrowVob(apple, 400.0f));
    ASSERT_NE(dynamic_cast<oCAIThrow*>(apple->ai), nullptr);
    zframeClock.SetFrameTime(20.0f);
    int frames = 0;
    for (; frames < 1000 && apple->ai; frames++)
        apple->DoFrameActivity();
    EXPECT_EQ(apple->ai, nullptr) << "ended and freed within " << frames << " frames";
    EXPECT_GT(frames, 10) << "a flight, not a drop";
    EXPECT_GT(apple->GetWorldPosition().z, 100.0f) << "it flew ahead";
    EXPECT_GT(apple->GetWorldPosition().y, -1.0f) << "on the ground, not through it";
    delete apple;
    thrower->Disable();
    delete thrower;
}

// A savegame written mid-flight and read into the world again: the thrown
// item, the dropped one, the arrow and a burning torch thrown go on exactly
// as the run that was never saved (position and rotation each frame).
TEST_F(oCThrowTest, ASavegameMidFlightResumesTheUnsavedRunsTrace)
{
    zCScratchRoot root("skarbel-flight");
    zCClassRegistration npcAI(zGetNpcAIClassList());            // the thrower is written along: its command queue
    zCSimLevel level;
    oCNpc* thrower = ThrowerOnGround(level);
    enum { THROWN, DROPPED, ARROW, TORCH };
    const char* names[] = { "oCAIThrow", "oCAIDrop", "oCAIArrow", "oCAITorch" };
    constexpr int kFrames = 120;
    // The trace of one flight; saved at `saveAt` (-1: never).
    auto fly = [&](int kind, int saveAt) {
        auto* thing = new oCItem(w.Index(kind == ARROW ? "ARROW" : kind == TORCH ? "TORCH" : "APPLE"), 1);
        auto* look = new zCDecal;
        look->SetDim(5.0f, 5.0f);
        thing->SetVisual(look);
        thing->InsertInWorld(zVEC3(0.0f, 150.0f, 0.0f), nullptr, &level.world);
        if (kind == THROWN) {
            EXPECT_TRUE(thrower->ThrowVob(thing, 400.0f));
        } else if (kind == DROPPED) {
            EXPECT_TRUE(thrower->DropVob(thing));
        } else if (kind == TORCH) {
            auto* ai = new oCAITorch;
            thing->ai = ai;
            ai->Init(thing, thrower);
            ai->Throw(300.0f, 30.0f);
        } else {
            auto* ai = new oCAIArrow;
            thing->ai = ai;
            zMAT4 trafo = zMAT4::MakeRotationDeg(zVEC3(0, 1, 0), -90.0f) * zMAT4::MakeRotationDeg(zVEC3(0, 0, 1), 20.0f);
            trafo.SetTranslation(zVEC3(0.0f, 150.0f, 60.0f));
            ai->InitWithTrafo(thing, thrower, trafo);
        }
        std::vector<std::string> trace;
        zframeClock.SetFrameTime(20.0f);
        for (int f = 0; f < kFrames && thing; f++) {
            if (f == saveAt) {
                EXPECT_NE(thing->ai, nullptr) << names[kind] << ": still flying when saved";
                thing->SetVisual(nullptr);                      // the test's decal is not archived: the copy gets one
                std::unique_ptr<oCItem> back = zArchiveFileRoundTrip<oCItem>(thing, "FLIGHT.SAV", zARC_MODE_BINARY, 1);
                if (!back) {
                    ADD_FAILURE() << names[kind] << ": not read back";
                    break;
                }
                // deleting takes it out of the world
                delete thing;
                thing = back.release();
                auto* same = new zCDecal;
                same->SetDim(5.0f, 5.0f);
                thing->SetVisual(same);
                level.world.InsertVob(thing);
                zCVob::ReleaseObjectsReadAside();                // the thrower's copy read along
                EXPECT_NE(thing->ai, nullptr) << names[kind];
            }
            const bool flying = thing->ai != nullptr;
            thing->DoFrameActivity();
            const zVEC3 p = thing->GetWorldPosition(), r = thing->GetWorldRightVector();
            char line[160];
            std::snprintf(line, sizeof line, "%d %.2f %.2f %.2f %.3f %.3f %.3f %d", f, p.x, p.y, p.z, r.x, r.y, r.z,
                          flying ? 1 : 0);
            trace.push_back(line);
        }
        if (thing) {
            // deleting takes it out of the world
            delete thing;
        }
        return trace;
    };
    for (int kind : { THROWN, DROPPED, ARROW, TORCH }) {
        const std::vector<std::string> unsaved = fly(kind, -1);
        const std::vector<std::string> saved = fly(kind, 5);
        ASSERT_EQ(saved.size(), unsaved.size()) << names[kind];
        for (size_t i = 0; i < saved.size(); i++)
            ASSERT_EQ(saved[i], unsaved[i]) << names[kind] << " frame " << i;
    }
    thrower->Disable();
    delete thrower;
}

// A character thrown and saved mid-flight is read back still flying: the
// flight's AI runs on, its own human AI waits aside with the velocity read
// (binding it gives the body a character's mass), and it flies the unsaved
// run's path to its landing, which hands its own AI back.
TEST_F(oCThrowTest, ACharacterSavedMidFlightFliesOnToItsLanding)
{
    zCScratchRoot root("skarbel-flight-npc");
    zCClassRegistration npcAI(zGetNpcAIClassList());
    zCSimLevel level;
    oCNpc* thrower = ThrowerOnGround(level);
    constexpr int kFrames = 40;
    auto fly = [&](int saveAt) {
        oCNpc* flyer = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 80.0f));
        flyer->Disable();
        flyer->Enable(0.0f, 100.0f, 80.0f, nullptr, &level.world);
        EXPECT_TRUE(thrower->ThrowVob(flyer, 300.0f));
        std::vector<std::string> trace;
        zframeClock.SetFrameTime(20.0f);
        for (int f = 0; f < kFrames; f++) {
            if (f == saveAt) {
                std::unique_ptr<oCNpc> back = zArchiveFileRoundTrip<oCNpc>(flyer, "FLIGHT.SAV", zARC_MODE_BINARY, 1);
                if (!back) {
                    ADD_FAILURE() << "not read back";
                    break;
                }
                flyer->Disable();
                delete flyer;
                flyer = back.release();
                level.world.InsertVob(flyer);
                zCVob::ReleaseObjectsReadAside();
                EXPECT_NE(dynamic_cast<oCAIThrowNpc*>(flyer->ai), nullptr) << "still flying";
                EXPECT_NE(flyer->humanAI, nullptr) << "its own AI aside";
                EXPECT_NE(static_cast<zCAIBase*>(flyer->humanAI), flyer->ai);
            }
            const bool flying = flyer->ai && flyer->ai != flyer->humanAI;
            flyer->DoFrameActivity();
            const zVEC3 p = flyer->GetWorldPosition();
            char line[120];
            std::snprintf(line, sizeof line, "%d %.2f %.2f %.2f %d", f, p.x, p.y, p.z, flying ? 1 : 0);
            trace.push_back(line);
        }
        flyer->Disable();
        delete flyer;
        return trace;
    };
    const std::vector<std::string> unsaved = fly(-1);
    const std::vector<std::string> saved = fly(4);
    ASSERT_EQ(saved.size(), unsaved.size());
    for (size_t i = 0; i < saved.size(); i++)
        EXPECT_EQ(saved[i], unsaved[i]) << "frame " << i;
    thrower->Disable();
    delete thrower;
}
