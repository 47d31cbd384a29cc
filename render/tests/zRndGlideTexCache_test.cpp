// ============================================================================
//  zRndGlideTexCache_test.cpp - the texture cache on a headless board, the
//  dump and statistics, drawing textures and the lightmap pass
// ============================================================================
#include "zRndGlideTest.h"

#include "zPolygon.h"
#include "zRandom.h"
#include "zRndGlide_Tex.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

using Lines = std::vector<std::string>;

// Tests the texture cache by placing synthetic textures on a headless board and checking where
// they land, which ones are evicted and which Glide calls result. Make builds a texture in memory,
// Select asks the cache for it at a level of detail, and the global zrndTexCache exposes the
// counters, free space and entry list that the checks read. Several tests set frame, lastUsed or
// largestFree by hand to steer the choice of victim. Later tests cover the dump, the statistics,
// drawing into a buffer and the lightmap pass, which put textures to use.
struct zTTexRelease {
    // Textures are reference counted, as the AddRef calls for polygon lightmaps show, so the smart
    // pointer gives up its own reference instead of deleting the object.
    void operator()(zCTex_RndGlide* tex) const { tex->Release(); }
};
using zTTex = std::unique_ptr<zCTex_RndGlide, zTTexRelease>;

int LodOf(int side)
{
    // Counts the halvings from 256 down to the side: 256 gives 0, 64 gives 2, 8 gives 5 and 1
    // gives 8.
    int lod = 0;
    for (int n = 256; n > side; n >>= 1)
        ++lod;
    return lod;
}

int AspectOf(int w, int h)
{
    // Ordered from widest to tallest with the square in the middle at index 3. The index is not
    // clamped, so the sides may differ by a factor of 8 at most.
    static const int codes[7] = {GR_ASPECT_8x1, GR_ASPECT_4x1, GR_ASPECT_2x1, GR_ASPECT_1x1,
                                 GR_ASPECT_1x2, GR_ASPECT_1x4, GR_ASPECT_1x8};
    int i = 3;
    // At most one of the two loops runs. For 256 x 128 a single halving moves the index from 3 to
    // 2, which is GR_ASPECT_2x1.
    for (int r = w; r > h; r >>= 1)
        --i;
    for (int r = h; r > w; r >>= 1)
        ++i;
    return codes[i];
}

// Call names only ("grTexSource"), in order.
Lines Names(const Lines& calls)
{
    Lines names;
    for (const std::string& c : calls)
        names.push_back(c.substr(0, c.find('(')));
    return names;
}

class zGlideTexCache : public zRndGlideTest {
protected:
    void TearDown() override
    {
        // The renderer goes down first because the cache's list links these textures through
        // cacheNext. Only then does the fixture give up its references.
        zRndGlideTest::TearDown();
        textures.clear();
    }

    // A texture whose chain is in memory: w x h, `levels` levels, RGB 5-6-5
    // unless told, texels all `fill`.
    zCTex_RndGlide* Make(int w, int h, int levels = 1, int format = GR_TEXFMT_RGB_565, uint8_t fill = 0x5A)
    {
        zCTex_RndGlide* t = new zCTex_RndGlide;
        // The number is the count of textures made so far, so the first is T0 and the second T1.
        // The dump test relies on these names.
        t->name = "T" + zTEXT(int(textures.size()));
        Glide3dfHeader& hd = t->fileData.header;
        hd.width = w;
        hd.height = h;
        hd.largeLod = LodOf(std::max(w, h));
        // Levels are numbered from fine to coarse: a 64 x 64 texture with 7 levels runs from 2 to
        // 8, that is from 64 x 64 down to 1 x 1.
        hd.smallLod = hd.largeLod + levels - 1;
        hd.aspectRatio = AspectOf(w, h);
        hd.format = format;
        uint32_t texels = 0;
        // Both sides halve per level but stop at 1, so a long texture still has valid levels after
        // its short side runs out: 4 x 1 is followed by 2 x 1 and 1 x 1.
        for (int l = 0, lw = w, lh = h; l < levels; ++l, lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1))
            texels += uint32_t(lw * lh);
        // Formats numbered below 8 take one byte per texel and the others two. A single 256 x 256
        // level in 5-6-5 is therefore 131,072 bytes.
        t->fileData.memRequired = texels * (format < 8 ? 1 : 2);
        t->fileData.data = malloc(t->fileData.memRequired);
        memset(t->fileData.data, fill, t->fileData.memRequired);
        t->width = w;
        t->height = h;
        // The longer side spans 256 texture units and the shorter its share: 256 x 128 gets 256
        // for s and 128 for t.
        t->sScale = w >= h ? 256.0f : 256.0f * float(w) / float(h);
        t->tScale = h >= w ? 256.0f : 256.0f * float(h) / float(w);
        t->dataLoaded = 1;
        // The vector takes over the reference from new. Callers get a plain pointer that they must
        // not release, valid until textures is cleared.
        textures.emplace_back(t);
        return t;
    }
    static void Select(zCTex_RndGlide* t, int lod) { t->Select(lod); }

    // n textures of 256 x 256 (128 KB each), placed one after another.
    std::vector<zCTex_RndGlide*> Fill(int n, int w = 256, int h = 256)
    {
        // With the default size on a fresh 2 MB cache the entries are contiguous, entry n starting
        // at n * 131,072, and 16 of them fill it exactly.
        std::vector<zCTex_RndGlide*> placed;
        for (int i = 0; i < n; ++i) {
            placed.push_back(Make(w, h));
            Select(placed.back(), 0);
        }
        return placed;
    }

    std::vector<zTTex> textures;
};

