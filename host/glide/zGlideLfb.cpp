// ============================================================================
//  zGlideLfb.cpp - linear frame-buffer access: locks, region reads and writes
//
//  A read lock, and a write lock in 5-6-5 (or 16-bit depth) without the
//  pixel pipeline and with the upper-left origin, hand out the buffer
//  itself. Every other write lock hands out a copy in the requested format,
//  filled with the buffer's pixels; at unlock each pixel the caller changed
//  is written, through the pixel pipeline when the lock asked for it.
//  Regions are read and written with the upper-left origin whatever
//  grSstOrigin says, and region writes bypass the pixel pipeline (so neither
//  chroma keying nor blending applies to them). Everything is clipped to the
//  screen; a region that does not lie wholly on it answers FXFALSE.
// ============================================================================
#include "zGlideBoard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The result doubles as the support test: LfbLock and LfbWriteRegion refuse a mode that gives 0,
// and DecodeLfb and EncodeLfb swap bytes just where it gives 4.
int WriteModeBytes(FxI32 mode)
{
    switch (mode) {
    case GR_LFBWRITEMODE_888:
    case GR_LFBWRITEMODE_8888:
    case GR_LFBWRITEMODE_565_DEPTH:
    case GR_LFBWRITEMODE_555_DEPTH:
    case GR_LFBWRITEMODE_1555_DEPTH: return 4;
    case GR_LFBWRITEMODE_565:
    case GR_LFBWRITEMODE_555:
    case GR_LFBWRITEMODE_1555:
    case GR_LFBWRITEMODE_ZA16:       return 2;
    default:                         return 0;
    }
}

// The top bits are repeated at the bottom so that both ends of the range stay exact: 31 gives 248
// | 7 = 255, and 0 stays 0.
inline int Expand5(int v) { return (v << 3) | (v >> 2); }
inline int Expand6(int v) { return (v << 2) | (v >> 4); }

FxU32 From565(FxU32 c, FxU32 alpha)
{
    return (alpha << 24) | ((FxU32)Expand5((c >> 11) & 31) << 16) | ((FxU32)Expand6((c >> 5) & 63) << 8) |
           (FxU32)Expand5(c & 31);
}

FxU32 From555(FxU32 c, FxU32 alpha)
{
    return (alpha << 24) | ((FxU32)Expand5((c >> 10) & 31) << 16) | ((FxU32)Expand5((c >> 5) & 31) << 8) |
           (FxU32)Expand5(c & 31);
}

// Drops the low bits without rounding, which undoes From565 exactly. 0xFF8040 gives 31, 32 and 8,
// packed as 0xFC08.
FxU16 To565(FxU32 argb)
{
    return (FxU16)((((argb >> 19) & 31) << 11) | (((argb >> 10) & 63) << 5) | ((argb >> 3) & 31));
}

// Green falls from six bits to five here, so a pixel taken through 5-5-5 and back may differ from
// the one in the buffer. That is why FinishWriteLock compares encoded values and leaves equal ones
// alone.
FxU32 To555(FxU32 argb, bool alphaBit)
{
    return ((argb >> 9) & 0x7C00) | ((argb >> 6) & 0x03E0) | ((argb >> 3) & 0x1F) |
           (alphaBit && (argb >> 24) >= 128 ? 0x8000u : 0u);
}

// One pixel of a source format: colour (0xAARRGGBB) and depth; hasDepth
// tells whether the format carries a depth.
struct zTLfbPixel {
    FxU32 argb;
    FxU16 depth;
    // hasColor is false for the depth-only mode and for a mode DecodeLfb does not know.
    bool  hasColor, hasDepth;
};

