// ============================================================================
//  oNpc_Focus.cpp - the focus modes: per kind of object, the distances,
//  angles and priority within which the player can focus it
// ============================================================================
#include "oNpc.h"

#include "oScriptObject.h"
#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// The order is the mode index used by SetFocusMode, and each name stands at the same place as its
// record in s_focusModes.
const char* const kFocusModeNames[5] = {"Focus_Normal", "Focus_Melee", "Focus_Ranged", "Focus_Throw_Item",
                                        "Focus_Throw_Mob"};
oCFocusMode s_focusModes[5];
// -1 means no mode is chosen; GetFocusMode then returns null, which its callers must expect.
int s_focusMode = -1;

} // namespace

void oCFocusMode::BindByName(const zTEXT& name)
{
    // The name is looked up in capitals. Without a parser the index is -1, and the record ends up
    // with its defaults.
    zTEXT upper = name;
    upper.ToUpper();
    BindByIndex(ogameParser ? ogameParser->GetIndex(upper) : -1);
}

// Starts by resetting the record, so a failed bind leaves the defaults and no remains of an
// earlier one.
void oCFocusMode::BindByIndex(int symbolIndex)
{
    *this = oCFocusMode();
    // The instance writes into the record as its class lays it out: a class
    // of any other size than the 19 fields would write past them or leave
    // fields unset, so it binds nothing.
    const int classIndex = ogameParser && symbolIndex >= 0 ? ogameParser->GetBaseClass(symbolIndex) : -1;
    const zCScriptSymbol* cls = classIndex >= 0 ? ogameParser->GetSymbol(classIndex) : nullptr;
    if (!cls || cls->type != zPAR_TYPE_CLASS || cls->GetOffset() != kScriptSize) {
        zLOG::Warn("U:FCS: focus mode of symbol " + zTEXT(symbolIndex) + " not bound: no instance of a class of "
                   + zTEXT(kScriptSize) + " bytes");
        return;
    }
    ogameParser->CreateInstance(symbolIndex, this);
    // Taken before the loop squares the ranges, so maxRange stays a plain distance. Moving it
    // below would make it a squared one.
    maxRange = std::max(std::max(npcMaxRange, itemMaxRange), std::max(mobMaxRange, npcFarRange));
    for (float* range : {&npcFarRange, &npcMinRange, &npcMaxRange, &itemMinRange, &itemMaxRange, &mobMinRange,
                         &mobMaxRange})
        *range *= *range;
}

// A negative priority means the kind cannot be focused; 0 still counts as enabled. Kinds without
// fields here get -1 and so rank below the enabled ones.
int oCFocusMode::GetPriority(int kind) const
{
    switch (kind) {
    case zVOB_TYPE_NSC:  return npcPriority;
    case zVOB_TYPE_ITEM: return itemPriority;
    case zVOB_TYPE_MOB:  return mobPriority;
    default:             return -1;
    }
}

bool oCFocusMode::IsEnabled(int kind) const
{
    return GetPriority(kind) >= 0;
}

bool oCFocusMode::HasLowerPriority(int kindA, int kindB) const
{
    return GetPriority(kindA) < GetPriority(kindB);
}

// The distance must come in squared, as the bounds are: an item range of 400 is stored as 160000,
// and an item 300 away is asked for with 90000.
bool oCFocusMode::IsInRange(int kind, float d) const
{
    switch (kind) {
    // The larger of the two outer ranges holds for characters.
    case zVOB_TYPE_NSC:  return npcMinRange <= d && d <= std::max(npcMaxRange, npcFarRange);
    case zVOB_TYPE_ITEM: return itemMinRange <= d && d <= itemMaxRange;
    case zVOB_TYPE_MOB:  return mobMinRange <= d && d <= mobMaxRange;
    default:             return false;
    }
}

bool oCFocusMode::IsInAngles(int kind, float azimuth, float elevation) const
{
    float azimuthBound, low, high;
    switch (kind) {
    case zVOB_TYPE_NSC:  azimuthBound = npcAzimuth;  low = npcElevationMin;  high = npcElevationMax;  break;
    case zVOB_TYPE_ITEM: azimuthBound = itemAzimuth; low = itemElevationMin; high = itemElevationMax; break;
    case zVOB_TYPE_MOB:  azimuthBound = mobAzimuth;  low = mobElevationMin;  high = mobElevationMax;  break;
    default:             return false;
    }
    // Truncated toward zero: 45.9 degrees counts as 45.
    const float truncated = std::trunc(std::fabs(azimuth));
    // The azimuth bound applies equally to both sides, while the elevation keeps its sign and
    // fraction and needs a lower and an upper bound.
    return truncated <= azimuthBound && low <= elevation && elevation <= high;
}

// Needs the game's parser with its symbols: without it the records keep their defaults, though
// mode 0 is still chosen.
void InitFocusModes()
{
    for (int i = 0; i < 5; i++)
        s_focusModes[i].BindByName(kFocusModeNames[i]);
    SetFocusMode(0);
}

void ResetFocusModes()
{
    for (oCFocusMode& mode : s_focusModes)
        mode = oCFocusMode();
    s_focusMode = -1;
}

void SetFocusMode(int index)
{
    // An index outside 0 to 4 is ignored and the current mode stays; going back to "no focus"
    // takes ResetFocusModes.
    if (index < 0 || index > 4)
        return;
    s_focusMode = index;
    zLOG::Info(zTEXT("U:FCS:Focus-Mode set to ") + kFocusModeNames[index]);
}

oCFocusMode* GetFocusMode() { return s_focusMode >= 0 ? &s_focusModes[s_focusMode] : nullptr; }

zTEXT GetFocusModeName() { return s_focusMode >= 0 ? zTEXT(kFocusModeNames[s_focusMode]) : zTEXT("no focus"); }
