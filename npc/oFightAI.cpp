// ============================================================================
//  oFightAI.cpp - the fight-AI tables, the foe's situation, the decision,
//  the parade wait, and the human AI's three steps the state machine runs
// ============================================================================
#include "oFightAI.h"

#include "oAIHuman.h"
#include "oAI_NpcManager.h"
#include "oNpc.h"
#include "win.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParser.h"

#include <memory>
#include <set>

// Turns script tables into fight moves. oLoadFightAI fills s_tables, one table per listed file,
// and until it has run each decision yields no move. DoFightAI asks the focused foe's manager
// which situation its animations show, lets PickFightMove draw a code from the table of the NPC's
// fightTactic, and queues the matching command or steers the human AI directly. RunFightStep
// starts an AIT_FIGHT command from the state machine outside the queue. The tables, the warning
// set and the weapon-up counter are shared by all managers, so one NPC's draws affect the counter
// another one sees.
int oFightWeaponUpCount = 0;

namespace {

using H = oCAniCtrl_Human;

// Indexed by oTFightSituation, so the order must match the enum. The word is also the tail of the
// script instance's name: index 1 reads "W2_FOE_FWD".
const char* const kSituationWords[NPC_FOE_NUM_SITUATIONS] = {
    "NIX", "FWD", "BACK", "PA", "WAIT", "WEAP_UP", "AT_PRE_HIT", "AT_PRE_MISS", "AT_AFT_MISS", "HIT_STUMBLE",
    "ON_GROUND",
};

// The index is the NPC's fightTactic, which is the position of the file in FIGHT_AI_FILES.
std::vector<oSFightAITable> s_tables;
// The pointers serve only as keys and are not dereferenced through this set.
std::set<const oCAI_NpcManager*> s_warned;                      // managers told once that they have no move

// A script parser that reports its errors and goes on: a broken fight file
// leaves its records empty.
std::unique_ptr<zCScriptParser> NewParser()
{
    auto parser = std::make_unique<zCScriptParser>(100);
    parser->SetStopOnError(0);
    parser->EnableTreeSave(0);
    parser->EnableTreeLoad(0);
    return parser;
}

// One situation record from its instance, when the instance exists and its
// class is the eleven ints; otherwise it stays cleared.
void FillRecord(zCScriptParser& parser, int situation, oSFightAIRecord& record)
{
    // Cleared first, so each early return below leaves count 0, which PickFightMove takes as "no
    // move".
    record = oSFightAIRecord();
    zTEXT name = zTEXT("W2_FOE_") + kSituationWords[situation];
    const int index = parser.GetIndex(name);
    if (index < 0)
        return;
    const int classIndex = parser.GetBaseClass(index);
    const zCScriptSymbol* cls = classIndex >= 0 ? parser.GetSymbol(classIndex) : nullptr;
    // The instance is written straight into moves, so its class must be exactly 11 * 4 = 44 bytes;
    // a larger one would run past the array. An instance without a base class gives a null cls and
    // is turned away here too.
    if (!cls || cls->type != zPAR_TYPE_CLASS || cls->GetOffset() != oSFightAIRecord::SCRIPT_SIZE) {
        zLOG::Warn("U:AI: " + name + " not read: its class is not of " + zTEXT(int(oSFightAIRecord::SCRIPT_SIZE)) +
                   " bytes");
        return;
    }
    parser.CreateInstanceByName(name, record.moves);
    // The script fills only the codes; the count has to be derived after them.
    record.CountMoves();
}

// A row for which the controller has no animation counts as not active, so callers can ask for a
// row without checking that it exists.
bool Active(const oCAniCtrl_Human* ctrl, int row)
{
    const zCModelAniInst* ani = ctrl->GetAni(row);
    return ani && ani->IsActive();
}

// Stricter than Active: the model must report the animation as active alone, and without a model
// the answer is false.
bool Alone(oCAniCtrl_Human* ctrl, int row)
{
    const zCModelAniInst* ani = ctrl->GetAni(row);
    return ani && ctrl->model && ctrl->model->IsAniActiveAlone(ani);
}

// The host's vob is looked up among the live NPCs first; if that finds none, the NPC is searched
// by its manager. The result can be null, so callers must test it.
oCNpc* NpcOf(const oCAI_NpcManager* manager)
{
    if (oCAI_NpcHost* host = manager->npc)
        if (oCNpc* npc = oCNpc::FindLive(host->GetHostVob()))
            return npc;
    return oCNpc::FindByManager(manager);
}

} // namespace

