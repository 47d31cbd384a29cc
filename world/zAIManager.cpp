// ============================================================================
//  zAIManager.cpp - an actor's queue of numbered AI commands
// ============================================================================
#include "zAIManager.h"

#include "zArchiver.h"
#include "zBuffer.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zVob.h"

#include <cstring>

// Keeps an actor's commands in an owned array and runs them in passes: ProcessCommands sweeps out
// the marked ones, hands those that execMode selects to ExecuteCommand and marks main commands
// that report being finished. Marking first and sweeping later keeps pointers and indexes valid
// while a pass runs. On loading, commands and managers take rising numbers from the shared
// s_readStamp, by which Unarchive tells a fresh command from a reference to one read earlier. The
// buffer readers check what is left before they copy, so short data ends in a warning and a false
// result.
zCLASS_DEFINITION(zCAICommand)
zCLASS_DEFINITION(zCAIManager)

// ----------------------------------------------------------------------------
//  Reading outside bytes
// ----------------------------------------------------------------------------
bool zReadBufferChecked(zCBuffer& buffer, void* data, uint32_t count, const char* where)
{
    // The cursor test has to come first: the difference is compared unsigned, so with 10 bytes
    // used and the cursor at 12 it would wrap to a huge number and let the read through. With the
    // cursor at 8, a count of 2 passes and 4 fails.
    if (buffer.GetCursor() > buffer.GetUsedSize() || buffer.GetUsedSize() - buffer.GetCursor() < count) {
        zLOG::Warn(zTEXT("U: (") + where + ") the data ended early; the rest keeps its defaults");
        return false;
    }
    buffer.Read(data, count);
    return true;
}

bool zReadBufferString(zCBuffer& buffer, zTEXT& text, const char* where)
{
    const uint32_t start = buffer.GetCursor();
    const uint32_t used = buffer.GetUsedSize();
    const uint8_t* data = buffer.GetData();
    // The 0 byte must lie inside the used bytes before ReadString may run. At the very end memchr
    // gets a length of 0 and finds nothing, so an exhausted buffer fails as well.
    if (start > used || !std::memchr(data + start, 0, used - start)) {
        zLOG::Warn(zTEXT("U: (") + where + ") the data ended early; the rest keeps its defaults");
        return false;
    }
    text = buffer.ReadString();
    return true;
}

namespace {

unsigned s_readStamp = 0;                                       // AI commands and managers read so far

} // namespace

unsigned zAIReadMark()
{
    return s_readStamp;
}

void zAIPutAsideIfRead(zCObject* object, unsigned mark)
{
    if (!object)
        return;
    // Stamps grow with each read, so one at or below the mark belongs to an object read earlier,
    // which stays with its holder.
    if (auto* command = dynamic_cast<zCAICommand*>(object); command && command->readStamp <= mark)
        return;
    if (auto* manager = dynamic_cast<zCAIManager*>(object); manager && manager->readStamp <= mark)
        return;
    zCVob::PutObjectAside(object, nullptr);
}

// ----------------------------------------------------------------------------
//  zCAICommand
// ----------------------------------------------------------------------------
void zCAICommand::Archive(zCArchiver& arc)
{
    if (!arc.InSaveGame())
        return;
    arc.WriteInt("id", id);
    arc.WriteBool("deleted", deleted);
    arc.WriteBool("overlay", overlay);
    arc.WriteBool("timeKnoen", timeKnown);
    arc.WriteFloat("timeMin", timeMin);
    arc.WriteFloat("timeRun", timeRun);
}

void zCAICommand::Unarchive(zCArchiver& arc)
{
    // Taken before the early return. A command left at stamp 0 would look older than any mark, so
    // a subclass that overrides Unarchive has to call this one.
    readStamp = ++s_readStamp;
    if (!arc.InSaveGame())
        return;
    arc.ReadInt("id", id);
    arc.ReadBool("deleted", deleted);
    arc.ReadBool("overlay", overlay);
    arc.ReadBool("timeKnoen", timeKnown);
    arc.ReadFloat("timeMin", timeMin);
    arc.ReadFloat("timeRun", timeRun);
}

void zCAICommand::NetPack(zCBuffer& buffer)
{
    const int32_t head[2] = { id, overlay };
    buffer.Write(&head[0], 4);
    buffer.Write(&head[1], 4);
}

bool zCAICommand::NetUnpack(zCBuffer& buffer)
{
    int32_t value = 0;
    if (!zReadBufferChecked(buffer, &value, 4, "zCAICommand::NetUnpack"))
        return false;
    id = value;
    if (!zReadBufferChecked(buffer, &value, 4, "zCAICommand::NetUnpack"))
        return false;
    overlay = value;
    return true;
}

// ----------------------------------------------------------------------------
//  zCAIManager
// ----------------------------------------------------------------------------

zCAIManager::~zCAIManager()
{
    zCVob::LetGoWhileReading(this);
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        delete commandList[i];
}

int zCAIManager::AppendCommand(zCAICommand* command)
{
    command->SetID(++commandCounter);
    command->queue = this;
    commandList.Append(command);
    return commandCounter;
}

int zCAIManager::PrependCommand(zCAICommand* command)
{
    // Ids follow the order of queuing, not of running: after an append (1) and a prepend (2) the
    // queue reads 2, 1.
    command->SetID(++commandCounter);
    command->queue = this;
    commandList.InsertFront(command);
    return commandCounter;
}

zCAICommand* zCAIManager::FindCommand(int id) const
{
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        if (commandList[i]->GetID() == id)
            return commandList[i];
    return nullptr;
}

