// ============================================================================
//  zVobArchiveCheck.cpp - checked reads of level-vob entries
// ============================================================================
#include "zVobArchiveCheck.h"

#include "zError.h"

#include <cmath>

// Readers for archive entries that take each value into a local, test it, and then either store it
// in the field or report the entry by name, so a rejected value never reaches the field.
void zReportBadEntry(const char* where, const char* name, const zTEXT& what)
{
    zLOG::Report(zERR_WARN, 1000, zTEXT("D: zVob(") + where + "): entry \"" + name + "\" " + what + "; ignored");
}

void zReadCheckedFloat(zCArchiver& arc, const char* name, float& field, const char* where, bool nonNegative)
{
    float value = field;
    arc.ReadFloat(name, value);
    // Tested before the sign because NaN compares false with 0 and would otherwise be stored.
    if (!std::isfinite(value))
        zReportBadEntry(where, name, "is not a finite number");
    else if (nonNegative && value < 0.0f)
        zReportBadEntry(where, name, "is negative (" + zTEXT(value) + ")");
    else
        field = value;
}

void zReadCheckedEnum(zCArchiver& arc, const char* name, int& field, int count, const char* where)
{
    const int value = arc.ReadEnum(name);
    // count itself is out: with 3 choices 0 to 2 pass, while 3 and -1 are reported.
    if (value < 0 || value >= count)
        zReportBadEntry(where, name, "is out of range (" + zTEXT(value) + ")");
    else
        field = value;
}

void zReadCheckedVec3(zCArchiver& arc, const char* name, zVEC3& field, const char* where)
{
    zVEC3 value = field;
    arc.ReadVec3(name, value);
    // One bad component rejects the whole vector.
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z))
        zReportBadEntry(where, name, "is not a finite vector");
    else
        field = value;
}