void oSFightAIRecord::CountMoves()
{
    // Starts from the full count, so a record without a 0 keeps 11. With the codes 6, 4, 0, 5 the
    // count is 2, and the 5 behind the 0 can't be drawn.
    count = NUM_MOVES;
    for (int i = 0; i < NUM_MOVES; i++)
        if (moves[i] == 0) {
            count = i;
            break;
        }
}

const char* oGetFightSituationWord(int situation)
{
    return situation >= 0 && situation < NPC_FOE_NUM_SITUATIONS ? kSituationWords[situation] : "";
}

// The reference is to the live list: a later load or reset clears it, and pointers to single
// tables then no longer hold.
const std::vector<oSFightAITable>& oGetFightAITables()
{
    return s_tables;
}

void oResetFightAI()
{
    s_tables.clear();
    // Forgetting the warned managers lets each of them report a missing move again.
    s_warned.clear();
    oFightWeaponUpCount = 0;
}

void oLoadFightAI()
{
    zLOG::Info("U:AI: Reading Script-fight-ai");                               // 1
    // Another session's load replaces the tables: appending would leave the
    // tables of the first behind every fightTactic.
    s_tables.clear();
    s_warned.clear();
    // The fight files are named relative to the scripts' folder, whatever
    // folder the session left current; a parsed file may leave another one
    // current, so each parse goes back to it first.
    const auto toScripts = [] {
        if (zCScriptParser::changeDirHook)
            zCScriptParser::changeDirHook(zPAR_DIR_SCRIPTS);
    };
    toScripts();
    std::unique_ptr<zCScriptParser> list = NewParser();                        // 2
    list->Parse("config\\fight.d");
    const int filesIndex = list->GetIndex("FIGHT_AI_FILES");                    // 3
    const zCScriptSymbol* files = filesIndex >= 0 ? list->GetSymbol(filesIndex) : nullptr;
    // Without a string array of that name there are no tables, and PickFightMove answers each
    // request with no move.
    if (!files || files->type != zPAR_TYPE_STRING)
        return;
    for (int i = 0; i < int(files->ele); i++) {                                 // 4
        // The table is added before its file is parsed, so a broken file still takes its place. If
        // file 1 fails, file 2 remains the table of fightTactic 2.
        s_tables.emplace_back();
        toScripts();
        std::unique_ptr<zCScriptParser> parser = NewParser();
        if (parser->Parse(list->GetStringElement(filesIndex, i)) == 0)
            parser->Link();
        // Asked after both parsing and linking, so an error in either leaves all eleven records of
        // this table empty.
        const bool sound = !parser->HasError();
        for (int s = 0; s < NPC_FOE_NUM_SITUATIONS; s++)
            if (sound)
                FillRecord(*parser, s, s_tables.back().situation[s]);
    }
    zLOG::Info("U:AI: Reading Script-fight-ai finished");                      // 5
}

// ----------------------------------------------------------------------------
//  The foe's situation and the decision
// ----------------------------------------------------------------------------

int oCAI_NpcManager::GetFoeSituation()
{
    // Describes what this manager's own NPC is doing, as seen by an opponent. The first matching
    // test wins, so walking hides an attack that is active at the same time. NPC_FOE_NIX and
    // NPC_FOE_AT_PRE_MISS are not returned by any branch.
    oCNpc* self = NpcOf(this);
    oCAniCtrl_Human* c = self ? self->humanAI : nullptr;
    if (!c)
        return NPC_FOE_WAIT;
    const int walk = H::CUR_WALK;
    if (Active(c, walk + H::STEM_FWDL) || Active(c, walk + H::STEM_STOP_FWDL) || Active(c, walk + H::STEM_STOP_FWDR))
        return NPC_FOE_FWD;                                                     // 1
    if (Active(c, walk + H::STEM_BACKL) || Active(c, walk + H::STEM_STOP_BACKL) ||
        Active(c, walk + H::STEM_STOP_BACKR))
        return NPC_FOE_BACK;                                                    // 2
    if (Active(c, H::CUR_PARADE) || Active(c, H::CUR_PARADE + 1) || Active(c, H::CUR_PARADE + 2) ||
        Active(c, H::CUR_AIM_TO_DEFEND) || Active(c, H::CUR_DEFEND))
        return NPC_FOE_PA;                                                      // 3
    if (Active(c, H::CUR_TO_AIM) || Active(c, H::CUR_AIM))
        return NPC_FOE_WEAP_UP;                                                 // 4
    // The frame is cut to a whole number before the comparison. With optimalFrame 12, frame 12.9
    // still counts as before the hit and frame 13 as after the miss.
    if (const zCModelAniInst* attack = c->GetAni(H::ANI_ATTACK); attack && attack->IsActive())
        return int(attack->actFrame) > c->optimalFrame ? NPC_FOE_AT_AFT_MISS : NPC_FOE_AT_PRE_HIT;   // 5
    if (Active(c, H::ANI_T_STUMBLE) || Active(c, H::ANI_T_STUMBLEB))
        return NPC_FOE_HIT_STUMBLE;                                             // 6
    // The lying poses must be active alone, while the get-up transitions count as soon as they are
    // active, so the NPC stays "on the ground" until it has risen.
    if (Alone(c, H::ANI_S_FALLEN) || Alone(c, H::ANI_S_FALLENB) || Active(c, H::ANI_T_FALLEN_2_STAND) ||
        Active(c, H::ANI_T_FALLENB_2_STAND))
        return NPC_FOE_ON_GROUND;                                               // 7
    return NPC_FOE_WAIT;                                                        // 8
}

