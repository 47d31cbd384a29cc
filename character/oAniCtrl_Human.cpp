// ============================================================================
//  oAniCtrl_Human.cpp - the controller: table layout, construction, binding,
//  guild values, saving
// ============================================================================
#include "oAniCtrl_Human.h"
#include "oAniFramePrefetch.h"

#include "oMission.h"
#include "oNpcInterface.h"
#include "oWorld.h"
#include "zArchiver.h"
#include "zError.h"
#include "zModel.h"
#include "zParser.h"
#include "zParser_Symbol.h"
#include "zVob.h"

#include <array>
#include <cmath>

// Gives each character's movement AI a table of animation handles, guild-dependent movement limits
// and its savegame entries. A compile-time layout maps a row and weapon mode to one place in a
// flat table; Slot fills that table and GetAni reads it. SetVob ties the controller to a
// character: with a model present it runs the base binding, applies the guild values, then builds
// the table. The guild values come from one static block shared by all controllers and bound to
// the scripts on first use. Unarchive repeats that binding before it restores the saved fields, so
// those are laid over a bound controller.
zCLASS_DEFINITION(oCAniCtrl_Human)

oTGilValues oCAniCtrl_Human::gilValues = {};
// Below 0 means the script instance has not been found yet, so BindGilValues looks again. From 0
// up the lookup is finished, even if the class was then refused for its size.
int oCAniCtrl_Human::gilValuesIndex = -1;
int oCAniCtrl_Human::alwaysWalk = 0;
int oCAniCtrl_Human::walkKeyLatch = 1;
int oCAniCtrl_Human::turningEnabled = 1;
void (*oCAniCtrl_Human::lookupHook)(int, int, const zTEXT&, zCModelAniInst*) = nullptr;
void (*oCAniCtrl_Human::cameraEventHook)(int) = nullptr;