// ----------------------------------------------------------------------------
//  Set-up and the short cuts
// ----------------------------------------------------------------------------

TEST_F(zGlideTexCache, StartUpSetsTheCacheUpPerTextureUnit)
{
    struct {
        const char* board;
        uint32_t    managed;
        int         megabytes;
    } cases[] = {{"voodoo", 2u << 20, 2}, {"voodoo2", 4u << 20, 4}, {"voodoo:2:8:1", 8u << 20, 8}};
    for (const auto& c : cases) {
        Up(c.board);
        ASSERT_NE(zrndTexCache.sentinel, nullptr);
        // The sentinel heads the list of entries and owns no texture memory. With its cacheNext
        // null the cache is empty, so the total and the largest free block both equal the managed
        // size.
        EXPECT_EQ(zrndTexCache.sentinel->name, "CacheTex 2000");
        EXPECT_EQ(zrndTexCache.sentinel->cacheNext, nullptr);
        EXPECT_EQ(zrndTexCache.lowest, 0u);
        EXPECT_EQ(zrndTexCache.managed, c.managed) << c.board;
        EXPECT_EQ(zrndTexCache.freeTotal, c.managed);
        EXPECT_EQ(zrndTexCache.largestFree, c.managed);
        EXPECT_EQ(zrndTexCache.megabytesPerTmu, c.megabytes) << c.board;
        zRndHeadless_Down();
        // Taking the board down must clear the global cache too, or the next round would start
        // with a stale list.
        EXPECT_EQ(zrndTexCache.sentinel, nullptr);
    }
}

TEST_F(zGlideTexCache, TheCurrentTextureSkipsAllWork)
{
    Up();
    zCTex_RndGlide* t = Make(64, 64, 7);
    Select(t, 6);
    zCTex_RndGlide::SetCurrent(t);
    // Taken after the first Select, which downloaded the texture and counted its bytes, so a
    // change from here on comes from the short cut.
    const uint32_t downloads = zrndTexCache.downloads, used = zrndTexCache.bytesUsed;
    EXPECT_TRUE(Calls([&] { Select(t, 0); }).empty());
    EXPECT_EQ(zrndTexCache.downloads, downloads);
    EXPECT_EQ(zrndTexCache.bytesUsed, used) << "counted once per frame";
    zrndTexCache.NextFrame();
    EXPECT_TRUE(Calls([&] { Select(t, 0); }).empty());
    // The short cut skips the Glide calls but not the bookkeeping: in a new frame it still adds
    // the texture's bytes and renews lastUsed. Without that stamp, a texture that stays current
    // would look old to the replacement code.
    EXPECT_EQ(zrndTexCache.bytesUsed, used + t->residentSize);
    EXPECT_EQ(t->lastUsed, zrndTexCache.frame);
}

