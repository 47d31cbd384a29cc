// ============================================================================
//  txMipmap.cpp - mip chains and size fitting of ARGB 8888 images
//
//  Each level averages 2 x 2 texels of the one above. Colour is weighted by
//  alpha so that the (usually black) colour of invisible texels does not
//  bleed into the visible edge. In a chroma-keyed picture the key colour is
//  no colour to average with: a block that is at least half key stays key,
//  any other block averages its other texels, so the hole keeps its shape on
//  every level and no cyan fringe appears.
// ============================================================================
#include "txInternal.h"

#include <algorithm>

namespace {

bool IsArgb8888(int format) { return format == TX_FMT_ARGB_8888 || format == TX_FMT_ARGB_8888_3DF; }

uint32_t Average(const uint32_t* block, int n, bool keyed)
{
    uint32_t use[4];
    int m = 0, keys = 0;
    for (int k = 0; k < n; k++) {
        if (keyed && txIsChromaKey(block[k]))
            keys++;
        else
            use[m++] = block[k];
    }
    if (keyed && keys * 2 >= n) {
        int alpha = 0;
        for (int k = 0; k < n; k++)
            alpha += txA(block[k]);
        return txArgb((alpha + n / 2) / n, 0, 255, 255);
    }
    int a = 0, wr = 0, wg = 0, wb = 0, r = 0, g = 0, b = 0;
    for (int k = 0; k < m; k++) {
        const uint32_t c = use[k];
        a += txA(c);
        wr += txR(c) * txA(c);
        wg += txG(c) * txA(c);
        wb += txB(c) * txA(c);
        r += txR(c);
        g += txG(c);
        b += txB(c);
    }
    if (a > 0)
        return txArgb((a + m / 2) / m, (wr + a / 2) / a, (wg + a / 2) / a, (wb + a / 2) / a);
    return txArgb(0, (r + m / 2) / m, (g + m / 2) / m, (b + m / 2) / m);
}

// One level down: half the size on each side, neither below 1.
std::vector<uint32_t> Reduce(const std::vector<uint32_t>& src, int w, int h, bool keyed)
{
    const int nw = std::max(1, w / 2);
    const int nh = std::max(1, h / 2);
    std::vector<uint32_t> dst(size_t(nw) * size_t(nh));
    for (int y = 0; y < nh; y++)
        for (int x = 0; x < nw; x++) {
            uint32_t block[4];
            int n = 0;
            for (int dy = 0; dy < (h > 1 ? 2 : 1); dy++)
                for (int dx = 0; dx < (w > 1 ? 2 : 1); dx++)
                    block[n++] = src[size_t(2 * y + dy) * size_t(w) + size_t(2 * x + dx)];
            dst[size_t(y) * size_t(nw) + size_t(x)] = Average(block, n, keyed);
        }
    return dst;
}

void SetLevel0(TxMip* argb, const std::vector<uint32_t>& pixels, int w, int h)
{
    argb->width = w;
    argb->height = h;
    argb->depth = 1;
    argb->data.resize(pixels.size() * 4);
    for (size_t k = 0; k < pixels.size(); k++)
        txStoreTexel(&argb->data[k * 4], 4, pixels[k]);
}

}  // namespace

int txMipMipmap(TxMip* argb)
{
    if (!IsArgb8888(argb->format) || argb->width < 1 || argb->height < 1 || argb->depth < 1 ||
        argb->data.size() < argb->LevelSize(0)) {
        txError("txMipMipmap: Bad mipmap.");
        return 0;
    }
    const bool keyed = argb->chromaKeyed != 0;
    std::vector<uint32_t> level = txLevelPixels(*argb, 0);
    argb->data.resize(argb->LevelSize(0));
    argb->depth = 1;
    int w = argb->width, h = argb->height;
    while (w > 1 || h > 1) {
        level = Reduce(level, w, h, keyed);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        const size_t at = argb->data.size();
        argb->data.resize(at + level.size() * 4);
        for (size_t k = 0; k < level.size(); k++)
            txStoreTexel(&argb->data[at + k * 4], 4, level[k]);
        argb->depth++;
    }
    return 1;
}

void txMipFit(TxMip* argb, int maxSize)
{
    int w = argb->width, h = argb->height;
    if (!IsArgb8888(argb->format) || !txIsPowerOfTwo(w) || !txIsPowerOfTwo(h) || argb->depth < 1)
        return;
    std::vector<uint32_t> pixels = txLevelPixels(*argb, 0);
    while (std::max(w, h) > maxSize) {
        pixels = Reduce(pixels, w, h, argb->chromaKeyed != 0);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // Beyond 8:1 there is no aspect code: repeat texels along the short side.
    // Texture coordinates span the whole texture, so the picture looks the same.
    if (w > 8 * h || h > 8 * w) {
        const int nw = std::max(w, h / 8);
        const int nh = std::max(h, w / 8);
        std::vector<uint32_t> stretched(size_t(nw) * size_t(nh));
        for (int y = 0; y < nh; y++)
            for (int x = 0; x < nw; x++)
                stretched[size_t(y) * size_t(nw) + size_t(x)] =
                    pixels[size_t(y * h / nh) * size_t(w) + size_t(x * w / nw)];
        pixels.swap(stretched);
        w = nw;
        h = nh;
    }
    SetLevel0(argb, pixels, w, h);
}