namespace {

constexpr int kReportId = -1;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Where each row starts in aniTable; rows with one handle per weapon mode
// take ten places. The rows a walking character reads every frame (its stand
// and walk cycle, the jump, hang, fall, swim and fight checks) come first, so
// that they share three or four cache lines instead of one line each; the
// others follow in row order.
using H = oCAniCtrl_Human;
// Order matters here: the rows are laid out in this sequence from place 0. A row listed twice
// would be given places twice and push the total past the real number of handles.
constexpr int kFrameRows[] = {
    H::CUR_WALK + H::STEM_S, H::CUR_WALK + H::STEM_FWDL, H::CUR_WALK + H::STEM_BACKL,
    H::ANI_S_JUMPSTAND, H::ANI_T_JUMPSTAND_2_JUMP, H::ANI_S_JUMP, H::ANI_S_JUMPUP,
    H::ANI_T_JUMPSTAND_2_JUMPUPLOW, H::ANI_S_JUMPUPLOW, H::ANI_T_JUMPUPLOW_2_STAND,
    H::ANI_T_JUMPSTAND_2_JUMPUPMID, H::ANI_S_JUMPUPMID, H::ANI_T_JUMPUPMID_2_STAND,
    H::CUR_FWDL_TO_JUMP, H::CUR_FWDR_TO_JUMP, H::ANI_S_HANG, H::ANI_S_FALLEN, H::ANI_S_FALLENB,
    H::ANI_S_SWIMF, H::ANI_S_SWIM, H::ANI_T_SWIM_2_DIVE, H::ANI_S_DIVEF, H::CUR_AIM, H::CUR_DEFEND,
    H::CUR_WALK + H::STEM_TURNL, H::CUR_WALK + H::STEM_TURNR,
};

// Built wholly at compile time. Rows count from 1, so start[0] is unused, and the extra last entry
// holds the end of the table. A row's width is the distance it moves the next one: a mode row
// starting at 40 takes 40 to 49, and the next row starts at 50.
struct zTRowLayout {
    std::array<int16_t, oCAniCtrl_Human::NUM_ROWS + 2> start{};
    int total = 0;
    constexpr zTRowLayout()
    {
        int pos = 0;
        for (int row : kFrameRows) {
            start[row] = int16_t(pos);
            pos += Width(row);
        }
        // The second pass must skip what the first one placed; otherwise a frame row would be
        // moved out of the head and its old places left as a gap.
        for (int row = 1; row <= oCAniCtrl_Human::NUM_ROWS; row++) {
            if (IsFrameRow(row))
                continue;
            start[row] = int16_t(pos);
            pos += Width(row);
        }
        start[oCAniCtrl_Human::NUM_ROWS + 1] = int16_t(pos);
        total = pos;
    }
    static constexpr bool IsFrameRow(int row)
    {
        for (int hot : kFrameRows)
            if (hot == row)
                return true;
        return false;
    }
    static constexpr int Width(int row) { return IsModeRow(row) ? oCAniCtrl_Human::NUM_WEAPONMODES : 1; }
    // The test works on ranges of row numbers, so a row added to the enumeration inside one of
    // them becomes ten places wide without any change here.
    static constexpr bool IsModeRow(int row)
    {
        return (row >= oCAniCtrl_Human::ANI_RUN && row <= oCAniCtrl_Human::ANI_T_JUMP_2_RUNL) ||
               (row >= oCAniCtrl_Human::ANI_T_WALK_2_IAIM && row <= oCAniCtrl_Human::ANI_FIGHT_LAST) ||
               row == oCAniCtrl_Human::ANI_S_WEAPON;
    }
};
constexpr zTRowLayout kLayout;
// Stops the build when the row widths and NUM_HANDLES disagree. Slot allocates NUM_HANDLES places
// but indexes by this layout, so a mismatch could put the last rows beyond the allocation.
static_assert(kLayout.total == oCAniCtrl_Human::NUM_HANDLES, "aniTable holds every row");

// The places the frame rows take at the head of aniTable.
constexpr int FrameHandles()
{
    int count = 0;
    for (int row : kFrameRows)
        count += zTRowLayout::Width(row);
    return count;
}
// As the frame rows are placed first and without gaps, this count is also the index of the first
// handle that is not a frame row's.
constexpr int kFrameHandles = FrameHandles();

// Modes 2 and 3 share a walk prefix here but have different words in kFightWord, so the two tables
// cannot replace each other.
const char* const kWalkPrefix[oCAniCtrl_Human::NUM_WEAPONMODES] = {
    "", "FIST", "1H", "1H", "2HS", "2HA", "BOW", "CBOW", "MAG", "PSI" };
const char* const kFightWord[oCAniCtrl_Human::NUM_WEAPONMODES] = {
    "", "FIST", "DAG", "1HS", "2HS", "2HA", "BOW", "CBOW", "MAG", "PSI" };
// Each mask that is not 0 covers three neighbouring bits, and kTalentBit holds the lowest of them:
// 0x38 is 0x8 + 0x10 + 0x20, and its entry there is 0x8.
const int kTalentMask[oCAniCtrl_Human::NUM_WEAPONMODES] = {
    0, 0, 0x7, 0x38, 0xE00, 0x7000, 0x38000, 0x1C0000, 0, 0 };
// Modes without a talent have -1 here but 0 in the mask table. As -1 has every bit set, test for
// it before using the value as a bit.
const int kTalentBit[oCAniCtrl_Human::NUM_WEAPONMODES] = {
    -1, -1, 0x1, 0x8, 0x200, 0x1000, 0x8000, 0x40000, -1, -1 };

bool ValidMode(int weaponMode) { return weaponMode >= 0 && weaponMode < oCAniCtrl_Human::NUM_WEAPONMODES; }

} // namespace

// ----------------------------------------------------------------------------
//  The table
// ----------------------------------------------------------------------------

bool oCAniCtrl_Human::IsModeRow(int row) { return zTRowLayout::IsModeRow(row); }
int oCAniCtrl_Human::GetNumHandles() { return kLayout.total; }

// Never allocates: before the first Slot call every handle reads as null, just like a row or mode
// out of range. A row with a single handle accepts mode 0 only.
zCModelAniInst* oCAniCtrl_Human::GetAni(int row, int mode) const
{
    if (row < 1 || row > NUM_ROWS || mode < 0 || mode >= (IsModeRow(row) ? NUM_WEAPONMODES : 1))
        return nullptr;
    return aniTable ? aniTable[kLayout.start[row] + mode] : nullptr;
}