// Turns one raw value into colour and depth. What the format lacks comes from the state: the
// constant alpha where it has no alpha, the constant depth where it has no depth. The state is
// read here, so the pixels of a write lock take the constants in force at unlock.
zTLfbPixel DecodeLfb(FxI32 mode, FxU32 v, const zTGlideState& s)
{
    zTLfbPixel p{0, (FxU16)s.lfbConstantDepth, true, false};
    const FxU32 ca = (FxU32)(s.lfbConstantAlpha & 255);
    // The swaps concern the four-byte formats alone. With both set, 0x11223344 becomes 0x44332211
    // and then 0x22114433.
    if (WriteModeBytes(mode) == 4) {
        if (s.lfbSwizzleBytes)
            v = __builtin_bswap32(v);
        if (s.lfbSwapWords)
            v = (v >> 16) | (v << 16);
    }
    switch (mode) {
    case GR_LFBWRITEMODE_565:        p.argb = From565(v, ca); break;
    case GR_LFBWRITEMODE_555:        p.argb = From555(v, ca); break;
    case GR_LFBWRITEMODE_1555:       p.argb = From555(v, (v & 0x8000) ? 255 : 0); break;
    case GR_LFBWRITEMODE_888:        p.argb = (zGlideColorToArgb(v, s.lfbColorFormat) & 0xFFFFFF) | (ca << 24); break;
    case GR_LFBWRITEMODE_8888:       p.argb = zGlideColorToArgb(v, s.lfbColorFormat); break;
    // Colour sits in the low half and depth in the high half, as EncodeLfb packs them.
    case GR_LFBWRITEMODE_565_DEPTH:  p.argb = From565(v & 0xFFFF, ca); p.depth = (FxU16)(v >> 16); p.hasDepth = true; break;
    case GR_LFBWRITEMODE_555_DEPTH:  p.argb = From555(v & 0xFFFF, ca); p.depth = (FxU16)(v >> 16); p.hasDepth = true; break;
    case GR_LFBWRITEMODE_1555_DEPTH:
        p.argb = From555(v & 0xFFFF, (v & 0x8000) ? 255 : 0);
        p.depth = (FxU16)(v >> 16);
        p.hasDepth = true;
        break;
    case GR_LFBWRITEMODE_ZA16:       p.depth = (FxU16)v; p.hasColor = false; p.hasDepth = true; break;
    default:                         p.hasColor = false; break;
    }
    return p;
}

// The buffer's pixel in a write format, so that an unchanged copy writes nothing.
FxU32 EncodeLfb(FxI32 mode, FxU16 color, FxU16 depth, const zTGlideState& s)
{
    // The buffer stores no alpha, so a copy shows its pixels as opaque; in the 1-5-5-5 modes the
    // alpha bit is therefore set.
    const FxU32 argb = From565(color, 255);
    FxU32 v;
    switch (mode) {
    case GR_LFBWRITEMODE_565:        v = color; break;
    case GR_LFBWRITEMODE_555:        v = To555(argb, false); break;
    case GR_LFBWRITEMODE_1555:       v = To555(argb, true); break;
    case GR_LFBWRITEMODE_888:
    case GR_LFBWRITEMODE_8888:       v = zGlideArgbToColor(argb, s.lfbColorFormat); break;
    case GR_LFBWRITEMODE_565_DEPTH:  v = color | ((FxU32)depth << 16); break;
    case GR_LFBWRITEMODE_555_DEPTH:  v = To555(argb, false) | ((FxU32)depth << 16); break;
    case GR_LFBWRITEMODE_1555_DEPTH: v = To555(argb, true) | ((FxU32)depth << 16); break;
    case GR_LFBWRITEMODE_ZA16:       v = depth; break;
    default:                         v = 0; break;
    }
    // Reverses the swaps of DecodeLfb, so that a value encoded here decodes to the same pixel
    // under the same settings.
    if (WriteModeBytes(mode) == 4) {
        if (s.lfbSwapWords)
            v = (v >> 16) | (v << 16);
        if (s.lfbSwizzleBytes)
            v = __builtin_bswap32(v);
    }
    return v;
}

// Copying bytes lets p have any alignment. On this little-endian platform two bytes land in the
// low half and the rest of v stays 0; bytes must not exceed 4.
inline FxU32 Load(const FxU8* p, int bytes)
{
    FxU32 v = 0;
    std::memcpy(&v, p, (size_t)bytes);
    return v;
}

inline void Store(FxU8* p, int bytes, FxU32 v)
{
    std::memcpy(p, &v, (size_t)bytes);
}

// The three names lead to the same auxBuffer, though a lock is recorded under the number the
// caller gave.
bool IsAux(FxI32 buffer)
{
    return buffer == GR_BUFFER_AUXBUFFER || buffer == GR_BUFFER_DEPTHBUFFER || buffer == GR_BUFFER_ALPHABUFFER;
}

} // namespace

