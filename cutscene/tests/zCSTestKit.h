// ============================================================================
//  zCSTestKit.h - what the cutscene tests share
//
//  zCCSRecordingBlock: a command that records Start and Play with their
//  manager and times, with a settable duration and finished flag and a count
//  of its deletions. zCTestPlayer: a player with a vocabulary of its own,
//  installed as the global player while it lives. zCSWriteText and
//  zCSReadText carry a block through a real file in a scratch root.
//  zCTestAIManager: an actor's command queue of the NPCs' manager contract
//  (ids from 1, HasCommand, DeleteAllCommands, IsEmpty); zCActorVob: a named
//  vob handing out a manager.
// ============================================================================
#pragma once

#include "zAIManager.h"
#include "zCSBlock.h"
#include "zCSDataType.h"
#include "zCSPlayer.h"
#include "zDisk_File.h"
#include "zScratchRoot.h"
#include "zVob.h"

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

struct zTCSCall {
    std::string     what;                                   // "A Start", "B Play"
    zCAIManager*    manager;
    float           t0, t1;
    bool operator==(const zTCSCall&) const = default;
};

class zCTestAIManager : public zCAIManager {
public:
    int             AddCommand() { commands.push_back(nextId); return nextId++; }
    int             HasCommand(int id) const { return std::find(commands.begin(), commands.end(), id) != commands.end(); }
    void            DeleteAllCommands() override { commands.clear(); ++clears; }
    int             IsEmpty() const { return commands.empty(); }

    std::vector<int> commands;
    int             nextId = 1;
    int             clears = 0;
};

class zCActorVob : public zCVob {
public:
    zCActorVob(const char* name, zCAIManager* m) : manager(m) { SetName(name); }
    zCAIManager* GetAIManager() override { return manager; }
    zCAIManager* manager;
};

class zCCSRecordingBlock : public zCCSAtomicBlock {
public:
    zCCSRecordingBlock(std::vector<zTCSCall>* log, std::string name, float duration = 0.0f, int* deletions = nullptr)
        : log(log), name(std::move(name)), duration(duration), deletions(deletions) {}
    ~zCCSRecordingBlock() override { if (deletions) ++*deletions; }

    using zCCSAtomicBlock::Start;
    using zCCSAtomicBlock::Play;
    using zCCSAtomicBlock::IsFinished;
    void            Start(zCAIManager* m) override { log->push_back({ name + " Start", m, 0.0f, 0.0f }); }
    void            Play(zCAIManager* m, float t0, float t1) override { log->push_back({ name + " Play", m, t0, t1 }); }
    float           GetDuration() override { return duration; }
    int             IsFinished(zCAIManager* /*m*/) override { ++asked; return finished; }
    zTEXT           GetRoleName() const override { return role; }

    std::vector<zTCSCall>* log;
    std::string     name;
    float           duration;
    int*            deletions;
    int             finished = 1;
    int             asked = 0;
    zTEXT           role;
};

class zCTestPlayer : public zCCSPlayer {
public:
    zCTestPlayer()
    {
        for (const char* n : { "AI_PLAYSND", "AI_PLAYANI", "T_WAVE", "T_BOW" })
            commandNames.Append(n);
        zcsplayer = this;
    }
    ~zCTestPlayer() override { zcsplayer = nullptr; }
};

inline std::string zCSWriteText(zCCSBlockBase& block, int binary = 0)
{
    zFILE_FILE file;
    file.Create(zTEXT("BLOCK.TXT"));
    block.Save(file, binary);
    file.Close();
    zFILE_FILE in;
    in.Open(zTEXT("BLOCK.TXT"));
    std::string bytes(size_t(in.Size()), '\0');
    in.Read(bytes.data(), long(bytes.size()));
    return bytes;
}

template <class Block = zCCSBlock>
std::unique_ptr<Block> zCSReadText(const std::string& text, const char* name = "BLOCK.TXT")
{
    {
        zFILE_FILE out;
        out.Create(zTEXT(name));
        out.Write(text.data(), long(text.size()));
        out.Close();
    }
    zFILE_FILE file;
    file.Open(zTEXT(name));
    auto block = std::make_unique<Block>();
    block->Load(file, 0);
    return block;
}
