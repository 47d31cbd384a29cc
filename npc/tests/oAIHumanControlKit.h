// ============================================================================
//  oAIHumanControlKit.h - what the tests of the player's swim, fight and
//  weapon keys share: a recording NPC, a recording spell book, the camera AI
//  with the shipped camera modes, and the key table
// ============================================================================
#pragma once

#include "oAIHuman.h"

#include <gtest/gtest.h>

#include "oItem.h"
#include "oWorld.h"
#include "z3d.h"
#include "oNpc.h"
#include "oSpellBookInterface.h"
#include "winInput.h"
#include "zAICamera.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParser.h"
#include "zSimAniTable.h"
#include "zTestSupport.h"
#include "zWorldClasses.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// An NPC that records what the human AI asks of it, one text per call.
class oCRecordingNpc : public oCNpc {
public:
    zCVob*          GetFocusVob() override { return focus; }
    bool            IsDead() override { return dead; }
    // Only attribute 6 comes from the test's field; every other index is answered by the real NPC.
    int             GetAttribute(int index) override { return index == 6 ? strength : oCNpc::GetAttribute(index); }
    int             GetNextFightMode(int, int) override { return nextFightMode; }
    void            StartPlundering(oCNpcInterface*) override { calls.push_back("PLUNDER"); }
    void            TurnToEnemy() override { calls.push_back("TURNTOENEMY"); }
    bool            HasAmmunition() override { return ammunition; }
    // Only the permission is recorded and no missile flies, so a test reads the aim decision from
    // "SHOOT 0" or "SHOOT 1".
    void            ShootMissile(int hitAllowed) override { calls.push_back("SHOOT " + std::to_string(hitAllowed)); }
    void            HandleAniEvent() override { calls.push_back("ANIEVENT"); }
    // The angles are the test's own, whatever vob is asked about, so aim limits can be tried
    // without placing anyone.
    void            GetAngles(zCVob*, float& azimuth, float& elevation) override
    {
        azimuth = angles[0];
        elevation = angles[1];
    }
    oCSpellBookInterface* GetSpellBook(int mode) override
    {
        // -1 stands for the current fight mode. Only mode 8 has a book, and a temporary one hides
        // the NPC's own: with both set, mode 8 gives tempBook, while mode 3 gives null.
        if (mode == -1)
            mode = GetFightMode();
        return mode == 8 ? (tempBook ? tempBook : magicBook) : nullptr;
    }
    void            SetTempSpellBook(oCSpellBookInterface* book) override
    {
        // Swaps the pointer only. The previous book is not deleted here, so its deletion shows in
        // the log only when other code does it.
        calls.push_back(book ? "TEMPBOOK" : "TEMPBOOK none");
        tempBook = book;
    }
    // The argument is a bit position, not a mask: runningSpells = 1 << 15 makes bit 15 report 1
    // and bit 14 report 0.
    bool            IsSpellRunning(int bit) override { return (runningSpells >> bit) & 1; }
    void            TakeSpell(int spellId) override { calls.push_back("TAKESPELL " + std::to_string(spellId)); }
    void            QueueTakeItemAlt(zCVob*) override { calls.push_back("TAKEITEMALT"); }
    // The Queue calls start no animation; the text keeps the name of the one asked for, as in
    // "AUTOHIT T_AT1".
    void            QueueWaterAttack(zCModelAniInst* ani) override { calls.push_back("WATERATTACK " + Name(ani)); }
    void            QueueAutoHit(zCModelAniInst* ani) override { calls.push_back("AUTOHIT " + Name(ani)); }
    void            QueueAcidAttack(oCNpcInterface*, zCModelAniInst* ani) override { calls.push_back("ACID " + Name(ani)); }
    void            QueueParade(oCNpcInterface*) override { calls.push_back("PARADE"); }
    void            QueueChooseNextWeapon(int step) override { calls.push_back("NEXTWEAPON " + std::to_string(step)); }
    void            QueueDrawWeapon2() override { calls.push_back("DRAWWEAPON2"); }
    void            QueueRemoveWeapon2() override { calls.push_back("REMOVEWEAPON2"); }

    // A null instance, or one without a prototype, gives "none", so a call with an empty animation
    // slot is still recorded.
    static std::string Name(const zCModelAniInst* ani)
    {
        return ani && ani->protoAni ? std::string(ani->protoAni->aniName.c_str()) : "none";
    }
    // Compares whole texts, arguments included: "SHOOT 1" does not count a "SHOOT 0".
    int             Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

    // In call order and never cleared here; a test that runs several cases on one NPC clears it
    // between them.
    std::vector<std::string> calls;
    zCVob*          focus = nullptr;
    bool            dead = false;
    int             strength = 0;                               // attribute 6
    bool            ammunition = true;
    float           angles[2] = { 0.0f, 0.0f };
    int             nextFightMode = 1;
    int             runningSpells = 0;
    // This class deletes neither book; whoever sets one sees to its lifetime.
    oCSpellBookInterface* magicBook = nullptr;
    oCSpellBookInterface* tempBook = nullptr;
};

