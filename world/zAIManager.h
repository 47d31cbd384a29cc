// ============================================================================
//  zAIManager.h - an actor's queue of numbered AI commands
//
//  A vob that can be told what to do hands out its manager (zCVob::
//  GetAIManager); the cutscene blocks pass these pointers from role to role
//  and ask by command id whether what they queued is done. The manager numbers
//  commands as they are queued (ids from 1, at either end), runs them each
//  frame in its execution mode and removes finished ones in the sweep at the
//  start of the next pass, so executors may delete commands while a pass walks
//  the queue. What a command means is the subclass's business (ExecuteCommand).
//
//      mode 2 (normal)   the first non-overlay command and every overlay
//      mode 1            the first command only
//      mode 0 (cutscene) every command, in queue order, its run time counted
//
//  Both classes write their entries into savegames only (any other archive
//  holds none of them). A command read back keeps the id it was saved with,
//  and the manager's counter goes on from "aicRunning", so ids held by the
//  cutscene blocks across a save still name their commands. The wire form of
//  a command starts with its id and overlay mark (int32, little-endian).
// ============================================================================
#pragma once

#include "zObject.h"
#include "zTree.h"

// ----------------------------------------------------------------------------
//  zCAICommand - one queued command
// ----------------------------------------------------------------------------
class zCBuffer;

class zCAICommand : public zCObject {
    zCLASS_DECLARATION(zCAICommand)
public:
                    zCAICommand() = default;
                    ~zCAICommand() override = default;
                    zCAICommand(const zCAICommand&) = delete;
    zCAICommand&    operator=(const zCAICommand&) = delete;

    void            Archive(zCArchiver& arc) override;          // savegames: "id" ... "timeRun"
    void            Unarchive(zCArchiver& arc) override;
    virtual int     IsValid() const { return 1; }               // 0: a read gave nothing runnable; dropped
    virtual void    NetPack(zCBuffer& buffer);                  // id, overlay
    virtual bool    NetUnpack(zCBuffer& buffer);                // false: the buffer ended (reported; the rest kept)

    int             GetID() const { return id; }
    void            SetID(int i) { id = i; }
    int             IsDeleted() const { return deleted; }
    void            SetDeleted(int d) { deleted = d; }
    int             IsOverlay() const { return overlay; }
    void            SetOverlay(int o) { overlay = o; }

    int             id = 0;                                     // given when queued
    int             deleted = 0;                                // removed by the next sweep
    int             overlay = 0;                                // runs beside the main command (mode 2)
    float           timeMin = 0.0f;                             // kept only
    float           timeRun = 0.0f;                             // ms run in mode 0
    int             timeKnown = 0;                              // kept only

    // Added for safety: the queue that owns the command, so that a savegame
    // cannot hand one command to two queues; when it was read (zAIReadMark).
    class zCAIManager* queue = nullptr;
    unsigned        readStamp = 0;
};

// ----------------------------------------------------------------------------
//  zCAIManager - the queue
// ----------------------------------------------------------------------------
class zCAIManager : public zCObject {
    zCLASS_DECLARATION(zCAIManager)
public:
                    zCAIManager() = default;
                    ~zCAIManager() override;                    // destroys the queued commands

    void            Archive(zCArchiver& arc) override;          // savegames: mode, counter, the queue
    void            Unarchive(zCArchiver& arc) override;        // keeps the saved ids; drops what does not read

    virtual void    ProcessCommands();                          // sweep, then one pass by the mode
    virtual bool    ExecuteCommand(zCAICommand* command);       // one frame of it; true: finished (base: at once)
    virtual int     AppendCommand(zCAICommand* command);        // owned from now; the new id
    virtual int     PrependCommand(zCAICommand* command);
    virtual void    DeleteCommandById(int id);                  // nothing when none has it
    virtual void    DeleteCommand(zCAICommand* command);        // marks it; the next sweep removes it
    virtual void    DeleteAllCommands();                        // marks every one

    zCAICommand*    FindCommand(int id) const;                  // deleted ones too; null
    bool            HasCommand(int id) const { return FindCommand(id) != nullptr; }
    void            StopExec() { stopExec = 1; }                // the running pass ends before its next command
    void            SetExecMode(int mode) { execMode = mode; }
    int             GetExecMode() const { return execMode; }
    bool            IsEmpty() const;                            // mode 2: overlays only; else no command
    int             GetNumCommands() const { return commandList.GetNumInArray(); }
    zCAICommand*    GetCommand(int index) const { return commandList[index]; }

    int             execMode = 2;
    int             stopExec = 0;
    int             commandCounter = 0;                         // the id of the last queued command
    zCArray<zCAICommand*> commandList;                          // in execution order, owned

    unsigned        readStamp = 0;                              // added for safety: see zAIReadMark

private:
    void            Sweep(int first);                           // first: the first marked command
};

// A savegame entry may refer back to a command or manager that is read
// already (and owned by its holder) or be read for the first time. Take the
// mark before reading the entry: an unwanted object is put aside (and goes
// once the archive is read through) only when it was read after the mark.
unsigned zAIReadMark();
void zAIPutAsideIfRead(zCObject* object, unsigned mark);

// Reads `count` bytes when the buffer still holds them; else reports the end
// once (Warn with `where`) and gives false, the target unchanged. NetUnpack's
// readers never read past a buffer that came from outside.
bool zReadBufferChecked(zCBuffer& buffer, void* data, uint32_t count, const char* where);
bool zReadBufferString(zCBuffer& buffer, zTEXT& text, const char* where);   // up to a 0 byte, which must be there