void zCAIManager::DeleteCommandById(int id)
{
    if (zCAICommand* command = FindCommand(id))
        DeleteCommand(command);
}

void zCAIManager::DeleteCommand(zCAICommand* command)
{
    // The command stays in the array, so FindCommand still finds it and pointers to it hold until
    // the next sweep.
    command->SetDeleted(1);
}

void zCAIManager::DeleteAllCommands()
{
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        DeleteCommand(commandList[i]);
}

bool zCAIManager::ExecuteCommand(zCAICommand* /*command*/)
{
    return true;
}

bool zCAIManager::IsEmpty() const
{
    // Marked commands are not left out, so a finished main command keeps the queue non-empty until
    // the sweep.
    if (execMode != 2)
        return commandList.GetNumInArray() == 0;
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        if (!commandList[i]->IsOverlay())
            return false;
    return true;
}

void zCAIManager::Sweep(int first)
{
    // One walk from the first marked command: the kept ones close up in
    // order, each marked one is destroyed where it stands.
    const int count = commandList.GetNumInArray();
    // Example: with A, B, C, D where B and D are marked, first is 1; B is destroyed, C moves to
    // slot 1, D is destroyed, and the count becomes 2.
    int kept = first;
    for (int i = first; i < count; ++i) {
        zCAICommand* command = commandList[i];
        if (command->IsDeleted())
            delete command;
        else
            commandList[kept++] = command;
    }
    commandList.numInArray = kept;
}

void zCAIManager::ProcessCommands()
{
    // Most frames mark nothing: a look at each command, the sweep only from
    // the first marked one.
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        if (commandList[i]->IsDeleted()) {
            Sweep(i);
            break;
        }
    // Cleared before the pass, so a StopExec made between passes has no effect.
    stopExec = 0;
    // Commands queued during the pass wait for the next one: the count is
    // taken first. A command deleted during the pass stays until the sweep.
    const int n = commandList.GetNumInArray();
    if (execMode == 1) {
        if (n > 0 && ExecuteCommand(commandList[0]))
            DeleteCommand(commandList[0]);
    } else if (execMode == 2) {
        bool mainRun = false;
        for (int j = 0; j < n && !stopExec; ++j) {
            zCAICommand* command = commandList[j];
            if (command->IsOverlay()) {
                // The result is ignored for an overlay: it stays queued until something marks it.
                ExecuteCommand(command);
            } else if (!mainRun) {
                // Later main commands are passed over while overlays behind them still run: a
                // queue of main, overlay, main, overlay runs entries 1, 2 and 4.
                mainRun = true;
                if (ExecuteCommand(command))
                    DeleteCommand(command);
            }
        }
    } else {
        const float frameTime = zframeClock.frameTimeFloat;
        for (int j = 0; j < n && !stopExec; ++j) {
            zCAICommand* command = commandList[j];
            // Counted before the call, so in a 40 ms frame the first run already sees timeRun at
            // 40.
            command->timeRun += frameTime;
            if (ExecuteCommand(command))
                DeleteCommand(command);
        }
    }
}

// ----------------------------------------------------------------------------
//  Savegame entries
// ----------------------------------------------------------------------------
void zCAIManager::Archive(zCArchiver& arc)
{
    if (!arc.InSaveGame())
        return;
    arc.WriteInt("execMode", execMode);
    arc.WriteBool("stopExec", stopExec);
    arc.WriteInt("aicRunning", commandCounter);
    arc.WriteGroupBegin("CommandList");
    arc.WriteInt("commandNr", commandList.GetNumInArray());
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        arc.WriteObject(("com" + zTEXT(i)).c_str(), commandList[i]);
    arc.WriteGroupEnd("CommandList");
}

void zCAIManager::Unarchive(zCArchiver& arc)
{
    readStamp = ++s_readStamp;
    if (!arc.InSaveGame())
        return;
    arc.ReadInt("execMode", execMode);
    arc.ReadBool("stopExec", stopExec);
    // Saved as 7, the counter gives the next queued command 8, clear of the ids read below.
    arc.ReadInt("aicRunning", commandCounter);
    const int count = arc.ReadInt("commandNr");
    for (int i = 0; i < count; ++i) {
        // Taken before the read, because null alone does not tell an absent entry from an unknown
        // class; only a rise in this number, or a read error, ends the loop.
        const int missing = arc.GetNumMissingReads();
        const unsigned mark = zAIReadMark();
        zCObject* object = arc.ReadObject(("com" + zTEXT(i)).c_str(), nullptr);
        if (!object) {
            if (arc.GetNumMissingReads() != missing || arc.HasReadError()) {
                zLOG::Warn("U: (zCAIManager::Unarchive) " + zTEXT(count) + " commands announced, "
                           + zTEXT(i) + " found; the queue keeps those");
                break;
            }
            continue;                                           // a class this build lacks
        }
        auto* command = dynamic_cast<zCAICommand*>(object);
        // A set queue means another owner will delete the command, so taking it here as well would
        // free it twice.
        if (command && (command->queue || command->readStamp <= mark)) {
            // A reference back to a command read already (some queue holds it).
            zLOG::Warn("U: (zCAIManager::Unarchive) com" + zTEXT(i) + " refers to a command read already; skipped");
            continue;
        }
        if (!command || !command->IsValid()) {
            if (!command)
                zLOG::Warn("U: (zCAIManager::Unarchive) com" + zTEXT(i) + " holds no command; dropped");
            // A later entry may refer to it again: it goes once the archive is read.
            zAIPutAsideIfRead(object, mark);
            continue;
        }
        // The saved id stays: holders of ids from before the save still find it.
        command->queue = this;
        commandList.Append(command);
    }
}