// A spell book that records its calls into a log it shares with its owner's
// test; its destruction is recorded too.
class oCRecordingSpellBook : public oCSpellBookInterface {
public:
    // The log is held by reference and must outlive the book, because the destructor still writes
    // to it.
    explicit        oCRecordingSpellBook(std::vector<std::string>& log) : log(log) {}
                    ~oCRecordingSpellBook() override { log.push_back("BOOK deleted"); }
    // Opens at once, without an animation phase; animating changes only when a test sets it.
    void            Open() override { log.push_back("BOOK open"); open = 1; }
    void            Close(int putAway) override { log.push_back("BOOK close " + std::to_string(putAway)); open = 0; }
    int             IsOpen() override { return open; }
    int             IsAnimating() override { return animating; }
    void            NextSpell() override { log.push_back("BOOK next"); }
    void            PrevSpell() override { log.push_back("BOOK prev"); }
    int             GetSelectedSpellID() override { return spellId; }
    // The caster is ignored; the text only tells whether there was a target.
    void            Setup(zCVob*, zCVob* target) override { log.push_back(target ? "BOOK setup target" : "BOOK setup"); }
    void            Invest() override { log.push_back("BOOK invest"); }
    void            Cast() override { log.push_back("BOOK cast"); }

    std::vector<std::string>& log;
    int             open = 0;
    int             animating = 0;
    int             spellId = 1;
};

// Classes, statics, keys and the camera AI with the shipped camera modes.
class oCAIHumanControlTest : public ::testing::Test {
protected:
    oCAIHumanControlTest()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList())
    {
        // These statics outlast a single test, so they are reset here as well as in the
        // destructor, whatever ran before.
        oCAIHuman::ResetStatics();
        zCAICamera::ResetStatics();
        winResetInput();
        // At 40 ms a frame, 25 frames make one second and 80 frames 3.2 s.
        zframeClock.frameTimeFloat = 40.0f;
        const std::filesystem::path data = std::filesystem::path(SKARBEL_DATA_DIR) / "scripts/CAMERA";
        camScriptParser = new zCScriptParser(100);
        // The classes come before the modes that are instances of them. The newline keeps the last
        // line of one script from running into the first of the next.
        camScriptParser->ParseText((ReadFile(data / "CAMERA_CLASSES.D") + "\n" + ReadFile(data / "CAMERA_MODES.D")).c_str(),
                                   "CAMTEST.D");
        camScriptParser->Link();
        cam = new zCAICamera;
    }
    ~oCAIHumanControlTest() override
    {
        // Deleted in the body, while the registered classes still exist: the registrations are
        // members and go only after it.
        delete cam;
        winResetInput();
        zframeClock.frameTimeFloat = 0.0f;
        // The player is a global pointer, and left set it could lead the next test to an NPC
        // already deleted.
        oCNpc::player = nullptr;
        ResetFocusModes();
        zCAICamera::ResetStatics();
        oCAIHuman::ResetStatics();
        oCAniCtrl_Human::ResetStatics();
    }

    static std::string ReadFile(const std::filesystem::path& path)
    {
        // A file that cannot be opened gives an empty string and no error, so a wrong path shows
        // up only later, as missing script content.
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // An NPC whose model has exactly these animations, bound to its human
    // AI, which sees the test's camera.
    oCRecordingNpc* MakeNpc(const std::vector<std::string>& names, zCWorld* into = nullptr,
                            const zVEC3& at = zVEC3(0.0f))
    {
        // Without a world the NPC belongs to the caller, who deletes it.
        auto* npc = new oCRecordingNpc;
        // The model is set before the AI is bound, so that Init finds the NPC with its visual in
        // place.
        npc->SetVisual(zSimMakeAniModel(names));
        if (into)
            into->InsertVob(npc);                               // the world's to delete
        npc->SetWorldPosition(at);
        auto* ai = new oCAIHuman;
        npc->humanAI = ai;
        ai->Init(npc);
        // A plain copy of the pointer: a test that replaces cam must set cameraAI again on each AI
        // it goes on using.
        ai->cameraAI = cam;
        return npc;
    }
    // The NPC must still have its human AI; Model, Play and Active go through it and check
    // nothing.
    static oCAIHuman* AI(oCNpc* npc) { return npc->humanAI; }
    static zCModel* Model(oCNpc* npc) { return npc->humanAI->model; }
    static void Play(oCNpc* npc, const char* name) { Model(npc)->StartAni(name, zCModel::zMDL_STARTANI_DEFAULT); }
    static bool Active(oCNpc* npc, const char* name) { return Model(npc)->IsAniActiveByName(name) != 0; }

    // Exactly these keys down.
    static void Keys(std::initializer_list<int> down)
    {
        // Everything is cleared first, so calls do not add up: Keys({}) releases all keys, and a
        // key held over two frames must be named in both calls.
        std::fill(std::begin(WinKeyState), std::end(WinKeyState), 0);
        for (int code : down)
            WinKeyState[code] = 1;
    }

    // Built in this order, before the constructor's body makes any object, and undone in reverse.
    zCClassRegistration foundation, render, world, gameBase, character, items, npcs;
    zCAICamera*     cam = nullptr;
};
