// ============================================================================
//  zSimScript.h - what the runner's modes share: scripts of timed commands,
//  the top-down shot of a level, and the scratch copy of a data folder
//
//  A script line is "frame word word ..." ('#' starts a comment); the
//  effect mode's words are a verb and its arguments, the NPC mode's an NPC,
//  a verb and its arguments.
// ============================================================================
#pragma once

#include <string>
#include <vector>

class zCVob;
class zCWorld;

struct zTSimCommand {
    int                     frame = 0;
    std::vector<std::string> words;
};

// The commands of `file` in their order; false with `error` naming the
// file (and the line) when it cannot be read or a line is no command.
bool                zSimReadScript(const std::string& file, std::vector<zTSimCommand>& commands, std::string& error);

// A picture of the level seen straight down: 128 by 128 pixels over 512 by
// 512 units around `centre`'s vob, made of down rays from the height `top`
// (height as grey, water blue) with the boxes of `figures` in red (the
// centre's first), as the bytes of an uncompressed 24-bit TGA file.
std::vector<unsigned char> zSimTopDownShot(zCWorld& world, zCVob* centre, const std::vector<zCVob*>& figures,
                                           float top);

// A copy of the data folder `dataDir` in `scratch` (made anew; the readers
// may leave their caches in it); false with `error` set when it fails.
bool                zSimCopyData(const std::string& dataDir, const std::string& scratch, std::string& error);