// One block is enough because the frame rows lie together at the head of the table. The size is in
// bytes, the handle count times the size of a pointer.
void oPrefetchFrameAniTable(const oCAniCtrl_Human& ctrl)
{
    if (const zCModelAniInst* const* table = ctrl.aniTable.get())
        zPrefetchLinesForWrite(table, kFrameHandles * sizeof(*table));
}

// Reads the handles themselves to learn the addresses, so it gains from oPrefetchFrameAniTable
// having run earlier. Null handles are skipped.
void oPrefetchFrameAnis(const oCAniCtrl_Human& ctrl)
{
    for (int row : kFrameRows)
        if (const zCModelAniInst* ani = ctrl.GetAni(row))
            __builtin_prefetch(&ani->flags);
}

// The writable counterpart of GetAni, which creates the table on first valid use. A bad row or
// mode yields scratchSlot, so a caller can assign without checking; it is set back to null each
// time, so nothing stored there is seen by a later call.
zCModelAniInst*& oCAniCtrl_Human::Slot(int row, int mode)
{
    if (row < 1 || row > NUM_ROWS || mode < 0 || mode >= (IsModeRow(row) ? NUM_WEAPONMODES : 1)) {
        scratchSlot = nullptr;
        return scratchSlot;
    }
    if (!aniTable)
        aniTable = std::make_unique<zCModelAniInst*[]>(NUM_HANDLES);     // value-initialised: all null
    return aniTable[kLayout.start[row] + mode];
}

// Mode 0 and an invalid mode both give an empty string; a caller that must tell them apart has to
// check the mode first.
const char* oCAniCtrl_Human::GetWalkPrefix(int weaponMode) { return ValidMode(weaponMode) ? kWalkPrefix[weaponMode] : ""; }
const char* oCAniCtrl_Human::GetFightWord(int weaponMode) { return ValidMode(weaponMode) ? kFightWord[weaponMode] : ""; }
int oCAniCtrl_Human::GetTalentMask(int weaponMode) { return ValidMode(weaponMode) ? kTalentMask[weaponMode] : 0; }
int oCAniCtrl_Human::GetTalentBit(int weaponMode) { return ValidMode(weaponMode) ? kTalentBit[weaponMode] : -1; }

bool oCAniCtrl_Human::CheckWeaponMode(int mode, const char* where) const
{
    if (ValidMode(mode))
        return true;
    zLOG::Report(zERR_WARN, kReportId, zTEXT("U:ANI:") + where + ": weapon mode " + zTEXT(mode) +
                 " has no animations");
    return false;
}

// ----------------------------------------------------------------------------
//  Construction
// ----------------------------------------------------------------------------

// Nothing of the movement AI's defaults survives but the random draw: no
// banking (unless a deriving class asks for it), the frame counter 0, no
// reaction configured, the collision allowed.
oCAniCtrl_Human::oCAniCtrl_Human() : oCAniCtrl_Human(zAIPL_START_COLLISION)
{
}

// weaponMode starts at 1, the lowest value Unarchive accepts for it.
oCAniCtrl_Human::oCAniCtrl_Human(int movementStart) : zCAIPlayer(movementStart), weaponMode(1)
{
}

// Must stay in step with the initialisers of the statics. Setting gilValuesIndex back to -1 is
// what makes the next ApplyGuildValues bind the cleared block again.
void oCAniCtrl_Human::ResetStatics()
{
    gilValues = {};
    gilValuesIndex = -1;
    alwaysWalk = 0;
    walkKeyLatch = 1;
    turningEnabled = 1;
    lookupHook = nullptr;
    cameraEventHook = nullptr;
    traceHook = nullptr;
    meleeObjectCalls = {};
}

void oCAniCtrl_Human::StartStandAni()
{
    if (model)
        model->StartAniInst(GetAni(CUR_WALK + STEM_S), zCModel::zMDL_STARTANI_DEFAULT);
}

