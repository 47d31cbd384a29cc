// ============================================================================
//  oGuilds.h - oCGuildAttitudeTable, how each guild regards each other one
//
//  34 x 34 cells; the scripts' int array GIL_ATTITUDES (17 x 17) fills the
//  cells of the first 17 guilds, everything else holds 3. The array is read
//  transposed: element r * 17 + c, row r and column c as the script writes
//  them, becomes cell (c, r).
// ============================================================================
#pragma once

#include <cstdint>

class zCScriptParser;

class oCGuildAttitudeTable {
public:
    static constexpr int kSize = 34;                            // guilds per side
    static constexpr int kScriptSide = 17;                      // GIL_ATTITUDES is 17 x 17
    static constexpr int kDefault = 3;

    explicit        oCGuildAttitudeTable(zCScriptParser* parser);   // reads GIL_ATTITUDES; null: all 3
    static oCGuildAttitudeTable* Load(zCScriptParser* parser) { return new oCGuildAttitudeTable(parser); }
    void            Release() {}                                // the cells are the table's own

    int             GetAttitude(int guildA, int guildB) const;  // the cell's byte; 3 outside 0..33

private:
    int             size = kSize;
    uint8_t         data[kSize * kSize];                        // cell (a, b) at a * 34 + b
};