TEST_F(zGlideTexCache, FullDetailWhenTheWholeChainFits)
{
    Up();
    struct {
        int         format;
        Lines       calls;
    } cases[] = {
        {GR_TEXFMT_RGB_565, {"grTexCalcMemRequired", "grTexDownloadMipMap", "grTexSource"}},
        {GR_TEXFMT_YIQ_422, {"grTexCalcMemRequired", "grTexDownloadMipMap", "grTexSource", "grTexDownloadTable"}},
        {GR_TEXFMT_P_8, {"grTexCalcMemRequired", "grTexDownloadMipMap", "grTexSource", "grTexDownloadTable"}},
        {GR_TEXFMT_INTENSITY_8, {"grTexCalcMemRequired", "grTexDownloadMipMap", "grTexSource"}},
    };
    for (const auto& c : cases) {
        zCTex_RndGlide* t = Make(256, 128, 9, c.format);
        const Lines calls = Calls([&] { Select(t, 5); });
        EXPECT_EQ(Names(calls), c.calls) << c.format;
        EXPECT_EQ(t->texInfo.largeLod, 0) << "asked for 5, the whole chain fits";
        EXPECT_EQ(zrndTexCache.requestedLod, 0) << "the full-detail request is left there";
        // Levels 8 to 0 are the full nine-level chain of a texture whose longer side is 256.
        EXPECT_EQ(t->residentSize, zglide.grTexCalcMemRequired(8, 0, GR_ASPECT_2x1, c.format));
        EXPECT_EQ(t->texInfo.data, t->fileData.data);
        // A fourth call appears for the two formats that come with a table. Its second argument
        // tells the tables apart: 2 for the palette of P_8 and 0 for YIQ_422.
        if (calls.size() == 4) {
            EXPECT_NE(calls[3].find(c.format == GR_TEXFMT_P_8 ? "(0, 2" : "(0, 0"), std::string::npos) << calls[3];
        }
        // a hit: source and table again, no download
        zCTex_RndGlide::SetCurrent(nullptr);
        Lines hit = Names(Calls([&] { Select(t, 3); }));
        Lines want(c.calls.begin() + 2, c.calls.end());
        // The expected list starts at the third name, leaving out the size query and the download.
        // For P_8 that means grTexSource followed by grTexDownloadTable.
        EXPECT_EQ(hit, want);
    }
    EXPECT_TRUE(zrndTexCache.CheckConsistency());
}

TEST_F(zGlideTexCache, ACoarseTextureAskedFinerIsPlacedAgain)
{
    Up();
    Fill(15);                                                   // 128 KB left: less than the chain
    zCTex_RndGlide* t = Make(256, 256, 9);
    // The nine levels hold 87,381 texels or 174,762 bytes, more than the 131,072 left, so the
    // cache keeps to the level asked for instead of going to full detail.
    Select(t, 2);
    EXPECT_EQ(t->texInfo.largeLod, 2);
    const uint8_t* base = static_cast<const uint8_t*>(t->fileData.data);
    EXPECT_EQ(static_cast<const uint8_t*>(t->texInfo.data) - base, (256 * 256 + 128 * 128) * 2) << "finer levels skipped";
    const uint32_t placements = zrndTexCache.placements;
    // From level 1 down the chain needs 43,690 bytes, which fits the remaining space. The
    // refinement also counts as a placement, as the next two checks show.
    Select(t, 1);
    EXPECT_EQ(zrndTexCache.refinements, 1u);
    EXPECT_EQ(zrndTexCache.placements, placements + 1);
    EXPECT_EQ(t->texInfo.largeLod, 1);
    EXPECT_EQ(static_cast<const uint8_t*>(t->texInfo.data) - base, 256 * 256 * 2);
    EXPECT_TRUE(zrndTexCache.CheckConsistency());
}

// ----------------------------------------------------------------------------
//  Placement, replacement and flush
// ----------------------------------------------------------------------------

TEST_F(zGlideTexCache, NothingStraddlesTheTwoMegabyteBoundaries)
{
    Up("voodoo:2:4:1");
    std::vector<zCTex_RndGlide*> below = Fill(15);              // up to 1,966,080
    // This texture would end at exactly 2,097,152 if it followed the fifteen others. Ending on the
    // boundary already counts as reaching it, so it moves up and leaves 128 KB unused below.
    zCTex_RndGlide* at = Make(256, 256);
    Select(at, 0);
    EXPECT_EQ(at->startAddress, 2u << 20) << "a tail placement reaching 2 MB starts there";
    EXPECT_EQ(zrndTexCache.Gap(below.back(), at), 0u) << "a gap across the boundary counts 0";
    // Needs just 8,192 bytes and would fit the 128 KB hole. Since that gap counts as 0, it goes
    // behind the texture at 2 MB.
    zCTex_RndGlide* small = Make(64, 64);
    Select(small, 0);
    EXPECT_EQ(small->startAddress, (2u << 20) + 131072) << "not into the gap below the boundary";
    EXPECT_TRUE(zrndTexCache.CheckConsistency());

    // Eight megabytes per unit: boundaries at 2, 4 and 6 MB.
    Up("voodoo:2:8:1");
    EXPECT_EQ(zrndTexCache.megabytesPerTmu, 8);
    std::vector<zCTex_RndGlide*> many = Fill(60, 256, 128);     // 64 KB each, 32 per 2 MB
    // Compares the 2 MB block of the first byte with that of the last. The - 1 matters because a
    // texture ending right at a boundary does not cross it.
    for (zCTex_RndGlide* t : many)
        EXPECT_EQ(t->startAddress / (2u << 20), (t->startAddress + t->residentSize - 1) / (2u << 20));
    EXPECT_TRUE(zrndTexCache.CheckConsistency());
}