// ----------------------------------------------------------------------------
//  Binding
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::SetVob(oCNpcInterface* character)
{
    // Set before any test, so a null character clears both. A character without a model gets no
    // further than this, and has neither guild values nor a table.
    npc = character;
    vob = character;
    if (!character)
        return;
    model = character->GetModel();
    if (!model)
        return;
    zCAIPlayer::SetVob(character);
    model = character->GetModel();
    ApplyGuildValues();
    // The session's world; without a session the character's own stays.
    if (ogameSessionLink && ogameSessionLink->GetWorld())
        world = ogameSessionLink->GetWorld();
    if (character->GetTrueGuild() == 23)
        SetCollisionReaction(zAIPL_WALL_RESPONSE, 0);
    BuildAniTable();
    SetCollisionReaction(zAIPL_STUMBLE_REACTION, 0);
}

namespace {

// Binds the block to "GIL_VALUES" of the game's scripts; tried again on every
// call while the instance is missing. A class of another size is refused: its
// initialiser would write outside the block.
void BindGilValues()
{
    if (oCAniCtrl_Human::gilValuesIndex >= 0 || !ogameParser)
        return;
    const int index = ogameParser->GetIndex("GIL_VALUES");
    // Stored before the class is checked, so a refused class is reported once and not tried again
    // until ResetStatics; the block then stays all 0.
    oCAniCtrl_Human::gilValuesIndex = index;
    if (index < 0)
        return;
    const zCScriptSymbol* cls = ogameParser->GetSymbol(ogameParser->GetBaseClass(index));
    if (!cls || cls->type != zPAR_TYPE_CLASS || cls->GetOffset() != int(sizeof(oTGilValues))) {
        zLOG::Report(zERR_WARN, kReportId, "U:ANI:GIL_VALUES: its class is not " + zTEXT(int(sizeof(oTGilValues))) +
                     " bytes; the guild values stay 0");
        return;
    }
    ogameParser->CreateInstance(index, &oCAniCtrl_Human::gilValues);
}

} // namespace

void oCAniCtrl_Human::ApplyGuildValues()
{
    if (!npc)
        return;
    const int g = npc->GetGuild();
    BindGilValues();

    // An invalid guild does not end the method: every value counts as 0, so the limits keep what
    // they held, while banking is still turned on and ground alignment off.
    const bool validGuild = g >= 0 && g < oTGilValues::NUM_GUILDS;
    if (!validGuild)
        zLOG::Report(zERR_WARN, kReportId, "U:ANI:ApplyGuildValues: guild " + zTEXT(g) + " has no guild values");
    // Array n's value for the guild, guild 1's when that is 0 and g < 16.
    auto value = [&](int array) -> int {
        // Array numbers count from 1. If guild 5 has 0 in array 1 and guild 1 has 120, the result
        // is 120; guild 20 with 0 gets 0.
        if (!validGuild)
            return 0;
        const int v = gilValues.values[array - 1][g];
        return v == 0 && g < 16 ? gilValues.values[array - 1][1] : v;
    };
    // 0 means not given, so the scripts cannot set one of these fields to 0; it keeps its earlier
    // value.
    auto setIf = [&](int array, float& field, float scale) {
        const int v = value(array);
        if (v != 0)
            field = float(v) * scale;
    };
    setIf(1, wadeDepth, 1.0f);
    setIf(2, swimDepth, 1.0f);
    setIf(3, jumpUpForce, 1.0f);
    // The scale turns a script value of 30 into 30000.
    setIf(4, swimTimeLimit, 1000.0f);
    setIf(5, diveTimeLimit, 1000.0f);
    setIf(6, stepHeight, 1.0f);
    setIf(7, ledgeMidHeight, 1.0f);
    setIf(8, ledgeHighHeight, 1.0f);
    // The scripts give angles in degrees and the fields hold radians: 45 becomes about 0.785.
    setIf(9, floorSlopeMax, kDegToRad);
    setIf(10, bounceSlope, kDegToRad);
    // Inverted: a value other than 0 turns banking off. Through the fallback, a guild below 16
    // with 0 follows guild 1's setting.
    bankEnabled = value(11) == 0;
    SetCollisionReaction(zAIPL_GROUND_ALIGN, value(12) != 0);
    setIf(13, wallHeadingMax, kDegToRad);
    setIf(14, wallHorizMax, kDegToRad);
    setIf(15, ledgeGroundMax, kDegToRad);

    const int ground = value(15);
    auto range = [&](int array) {
        const int v = value(array);
        return v != 0 ? v : ground;
    };
    npc->SetFightRanges(range(22), range(24), range(23));
}

