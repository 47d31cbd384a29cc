// ============================================================================
//  oAI_NpcManager_Speech.cpp - the executors through which NPCs speak, play
//  animations, wait, ask the player and hand themselves to the cutscene player
//
//  Spoken lines are heard at the NPC (3D sound, mode 2) with its talking face;
//  their subtitles go into the session's text window, and only when there is
//  a player near enough to hear them.
// ============================================================================
#include "oAI_NpcManager.h"

#include "oMission.h"
#include "oSessionManagers.h"
#include "zCSPlayer.h"
#include "zCSPlayerContext.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zGrafix.h"
#include "zModel.h"
#include "zParser.h"
#include "zSound.h"
#include "zView.h"
#include "zVob.h"

namespace {

// Squared, so PlayerHears can compare squared distances without a square root: an offset of (300,
// 0, 400) gives 90000 + 160000 = 250000, which is exactly the limit and still counts as heard.
constexpr float kHearingRange2 = 500.0f * 500.0f;               // subtitles within 500 units
constexpr int   kSoundSlot = 2;

// Height counts as much as the ground distance. Without a speaker, a player or a vob for either
// there is nobody to hear the line, so the answer is false.
bool PlayerHears(oCAI_NpcHost* speaker)
{
    oCAI_NpcHost* player = oCAI_NpcManager::GetPlayer();
    zCVob* from = speaker ? speaker->GetHostVob() : nullptr;
    zCVob* to = player ? player->GetHostVob() : nullptr;
    if (!from || !to)
        return false;
    const zVEC3 d = to->GetWorldPosition() - from->GetWorldPosition();
    return d.x * d.x + d.y * d.y + d.z * d.z <= kHearingRange2;
}

void StartAni(oCAI_NpcHost* npc, zCModelAniInst* ani)
{
    zCModel* model = npc ? npc->GetHostModel() : nullptr;
    if (model && ani)
        model->StartAniInst(ani, 0);
}

// Handle 0 stands for a sound that was never started. It reads as inactive, as does any handle
// without a sound system, so the executors polling here do not wait for silence that is already
// there.
bool SoundActive(int& handle)
{
    return zsound && handle != 0 && zsound->IsSoundActive(handle);
}

} // namespace

// Called before the check for a text window, so a tap receives each line even when nothing can be
// shown on screen.
void (*oCAI_NpcManager::subtitleTap)(oCAI_NpcHost*, const zTEXT&, int) = nullptr;

// A color of -1 prints in whatever colour the window has now. Any other value is set for this line
// only; afterwards the window gets the colour of GetOtherTextColor, not the one it had before.
void oCAI_NpcManager::PrintSubtitle(const zTEXT& text, int color)
{
    if (subtitleTap)
        subtitleTap(npc, text, color);
    if (!oscriptTextView)
        return;
    if (color != -1)
        oscriptTextView->SetFontColor(color);
    // The line goes in as an argument and not as the format, so a percent sign in spoken text is
    // printed as it stands.
    oscriptTextView->PrintWindow("%s", text + "\n");
    if (color != -1)
        oscriptTextView->SetFontColor(GetOtherTextColor());
}

int oCAI_NpcManager::GetPlayerTextColor()
{
    return zCImage2D::RGBToPixel(255, 220, 120);
}

int oCAI_NpcManager::GetOtherTextColor()
{
    return zCImage2D::RGBToPixel(255, 255, 255);
}

// Like the other executors here it is called again until it returns true. The first call starts
// subtitle, sound and talking face and returns false; later calls only poll the sound. With no
// sound to play, the second call already ends the command.
bool oCAI_NpcManager::ExecPlaySound()
{
    oCAI_NpcCommand* command = currentCommand;
    if (!command->started) {
        // Decided once, at the start: a player who comes into range while the sound is running
        // gets no subtitle for it.
        if (PlayerHears(npc))
            PrintSubtitle(command->text, -1);
        if (zsound && !command->name.empty()) {
            command->SetSoundFX(zsound->LoadSoundFX(command->name));
            if (command->soundFX)
                command->soundHandle = zsound->PlaySound3D(command->soundFX, npc ? npc->GetHostVob() : nullptr,
                                                           kSoundSlot);
        }
        if (npc)
            npc->StartFaceAni("V_TALK", 1.0f, -2.0f);
        command->started = 1;
        return false;
    }
    if (SoundActive(command->soundHandle))
        return false;
    // Reached only when the sound is over, so the talking face lasts as long as the voice.
    if (npc)
        npc->StopFaceAni("V_TALK");
    command->SetSoundFX(nullptr);
    return true;
}