TEST_F(zGlideTexCache, ReplacementPicksByAgeAndSize)
{
    // The request is always 32 KB, so "exact" is an entry of that size and "half" a 64 KB entry
    // that it would half fill. The larger one goes at age 60 against 30 but not at 40 against 30,
    // and an exact entry aged 80 goes even against 300. With no exact entry the cache flushes,
    // however old the larger one is.
    struct {
        const char* what;
        int         exactAge, halfAge;                       // -1: no such entry
        const char* victim;                                  // "exact", "half" or "flush"
    } cases[] = {
        {"exact 30, half 60", 30, 60, "half"},
        {"exact 30, half 40", 30, 40, "exact"},
        {"exact 80, half 300", 80, 300, "exact"},
        {"exact 20, half 250", 20, 250, "half"},
        {"exact 10, no half", 10, -1, "flush"},
        {"no exact, half 300", -1, 300, "flush"},
    };
    for (const auto& c : cases) {
        Up();
        // A high frame number leaves room for the ages to be subtracted: age 300 becomes stamp 700
        // and nothing drops below zero.
        zrndTexCache.frame = 1000;
        // The candidates below 15 x 128 KB, filling exactly 2 MB with 32 KB
        // (128 x 128) and 64 KB (256 x 128) textures.
        zCTex_RndGlide* exact = nullptr;
        zCTex_RndGlide* half = nullptr;
        if (c.exactAge >= 0)
            Select(exact = Make(128, 128), 0);
        if (c.halfAge >= 0)
            Select(half = Make(256, 128), 0);
        // Brings the small entries to 128 KB in each case: 32 + 64 + 32 with both candidates, 32 +
        // 3 * 32 without the larger one, and 64 + 64 without the exact one, where the block below
        // adds the second 64.
        const int fillers = c.halfAge < 0 ? 3 : c.exactAge < 0 ? 0 : 1;
        for (int i = 0; i < fillers; ++i)
            Select(Make(128, 128), 0);
        if (c.exactAge < 0)
            Select(Make(256, 128), 0);
        Fill(15);
        // Replacement is reached only when no free block is left, so the case would prove nothing
        // if the cache were not full here.
        ASSERT_EQ(zrndTexCache.largestFree, 0u) << c.what;
        // The ages are set after the filling because Select stamps lastUsed with the current
        // frame. The fillers keep stamp 1000 and so count as used in this frame.
        if (exact)
            exact->lastUsed = 1000 - uint32_t(c.exactAge);
        if (half)
            half->lastUsed = 1000 - uint32_t(c.halfAge);
        const uint32_t freeBefore = zrndTexCache.freeTotal;

        zCTex_RndGlide* fresh = Make(128, 128);
        Select(fresh, 0);
        const std::string v = c.victim;
        if (v == "flush") {
            EXPECT_EQ(zrndTexCache.flushes, 1u) << c.what;
            EXPECT_EQ(fresh->startAddress, 0u) << c.what;
        } else {
            zCTex_RndGlide* victim = v == "half" ? half : exact;
            EXPECT_EQ(zrndTexCache.replacements, 1u) << c.what;
            EXPECT_FALSE(victim->IsResident()) << c.what;
            EXPECT_EQ(fresh->startAddress, victim->startAddress) << c.what;
            // Putting 32 KB where 64 KB were leaves 32,768 bytes over, while an exact swap leaves
            // the total as it was.
            EXPECT_EQ(zrndTexCache.freeTotal, freeBefore + (v == "half" ? 32768u : 0u)) << c.what;
        }
        EXPECT_TRUE(zrndTexCache.CheckConsistency()) << c.what;
    }
}