// A failed check returns before the lock record or locksHeld has changed. On success info tells
// the mode and origin really used, which the caller needs after asking for ANY.
FxBool zCGlideBoard::LfbLock(FxI32 type, FxI32 buffer, FxI32 writeMode, FxI32 origin, FxBool pipeline,
                             GrLfbInfo_t* info)
{
    if (!info || (info->size != 20 && info->size != (int)sizeof(GrLfbInfo_t))) {
        Report(2, "glide: grLfbLock: bad info record");
        return FXFALSE;
    }
    if (!open) {
        Report(2, "glide: grLfbLock: no window open");
        return FXFALSE;
    }
    const bool write = (type & GR_LFB_WRITE_ONLY) != 0;
    FxU16* target = IsAux(buffer) ? (numAux ? auxBuffer.data() : nullptr) : ColorBuffer(buffer);
    // The range test has to stand before the lock tables are indexed with buffer.
    if (buffer < 0 || buffer > GR_BUFFER_TRIPLEBUFFER || !target) {
        Report(2, "glide: grLfbLock: buffer %d does not exist", buffer);
        return FXFALSE;
    }
    // Read and write locks have separate records, so a buffer can be held for both at once, while
    // a second lock of the same kind is refused.
    zTLock& lock = write ? writeLock[buffer] : readLock[buffer];
    if (lock.held) {
        Report(2, "glide: grLfbLock: buffer %d is already locked", buffer);
        return FXFALSE;
    }
    if (origin == GR_ORIGIN_ANY)
        origin = GR_ORIGIN_UPPER_LEFT;
    if (write && writeMode == GR_LFBWRITEMODE_ANY)
        writeMode = IsAux(buffer) ? GR_LFBWRITEMODE_ZA16 : GR_LFBWRITEMODE_565;
    // This runs after ANY has been resolved. A read lock skips it: its writeMode is ignored and
    // reported as 5-6-5.
    if (write && WriteModeBytes(writeMode) == 0) {
        Report(2, "glide: grLfbLock: write mode %d not supported", writeMode);
        return FXFALSE;
    }
    if (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT) {
        Report(2, "glide: grLfbLock: bad origin %d", origin);
        return FXFALSE;
    }
    // Flush comes before any pixel is copied, so that the copy and its reference are both taken
    // after it.
    Flush();

    std::vector<FxU8> shadow = std::move(lock.shadow), before = std::move(lock.before);
    lock = zTLock();                                            // the copies keep their room for the next lock
    lock.shadow = std::move(shadow);
    lock.before = std::move(before);
    lock.held = true;
    lock.buffer = buffer;
    lock.origin = origin;
    lock.pipeline = write && pipeline;
    lock.writeMode = write ? writeMode : GR_LFBWRITEMODE_565;
    lock.bytesPerPixel = write ? WriteModeBytes(writeMode) : 2;
    // True when the requested format is the buffer's own: 5-6-5 for colour, ZA16 for the auxiliary
    // buffer. A read converts nothing.
    const bool natural = write ? ((writeMode == GR_LFBWRITEMODE_565 && !IsAux(buffer)) ||
                                  (writeMode == GR_LFBWRITEMODE_ZA16 && IsAux(buffer)))
                               : true;
    // A pipeline lock needs the copy even in the buffer's own format, because changed pixels are
    // found by comparison. A lower-left lock needs it because its rows run the other way, and that
    // goes for reads too.
    lock.shadowed = !natural || lock.pipeline || origin == GR_ORIGIN_LOWER_LEFT;

    if (!lock.shadowed)
        info->lfbPtr = target;
    else {
        const size_t rowBytes = (size_t)width * lock.bytesPerPixel;
        lock.shadow.resize(rowBytes * height);                  // every row is written below
        for (int y = 0; y < height; ++y) {
            // With 480 rows and the lower-left origin, row 0 of the copy comes from row 479 of the
            // buffer.
            const int src = origin == GR_ORIGIN_LOWER_LEFT ? height - 1 - y : y;
            FxU8* row = lock.shadow.data() + rowBytes * y;
            if (!write) {
                std::memcpy(row, target + (size_t)src * width, rowBytes);
                continue;
            }
            // A lock on an auxiliary name has no colour, and without an auxiliary buffer there is
            // no depth; the absent part is encoded as 0.
            const FxU16* color = IsAux(buffer) ? nullptr : target + (size_t)src * width;
            if (writeMode == GR_LFBWRITEMODE_565 && color) {     // the buffer's own format: the row as it is
                std::memcpy(row, color, rowBytes);
                continue;
            }
            const FxU16* aux = numAux ? auxBuffer.data() + (size_t)src * width : nullptr;
            for (int x = 0; x < width; ++x)
                Store(row + (size_t)x * lock.bytesPerPixel, lock.bytesPerPixel,
                      EncodeLfb(writeMode, color ? color[x] : 0, aux ? aux[x] : 0, state));
        }
        // The reference for FinishWriteLock, taken before the caller gets the pointer. A read lock
        // needs none, since nothing of it is written back.
        if (write)
            lock.before = lock.shadow;
        info->lfbPtr = lock.shadow.data();
    }
    // Rows follow one another without padding both in the copy and in the buffer, so one formula
    // serves both.
    info->strideInBytes = (FxU32)(width * lock.bytesPerPixel);
    info->writeMode = lock.writeMode;
    info->origin = origin;
    // Reached after the last check, so that the count matches the decrement in LfbUnlock.
    ++locksHeld;
    return FXTRUE;
}

