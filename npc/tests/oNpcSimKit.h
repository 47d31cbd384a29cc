// ============================================================================
//  oNpcSimKit.h - characters for the tests, benchmarks and fuzz targets of the
//  NPC command manager and the game's cutscene commands
//
//  oCSimNpc is a named vob with its own command manager and the cutscene part
//  of an NPC state machine (SetCutscene, UpdateCutscene, the frame's order:
//  commands first, then the cutscene); it answers the manager's host
//  interface from its fields and records faces and questions. Its manager
//  walks AIT_GOROUTE for a number of frames (turns and looks run their own
//  executors, on the bare vob) and records subtitles. oCSimSound is a sound
//  system whose sounds play for a set time of the frame clock; it records
//  loads, starts and releases.
//  oSimFrame advances the clock by one frame and runs each character;
//  oSimFillLibrary gives a player a library of spoken lines in memory.
// ============================================================================
#pragma once

#include "oAI_NpcManager.h"
#include "oCSPlayer.h"
#include "zCSDataType.h"
#include "zCSPlayerContext.h"
#include "zFrameClock.h"
#include "zSound.h"
#include "zVob.h"

#include <set>
#include <string>
#include <vector>

typedef std::vector<std::string> oTSimLog;

class oCSimNpcManager : public oCAI_NpcManager {
public:
    bool            ExecGoRoute() override
    {
        oCAI_NpcCommand* command = currentCommand;
        if (command->started == 0 && log)
            log->push_back(name + " walks to " + std::string(command->name));
        return ++command->started > walkFrames;                 // the frames it walked
    }
    void            PrintSubtitle(const zTEXT& text, int color) override
    {
        if (log)
            log->push_back(name + " subtitle \"" + std::string(text) + "\" color " + std::to_string(color));
    }

    int             walkFrames = 3;
    std::string     name;
    oTSimLog*       log = nullptr;
};

class oCSimNpc : public zCVob, public oCAI_NpcHost {
public:
    explicit        oCSimNpc(const char* npcName, oTSimLog* log = nullptr, zVEC3 at = zVEC3(0, 0, 0))
    {
        SetName(npcName);
        SetWorldPosition(at);
        manager.SetNpc(this);
        manager.name = npcName;
        manager.log = log;
        this->log = log;
    }
                    ~oCSimNpc() override
    {
        if (cutscene)
            cutscene->Release();
    }

    zCAIManager*    GetAIManager() override { return &manager; }

    zCVob*          GetHostVob() override { return this; }
    zCModel*        GetHostModel() override { return model; }
    oCAI_NpcManager* GetNpcManager() override { return &manager; }
    int             IsInCutscene() override { return inCutscene; }
    void            SetInCutscene(int on) override { inCutscene = on; }
    void            SetCutscene(zCCSPlayerContext* context) override
    {
        if (cutscene && cutscene != context)
            cutscene->Release();
        cutscene = context;
        if (!context) {
            inCutscene = 0;
            return;
        }
        inCutscene = 1;
        manager.SetExecMode(0);
        manager.StopExec();
        context->DoFrame();
    }
    void            SetStateChangeAllowed(int allowed) override { stateChangeAllowed = allowed; }
    int             GetAttitude(oCAI_NpcHost* /*other*/) override { return attitude; }
    int             StartFaceAni(const zTEXT& ani, float weight, float hold) override
    {
        Log("face " + std::string(ani) + " " + std::to_string(weight) + " " + std::to_string(hold));
        return 1;
    }
    void            StopFaceAni(const zTEXT& ani) override { Log("stop face " + std::string(ani)); }
    void            CreateAskBox(const zTEXT& question, oCAI_NpcHost* partner) override
    {
        zCVob* with = partner ? partner->GetHostVob() : nullptr;
        Log("ask \"" + std::string(question) + "\" " + (with ? std::string(with->GetName()) : "nobody"));
    }