// The degree fields are snapshots; after the radian fields change, they are out of date until this
// runs again.
void oCAniCtrl_Human::CopyAnglesToDegrees()
{
    floorSlopeMaxDeg = floorSlopeMax * kRadToDeg;
    bounceSlopeDeg = bounceSlope * kRadToDeg;
    wallHeadingMaxDeg = wallHeadingMax * kRadToDeg;
    wallHorizMaxDeg = wallHorizMax * kRadToDeg;
    ledgeGroundMaxDeg = ledgeGroundMax * kRadToDeg;
}

// ----------------------------------------------------------------------------
//  Saving
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::Archive(zCArchiver& arc)
{
    // The base part is written in every archive, the rest only in savegames. Unarchive makes the
    // same test and reads in the same order, so a new entry belongs in both methods.
    zCAIPlayer::Archive(arc);
    if (!arc.InSaveGame())
        return;
    arc.WriteObject("npc", npc);
    arc.WriteInt("walkMode", walkMode);
    arc.WriteInt("weaponMode", weaponMode);
    arc.WriteInt("wmodeLast", wmodeLast);
    arc.WriteInt("wmodeSelect", wmodeSelect);
    arc.WriteBool("changeWeapon", changeWeapon);
    arc.WriteFloat("diveTime", diveTime);
}

namespace {

// A savegame value within [lo, hi] replaces the field; any other is reported
// and the field keeps what it had.
void ReadChecked(zCArchiver& arc, const char* name, int& field, int lo, int hi)
{
    // The returned number cannot show whether the entry existed, so the archiver's count of
    // missing reads is compared before and after. A missing entry keeps the field without a
    // warning.
    const int missing = arc.GetNumMissingReads();
    const int v = arc.ReadInt(name);
    if (arc.GetNumMissingReads() != missing)
        return;
    if (v < lo || v > hi) {
        zLOG::Report(zERR_WARN, kReportId, zTEXT("U:ANI:Unarchive: ") + name + " " + zTEXT(v) + " out of range, kept " +
                     zTEXT(field));
        return;
    }
    field = v;
}

} // namespace

void oCAniCtrl_Human::Unarchive(zCArchiver& arc)
{
    zCAIPlayer::Unarchive(arc);
    if (!arc.InSaveGame())
        return;
    humanAI = this;
    // Read as a plain object and then cast, so that an entry of another class is noticed and set
    // aside instead of being bound.
    zCObject* object = arc.ReadObject("npc", nullptr);
    oCNpcInterface* character = dynamic_cast<oCNpcInterface*>(object);
    if (object && !character) {
        zLOG::Report(zERR_WARN, kReportId, "U:ANI:Unarchive: the entry npc holds no character");
        zCVob::PutObjectAside(object, nullptr);
    }
    // The controller never owns its character: the vob that holds the
    // controller as its AI is read first and referred back to.
    if (character)
        SetVob(character);
    ReadChecked(arc, "walkMode", walkMode, 0, NUM_WALKMODES - 1);
    // This range is narrower than that of the two wmode fields, which may hold any mode from 0 to
    // 9.
    ReadChecked(arc, "weaponMode", weaponMode, 1, 3);
    ReadChecked(arc, "wmodeLast", wmodeLast, 0, NUM_WEAPONMODES - 1);
    ReadChecked(arc, "wmodeSelect", wmodeSelect, 0, NUM_WEAPONMODES - 1);
    // Goes through an int because ReadBool fills one; any value other than 0 counts as true.
    int change = changeWeapon;
    arc.ReadBool("changeWeapon", change);
    changeWeapon = change != 0;
    float time = diveTime;
    arc.ReadFloat("diveTime", time);
    // Refuses infinities as well as NaN; the local copy keeps diveTime untouched until the value
    // has passed.
    if (std::isfinite(time))
        diveTime = time;
    else
        zLOG::Report(zERR_WARN, kReportId, "U:ANI:Unarchive: diveTime is not a number, kept " + zTEXT(diveTime));
}