// Carries the caller's changes from the copy into the buffers. They are found by comparing shadow
// with before, so a pixel stored with the value it already had counts as unchanged and is not sent
// down the pipeline. A lock that handed out the buffer itself has nothing left to do.
void zCGlideBoard::FinishWriteLock(zTLock& lock)
{
    if (!lock.shadowed)
        return;
    FxU16* target = IsAux(lock.buffer) ? auxBuffer.data() : ColorBuffer(lock.buffer);
    if (!target)
        return;
    // A copy of the current snapshot is pointed at the locked buffer, which need not be the one
    // being drawn to; the board's own snapshot stays as it was.
    zTGlidePipe pipe = *CurrentPipe();
    if (!IsAux(lock.buffer))
        pipe.color = target;
    const int bpp = lock.bytesPerPixel;
    const size_t rowBytes = (size_t)width * bpp;
    for (int y = 0; y < height; ++y) {
        const int dy = lock.origin == GR_ORIGIN_LOWER_LEFT ? height - 1 - y : y;
        const FxU8* now = lock.shadow.data() + (size_t)y * rowBytes;
        const FxU8* was = lock.before.data() + (size_t)y * rowBytes;
        if (std::memcmp(now, was, rowBytes) == 0)              // most rows of a small write are untouched
            continue;
        for (int x = 0; x < width; ++x) {
            // Eight equal bytes at once: a small write leaves most of its rows alone.
            const size_t at = (size_t)x * bpp;
            if (at % 8 == 0 && at + 8 <= rowBytes) {
                uint64_t a, b;
                std::memcpy(&a, now + at, 8);
                std::memcpy(&b, was + at, 8);
                if (a == b) {
                    // The loop's own increment adds the last step: at two bytes a pixel x moves by
                    // 3 + 1 = 4, at four bytes by 1 + 1 = 2.
                    x += 8 / bpp - 1;
                    continue;
                }
            }
            const FxU32 v = Load(now + at, bpp);
            if (v == Load(was + at, bpp))
                continue;
            const zTLfbPixel p = DecodeLfb(lock.writeMode, v, state);
            // A depth-only pixel has no colour to send down the pipeline, so it is stored directly
            // even under a pipeline lock.
            if (lock.pipeline && p.hasColor && pipe.color)
                zGlidePipelinePixel(pipe, x, dy, p.argb, p.depth, counters);
            else {
                if (p.hasColor && !IsAux(lock.buffer))
                    target[(size_t)dy * width + x] = To565(p.argb);
                if (p.hasDepth && numAux)
                    auxBuffer[(size_t)dy * width + x] = p.depth;
            }
        }
    }
}

