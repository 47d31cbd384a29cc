// ============================================================================
//  texus.cpp - messages, the format tables and the mip image's geometry
// ============================================================================
#include "txInternal.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>

// ---------------------------------------------------------------------------
//  Messages
// ---------------------------------------------------------------------------

namespace {

// Process-wide state without a lock: whoever sets the callback or the verbose flag changes it for
// all users of the library.
TxErrorCallback errorCallback = nullptr;
int             verbose = 0;

// Fatal is only a label passed on; control returns to the caller, who must still return failure
// itself. The text pointer belongs to the caller's string, so a callback that keeps the message
// has to copy it.
void Deliver(const std::string& text, int fatal)
{
    if (errorCallback)
        errorCallback(text.c_str(), fatal);
    else
        std::fprintf(stderr, "%s%s\n", fatal ? "texus error: " : "", text.c_str());
}

}  // namespace

// Returns the callback it replaces, so that a caller can put it back afterwards. Passing null
// sends messages to stderr again.
TxErrorCallback txErrorSetCallback(TxErrorCallback callback)
{
    TxErrorCallback previous = errorCallback;
    errorCallback = callback;
    return previous;
}

void txVerboseSet(int on) { verbose = on ? 1 : 0; }
int  txVerbose() { return verbose; }

void txError(const std::string& text) { Deliver(text, 1); }
void txMessage(const std::string& text) { Deliver(text, 0); }

// Text beyond 1023 characters is cut off, since vsnprintf keeps the last byte for the terminator.
// The result is copied into the returned string, so the local buffer may go. Arguments must match
// the format; a std::string has to be passed as c_str().
std::string txFormatText(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// ---------------------------------------------------------------------------
//  Formats
// ---------------------------------------------------------------------------

namespace {

// The writer's names, by code; 18 (the converter's ARGB 8888) shares the name of 16.
const char* const formatNames[17] = {
    "rgb332", "yiq", "a8", "i8", "ai44", "p8", "rsvd1", "rsvd2",
    "argb8332", "ayiq8422", "rgb565", "argb1555", "argb4444", "ai88", "ap88", "rsvd4", "argb8888",
};

// Indexed by aspect code, so the order must follow the TX_ASPECT values.
const char* const aspectTexts[7] = { "8 1", "4 1", "2 1", "1 1", "1 2", "1 4", "1 8" };

}  // namespace

// The converter's own code lies above the table's range and has to be mapped before the range
// check, which would reject it. Unknown codes give null, so test the result before printing it.
const char* txFormatName(int format)
{
    if (format == TX_FMT_ARGB_8888)
        return formatNames[TX_FMT_ARGB_8888_3DF];
    if (format < 0 || format > TX_FMT_ARGB_8888_3DF)
        return nullptr;
    return formatNames[format];
}

// The loop stops before the last name because argb8888 must return the converter's code, not the
// file's; code 16 turned into a name and back is therefore 18. Reserved names match as well, so a
// caller that cannot handle them has to refuse them.
int txFormatFromName(const char* name)
{
    if (!name)
        return -1;
    for (int code = 0; code < TX_FMT_ARGB_8888_3DF; code++)
        if (strcasecmp(name, formatNames[code]) == 0)
            return code;
    if (strcasecmp(name, formatNames[TX_FMT_ARGB_8888_3DF]) == 0)
        return TX_FMT_ARGB_8888;
    return -1;
}

// Relies on codes being grouped by size and does not validate: -1 also yields 1.
int txFormatBytesPerTexel(int format)
{
    if (format < 8)
        return 1;
    if (format < 16)
        return 2;
    return 4;
}

int txFormatHasAlpha(int format)
{
    switch (format) {
    case TX_FMT_ALPHA_8: case TX_FMT_ALPHA_INTENSITY_44: case TX_FMT_ARGB_8332: case TX_FMT_AYIQ_8422:
    case TX_FMT_ARGB_1555: case TX_FMT_ARGB_4444: case TX_FMT_ALPHA_INTENSITY_88: case TX_FMT_AP_88:
        return 1;
    default:
        return 0;
    }
}

int txFormatHasNcc(int format) { return format == TX_FMT_YIQ_422 || format == TX_FMT_AYIQ_8422; }
int txFormatHasPalette(int format) { return format == TX_FMT_P_8 || format == TX_FMT_AP_88; }

// Level codes rise by one while the size halves from 256 to 1. Sizes in between or above, such as
// 100 or 512, give -1.
int txLodFromSize(int texels)
{
    for (int lod = TX_LOD_256, size = 256; lod <= TX_LOD_1; lod++, size >>= 1)
        if (texels == size)
            return lod;
    return -1;
}

int txAspectFromSize(int width, int height)
{
    // Without this test the integer division would accept wrong shapes: 100 / 64 is 1 and would
    // pass as square.
    if (!txIsPowerOfTwo(width) || !txIsPowerOfTwo(height))
        return -1;
    if (width >= height) {
        switch (width / height) {
        case 1: return TX_ASPECT_1x1;
        case 2: return TX_ASPECT_2x1;
        case 4: return TX_ASPECT_4x1;
        case 8: return TX_ASPECT_8x1;
        default: return -1;
        }
    }
    switch (height / width) {
    case 2: return TX_ASPECT_1x2;
    case 4: return TX_ASPECT_1x4;
    case 8: return TX_ASPECT_1x8;
    default: return -1;
    }
}

const char* txAspectText(int aspect)
{
    return aspect >= 0 && aspect < 7 ? aspectTexts[aspect] : nullptr;
}

// ---------------------------------------------------------------------------
//  TxMip
// ---------------------------------------------------------------------------

int TxMip::LevelWidth(int level) const
{
    // Stops at 1, so the shorter side of a long texture stays valid: a height of 64 at level 7
    // would shift down to 0.
    int w = width >> level;
    return w < 1 ? 1 : w;
}

int TxMip::LevelHeight(int level) const
{
    int h = height >> level;
    return h < 1 ? 1 : h;
}

size_t TxMip::LevelSize(int level) const
{
    return size_t(LevelWidth(level)) * size_t(LevelHeight(level)) * size_t(txFormatBytesPerTexel(format));
}

// Levels lie back to back, largest first, so an offset is the sum of the sizes before it. For
// 256x64 in rgb565, level 1 starts at byte 32768. The sum is redone on each call.
size_t TxMip::LevelOffset(int level) const
{
    size_t offset = 0;
    for (int i = 0; i < level; i++)
        offset += LevelSize(i);
    return offset;
}

size_t TxMip::TotalSize() const
{
    // The offset just past the last level is the size of them all.
    return LevelOffset(depth);
}

uint32_t TxMip::Argb(int level, int x, int y) const
{
    // Valid for 8888 images only: the texel step is fixed at 4 bytes, whatever the format field
    // says. Level and position are not checked.
    return txLoadTexel(&data[LevelOffset(level) + (size_t(y) * size_t(LevelWidth(level)) + size_t(x)) * 4], 4);
}

// Reads low byte first whatever the host's byte order: bytes 34 12 (hex) give 0x1234. Starting at
// the last byte puts it in the highest place.
uint32_t txLoadTexel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// The inverse of txLoadTexel; bits above the requested bytes are dropped.
void txStoreTexel(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; i++, v >>= 8)
        p[i] = uint8_t(v);
}

