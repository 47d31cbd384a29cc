// ============================================================================
//  sampleLibInternal.h - what the sample library's files share
// ============================================================================
#pragma once

#include "sampleLib.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ail {

// The file's layout and information; riffEnd is where its RIFF chunk ends.
// False and `error` for a file either reader would refuse.
bool        ParseWav(const void* file, int bytes, AILSOUNDINFO& info, int& riffEnd, std::string& error);
// The whole file decoded to 16-bit interleaved frames.
bool        DecodeWav(const void* file, int riffEnd, const AILSOUNDINFO& info, std::vector<int16_t>& pcm,
                      std::string& error);

} // namespace ail
