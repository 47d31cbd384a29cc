// ============================================================================
//  zGlideLfbTests.cpp - frame-buffer locks, region reads and writes
// ============================================================================
#include "zGlideTestSupport.h"

#include <cstring>
#include <random>

namespace {

// The generator is seeded with a fixed number and its sequence is set by the standard, so each run
// compares the same pixels. The cast keeps the low 16 bits of each draw, so every 565 bit pattern
// can turn up.
std::vector<uint16_t> Noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    for (uint16_t& x : v)
        x = (uint16_t)rng();
    return v;
}

// Everything except the size starts at zero, so a non-null lfbPtr after a lock can only have come
// from the lock itself.
GrLfbInfo_t Info()
{
    GrLfbInfo_t info;
    std::memset(&info, 0, sizeof(info));
    info.size = 20;     // as the renderer fills it
    return info;
}

} // namespace

TEST_F(GlideTest, RegionWriteAndReadRoundTripIn565)
{
    const std::vector<uint16_t> src = Noise(37 * 23, 1);
    // The stride is in bytes: 37 pixels of two bytes make 74, so the source rows are packed
    // without gaps.
    ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 5, 7, GR_LFB_SRC_FMT_565, 37, 23, 37 * 2, (void*)src.data()));
    EXPECT_EQ(Read(5, 7, 37, 23), src);
    // The region covers x 5 to 41 and y 7 to 29, so these two reads sit just left of its first row
    // and just right of its last. Both rely on the back buffer holding zero before the write.
    EXPECT_EQ(Read(4, 7, 1, 1)[0], 0);          // nothing beside it
    EXPECT_EQ(Read(42, 29, 1, 1)[0], 0);

    // a wider destination stride leaves the gaps alone
    std::vector<uint16_t> wide(40 * 23, 0xABCD);
    // A stride of 80 bytes is 40 pixels, which leaves columns 37 to 39 of each destination row as
    // the gap.
    ASSERT_TRUE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 5, 7, 37, 23, 80, wide.data()));
    for (int y = 0; y < 23; ++y) {
        EXPECT_TRUE(std::equal(src.begin() + y * 37, src.begin() + y * 37 + 37, wide.begin() + y * 40));
        EXPECT_EQ(wide[(size_t)y * 40 + 38], 0xABCD);
    }
    // a negative source stride takes the rows bottom-up
    ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_FRONTBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 37, 23, -37 * 2,
                                 (void*)(src.data() + 22 * 37)));
    // The source pointer began at row 22 and moved back 74 bytes per row, so screen row 0 must
    // hold source row 22. Only that top row is compared.
    const std::vector<uint16_t> flipped = Read(0, 0, 37, 23, GR_BUFFER_FRONTBUFFER);
    EXPECT_TRUE(std::equal(src.begin() + 22 * 37, src.end(), flipped.begin()));
}

TEST_F(GlideTest, RegionsOffTheScreenTransferTheirOnScreenPartAndAnswerFalse)
{
    const std::vector<uint16_t> src = Noise(20 * 10, 2);
    // Only 10 columns (310 to 319) and 5 rows (235 to 239) of this 20x10 region fit. A false
    // answer therefore does not mean that nothing was written.
    EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 310, 235, GR_LFB_SRC_FMT_565, 20, 10, 40, (void*)src.data()));
    EXPECT_EQ(Read(310, 235, 10, 1), std::vector<uint16_t>(src.begin(), src.begin() + 10));
    // In 32 bits, 0xFFFFFFF0 + 20 wraps round to 4, so a bounds check on the plain sum would take
    // this region to be on the screen.
    EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0xFFFFFFF0u, 5, GR_LFB_SRC_FMT_565, 20, 10, 40, (void*)src.data()));
    EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, 77, 20, 10, 40, (void*)src.data()));
    EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 20, 10, 40, nullptr));

    // The filler value shows which elements the read leaves alone.
    std::vector<uint16_t> out(20 * 10, 0x5555);
    EXPECT_FALSE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 310, 235, 20, 10, 40, out.data()));
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 10), std::vector<uint16_t>(src.begin(), src.begin() + 10));
    // Element 10 of the first row stands for x = 320, and element 100 below for row 5, y = 240:
    // the first positions past each edge.
    EXPECT_EQ(out[10], 0x5555);                 // beyond the screen's right edge: untouched
    EXPECT_EQ(out[5 * 20], 0x5555);             // below its bottom edge: untouched
    EXPECT_FALSE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 400, 0xFFFFFFFFu, 20, 10, 40, out.data()));
    EXPECT_FALSE(grLfbReadRegion(7, 0, 0, 20, 10, 40, out.data()));
    EXPECT_TRUE(Reported("not wholly on the 320x240 screen"));
}