int oCAI_NpcManager::GetEnemySituation()
{
    oCNpc* self = NpcOf(this);
    oCNpc* foe = self ? self->GetFocusNpc() : nullptr;
    if (!foe)
        return NPC_FOE_WAIT;
    // The question goes to the foe's manager, because GetFoeSituation reads the animations of the
    // NPC it belongs to.
    return foe->CreateNpcManager()->GetFoeSituation();
}

int oCAI_NpcManager::PickFightMove(int situation)
{
    if (s_tables.empty())
        return NPC_FIGHTMOVE_NONE;
    oCNpc* self = NpcOf(this);
    const int tactic = self ? self->block.fightTactic : 0;
    // A tactic without a table or a situation without moves gives no move;
    // the NPC hears of it once.
    const bool tableOk = tactic >= 0 && tactic < int(s_tables.size());
    const bool situationOk = situation >= 0 && situation < NPC_FOE_NUM_SITUATIONS;
    const oSFightAIRecord* record = tableOk && situationOk ? &s_tables[size_t(tactic)].situation[situation] : nullptr;
    if (!record || record->count <= 0 || record->count > oSFightAIRecord::NUM_MOVES) {
        // insert reports true only for a manager not yet in the set, so later misses stay silent,
        // even for another situation or tactic.
        if (s_warned.insert(this).second)
            zLOG::Warn("U:AI: fight tactic " + zTEXT(tactic) + " gives no move for situation " + zTEXT(situation) +
                       ": none made");
        return NPC_FIGHTMOVE_NONE;
    }
    // count is at least 1 here, so the remainder is defined. A code listed twice has two chances:
    // with 6, 6, 4 the remainders 0 and 1 both give 6.
    return record->moves[winRandom() % uint32_t(record->count)];
}

int oCAI_NpcManager::DoFightAI()
{
    oCNpc* self = NpcOf(this);
    if (!self || (self->humanAI && self->humanAI->GetWaterLevel() > 1))       // 1
        return 0;
    const int situation = GetEnemySituation();                                  // 2
    int move;
    // Limits runs of weapon-up draws. The first two in a row are accepted; the third to the ninth
    // are thrown away and drawn again. The tenth is accepted, which ends the loop even when the
    // record holds nothing but weapon-up. Further ones are then accepted at once until another
    // code resets the counter.
    for (;;) {                                                                  // 3
        move = PickFightMove(situation);
        if (move != NPC_FIGHTMOVE_WEAPONUP) {
            oFightWeaponUpCount = 0;
            break;
        }
        oFightWeaponUpCount++;
        if (oFightWeaponUpCount <= 2 || oFightWeaponUpCount >= 10)
            break;
    }
    // Taken from the running command, 0 without one. Above 1 it selects StartForward for an
    // advance and the CUR_ATSTEP row for an attack.
    const int rangeClass = currentCommand ? currentCommand->intArg4 : 0;        // 4
    oCAniCtrl_Human* ctrl = self->humanAI;
    switch (move) {
    case NPC_FIGHTMOVE_ADVANCE:
        if (ctrl && rangeClass > 1)
            ctrl->StartForward();
        else if (ctrl)
            ctrl->GoToStand();
        break;
    case NPC_FIGHTMOVE_STEPBACK: QueueStepBackward(1); break;
    case NPC_FIGHTMOVE_PARADE:   QueueCheckAndStartParade(1000.0f); break;
    case NPC_FIGHTMOVE_WAIT:     QueueWait(0.25f); break;
    case NPC_FIGHTMOVE_WEAPONUP: QueueWeaponUp(); break;
    case NPC_FIGHTMOVE_ATTACK:
        if (ctrl)
            QueueAutoHit(ctrl->GetAni(rangeClass > 1 ? H::CUR_ATSTEP : H::CUR_AT), Active(ctrl, H::CUR_AIM) ? 1 : 0);
        break;
    // NPC_FIGHTMOVE_NONE and codes outside the enum end here and queue nothing.
    default:
        break;
    }
    return 0;
}