TEST_F(zGlideTexCache, TheOlderOfTwoExactCandidatesGoes)
{
    Up();
    zrndTexCache.frame = 1000;
    std::vector<zCTex_RndGlide*> full = Fill(16);
    for (zCTex_RndGlide* t : full)
        t->lastUsed = 1000;
    // Two old entries of the right size, aged 80 and 120, compete while the others are from this
    // frame. The winner has to come from the stamps, not from the position in the list.
    full[3]->lastUsed = 1000 - 80;
    full[7]->lastUsed = 1000 - 120;
    full[15]->lastUsed = 0;                                     // the last entry is never a candidate
    zCTex_RndGlide* fresh = Make(256, 256);
    Select(fresh, 0);
    EXPECT_FALSE(full[7]->IsResident());
    EXPECT_TRUE(full[3]->IsResident());
    EXPECT_TRUE(full[15]->IsResident());
    // The new texture takes over the victim's address, 7 * 131,072 = 917,504, so its neighbours
    // stay where they are.
    EXPECT_EQ(fresh->startAddress, 7u * 131072);
}

TEST_F(zGlideTexCache, FlushFreesFromTheBottomAndRecounts)
{
    Up();
    std::vector<zCTex_RndGlide*> full = Fill(16);
    zCTex_RndGlide* fresh = Make(256, 256, 9);                  // 170 KB: no exact entry
    Select(fresh, 0);
    // One 128 KB entry is too small for the 174,762 byte chain, so the flush goes on to the second
    // and stops there, leaving the third resident.
    EXPECT_EQ(zrndTexCache.flushes, 1u);
    EXPECT_FALSE(full[0]->IsResident());
    EXPECT_FALSE(full[1]->IsResident());
    EXPECT_TRUE(full[2]->IsResident());
    EXPECT_EQ(fresh->startAddress, 0u);
    EXPECT_EQ(zrndTexCache.freeTotal, 2 * 131072u - fresh->residentSize);
    // The space left over from the two evicted entries is a single block, so the largest free
    // block must equal the total.
    EXPECT_EQ(zrndTexCache.largestFree, 2 * 131072u - fresh->residentSize);
    EXPECT_TRUE(zrndTexCache.CheckConsistency());

    // Short of room at the last entry: it is flushed too.
    Up();
    std::vector<zCTex_RndGlide*> two = Fill(2, 256, 256);
    zrndTexCache.largestFree = 0;                               // as if the space were spoken for
    zCTex_RndGlide* big = Make(256, 256, 9);
    Select(big, 0);
    // The first entry's 131,072 bytes are not enough for the chain, and the second is the last in
    // the list. Both have to go before the texture fits at address 0.
    EXPECT_FALSE(two[0]->IsResident());
    EXPECT_FALSE(two[1]->IsResident());
    EXPECT_EQ(big->startAddress, 0u);
    EXPECT_TRUE(zrndTexCache.CheckConsistency());
}

TEST_F(zGlideTexCache, ReleaseDataEvicts)
{
    Up();
    zCTex_RndGlide* a = Make(128, 128);
    zCTex_RndGlide* b = Make(128, 128);
    Select(a, 0);
    Select(b, 0);
    const uint32_t freeTotal = zrndTexCache.freeTotal;
    a->ReleaseData();
    EXPECT_FALSE(a->IsResident());
    EXPECT_EQ(a->dataLoaded, 0);
    // 128 * 128 texels of two bytes are the 32,768 bytes returned to the free total.
    EXPECT_EQ(zrndTexCache.freeTotal, freeTotal + 32768);
    // The first entry was unlinked, so the sentinel must now lead straight to the second.
    EXPECT_EQ(zrndTexCache.sentinel->cacheNext, b);
    EXPECT_TRUE(zrndTexCache.CheckConsistency());
}