TEST_F(GlideTest, LockedBuffersAreTheFrameBufferIn565)
{
    const std::vector<uint16_t> src = Noise(320 * 240, 3);
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 320, 240, 640, (void*)src.data());
    GrLfbInfo_t info = Info();
    ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
    ASSERT_NE(info.lfbPtr, nullptr);
    // Rows are found through the reported stride, since the lock decides how far apart they lie.
    // Every 37th row, from 0 to 222, is sampled.
    for (int y = 0; y < 240; y += 37)
        EXPECT_EQ(std::memcmp((const char*)info.lfbPtr + (size_t)y * info.strideInBytes, src.data() + y * 320, 640), 0);
    // The same lock is still held, so a second one must be refused; after one unlock there is
    // nothing left for another to release.
    EXPECT_FALSE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
    EXPECT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
    EXPECT_FALSE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));

    // written through the pointer, read back through the region
    GrLfbInfo_t w = Info();
    ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &w));
    EXPECT_EQ(w.writeMode, GR_LFBWRITEMODE_565);
    // The stride counts bytes, so the offset is added to a char pointer before the cast. Row 100
    // with indices 50 and 51 gives the pixels read back after the unlock.
    uint16_t* row = (uint16_t*)((char*)w.lfbPtr + 100 * w.strideInBytes);
    row[50] = 0x1234;
    row[51] = 0xFEDC;
    EXPECT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
    EXPECT_EQ(Read(50, 100, 2, 1), (std::vector<uint16_t>{0x1234, 0xFEDC}));

    // lower-left origin: row 0 of the lock is the bottom row
    GrLfbInfo_t l = Info();
    ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_LOWER_LEFT, FXFALSE, &l));
    // The writes above touched only row 100, so row 239 still matches the source noise.
    EXPECT_EQ(std::memcmp(l.lfbPtr, src.data() + 239 * 320, 640), 0);
    // This lock has to be released first, or the two refusals below could come from the
    // outstanding lock instead of the short size and the null pointer.
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);

    GrLfbInfo_t bad = Info();
    bad.size = 12;
    EXPECT_FALSE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &bad));
    EXPECT_FALSE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, nullptr));
}

TEST_F(GlideTest, WriteFormatsConvertTo565AndDepth)
{
    GrLfbInfo_t info = Info();
    ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_8888, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
    EXPECT_EQ(info.strideInBytes, 320u * 4);
    ((uint32_t*)info.lfbPtr)[0] = 0x80FF8040;      // ARGB
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(Read(0, 0, 1, 1)[0], Rgb565(0xFF, 0x80, 0x40));

    // This comes after the 8888 lock, which expects ARGB order. Read as ARGB, the word below would
    // give red 0x40, green 0x60 and blue 0x80.
    grLfbWriteColorFormat(GR_COLORFORMAT_RGBA);
    const uint32_t rgba = 0x20406080;               // red 0x20, green 0x40, blue 0x60
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 1, 0, GR_LFB_SRC_FMT_888, 1, 1, 4, (void*)&rgba);
    EXPECT_EQ(Read(1, 0, 1, 1)[0], Rgb565(0x20, 0x40, 0x60));

    const uint16_t c555 = (uint16_t)((31 << 10) | (16 << 5) | 1);
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 2, 0, GR_LFB_SRC_FMT_555, 1, 1, 2, (void*)&c555);
    // Green grows from five bits to six by repeating its top bit: 16 becomes (16 << 1) | (16 >> 4)
    // = 33, where a plain shift would give 32. Red and blue keep their five bits.
    EXPECT_EQ(Read(2, 0, 1, 1)[0], (uint16_t)((31 << 11) | (33 << 5) | 1));

    // colour and depth in one word, depth alone
    const uint32_t withDepth = (0x1234u << 16) | 0xF800;
    // The high half of the word is depth and the low half is colour, so one write to the back
    // buffer must also change the auxiliary buffer at the same pixel.
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 3, 0, GR_LFB_SRC_FMT_565_DEPTH, 1, 1, 4, (void*)&withDepth);
    const uint16_t z = 0x4321;
    grLfbWriteRegion(GR_BUFFER_AUXBUFFER, 4, 0, GR_LFB_SRC_FMT_ZA16, 1, 1, 2, (void*)&z);
    EXPECT_EQ(Read(3, 0, 1, 1)[0], 0xF800);
    EXPECT_EQ(Read(3, 0, 2, 1, GR_BUFFER_AUXBUFFER), (std::vector<uint16_t>{0x1234, 0x4321}));
}