// The write bit of type picks the record, so it must be the same as when the lock was taken.
FxBool zCGlideBoard::LfbUnlock(FxI32 type, FxI32 buffer)
{
    const bool write = (type & GR_LFB_WRITE_ONLY) != 0;
    if (buffer < 0 || buffer > GR_BUFFER_TRIPLEBUFFER) {
        Report(2, "glide: grLfbUnlock: buffer %d does not exist", buffer);
        return FXFALSE;
    }
    zTLock& lock = write ? writeLock[buffer] : readLock[buffer];
    if (!lock.held) {
        Report(2, "glide: grLfbUnlock: buffer %d is not locked", buffer);
        return FXFALSE;
    }
    // With no window open the changes are dropped, but the lock is still released.
    if (write && open)
        FinishWriteLock(lock);
    lock = zTLock();
    --locksHeld;
    return FXTRUE;
}

// Writes the part that fits on the screen, then answers FXFALSE if some of it did not. The
// constant alpha, constant depth and byte swaps of the lock state apply wherever a pixel goes
// through DecodeLfb.
FxBool zCGlideBoard::LfbWriteRegion(FxI32 buffer, FxU32 x, FxU32 y, FxI32 format, FxU32 w, FxU32 h, FxI32 stride,
                                    const void* data, size_t dataSize)
{
    if (!open || !data) {
        Report(2, "glide: grLfbWriteRegion: %s", open ? "no source" : "no window open");
        return FXFALSE;
    }
    // ZA16 data goes to the auxiliary buffer even when the caller names a colour buffer.
    const bool aux = IsAux(buffer) || format == GR_LFB_SRC_FMT_ZA16;
    FxU16* colorTarget = IsAux(buffer) ? nullptr : ColorBuffer(buffer);
    if ((!aux && !colorTarget) || (aux && !numAux) || buffer < 0 || buffer > GR_BUFFER_TRIPLEBUFFER) {
        Report(2, "glide: grLfbWriteRegion: buffer %d does not exist", buffer);
        return FXFALSE;
    }
    // Other source codes are used as write modes unchanged, so the two numberings must agree for
    // the formats handled here.
    const FxI32 mode = format == GR_LFB_SRC_FMT_RLE16 ? GR_LFBWRITEMODE_565 : format;
    const int bpp = WriteModeBytes(mode);
    if (bpp == 0) {
        Report(2, "glide: grLfbWriteRegion: source format %d not supported", format);
        return FXFALSE;
    }
    // An empty region succeeds whatever x and y are.
    if (w == 0 || h == 0)
        return FXTRUE;
    Flush();
    // The sums are 64 bits wide so that a huge x or w cannot wrap. On a 640-pixel screen, x 600
    // with w 100 writes 40 columns and answers FXFALSE.
    const bool inside = (uint64_t)x + w <= (uint64_t)width && (uint64_t)y + h <= (uint64_t)height;

    // the run-length source expands into plain 5-6-5 rows first
    // SIZE_MAX vouches for the data; a smaller size bounds what is read
    bool bounded = dataSize != SIZE_MAX;
    std::vector<FxU16> expanded;
    const FxU8* src = (const FxU8*)data;
    int64_t pitch = stride;
    size_t available = dataSize;
    if (format == GR_LFB_SRC_FMT_RLE16) {
        // Limits the expanded region to 2^24 pixels before memory is taken for it.
        if ((uint64_t)w * h > (uint64_t)1 << 24) {
            Report(2, "glide: grLfbWriteRegion: run-length region too large");
            return FXFALSE;
        }
        // Pixels the stream does not reach stay 0 and are written like the rest.
        expanded.assign((size_t)w * h, 0);
        const FxU8* in = (const FxU8*)data;     // any alignment
        const size_t words = dataSize / 2;
        size_t at = 0, out = 0;
        // A run needs both of its words. The pair 3, 0xF800 gives three red pixels; a run may
        // cross into the next row, and the last one is cut at the end of the region.
        while (out < expanded.size() && at + 2 <= words) {
            const size_t run = (size_t)Load(in + at * 2, 2);
            const FxU16 value = (FxU16)Load(in + at * 2 + 2, 2);
            at += 2;
            if (run == 0)
                break;      // the encoder never writes an empty run: the stream is damaged
            for (size_t i = 0; i < run && out < expanded.size(); ++i)
                expanded[out++] = value;
        }
        src = (const FxU8*)expanded.data();
        // Expanded rows are packed tightly, so the caller's stride no longer applies.
        pitch = (int64_t)w * 2;
        available = expanded.size() * 2;
        bounded = true;
    }

    for (FxU32 row = 0; row < h; ++row) {
        const uint64_t ty = (uint64_t)y + row;
        if (ty >= (uint64_t)height)
            break;
        const int dy = (int)ty;      // regions count rows from the top, whatever the origin
        const int64_t rowStart = pitch * (int64_t)row;
        // 5-6-5 into the colour buffer is the buffer's own format: the row's
        // pixels as they are, when the whole row lies within the source.
        if (mode == GR_LFBWRITEMODE_565 && colorTarget && x < (FxU32)width) {
            const FxU32 count = std::min<FxU32>(w, (FxU32)width - x);
            // A row lying just partly within the source falls through to the pixel loop, which
            // takes the pixels it can read.
            if (!bounded || (rowStart >= 0 && (uint64_t)rowStart + (uint64_t)count * 2 <= available)) {
                std::memmove(colorTarget + (size_t)dy * width + x, src + rowStart, (size_t)count * 2);
                continue;
            }
        }
        for (FxU32 col = 0; col < w; ++col) {
            const uint64_t tx = (uint64_t)x + col;
            if (tx >= (uint64_t)width)
                break;
            const int64_t at = rowStart + (int64_t)col * bpp;
            // A pixel outside the source leaves the buffer as it was. The offset is signed because
            // the stride may be negative.
            if (bounded && (at < 0 || (uint64_t)at + bpp > available))
                continue;
            const zTLfbPixel p = DecodeLfb(mode, Load(src + at, bpp), state);
            const size_t i = (size_t)dy * width + (size_t)tx;
            if (p.hasColor && colorTarget)
                colorTarget[i] = To565(p.argb);
            if (p.hasDepth && numAux && (aux || p.hasColor))
                auxBuffer[i] = p.depth;
        }
    }
    if (!inside)
        Report(2, "glide: grLfbWriteRegion: region %u,%u %ux%u is not wholly on the %dx%d screen", x, y, w, h, width,
               height);
    return inside ? FXTRUE : FXFALSE;
}