// ----------------------------------------------------------------------------
//  Waiting to parry
// ----------------------------------------------------------------------------

int oCAI_NpcManager::QueueCheckAndStartParade(float milliseconds)
{
    oCAI_NpcCommand* command = NewCommand(AIT_CHECKANDSTARTPARADE);
    // The remaining time lives in the command itself and is counted down there by
    // ExecCheckAndStartParade.
    command->value2.f = milliseconds;
    return AppendNpcCommand(command);
}

// True ends the wait, false asks for another pass.
bool oCAI_NpcManager::ExecCheckAndStartParade()
{
    oCNpc* self = NpcOf(this);
    oCNpc* foe = self ? self->GetFocusNpc() : nullptr;
    if (!foe)                                                                   // 1
        return true;
    // At 40 ms a frame, a wait of 1000 ms ends on the 25th pass. The countdown comes before the
    // test for a human AI, so an NPC without one also stops waiting.
    currentCommand->value2.f -= zframeClock.frameTimeFloat;                    // 2
    if (currentCommand->value2.f <= 0.0f)
        return true;
    oCAniCtrl_Human* ctrl = self->humanAI;
    if (!ctrl)
        return false;
    // An NPC that is not standing and already has one of the two aim rows active is left alone, so
    // its animation isn't started over on each pass.
    if (ctrl->model && (ctrl->IsInStandState() || !(Active(ctrl, H::CUR_TO_AIM) || Active(ctrl, H::CUR_AIM))))
        if (zCModelAniInst* toAim = ctrl->GetAni(H::CUR_TO_AIM))              // 3
            ctrl->model->StartAniInst(toAim, 0);
    if (ctrl->model)                                                            // 4
        ctrl->model->rootPosTransScale = zVEC3(1.0f, 1.0f, 1.0f);
    // The parade check runs only against a foe that has this NPC in focus, and the pending parade
    // is asked for only after that check succeeded.
    if (foe->GetFocusNpc() == self && ctrl->CheckParadeAgainst(foe) && ctrl->HasPendingParade()) {   // 5
        QueueParade(oCAI_NpcHost::OfVob(foe));
        return true;
    }
    return false;                                                               // 6
}

// ----------------------------------------------------------------------------
//  The human AI's steps for the state machine
// ----------------------------------------------------------------------------

int oCAIHuman::GetUpFromGround()
{
    if (!model)
        return 0;
    // Returns 1 once a get-up transition was started. The two fallen poses also switch collision
    // back on; the hanging pose leaves it as it is.
    if (Alone(this, ANI_S_FALLENB)) {
        StartRow(ANI_T_FALLENB_2_STAND);
        SetCollisionEnabled(1);
        return 1;
    }
    if (Alone(this, ANI_S_FALLEN)) {
        StartRow(ANI_T_FALLEN_2_STAND);
        SetCollisionEnabled(1);
        return 1;
    }
    if (Alone(this, ANI_S_HANG)) {
        StartRow(ANI_T_HANG_2_STAND);
        return 1;
    }
    return 0;
}

void oCAIHuman::RunFightStep()
{
    oCNpc* self = GetNpc();
    if (!self)
        return;
    oCAI_NpcManager* manager = self->CreateNpcManager();
    // A command of its own, run once and never queued.
    oCAI_NpcCommand fight(AIT_FIGHT);
    fight.npc = manager->npc;
    oCAI_NpcCommand* running = manager->currentCommand;
    manager->ExecuteCommand(&fight);
    // Put back so that the manager can't keep a pointer to the local command, which ceases to
    // exist when this method returns.
    manager->currentCommand = running;
}

void oCAIHuman::UpdateDialogTimer()
{
    oCNpc* self = GetNpc();
    if (!self)
        return;
    // Counts down by the frame time. Once at 0 or below, each further call asks for
    // NPC_AISTATE_NONE again until the timer is set anew.
    self->talkTimer -= zframeClock.frameTimeFloat;
    if (self->talkTimer <= 0.0f)
        self->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_NONE);
}