// A write lock through the pixel pipeline blends what the caller writes;
// pixels the caller does not touch stay as they were.
TEST_F(GlideTest, PipelineLockBlendsWithConstantAlphaAndKeysOutTheChromaColour)
{
    Clear(Rgb565(0, 0, 255));
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    // The result is source times alpha plus destination times one minus alpha, so the blue ground
    // has to be in place before the unlock.
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    // A 565 pixel carries no alpha of its own, so the blend takes this constant.
    grLfbConstantAlpha(128);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grChromakeyValue(0x00FF00FF);                   // magenta never gets through
    GrLfbInfo_t info = Info();
    ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXTRUE, &info));
    uint16_t* p = (uint16_t*)info.lfbPtr;
    p[0] = 0xF800;                                  // red
    p[1] = 0xF81F;                                  // magenta
    // The counters are reset after the pointer writes but before the unlock, because the unlock is
    // what sends the pixels through the pipeline.
    grSstResetPerfStats();
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    const std::vector<uint16_t> px = Read(0, 0, 3, 1);
    // red * 128/255 + blue * 127/255, each term truncated
    EXPECT_EQ(px[0], Rgb565((255 * 129) >> 8, 0, (255 * 127) >> 8));
    EXPECT_EQ(px[1], Rgb565(0, 0, 255));
    EXPECT_EQ(px[2], Rgb565(0, 0, 255));
    GrSstPerfStats_t s;
    grSstPerfStats(&s);
    // The magenta pixel counts as entering even though the key rejects it, while the untouched
    // third pixel is not counted.
    EXPECT_EQ(s.pixelsIn, 2u);
    EXPECT_EQ(s.chromaFail, 1u);
}

// Only the pixels the caller changed go through at unlock, wherever they lie
// in a row (the unlock skips unchanged stretches of a row several pixels at
// a time); a pixel written with the value it had counts as untouched.
TEST_F(GlideTest, AWriteLockPassesOnExactlyTheChangedPixelsOfARow)
{
    const uint16_t ground = Rgb565(0, 0, 255), paint = Rgb565(255, 0, 0);
    // The positions cover both ends of the row, neighbours on either side of multiples of four and
    // eight, and isolated pixels, so a skip over several pixels that misses one at a group's edge
    // shows up.
    const int changed[] = {0, 3, 4, 7, 8, 16, 161, 200, 318, 319};
    for (FxBool pipeline : {FXFALSE, FXTRUE})
        for (FxI32 mode : {GR_LFBWRITEMODE_565, GR_LFBWRITEMODE_8888}) {
            // Each of the four passes needs a fresh ground. Paint left from the pass before would
            // equal what is written now, and those pixels would count as unchanged.
            Clear(ground);
            grLfbConstantAlpha(255);
            GrLfbInfo_t info = Info();
            ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, mode, GR_ORIGIN_UPPER_LEFT, pipeline, &info));
            // A byte pointer suits both modes, whose pixels are two and four bytes wide.
            auto* row = (uint8_t*)info.lfbPtr + 5 * info.strideInBytes;
            for (int x : changed) {
                if (mode == GR_LFBWRITEMODE_565)
                    std::memcpy(row + x * 2, &paint, 2);
                else
                    ((uint32_t*)row)[x] = 0xFFFF0000;
            }
            // the pixel between two changed ones, written unchanged
            if (mode == GR_LFBWRITEMODE_565)
                std::memcpy(row + 2 * 5, &ground, 2);
            grSstResetPerfStats();
            grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
            std::vector<uint16_t> expected(320, ground);
            for (int x : changed)
                expected[size_t(x)] = paint;
            EXPECT_EQ(Read(0, 5, 320, 1), expected) << "mode " << mode << ", pipeline " << pipeline;
            // The row above must stay plain ground, which catches writes that land on the wrong
            // row.
            EXPECT_EQ(Read(0, 4, 320, 1), std::vector<uint16_t>(320, ground));
            GrSstPerfStats_t stats;
            grSstPerfStats(&stats);
            // Ten is the number of entries in the changed list; pixel 5, rewritten with its old
            // value, adds nothing. Without the pipeline the counter stays at zero.
            EXPECT_EQ(stats.pixelsIn, pipeline ? 10u : 0u) << "mode " << mode;
        }
}

TEST_F(GlideTest, RunLengthImagesDecodeIntoTheRegion)
{
    std::vector<uint16_t> img(24 * 6);
    // Runs of five do not divide the width of 24, so some cross a row end: pixels 20 to 24 share a
    // value, though 24 starts the second row.
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = (uint16_t)((i / 5) * 0x0841);
    // With a null destination the encoder only returns the byte count, which sizes the buffer for
    // the real call. Both calls must agree, or the second could write past its end.
    const int bytes = guEncodeRLE16(nullptr, img.data(), 24, 6);
    std::vector<uint16_t> rle((size_t)bytes / 2);
    EXPECT_EQ(guEncodeRLE16(rle.data(), img.data(), 24, 6), bytes);
    EXPECT_LT((size_t)bytes, img.size() * 2);
    // The stride is passed as 0 because encoded rows vary in length and have no fixed spacing.
    ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 10, 10, GR_LFB_SRC_FMT_RLE16, 24, 6, 0, rle.data()));
    EXPECT_EQ(Read(10, 10, 24, 6), img);
}
