// ============================================================================
//  zAIManager.cpp - an actor's queue of numbered AI commands
// ============================================================================
#include "zAIManager.h"

#include "zFrameClock.h"

zCAIManager::~zCAIManager()
{
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        delete commandList[i];
}

int zCAIManager::AppendCommand(zCAICommand* command)
{
    command->SetID(++commandCounter);
    commandList.Append(command);
    return commandCounter;
}

int zCAIManager::PrependCommand(zCAICommand* command)
{
    command->SetID(++commandCounter);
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
    if (execMode != 2)
        return commandList.GetNumInArray() == 0;
    for (int i = 0; i < commandList.GetNumInArray(); ++i)
        if (!commandList[i]->IsOverlay())
            return false;
    return true;
}

void zCAIManager::Sweep()
{
    for (int i = 0; i < commandList.GetNumInArray();) {
        if (commandList[i]->IsDeleted()) {
            delete commandList[i];
            commandList.RemoveIndex(i);
        } else {
            ++i;
        }
    }
}

void zCAIManager::ProcessCommands()
{
    Sweep();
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
                ExecuteCommand(command);
            } else if (!mainRun) {
                mainRun = true;
                if (ExecuteCommand(command))
                    DeleteCommand(command);
            }
        }
    } else {
        const float frameTime = zframeClock.frameTimeFloat;
        for (int j = 0; j < n && !stopExec; ++j) {
            zCAICommand* command = commandList[j];
            command->timeRun += frameTime;
            if (ExecuteCommand(command))
                DeleteCommand(command);
        }
    }
}