TEST_F(zGlideTexCache, ARandomTraceNeverOverlaps)
{
    for (const char* board : {"voodoo", "voodoo:2:4:1", "voodoo:2:8:1"}) {
        Up(board);
        // Cleared after Up, when the new cache is empty, so the pool of the previous board is no
        // longer linked in its list.
        textures.clear();
        // The fixed seed replays the same trace on each run, so a failing step number can be
        // reached again.
        zSRand(7);
        std::vector<zCTex_RndGlide*> pool;
        for (int i = 0; i < 600; ++i) {
            // Sides run from 8 to 256 and the shift from 0 to 3, which keeps the ratio within the
            // 8 to 1 that AspectOf can look up. The shortest side is 8 >> 3 = 1.
            const int side = 1 << (3 + zRand() % 6), shift = zRand() % 4;
            const bool wide = zRand() % 2;
            const int w = wide ? side : std::max(side >> shift, 1), h = wide ? std::max(side >> shift, 1) : side;
            // 9 - LodOf(side) is the length of a chain down to 1 x 1: a side of 64 has level 2 and
            // allows 1 to 7 levels.
            pool.push_back(Make(w, h, 1 + zRand() % (9 - LodOf(side)),
                                zRand() % 2 ? GR_TEXFMT_RGB_565 : GR_TEXFMT_YIQ_422));
        }
        for (int step = 0; step < 20000; ++step) {
            zCTex_RndGlide* t = pool[size_t(zRand()) % pool.size()];
            if (zRand() % 50 == 0) {
                t->ReleaseData();
                t->dataLoaded = 0;                              // as if loaded again from its file:
                t->fileData.data = malloc(t->fileData.memRequired);
                memset(t->fileData.data, 1, t->fileData.memRequired);
                t->dataLoaded = 1;
            } else
                Select(t, zRand() % 9);
            // Making about a third of the picks current mixes the short cut with real placements,
            // and lets a later release hit the texture that is current.
            if (zRand() % 3 == 0)
                zCTex_RndGlide::SetCurrent(t);
            if (zRand() % 40 == 0)
                zrndTexCache.NextFrame();
            // Checked after each step and with ASSERT, so the trace stops at the step that broke
            // the cache instead of reporting the damage that follows from it.
            ASSERT_TRUE(zrndTexCache.CheckConsistency()) << board << " step " << step;
        }
    }
}

// ----------------------------------------------------------------------------
//  Dump and statistics
// ----------------------------------------------------------------------------

TEST_F(zGlideTexCache, DumpListsTheTexturesOfThisFrame)
{
    zCRnd_Glide* r = Up();
    // No frame has begun yet, so the frame number still equals the sentinel's stamp of 0 and the
    // sentinel is listed as if used. After BeginFrame it drops out.
    zrndTexCache.Dump();
    EXPECT_TRUE(log.Contains("C: *** Texture Cache filled with the following active textures:"));
    EXPECT_TRUE(log.Contains("C: slot 0: CacheTex 2000 size: 0"));
    EXPECT_TRUE(log.Contains("C: total scene size: 0"));

    r->BeginFrame();
    log.Clear();
    zrndTexCache.Dump();
    // The heading and the total are what remains when no entry was used in this frame.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("C: total scene size: 0"));

    zCTex_RndGlide* a = Make(128, 128);
    zCTex_RndGlide* b = Make(64, 64);
    Select(a, 0);
    Select(b, 0);
    log.Clear();
    zrndTexCache.Dump();
    EXPECT_TRUE(log.Contains("C: slot 0: T0 size: 32768"));
    EXPECT_TRUE(log.Contains("C: slot 1: T1 size: 8192"));
    // 32,768 for T0 plus 8,192 for T1.
    EXPECT_TRUE(log.Contains("C: total scene size: 40960"));
}

TEST_F(zGlideTexCache, StatisticsCarryTheCacheBytesAndReset)
{
    zCRnd_Glide* r = Up();
    r->BeginFrame();                                            // frame 1: a new texture's stamp 0 differs
    zCTex_RndGlide* t = Make(128, 128);
    Select(t, 0);
    zTRnd_Stats stats;
    r->GetStatistics(stats);
    EXPECT_EQ(stats.texBytesUsed, 32768u);
    EXPECT_EQ(stats.texBytesDownloaded, 32768u);
    zCTex_RndGlide::SetCurrent(nullptr);
    Select(t, 0);                                               // a hit in the same frame: used once
    r->GetStatistics(stats);
    EXPECT_EQ(stats.texBytesUsed, 32768u);
    // Binds count both selections, while the bytes used count the texture once per frame.
    EXPECT_EQ(zrndTexCache.binds, 2u);

    r->ResetStatistics();
    r->GetStatistics(stats);
    // The counters are summed so that one comparison covers them: a single one left over after the
    // reset makes the sum non-zero.
    EXPECT_EQ(stats.pixelsIn + stats.chromaKeyFails + stats.alphaTestFails + stats.depthTestFails + stats.pixelsOut +
                  stats.texBytesUsed + stats.texBytesDownloaded, 0u);
    EXPECT_EQ(zrndTexCache.downloads + zrndTexCache.binds + zrndTexCache.placements + zrndTexCache.replacements +
                  zrndTexCache.flushes + zrndTexCache.refinements, 0u);
}

// ----------------------------------------------------------------------------
//  Drawing
// ----------------------------------------------------------------------------

