// ============================================================================
//  oPlayerInfo.cpp
// ============================================================================
#include "oPlayerInfo.h"

#include "zError.h"
#include "zoption.h"

// Translates between player class numbers and script instance names, and fills the game and player
// names from the options. Init passes the option text to SetInstanceName, which looks up its index
// in this table and hands it to SetPlayerClass; PC_THIEF gives class 3.
const char* const oCPlayerInfo::instanceNames[kNumClasses] = {
    "", "PC_HERO", "PC_FIGHTER", "PC_THIEF", "PC_MAGE", "PC_PSIONIC",
};

void oCPlayerInfo::SetPlayerClass(int index)
{
    if (index < 0 || index >= kNumClasses) {
        zLOG::Warn("C: (oCPlayerInfo::SetPlayerClass) class out of range: " + zTEXT(index));
        return;
    }
    playerClass = index;
}

void oCPlayerInfo::SetInstanceName(const zTEXT& text)
{
    int found = 0;
    for (int i = 0; i < kNumClasses; i++)
        if (text == instanceNames[i]) {
            found = i;
            break;
        }
    SetPlayerClass(found);
}

zTEXT oCPlayerInfo::GetInstanceName() const
{
    // No range check is needed as long as playerClass is changed through SetPlayerClass, which
    // refuses indexes outside the table.
    return zTEXT(instanceNames[playerClass]);
}

namespace {

// A text option, created with its default when missing.
zTEXT ReadOption(const char* name, const char* defaultValue)
{
    zTEXT value = defaultValue;
    if (zoptions)
        zoptions->GetString(name, value, defaultValue);
    return value;
}

} // namespace

void oCGameInfo::Init()
{
    // An existing player info is reused and keeps its playerVob; Reset deletes it first and so
    // starts with none.
    if (!playerInfo)
        playerInfo = new oCPlayerInfo;
    playerInfo->SetInstanceName(ReadOption("playerInstanceName", "PC_HERO"));
    playerInfo->SetName(ReadOption("playerName", "Player"));
    SetName(ReadOption("gameName", "This Game"));
}

void oCGameInfo::DeletePlayerInfo()
{
    delete playerInfo;
    playerInfo = nullptr;
}
