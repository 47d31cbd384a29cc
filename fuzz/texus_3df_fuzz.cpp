// ============================================================================
//  texus_3df_fuzz.cpp - the converter's .3DF reader on any bytes
//
//  Each input is read as a .3DF file. An accepted file must describe a level
//  chain its texel data fills exactly; its texels are then turned back into
//  colours with whatever table the file carried, and quantised again into
//  the same format.
// ============================================================================
#include "texus.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(const char*, int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    txErrorSetCallback(Quiet);
    TxMip mip;
    int trailer = 0;
    if (!txRead3DF(data, size, &mip, &trailer))
        return 0;
    if (mip.width < 1 || mip.height < 1 || mip.width > 256 || mip.height > 256 ||
        mip.data.size() != mip.TotalSize() || mip.LevelWidth(mip.depth - 1) < 1)
        std::abort();

    TxMip argb, again;
    if (!txMipDequantize(&argb, mip) || argb.depth != mip.depth)
        std::abort();
    if (mip.TotalSize() <= 8192 && !txMipQuantize(&again, argb, mip.format, 0, nullptr))
        std::abort();
    return 0;
}