TEST_F(zGlideTexCache, DrawShrinksToFitAndEnlargesOnlyWhenAllowed)
{
    Up();
    struct {
        int         w, h, enlarge, drawnW, drawnH;
    } cases[] = {
        {256, 128, 0, 100, 50},
        {64, 64, 0, 64, 64},
        {64, 64, 1, 100, 100},
    };
    for (const auto& c : cases) {
        std::vector<float> rgb(size_t(c.w) * size_t(c.h) * 3, 200.0f);
        zTTex t(new zCTex_RndGlide);
        t->SetByArray(rgb.data(), c.w, c.h, 2);
        // Starts out non-zero everywhere, so a zero outside the picture proves that Draw cleared
        // the rest of the buffer instead of leaving it untouched.
        std::vector<uint16_t> buffer(100 * 100, 0x1234);
        ASSERT_EQ(t->Draw(buffer.data(), 100, 100, 16, 200, c.enlarge), 1);
        int inside = 0, outside = 0;
        // The conditional picks which counter to raise. 256 x 128 shrinks by 100 / 256 to 100 x
        // 50, so 5,000 pixels must be set inside and none in the remaining rows.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                (x < c.drawnW && y < c.drawnH ? inside : outside) += buffer[size_t(y) * 100 + size_t(x)] != 0;
        EXPECT_EQ(inside, c.drawnW * c.drawnH) << c.w << "x" << c.h << " enlarge " << c.enlarge;
        EXPECT_EQ(outside, 0) << c.w << "x" << c.h << " enlarge " << c.enlarge;
    }
}

// The base pass fogs a lightmapped surface; the lightmap multiplied onto it
// must not fog it again: far away the surface is the fog colour, near by
// the lightmap darkens it as ever.
TEST_F(zGlideTexCache, FoggedLightmappedSurfacesAreFoggedOnce)
{
    zCRnd_Glide* r = Up();
    zTRGBA fog{120, 140, 160, 255};
    // The fog is set up before BeginFrame, since the setters only store their values until the
    // first frame delivers them to Glide.
    r->SetFog(1);
    r->SetFogRange(100.0f, 400.0f, 0);
    r->SetFogColor(fog);
    r->BeginFrame();
    r->Vid_Clear(fog);                                          // what a fully fogged base pass leaves
    std::vector<float> rgb(16 * 16 * 3, 96.0f);                 // a dark lightmap
    zCTex_RndGlide* lm = Make(16, 16);
    lm->SetByArray(rgb.data(), 16, 16, 2);
    // Positions run from 0 to 100, so at 0.01 per unit the lightmap spans each square exactly
    // once.
    lm->lmAxisS = zVEC3(0.01f, 0, 0);
    lm->lmAxisT = zVEC3(0, 0.01f, 0);

    // A near square on the left, a square beyond the fog's end on the right.
    zCMeshVertex verts[2][4];
    zCMeshFeature feats[2][4];
    zCMeshVertex* vp[2][4];
    zCMeshFeature* fp[2][4];
    zCPolygon polys[2];
    zCPolygon* list[2] = {&polys[0], &polys[1]};
    const float xy[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 4; ++i) {
            verts[p][i].position = zVEC3(xy[i][0], xy[i][1], 0);
            verts[p][i].vertScrX = 100.0f + 300.0f * float(p) + xy[i][0];
            verts[p][i].vertScrY = 100.0f + xy[i][1];
            // The inverse depth puts the left square at distance 50, before the fog starts at 100,
            // and the right one at 5000, well past its end at 400.
            verts[p][i].vertCamSpaceZInv = p == 0 ? 1.0f / 50.0f : 1.0f / 5000.0f;
            feats[p][i].lightDyn = zTRGBA{0, 0, 0, 255};
            vp[p][i] = &verts[p][i];
            fp[p][i] = &feats[p][i];
        }
        polys[p].numClipVert = 4;
        polys[p].clipVert = vp[p];
        polys[p].clipFeat = fp[p];
        // Each polygon gets a reference of its own, separate from the one the fixture holds.
        polys[p].lightmap = lm->AddRef();
    }
    r->SetRenderMode(3);
    r->DrawLightmapPass(list, 2);
    r->SetRenderMode(4);
    // Glide queues its drawing, so the buffer may be read only after the board has finished.
    zglide.grSstIdle();
    std::vector<uint16_t> frame(640 * 480);
    ASSERT_TRUE(zglide.grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 640, 480, 640 * 2, frame.data()));
    // Widens 5-6-5 to 8 bits per channel. A red of 15 becomes 15 * 255 / 31 = 123.
    auto rgbAt = [&](int x, int y) {
        const uint16_t c = frame[size_t(y) * 640 + size_t(x)];
        return std::array<int, 3>{ (c >> 11) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31 };
    };
    // The sample points are the centres of the squares, which cover x 400 to 500 on the right and
    // 100 to 200 on the left.
    const std::array<int, 3> far = rgbAt(450, 150), nearBy = rgbAt(150, 150);
    const int want[3] = {fog.r, fog.g, fog.b};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(far[size_t(c)], want[c], 16) << "channel " << c;   // two steps of five bits
        // The lightmap value 96 scales red from 120 to about 45, clearly under the limit of 72. A
        // near square that was not darkened would stay at 120 and fail.
        EXPECT_LT(nearBy[size_t(c)], want[c] * 6 / 10) << "channel " << c;
    }
    // The clip arrays are locals of this test and not the polygons' own, so the pointers are
    // dropped before the polygons are destroyed.
    for (zCPolygon& p : polys) {
        p.clipVert = nullptr;
        p.clipFeat = nullptr;
        p.numClipVert = 0;
    }
}

