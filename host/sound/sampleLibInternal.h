// ============================================================================
//  sampleLibInternal.h - what the sample library's files share
// ============================================================================
#pragma once

#include "sampleLib.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ail {

// The file's layout and information; false and `error` for a file either
// reader would refuse.
bool        ParseWav(const void* file, int bytes, AILSOUNDINFO& info, std::string& error);
// The whole file decoded to 16-bit interleaved frames.
bool        DecodeWav(const void* file, const AILSOUNDINFO& info, std::vector<int16_t>& pcm, std::string& error);

} // namespace ail