// Copies raw 16-bit values with no conversion or byte swapping, the rows of the destination stride
// bytes apart. For a region partly off the screen the visible pixels are copied, the rest of the
// destination stays untouched, and the answer is FXFALSE.
FxBool zCGlideBoard::LfbReadRegion(FxI32 buffer, FxU32 x, FxU32 y, FxU32 w, FxU32 h, FxU32 stride, void* data)
{
    if (!open || !data) {
        Report(2, "glide: grLfbReadRegion: %s", open ? "no destination" : "no window open");
        return FXFALSE;
    }
    const FxU16* source = IsAux(buffer) ? (numAux ? auxBuffer.data() : nullptr) : ColorBuffer(buffer);
    if (!source || buffer < 0 || buffer > GR_BUFFER_TRIPLEBUFFER) {
        Report(2, "glide: grLfbReadRegion: buffer %d does not exist", buffer);
        return FXFALSE;
    }
    Flush();
    const bool inside = (uint64_t)x + w <= (uint64_t)width && (uint64_t)y + h <= (uint64_t)height;
    FxU8* out = (FxU8*)data;
    for (FxU32 row = 0; row < h; ++row) {
        const uint64_t sy = (uint64_t)y + row;
        if (sy >= (uint64_t)height)
            break;
        const int srcRow = (int)sy;  // regions count rows from the top, whatever the origin
        if (x >= (FxU32)width)
            break;
        const FxU32 count = std::min<FxU32>(w, (FxU32)width - x);
        std::memcpy(out + (size_t)row * stride, source + (size_t)srcRow * width + x, (size_t)count * 2);
    }
    if (!inside)
        Report(2, "glide: grLfbReadRegion: region %u,%u %ux%u is not wholly on the %dx%d screen", x, y, w, h, width,
               height);
    return inside ? FXTRUE : FXFALSE;
}
