// ============================================================================
//  texus_tga_fuzz.cpp - the converter's TGA reader on any bytes
//
//  Each input is read as a .TGA picture. An accepted picture must have the
//  size its texel data says; small ones then go through the rest of the
//  conversion (fitting, mip chain, one texel format chosen by the input's
//  last byte, and back), so the quantisers see whatever the reader lets by.
// ============================================================================
#include "texus.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(const char*, int) {}

const int formats[] = {
    TX_FMT_RGB_332, TX_FMT_YIQ_422, TX_FMT_ALPHA_8, TX_FMT_INTENSITY_8, TX_FMT_ALPHA_INTENSITY_44,
    TX_FMT_P_8, TX_FMT_ARGB_8332, TX_FMT_AYIQ_8422, TX_FMT_RGB_565, TX_FMT_ARGB_1555,
    TX_FMT_ARGB_4444, TX_FMT_ALPHA_INTENSITY_88, TX_FMT_AP_88, TX_FMT_ARGB_8888,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    txErrorSetCallback(Quiet);
    TxMip argb;
    TxSourceInfo info;
    if (!txReadTGA(data, size, &argb, &info))
        return 0;
    if (argb.depth != 1 || argb.data.size() != size_t(argb.width) * size_t(argb.height) * 4 ||
        info.palette.size() > 256 || info.alphaBits < 0 || info.alphaBits > 8)
        std::abort();
    if (size_t(argb.width) * size_t(argb.height) > 4096)
        return 0;

    const int requested = formats[data[size - 1] % (sizeof(formats) / sizeof(formats[0]))];
    const int format = data[size - 1] & 0x80 ? txChooseFormat(info.paletted, info.alphaBits, argb.chromaKeyed, requested)
                                             : requested;
    txMipFit(&argb, 256);
    if (!txMipMipmap(&argb))
        std::abort();
    TxMip texture, back;
    if (!txMipQuantize(&texture, argb, format, data[0] & 1 ? uint32_t(TX_QUALITY_BEST) : 0u, nullptr) ||
        texture.data.size() != texture.TotalSize() || !txMipDequantize(&back, texture) ||
        back.width != argb.width || back.height != argb.height || back.depth != argb.depth)
        std::abort();
    return 0;
}