// Finds the offset once and then steps through the level, which saves Argb's repeated summing. The
// image must be 8888 and the level must exist.
std::vector<uint32_t> txLevelPixels(const TxMip& argb, int level)
{
    const size_t count = size_t(argb.LevelWidth(level)) * size_t(argb.LevelHeight(level));
    const uint8_t* p = argb.data.data() + argb.LevelOffset(level);
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < count; i++, p += 4)
        pixels[i] = txLoadTexel(p, 4);
    return pixels;
}

void txMipSourceFacts(TxMip* argb)
{
    // Cleared first, so an image used again keeps no old facts. The return for an empty image also
    // protects the divisions below from a zero count.
    argb->chromaKeyed = 0;
    argb->meanRed = argb->meanGreen = argb->meanBlue = 0;
    if (argb->depth < 1 || argb->width < 1 || argb->height < 1)
        return;
    const std::vector<uint32_t> pixels = txLevelPixels(*argb, 0);
    uint64_t sum[3] = { 0, 0, 0 };
    for (uint32_t c : pixels) {
        if (txIsChromaKey(c))
            argb->chromaKeyed = 1;
        sum[0] += txR(c);
        sum[1] += txG(c);
        sum[2] += txB(c);
    }
    const uint64_t n = pixels.size();
    // Half the count is added to round to nearest: texels of 10 and 13 give (23 + 1) / 2 = 12. Key
    // texels count towards the mean like any other.
    argb->meanRed   = uint8_t((sum[0] + n / 2) / n);
    argb->meanGreen = uint8_t((sum[1] + n / 2) / n);
    argb->meanBlue  = uint8_t((sum[2] + n / 2) / n);
}

int txChooseFormat(int paletted, int alphaBits, int chromaKeyed, int requested)
{
    // The order decides when several properties apply. One key texel outranks a palette and alpha,
    // so a 32-bit source then loses its alpha; a palette outranks alpha of any width. The request
    // counts only for a source with none of these.
    if (chromaKeyed)
        return TX_FMT_RGB_565;
    if (paletted)
        return TX_FMT_P_8;
    if (alphaBits == 1)
        return TX_FMT_ARGB_1555;
    if (alphaBits > 1)
        return TX_FMT_AYIQ_8422;
    return requested;
}
