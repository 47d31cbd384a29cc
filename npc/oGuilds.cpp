// ============================================================================
//  oGuilds.cpp - the guild attitude table
// ============================================================================
#include "oGuilds.h"

#include "zError.h"
#include "zParser.h"
#include "zParser_Symbol.h"

#include <cstring>

// Builds the table that tells how one guild regards another and answers lookups in it. The
// constructor fills the cells with the default, then copies the script array over the part it
// covers, with row and column exchanged. Lookups read the finished cells and give the default for
// guild numbers outside the table.
oCGuildAttitudeTable::oCGuildAttitudeTable(zCScriptParser* parser)
{
    // Filling bytewise works because a cell is one byte; done first, it leaves a complete table on
    // the early returns below.
    std::memset(data, kDefault, sizeof(data));
    zCScriptSymbol* symbol = parser ? parser->GetSymbol(parser->GetIndex("GIL_ATTITUDES")) : nullptr;
    if (!symbol) {
        zLOG::Warn("U:GUILDS:Guild-Attitudes not found (GIL_ATTITUDES).");
        return;
    }
    const int elements = symbol->ele;
    if (elements != kScriptSide * kScriptSide)
        zLOG::Warn("U:GUILDS:Guild-attitude-table size mismatch : Size has to be " + zTEXT(kScriptSide));
    // What the array holds is read as far as it goes; a shorter one leaves
    // the later cells at 3.
    for (int j = 0; j < kScriptSide; j++)
        for (int k = 0; k < kScriptSide; k++) {
            const int element = j * kScriptSide + k;
            if (element >= elements)
                return;
            int value = kDefault;
            symbol->GetValue(value, element);
            // Element 20 is row 1, column 3 and lands in cell (3, 1), at 3 * 34 + 1 = 103.
            data[k * kSize + j] = static_cast<uint8_t>(value & 0xFF);
        }
}

int oCGuildAttitudeTable::GetAttitude(int guildA, int guildB) const
{
    if (guildA < 0 || guildA >= size || guildB < 0 || guildB >= size)
        return kDefault;
    return data[guildA * kSize + guildB];
}