TEST_F(zGlideTexCache, LightmapPassDrawsLitPolygonsInMaterialModeOnly)
{
    zCRnd_Glide* r = Up();
    std::vector<float> rgb(16 * 16 * 3, 255.0f);
    zCTex_RndGlide* lm = Make(16, 16);
    lm->SetByArray(rgb.data(), 16, 16, 2);
    lm->lmOrigin = zVEC3(0, 0, 0);
    lm->lmAxisS = zVEC3(0.01f, 0, 0);
    lm->lmAxisT = zVEC3(0, 0.01f, 0);

    zCMeshVertex verts[3];
    zCMeshFeature feats[3];
    zCMeshVertex* vp[3] = {&verts[0], &verts[1], &verts[2]};
    zCMeshFeature* fp[3] = {&feats[0], &feats[1], &feats[2]};
    const float xy[3][2] = {{10, 10}, {110, 10}, {10, 110}};
    for (int i = 0; i < 3; ++i) {
        verts[i].position = zVEC3(xy[i][0], xy[i][1], 0);
        verts[i].vertScrX = xy[i][0];
        verts[i].vertScrY = xy[i][1];
        verts[i].vertCamSpaceZInv = 0.5f;
        feats[i].lightDyn = zTRGBA{200, 100, 50, 255};
    }
    zCPolygon poly;
    poly.numClipVert = 3;
    poly.clipVert = vp;
    poly.clipFeat = fp;
    poly.lightmap = lm->AddRef();
    // The null second entry is counted in the length passed to the pass, which has to skip it. The
    // single grDrawPolygonVertexList in the golden confirms that.
    zCPolygon* list[2] = {&poly, nullptr};

    // With no current texture and a combine value other than the pass's own 4, neither short cut
    // applies and the full call sequence gets recorded.
    zCTex_RndGlide::SetCurrent(nullptr);
    zrndGlide.colorCombine = 3;
    Lines calls = Names(Calls([&] { r->DrawLightmapPass(list, 2); }));
    EXPECT_EQ(calls, (Lines{"grFogColorValue", "grColorCombine", "grTexCombine", "grTexCalcMemRequired",
                            "grTexDownloadMipMap", "grTexSource", "grDrawPolygonVertexList", "grFogColorValue"}));
    EXPECT_EQ(zCTex_RndGlide::GetCurrent(), lm);
    EXPECT_EQ(zrndGlide.colorCombine, 4);
    // Position 110 * 0.01 gives 1.1 across the lightmap, times 256 texture units and times the
    // inverse depth 0.5, which is 140.8. Glide expects s already divided by w.
    EXPECT_FLOAT_EQ(zrndGlideVerts[1].tmuvtx[0].sow, 110 * 0.01f * 256.0f * 0.5f);
    EXPECT_FLOAT_EQ(zrndGlideVerts[2].tmuvtx[0].tow, 110 * 0.01f * 256.0f * 0.5f);
    EXPECT_FLOAT_EQ(zrndGlideVerts[0].r, 200.0f);
    // Adding 786,432 puts the sum between 2^19 and 2^20, where a float has four fraction bits
    // left, so screen positions snap to sixteenths of a pixel.
    EXPECT_FLOAT_EQ(zrndGlideVerts[0].x, 10.0f + 786432.0f);

    // Outside material mode the pass must return before its first Glide call, including the fog
    // colour changes around the drawing.
    r->SetPolyDrawMode(1);
    EXPECT_TRUE(Calls([&] { r->DrawLightmapPass(list, 2); }).empty());
    poly.clipVert = nullptr;
    poly.clipFeat = nullptr;
    poly.numClipVert = 0;
}

} // namespace