    // The state machine's cutscene step: the ended cutscene is let go.
    void            UpdateCutscene()
    {
        if (!cutscene) {
            inCutscene = 0;
            return;
        }
        if (cutscene->IsFinished(static_cast<zCAIManager*>(nullptr))) {
            manager.SetExecMode(2);
            cutscene->Release();
            cutscene = nullptr;
            inCutscene = 0;
        } else {
            cutscene->DoFrame();
        }
    }
    void            DoAI()
    {
        if (!manager.IsEmpty())
            manager.ProcessCommands();
        if (inCutscene)
            UpdateCutscene();
    }
    // The queue as the debug display names it, one command after another.
    std::string     QueueText() const
    {
        std::string text;
        for (int i = 0; i < manager.GetNumCommands(); ++i) {
            auto* command = static_cast<oCAI_NpcCommand*>(manager.GetCommand(i));
            text += std::string(i ? ", " : "") + oCAI_NpcManager::GetTypeName(command->commandType);
            text += command->IsOverlay() ? " (O)" : "";
            text += command->queuedInCutscene ? " (CS)" : "";
            text += command->IsDeleted() ? " (D)" : "";
        }
        return text;
    }
    void            Log(const std::string& line)
    {
        if (log)
            log->push_back(std::string(GetName()) + " " + line);
    }

    oCSimNpcManager manager;
    zCCSPlayerContext* cutscene = nullptr;                      // held
    int             inCutscene = 0;
    int             stateChangeAllowed = 1;
    int             attitude = 2;                               // toward the player
    zCModel*        model = nullptr;                            // not owned
    oTSimLog*       log = nullptr;
};

// ----------------------------------------------------------------------------
//  oCSimSound - sounds that play for `playMs` of the frame clock
// ----------------------------------------------------------------------------
class oCSimSoundFX : public zCSoundFX {
public:
    oCSimSoundFX(const zTEXT& n, oTSimLog* l) : log(l) { name = n; }
    int             Release() override
    {
        if (log)
            log->push_back("release " + std::string(name));
        delete this;
        return 0;
    }
    oTSimLog*       log;
};

class oCSimSound : public zCSoundSystem {
public:
    explicit        oCSimSound(oTSimLog* l = nullptr) : log(l) {}

    zCSoundFX*      LoadSoundFX(const zTEXT& name) override
    {
        if (log)
            log->push_back("load " + std::string(name));
        return missing.count(std::string(name)) ? nullptr : new oCSimSoundFX(name, log);
    }
    zTSoundHandle   PlaySound3D(zCSoundFX* sfx, zCVob* source, int slot) override
    {
        if (log)
            log->push_back("play3D " + std::string(sfx->name) + " at " + std::string(source ? source->GetName() : "")
                           + " slot " + std::to_string(slot));
        ends.push_back(zframeClock.totalTimeFloat + playMs);
        return int(ends.size());
    }
    int             IsSoundActive(zTSoundHandle& handle) override
    {
        return handle > 0 && handle <= int(ends.size()) && zframeClock.totalTimeFloat < ends[size_t(handle - 1)];
    }
    void            DoSoundUpdate() override {}

    float           playMs = 200.0f;
    std::set<std::string> missing;                              // names that do not load
    std::vector<float> ends;                                    // per handle, clock ms
    oTSimLog*       log;
};

// One frame of `ms` for every character, in order.
inline void oSimFrame(const std::vector<oCSimNpc*>& npcs, float ms)
{
    zframeClock.frameTime = uint32_t(ms);
    zframeClock.SetFrameTime(ms);
    for (oCSimNpc* npc : npcs)
        npc->DoAI();
}

// `units` lines as loading makes them ("<prefix><i>": a sound command saying
// "<text> <i>" with the wave, and the animation command added to it), held in
// memory: nothing is written back.
inline void oSimFillLibrary(CCSPlayer& player, int units, const char* prefix, const char* text, const char* wave)
{
    player.GetLibrary().loaded = 1;
    for (int i = 0; i < units; ++i) {
        auto* line = new zCCSBlock;
        line->SetRoleName(prefix + zTEXT(i));
        zCCSBlockBase* say = nullptr;
        player.CreateCommand(2, say);
        static_cast<zCCSAtomicBlock*>(say)->AddParameter(new zCCSString(text + zTEXT(" ") + zTEXT(i)));
        static_cast<zCCSAtomicBlock*>(say)->AddParameter(new zCCSString(wave));
        line->AppendChild(say);
        line->InsertCommand(3);
        player.GetLibrary().Add(line);
    }
    player.GetLibrary().SetDirty(0);
}
