// ============================================================================
//  zVobArchiveCheck.h - reading level-vob entries from outside data
//
//  Worlds and savegames are outside input. The level vobs read their numbers
//  through these: a value that makes no sense (NaN, infinite, negative where
//  only a size fits, an enum beyond its choices) is reported on channel 1000
//  and the field keeps what it held.
// ============================================================================
#pragma once

#include "zArchiver.h"

// A finite float; with nonNegative also >= 0. `where` names the reader
// ("zCVobSound::Unarchive") for the report.
void    zReadCheckedFloat(zCArchiver& arc, const char* name, float& field, const char* where, bool nonNegative);
// An enum value below `count`.
void    zReadCheckedEnum(zCArchiver& arc, const char* name, int& field, int count, const char* where);
// A finite vector.
void    zReadCheckedVec3(zCArchiver& arc, const char* name, zVEC3& field, const char* where);
// The report itself: "D: zVob(<where>): entry \"<name>\" <what>; ignored".
void    zReportBadEntry(const char* where, const char* name, const zTEXT& what);
