// ============================================================================
//  txConvert.cpp - texel arrays straight into a Glide3dfInfo
//
//  The way lightmaps become textures: the caller fills the record's header
//  (size, levels, aspect, format) and allocates its data; the conversion
//  builds the levels, fits the table and fills data and table.
// ============================================================================
#include "txInternal.h"

#include <cstring>

namespace {

int Fail(const std::string& text)
{
    txError(text);
    return 0;
}

}  // namespace

int txConvert(Glide3dfInfo* info, int srcFormat, int width, int height, const void* src, uint32_t flags,
              const void* palNcc)
{
    if (!info || !src)
        return Fail("txConvert: No texture record or no texels.");
    if (srcFormat != TX_FMT_ARGB_8888)
        return Fail(txFormatText("txConvert: Unsupported source format %d.", srcFormat));

    // The header must describe a texture Glide can hold.
    const Glide3dfHeader& h = info->header;
    const int format = h.format;
    if (!txFormatName(format) || format == TX_FMT_RSVD1 || format == TX_FMT_RSVD2 || format == TX_FMT_RSVD4 ||
        format == TX_FMT_ARGB_8888_3DF || format == TX_FMT_ARGB_8888)
        return Fail(txFormatText("txConvert: Unsupported format %d.", format));
    const bool lodsOk = h.largeLod >= TX_LOD_256 && h.largeLod <= TX_LOD_1 && h.smallLod >= h.largeLod &&
                        h.smallLod <= TX_LOD_1;
    if (!lodsOk || txAspectFromSize(h.width, h.height) != h.aspectRatio ||
        (h.width > h.height ? h.width : h.height) != (256 >> h.largeLod))
        return Fail("txConvert: Bad texture header.");

    const int levels = h.smallLod - h.largeLod + 1;
    TxMip shape;
    shape.format = format;
    shape.width = h.width;
    shape.height = h.height;
    shape.depth = levels;
    if (!info->data || info->memRequired < shape.TotalSize())
        return Fail(txFormatText("txConvert: Texture memory too small (%u of %zu bytes).", unsigned(info->memRequired),
                                 shape.TotalSize()));

    // The array may be the texture's size or larger by a power of two on both sides.
    int scale = 1;
    while (width > h.width * scale && height > h.height * scale && scale < 65536)
        scale *= 2;
    if (width != h.width * scale || height != h.height * scale || width > 8192 || height > 8192)
        return Fail(txFormatText("txConvert: Texels of %dx%d do not fit a texture of %dx%d.", width, height,
                                 h.width, h.height));

    TxMip argb;
    argb.format = TX_FMT_ARGB_8888;
    argb.width = width;
    argb.height = height;
    argb.depth = 1;
    argb.data.resize(size_t(width) * size_t(height) * 4);
    std::memcpy(argb.data.data(), src, argb.data.size());     // 0xAARRGGBB words in host (little-endian) order
    txMipSourceFacts(&argb);
    if (scale > 1)
        txMipFit(&argb, h.width > h.height ? h.width : h.height);

    if (levels > 1 && !txMipMipmap(&argb))
        return 0;
    argb.depth = levels;
    argb.data.resize(argb.TotalSize());

    TxMip texture;
    if (!txMipQuantize(&texture, argb, format, flags, palNcc))
        return 0;

    std::memcpy(info->data, texture.data.data(), texture.data.size());
    if (txFormatHasNcc(format))
        txNccToTable(texture.ncc, &info->table.nccTable);
    else if (txFormatHasPalette(format))
        std::memcpy(info->table.palette, texture.palette, sizeof(texture.palette));
    return 1;
}
