// ============================================================================
//  wav_fuzz.cpp - WAV files of any bytes through both of the sample
//  library's readers: the information and a sample's file (decoded)
//
//  The library runs on its script, so nothing is opened or heard; the bytes
//  are copied into a block of their own size, so that a read past the file
//  shows.
// ============================================================================
#include "zFuzzQuiet.h"

#include "sampleLib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

HAILDRIVER s_driver = nullptr;
HAILSAMPLE s_sample = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    AILSCRIPT script;
    hostSampleLibUseScript(&script);
    AILWAVEFORMAT format{1, 2, 22050, 88200, 4, 16};
    if (AIL_waveOutOpen(&s_driver, nullptr, 0, &format) != 0)
        abort();
    s_sample = AIL_allocate_sample_handle(s_driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> file(data, data + size);
    AILSOUNDINFO info{};
    const int known = AIL_WAV_info(file.data(), &info, int(file.size()));
    AIL_init_sample(s_sample);
    const int taken = AIL_set_sample_file(s_sample, file.data(), int(file.size()));
    if (known != taken)
        abort();                                        // the two readers must agree
    if (known && (info.channels < 1 || info.channels > 2 || info.rate <= 0 ||
                  int64_t(info.dataOffset) + info.dataBytes > int64_t(size)))
        abort();
    static const AILSCRIPT s_script;
    hostSampleLibUseScript(&s_script);                  // the call record stays small
    return 0;
}