bool oCAI_NpcManager::ExecPlayAni()
{
    oCAI_NpcCommand* command = currentCommand;
    if (!command->started) {
        if (!command->ani) {
            // Without an animation the NPC shows how it feels about the player.
            oCAI_NpcHost* player = GetPlayer();
            const int attitude = npc && player ? npc->GetAttitude(player) : 2;
            // Attitudes 0 and 1 give the annoyed animation, anything else the neutral one, and a
            // missing NPC or player counts as 2. The choice is stored in the command because the
            // following calls poll that same animation for its end.
            command->ani = FindAni(attitude == 0 || attitude == 1 ? "S_ANNOYED" : "S_NEUTRAL");
        }
        StartAni(npc, command->ani);
        command->started = 1;
        return false;
    }
    // If no animation was found there is nothing to wait for, and the command ends on its second
    // call.
    return !command->ani || !command->ani->IsActive();
}

// Here the command's name holds the subtitle text, and the sound's handle is kept in intArg4
// instead of soundHandle.
bool oCAI_NpcManager::ExecPlayAniSound()
{
    oCAI_NpcCommand* command = currentCommand;
    if (!command->started) {
        StartAni(npc, command->ani);
        if (zsound && command->soundFX)
            command->intArg4 = zsound->PlaySound3D(command->soundFX, npc ? npc->GetHostVob() : nullptr, kSoundSlot);
        // An empty subtitle still sets the colours, as a printed one would.
        const bool isPlayer = npc && npc == GetPlayer();
        const int color = isPlayer ? GetPlayerTextColor() : GetOtherTextColor();
        if (!command->name.empty())
            PrintSubtitle(command->name, color);
        else if (oscriptTextView)
            oscriptTextView->SetFontColor(GetOtherTextColor());
        command->started = 1;
        return false;
    }
    const bool aniActive = command->ani && command->ani->IsActive();
    // The longer of the two decides: a gesture that ends early still waits for the voice, and the
    // other way round.
    if (aniActive || SoundActive(command->intArg4))
        return false;
    command->SetSoundFX(nullptr);
    return true;
}

// Done in a single call: once the library cutscene is handed over, this command leaves the queue
// without waiting for the cutscene to end. An invalid unit also returns true, so a bad number is
// warned about and does not block the queue.
bool oCAI_NpcManager::ExecOutput()
{
    zCCSPlayer& player = zCSGetPlayer();
    const int unit = currentCommand->intArg1;
    if (!player.IsLibraryIndexValid(unit)) {
        zLOG::Warn("U:AI:Output-unit-number " + zTEXT(unit) + " not found !");
        return true;
    }
    if (npc)
        oHandCutscene(npc, [&] { return player.CallLibraryCutscene(unit, npc->GetHostVob()); });
    return true;
}

bool oCAI_NpcManager::ExecPlayCutscene()
{
    if (npc)
        oHandCutscene(npc, [&] { return zCSGetPlayer().CallCutscene(currentCommand->name, " ", npc->GetHostVob()); });
    return true;
}

bool oCAI_NpcManager::ExecAsk()
{
    oCAI_NpcCommand* command = currentCommand;
    oCAI_NpcHost* player = GetPlayer();
    if (!command->started) {
        if (npc)
            npc->CreateAskBox(command->name, player);
        // The player's waiting commands are dropped once, when the question is put, and not again
        // on later calls.
        if (oCAI_NpcManager* queue = player ? player->GetNpcManager() : nullptr)
            queue->DeleteAllCommands();
        command->started = 1;
    }
    // Tested before the general check for negative answers, which would otherwise keep the command
    // waiting if this constant is negative too.
    if (command->answer == oCAI_NpcCommand::kAskUnanswered)
        return true;
    if (command->answer < 0)
        return false;                                           // the prompt answers
    // The asker is SELF and the player OTHER of the function chosen: the
    // first of AI_Ask's two for yes, the second for no.
    const int function = command->answer == 1 ? command->intArg4 : command->intArg5;
    zCScriptParser* parser = ogameParser;
    // A function index of 0 or less means nothing is to be called for that answer, and the command
    // simply ends. For example, answer 0 with intArg5 = 812 calls function 812, while answer 1
    // with intArg4 = 0 calls none.
    if (parser && function > 0) {
        // Both instances have to be set before the call, since the script function works on
        // whatever SELF and OTHER refer to at that moment.
        parser->SetInstanceByName("SELF", npc ? npc->GetHostVob() : nullptr);
        parser->SetInstanceByName("OTHER", player ? player->GetHostVob() : nullptr);
        zCScriptParser::CallScriptFunction(parser, function);
    }
    return true;
}
