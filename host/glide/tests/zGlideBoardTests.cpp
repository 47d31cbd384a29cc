// ============================================================================
//  zGlideBoardTests.cpp - the loader's name table, boards and windows,
//  presentation, state, the gu utilities, the recorder and replay
// ============================================================================
#include "zGlideTestSupport.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

// The names the renderer binds, in its binding order.
const char* const kBindingOrder[124] = {
    "_grDrawLine@8", "_grDrawPlanarPolygon@12", "_grDrawPlanarPolygonVertexList@8", "_grDrawPoint@4",
    "_grDrawPolygon@12", "_grDrawPolygonVertexList@8", "_grDrawTriangle@12", "_grBufferClear@12",
    "_grBufferNumPending@0", "_grBufferSwap@4", "_grRenderBuffer@4", "_grErrorSetCallback@4", "_grSstIdle@0",
    "_grSstVideoLine@0", "_grSstVRetraceOn@0", "_grSstIsBusy@0", "_grSstWinOpen@28", "_grSstWinClose@0",
    "_grSstControl@4", "_grSstQueryHardware@4", "_grSstQueryBoards@4", "_grSstOrigin@4", "_grSstSelect@4",
    "_grSstScreenHeight@0", "_grSstScreenWidth@0", "_grSstStatus@0", "_grSstPerfStats@4", "_grSstResetPerfStats@0",
    "_grResetTriStats@0", "_grTriStats@8", "_grAlphaBlendFunction@16", "_grAlphaCombine@20",
    "_grAlphaControlsITRGBLighting@4", "_grAlphaTestFunction@4", "_grAlphaTestReferenceValue@4",
    "_grChromakeyMode@4", "_grChromakeyValue@4", "_grClipWindow@16", "_grColorCombine@20", "_grColorMask@8",
    "_grCullMode@4", "_grConstantColorValue@4", "_grConstantColorValue4@16", "_grDepthBiasLevel@4",
    "_grDepthBufferFunction@4", "_grDepthBufferMode@4", "_grDepthMask@4", "_grDisableAllEffects@0",
    "_grDitherMode@4", "_grFogColorValue@4", "_grFogMode@4", "_grFogTable@4", "_grGammaCorrectionValue@4",
    "_grSplash@20", "_grTexCalcMemRequired@16", "_grTexTextureMemRequired@8", "_grTexMinAddress@4",
    "_grTexMaxAddress@4", "_grTexNCCTable@8", "_grTexSource@16", "_grTexClampMode@12", "_grTexCombine@28",
    "_grTexCombineFunction@8", "_grTexDetailControl@16", "_grTexFilterMode@12", "_grTexLodBiasValue@8",
    "_grTexDownloadMipMap@16", "_grTexDownloadMipMapLevel@32", "_grTexDownloadMipMapLevelPartial@40",
    "_grCheckForRoom@4", "_grTexDownloadTable@12", "_grTexDownloadTablePartial@20", "_grTexMipMapMode@12",
    "_grTexMultibase@8", "_grTexMultibaseAddress@20", "_grLfbLock@24", "_grLfbUnlock@8", "_grLfbConstantAlpha@4",
    "_grLfbConstantDepth@4", "_grLfbWriteColorSwizzle@8", "_grLfbWriteColorFormat@4", "_grLfbWriteRegion@32",
    "_grLfbReadRegion@28", "_grAADrawLine@8", "_grAADrawPoint@4", "_grAADrawPolygon@12",
    "_grAADrawPolygonVertexList@8", "_grAADrawTriangle@24", "_grGlideInit@0", "_grGlideShutdown@0",
    "_grGlideGetVersion@4", "_grGlideGetState@4", "_grGlideSetState@4", "_grGlideShamelessPlug@4", "_grHints@8",
    "_guTexAllocateMemory@60", "_guTexChangeAttributes@48", "_guTexCombineFunction@8", "_guTexGetCurrentMipMap@4",
    "_guTexGetMipMapInfo@4", "_guTexMemQueryAvail@4", "_guTexMemReset@0", "_guTexDownloadMipMap@12",
    "_guTexDownloadMipMapLevel@12", "_guTexSource@4", "_ConvertAndDownloadRle@64", "_guAADrawTriangleWithClip@12",
    "_guDrawTriangleWithClip@12", "_guDrawPolygonVertexListWithClip@8", "_guAlphaSource@4",
    "_guColorCombineFunction@4", "_guEncodeRLE16@16", "_guTexCreateColorMipMap@0", "_guMovieStart@0",
    "_guMovieStop@0", "_guMovieSetName@4", "_guFogTableIndexToW@4", "_guFogGenerateExp@8", "_guFogGenerateExp2@8",
    "_guFogGenerateLinear@12", "_guEndianSwapWords@4", "_guEndianSwapBytes@4", "_gu3dfGetInfo@8", "_gu3dfLoad@8",
};

// Turns a decorated name into the one dlsym knows: it drops the leading underscore and cuts at the
// '@', so "_grDrawLine@8" becomes "grDrawLine". The text must have at least one character, because
// the copy starts at the second.
std::string PlainName(const char* decorated)
{
    std::string n(decorated + 1);
    return n.substr(0, n.find('@'));
}

// Written by Present and read by the tests: a copy of the last frame shown, and the number of
// frames so far. Both outlive a test, so a test that counts must zero the counter first.
std::vector<uint16_t> g_presented;
int g_presentCount = 0;

// The present hook. The user pointer must lead to an int, which gets both sizes in one number: 320
// by 240 gives 3200240.
void Present(const FxU16* pixels, int width, int height, int stride, void* user)
{
    ++g_presentCount;
    *(int*)user = width * 10000 + height;
    // The stride counts pixels here, not bytes, since it is added to an FxU16 pointer. Padding at
    // the end of a row would be copied too, so a comparison with width * height values holds only
    // when stride equals width.
    g_presented.assign(pixels, pixels + (size_t)stride * height);
}

std::string g_errors;
// Collects the messages, one to a line, and marks the fatal ones, so that a test can look for the
// word "fatal" as well as for the text.
void ErrorCallback(const char* text, FxBool fatal)
{
    g_errors += text;
    g_errors += fatal ? " (fatal)\n" : "\n";
}

} // namespace

// ---- the loader's view ------------------------------------------------------------------
TEST(GlideLibrary, SharedLibraryResolvesAll124DecoratedNamesInBindingOrder)
{
    // RTLD_NOW makes an unresolved symbol fail here rather than at the first call. RTLD_LOCAL
    // keeps the library's names out of the global scope, where they would meet the gr functions
    // this test program calls directly.
    void* lib = dlopen(SKARBEL_GLIDE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using TableFn = const HostGlideExport* (*)();
    using LookupFn = void* (*)(const char*);
    auto table = (TableFn)dlsym(lib, "hostGlideExportTable");
    auto lookup = (LookupFn)dlsym(lib, "hostGlideGetProcAddress");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(lookup, nullptr);
    // The three ways to an entry point must agree: the table slot, the lookup by decorated name
    // and dlsym by plain name. Comparing slot i with kBindingOrder[i] also pins the order, so a
    // new name cannot be put in the middle.
    const HostGlideExport* e = table();
    for (int i = 0; i < 124; ++i) {
        // An assertion, not an expectation: a null name ends the table, and going on would read
        // past the end of a table that is too short.
        ASSERT_NE(e[i].name, nullptr) << i;
        EXPECT_STREQ(e[i].name, kBindingOrder[i]);
        EXPECT_NE(e[i].proc, nullptr) << kBindingOrder[i];
        EXPECT_EQ(lookup(kBindingOrder[i]), e[i].proc) << kBindingOrder[i];
        EXPECT_EQ(dlsym(lib, PlainName(kBindingOrder[i]).c_str()), e[i].proc) << kBindingOrder[i];
    }
    // The slot after the last name has a null name, which lets a reader walk the table without
    // knowing its length.
    EXPECT_EQ(e[124].name, nullptr);
    EXPECT_EQ(lookup("_grNoSuchThing@4"), nullptr);
    // The lookup also answers for the host's own functions, which are not among the 124 names of
    // the table.
    EXPECT_NE(lookup("hostGlideSetPresentHook"), nullptr);

    // the library draws on its own: a bound call sequence works end to end
    using OpenFn = FxBool (*)(FxU32, GrScreenResolution_t, GrScreenRefresh_t, GrColorFormat_t, GrOriginLocation_t, int, int);
    using ClearFn = void (*)(GrColor_t, GrAlpha_t, FxU16);
    using ReadFn = FxBool (*)(GrBuffer_t, FxU32, FxU32, FxU32, FxU32, FxU32, void*);
    using VoidFn = void (*)();
    ((VoidFn)lookup("_grGlideInit@0"))();
    // The window is opened with the RGBA colour order, unlike most windows in these tests, so the
    // clear below also shows that the order is obeyed. The last two arguments ask for two colour
    // buffers and one auxiliary buffer.
    ASSERT_TRUE(((OpenFn)lookup("_grSstWinOpen@28"))(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA,
                                                      GR_ORIGIN_UPPER_LEFT, 2, 1));
    ((ClearFn)lookup("_grBufferClear@12"))(0xFF000000u, 0, 0xFFFF);   // RGBA red
    uint16_t px = 0;
    // Reads the last pixel of the 640 by 480 window, so a clear that stops short is noticed. Full
    // red in 565 is 31 << 11, or 0xF800; read as ARGB, the same clear value would be opaque black
    // and give 0.
    EXPECT_TRUE(((ReadFn)lookup("_grLfbReadRegion@28"))(GR_BUFFER_BACKBUFFER, 639, 479, 1, 1, 2, &px));
    EXPECT_EQ(px, 0xF800);
    ((VoidFn)lookup("_grGlideShutdown@0"))();
    // The pointers taken from the library are dead after this, so the shutdown call has to come
    // first.
    dlclose(lib);
}

// Runs against the functions linked into the test program, not a loaded library, so the answers
// can be compared with the functions' own addresses. A null name must give null.
TEST(GlideLibrary, HostGlideProcAddressFindsPlainNamesToo)
{
    EXPECT_EQ(hostGlideGetProcAddress("grDrawLine"), (void*)&grDrawLine);
    EXPECT_EQ(hostGlideGetProcAddress("_gu3dfLoad@8"), (void*)&gu3dfLoad);
    EXPECT_EQ(hostGlideGetProcAddress(nullptr), nullptr);
}

// ---- boards and windows ------------------------------------------------------------------
TEST(GlideBoards, EveryBoardKindAnswersItsRecord)
{
    // The spec is the text given to hostGlideSetBoard; the other columns are the answers expected.
    // In "voodoo:4:4" the numbers replace the sizes of frame buffer and texture memory, which are
    // 2 and 2 for plain "voodoo".
    struct {
        const char* spec;
        int         count, type, rev, fb, tmuRam, units;
    } cases[] = {
        {"voodoo", 1, GR_SSTTYPE_VOODOO, 2, 2, 2, 1},       {"voodoo:4:4", 1, GR_SSTTYPE_VOODOO, 2, 4, 4, 1},
        {"voodoo2", 1, GR_SSTTYPE_Voodoo2, 2, 4, 4, 2},     {"voodoo2r", 1, GR_SSTTYPE_VOODOO, 0x102, 4, 4, 2},
        {"banshee", 1, GR_SSTTYPE_VOODOO, 0x1100, 16, 16, 1}, {"newrev", 1, GR_SSTTYPE_VOODOO, 0x200, 4, 4, 1},
        {"rush", 1, GR_SSTTYPE_SST96, 0, 2, 2, 1},          {"at3d", 1, GR_SSTTYPE_AT3D, 1, 0, 0, 0},
        {"unknown", 1, 7, 1, 2, 2, 1},                      {"none", 0, 0, 0, 0, 0, 0},
        {"failing", 1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts each row afresh, so that a board or an initialised library from the row before
        // cannot answer for this one.
        hostGlideReset();
        ASSERT_TRUE(hostGlideSetBoard(c.spec)) << c.spec;
        GrHwConfiguration hw;
        // Zeroed, so that a field the query leaves alone reads as 0 and not as stack contents.
        std::memset(&hw, 0, sizeof(hw));
        // Counting the boards has to work before grGlideInit; the full hardware query comes after
        // it.
        EXPECT_EQ(grSstQueryBoards(&hw), c.count > 0) << c.spec;
        EXPECT_EQ(hw.num_sst, c.count) << c.spec;
        grGlideInit();
        // The failing board is counted by grSstQueryBoards, but the hardware query must refuse it.
        // It stands for a board that is there and does not work.
        const bool broken = std::strcmp(c.spec, "failing") == 0;
        EXPECT_EQ(grSstQueryHardware(&hw), c.count > 0 && !broken) << c.spec;
        if (c.count == 0 || broken) {
            // Without a working board the window must be refused as well. The round ends here,
            // because there is no board record to compare.
            EXPECT_FALSE(grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1));
            continue;
        }
        EXPECT_EQ(hw.SSTs[0].type, c.type) << c.spec;
        // sstBoard is a union, so the type decides which member may be read. The SST96 branch does
        // not check the revision, and the AT3D branch checks nothing else.
        if (c.type == GR_SSTTYPE_SST96) {
            EXPECT_EQ(hw.SSTs[0].sstBoard.SST96Config.fbRam, c.fb);
            EXPECT_EQ(hw.SSTs[0].sstBoard.SST96Config.nTexelfx, c.units);
            EXPECT_EQ(hw.SSTs[0].sstBoard.SST96Config.tmuConfig.tmuRam, c.tmuRam);
        } else if (c.type == GR_SSTTYPE_AT3D) {
            EXPECT_EQ(hw.SSTs[0].sstBoard.AT3DConfig.rev, c.rev);
        } else {
            // Also taken by the type 7 of "unknown": a type that is none of the named ones is
            // expected to be laid out like a Voodoo.
            const GrVoodooConfig_t& v = hw.SSTs[0].sstBoard.VoodooConfig;
            EXPECT_EQ(v.fbiRev, c.rev) << c.spec;
            EXPECT_EQ(v.fbRam, c.fb) << c.spec;
            EXPECT_EQ(v.nTexelfx, c.units) << c.spec;
            EXPECT_EQ(v.tmuConfig[0].tmuRam, c.tmuRam) << c.spec;
            // The second texture unit's memory counts only when there is a second unit. With one
            // unit it must read 0: "voodoo2" expects 4 here, "banshee" expects 0 although its
            // first unit has 16.
            EXPECT_EQ(v.tmuConfig[1].tmuRam, c.units > 1 ? c.tmuRam : 0) << c.spec;
        }
        grGlideShutdown();
    }
    // Refused are a name that is not known, a size that is not a number and a third size after the
    // two allowed.
    EXPECT_FALSE(hostGlideSetBoard("voodoo5"));
    EXPECT_FALSE(hostGlideSetBoard("voodoo:x"));
    EXPECT_FALSE(hostGlideSetBoard("voodoo:4:4:3"));

    // the setting in the environment
    setenv("SKARBEL_GLIDE_BOARD", "voodoo2", 1);
    // A null spec means the environment decides, and it is looked up again at each such call:
    // Voodoo2 while the variable is set, the plain Voodoo once it is gone.
    hostGlideSetBoard(nullptr);
    GrHwConfiguration hw;
    grSstQueryHardware(&hw);
    EXPECT_EQ(hw.SSTs[0].type, GR_SSTTYPE_Voodoo2);
    // The environment belongs to the whole process, so a value left behind would choose the board
    // for later tests too.
    unsetenv("SKARBEL_GLIDE_BOARD");
    hostGlideSetBoard(nullptr);
    grSstQueryHardware(&hw);
    EXPECT_EQ(hw.SSTs[0].type, GR_SSTTYPE_VOODOO);
    hostGlideReset();
}

// The expected answers agree with two bytes a pixel in three buffers, two for colour and one
// auxiliary. 640 by 480 needs 1,843,200 bytes and fits in 2 MB; 800 by 600 needs 2,880,000 and
// takes 4 MB; 1024 by 768 needs 4,718,592 and is too much even for that.
TEST(GlideBoards, WindowsOpenWithinTheFrameBufferMemory)
{
    struct {
        const char* spec;
        int         resolution, width, height;
        bool        opens;
    } cases[] = {
        {"voodoo", GR_RESOLUTION_512x384, 512, 384, true},   {"voodoo", GR_RESOLUTION_640x400, 640, 400, true},
        {"voodoo", GR_RESOLUTION_640x480, 640, 480, true},   {"voodoo", GR_RESOLUTION_800x600, 800, 600, false},
        {"voodoo:4", GR_RESOLUTION_800x600, 800, 600, true}, {"voodoo:4", GR_RESOLUTION_1024x768, 1024, 768, false},
        {"banshee", GR_RESOLUTION_1024x768, 1024, 768, true}, {"banshee", GR_RESOLUTION_1280x1024, 1280, 1024, true},
        {"voodoo", GR_RESOLUTION_NONE, 0, 0, false},         {"banshee", GR_RESOLUTION_NONE, 333, 222, true},
        {"voodoo", 99, 0, 0, false},                         {"none", GR_RESOLUTION_640x480, 0, 0, false},
    };
    for (const auto& c : cases) {
        hostGlideReset();
        ASSERT_TRUE(hostGlideSetBoard(c.spec));
        // A size that none of the fixed resolutions has. When the banshee row with
        // GR_RESOLUTION_NONE reports 333 by 222, it can only have come from here; the plain Voodoo
        // must refuse that resolution.
        hostGlideSetWindowSize(333, 222);
        grGlideInit();
        EXPECT_EQ(grSstWinOpen(0, c.resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1),
                  c.opens ? FXTRUE : FXFALSE)
            << c.spec << " " << c.resolution;
        // A refused window must leave both sizes at 0, not at the size that was asked for.
        EXPECT_EQ(grSstScreenWidth(), c.opens ? (FxU32)c.width : 0u);
        EXPECT_EQ(grSstScreenHeight(), c.opens ? (FxU32)c.height : 0u);
        // Also runs for the rows whose window did not open, so closing without a window has to be
        // harmless.
        grSstWinClose();
        EXPECT_EQ(grSstScreenWidth(), 0u);
        grGlideShutdown();
    }
    hostGlideReset();
    hostGlideSetBoard("voodoo");
    grGlideInit();
    // 640 by 480 opens on this board in the table above, so here it is the colour format 9 that is
    // refused.
    EXPECT_FALSE(grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, 9, GR_ORIGIN_UPPER_LEFT, 2, 1));
    EXPECT_FALSE(grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 4, 1));
    // drawing with no window does nothing
    GrVertex a = Vtx(0, 0), b = Vtx(10, 0), c = Vtx(0, 10);
    // Nothing is compared for these three calls; the test passes if they return.
    grDrawTriangle(&a, &b, &c);
    grBufferClear(0, 0, 0);
    grBufferSwap(1);
    hostGlideReset();
}

// ---- presentation --------------------------------------------------------------------------
TEST_F(GlideTest, BufferSwapPresentsTheFrontBufferWhileActive)
{
    int size = 0;
    g_presentCount = 0;
    // The hook keeps the address of size and writes through it at each presentation, so size must
    // live as long as swaps can reach the hook.
    hostGlideSetPresentHook(&Present, &size);
    grBufferClear(0x00FF0000, 0, 0xFFFF);           // the back buffer turns red
    grBufferSwap(1);
    EXPECT_EQ(g_presentCount, 1);
    EXPECT_EQ(size, 320 * 10000 + 240);
    // Compares the whole frame, which holds only if it is handed over without padding: a stride of
    // 320 pixels for 240 rows.
    EXPECT_EQ(g_presented, std::vector<uint16_t>(320 * 240, 0xF800));
    EXPECT_EQ(Read(0, 0, 1, 1, GR_BUFFER_FRONTBUFFER)[0], 0xF800);
    EXPECT_EQ(Read(0, 0, 1, 1, GR_BUFFER_BACKBUFFER)[0], 0x0000);   // the old front is the back now

    grSstControl(GR_CONTROL_DEACTIVATE);
    // While deactivated a swap must not call the hook, so the count stays at 1. Activating again
    // lets the next swap be the second.
    grBufferSwap(1);
    EXPECT_EQ(g_presentCount, 1);
    grSstControl(GR_CONTROL_ACTIVATE);

    // what the monitor shows carries the gamma; the buffer keeps its values
    grBufferClear(0x00808080, 0, 0xFFFF);
    // Set between the clear and the swap, so the same frame can be read both ways: raw from the
    // front buffer and corrected from what the hook received.
    grGammaCorrectionValue(2.0f);
    grBufferSwap(1);
    EXPECT_EQ(g_presentCount, 2);
    const uint16_t raw = Read(0, 0, 1, 1, GR_BUFFER_FRONTBUFFER)[0];
    EXPECT_EQ(raw, Rgb565(0x80, 0x80, 0x80));
    const int r = g_presented[0] >> 11;
    // 0x80 becomes 16 in the five bits of red. Gamma 2 raises 16/31 to the power 1/2, which is
    // about 0.718, and 31 times that is 22.3, so the monitor gets 22 while the buffer keeps 16.
    EXPECT_EQ(r, (int)std::lround(31.0 * std::pow(16 / 31.0, 0.5)));
}

// ---- state and statistics ---------------------------------------------------------------------
TEST_F(GlideTest, SavedStateRestoresEverythingTheDrawingUses)
{
    // The colour comes from the constant alone, so the pixels below tell directly which constant
    // colour is in force.
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_NONE, FXFALSE);
    grConstantColorValue(0xFF00FF00);
    grClipWindow(2, 2, 6, 6);
    GrState saved;
    grGlideGetState(&saved);
    // Each of the next three calls would spoil the picture if it were not undone: red in place of
    // green, no clipping at 6, and no colour written at all.
    grConstantColorValue(0xFFFF0000);
    grClipWindow(0, 0, 320, 240);
    grColorMask(FXFALSE, FXFALSE);
    grGlideSetState(&saved);
    // The two triangles share the edge from b to c and together cover a 10 by 10 square. Pixel (3,
    // 3) lies inside the restored clip window and must be green, 63 << 5 or 0x07E0; (7, 7) is
    // covered by the square but clipped, so it stays 0.
    GrVertex a = Vtx(0, 0), b = Vtx(10, 0), c = Vtx(0, 10), d = Vtx(10, 10);
    grDrawTriangle(&a, &b, &c);
    grDrawTriangle(&b, &d, &c);
    EXPECT_EQ(Read(3, 3, 1, 1)[0], 0x07E0);
    EXPECT_EQ(Read(7, 7, 1, 1)[0], 0);

    // damaged state draws safely
    GrState junk;
    // A fixed seed gives the same twenty states on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        for (FxU32& w : junk.pad)
            w = rng();
        // The words are random, so any mode, address or clip limit in the state may be out of
        // range. No pixels are compared; the calls only have to come back.
        grGlideSetState(&junk);
        grDrawTriangle(&a, &b, &c);
        grBufferClear(0, 0, 0);
    }
}

// Draws one square four times, with the state set so that the first passes and each later one is
// rejected by a different test. Every rejected pixel must then appear in exactly one of the
// failure counters.
TEST_F(GlideTest, StatisticsCountEveryRejection)
{
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, FXFALSE);
    // Corners at 0 and 10 cover pixels 0 to 9 in both directions, so each draw sends in 100
    // pixels.
    GrVertex q[4] = {Vtx(0, 0), Vtx(10, 0), Vtx(10, 10), Vtx(0, 10)};
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthMask(FXTRUE);
    // Starts the pixel counters at zero after the setup, so that only the four draws are counted.
    grSstResetPerfStats();
    grDrawPolygonVertexList(4, q);                  // 100 pixels at w = 1 pass
    grDrawPolygonVertexList(4, q);                  // and fail the depth test the second time
    for (GrVertex& v : q)
        v.a = 10;
    // The depth test has to let everything through from here on; otherwise the third and fourth
    // draws, at the same depth as the first, would count as depth failures.
    grDepthBufferFunction(GR_CMP_ALWAYS);
    grAlphaTestFunction(GR_CMP_GREATER);
    grAlphaTestReferenceValue(20);
    grDrawPolygonVertexList(4, q);                  // alpha 10 is not above 20
    // Opened again for the same reason: the vertices still have alpha 10, and the last draw should
    // fail by its colour key alone.
    grAlphaTestFunction(GR_CMP_ALWAYS);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grChromakeyValue(0x00FFFFFF);
    // The colour key is compared with the "other" input of the colour combine, not with its
    // result. That is why the iterated colour is named as other here, although the LOCAL function
    // does not use it.
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_ITERATED, FXFALSE);
    grDrawPolygonVertexList(4, q);                  // white iterated colour is the key
    GrSstPerfStats_t s;
    grSstPerfStats(&s);
    // Four draws of 100 pixels go in, three are rejected whole, and the 100 of the first come out.
    EXPECT_EQ(s.pixelsIn, 400u);
    EXPECT_EQ(s.zFuncFail, 100u);
    EXPECT_EQ(s.aFuncFail, 100u);
    EXPECT_EQ(s.chromaFail, 100u);
    EXPECT_EQ(s.pixelsOut, 100u);
    grSstResetPerfStats();
    grSstPerfStats(&s);
    EXPECT_EQ(s.pixelsIn + s.pixelsOut + s.zFuncFail, 0u);
    FxU32 processed, drawn;
    grTriStats(&processed, &drawn);
    // Four squares of two triangles each make 8. The pixel counters were reset just before, so
    // this also shows that the triangle counters are kept apart and need their own reset.
    EXPECT_EQ(processed, 8u);
    grResetTriStats();
    grTriStats(&processed, &drawn);
    EXPECT_EQ(processed + drawn, 0u);
}

TEST_F(GlideTest, ErrorCallbackAndLogHookHearBadCalls)
{
    // The text is shared by the whole program, so messages from earlier would otherwise be found
    // below.
    g_errors.clear();
    grErrorSetCallback(&ErrorCallback);
    // The auxiliary buffer cannot be drawn to as a colour buffer, and the next call names a
    // texture unit the board lacks. Both are reported and then ignored: the callback must not be
    // told that they are fatal.
    grRenderBuffer(GR_BUFFER_AUXBUFFER);
    grTexSource(GR_TMU2, 0, 3, nullptr);
    EXPECT_NE(g_errors.find("grRenderBuffer"), std::string::npos);
    EXPECT_NE(g_errors.find("no texture unit 2"), std::string::npos);
    EXPECT_EQ(g_errors.find("fatal"), std::string::npos);
    EXPECT_TRUE(Reported("grRenderBuffer"));
    // The callback would otherwise stay installed and go on collecting the errors of later tests.
    grErrorSetCallback(nullptr);
}

// ---- gu utilities ----------------------------------------------------------------------------
TEST(GlideUtilities, FogTablesFollowTheirCurves)
{
    // The values follow w = 2^(3 + i / 4) / (8 - i % 4), with whole division. Index 5 gives 2^4 /
    // 7, and index 63 gives 2^18 / 5, or 52428.8.
    EXPECT_FLOAT_EQ(guFogTableIndexToW(0), 1.0f);
    EXPECT_FLOAT_EQ(guFogTableIndexToW(4), 2.0f);
    EXPECT_FLOAT_EQ(guFogTableIndexToW(5), 16.0f / 7.0f);
    EXPECT_FLOAT_EQ(guFogTableIndexToW(63), 262144.0f / 5.0f);
    for (int i = 1; i < 64; ++i)
        EXPECT_GT(guFogTableIndexToW(i), guFogTableIndexToW(i - 1));

    GrFog_t t[64];
    guFogGenerateLinear(t, 2.0f, 16.0f);
    for (int i = 0; i < 64; ++i) {
        const float w = guFogTableIndexToW(i);
        // Clamped outside the range and rounded inside it. Index 8 stands for w = 4, so (4 - 2) /
        // 14 * 255 = 36.4 gives 36; index 16 stands for w = 16 and is already 255.
        const int want = w <= 2.0f ? 0 : (w >= 16.0f ? 255 : (int)std::lround((w - 2.0) / 14.0 * 255.0));
        EXPECT_EQ(t[i], want) << i;
    }
    // With near equal to far the slope would divide by zero, so the table has to become a plain
    // step.
    guFogGenerateLinear(t, 100.0f, 100.0f);         // no range: a step at the far end
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[63], 255);
    guFogGenerateExp(t, 0.01f);
    // Index 0 is w = 1, where the fog is already 1 - e^-0.01, or 2.54 of 255, rounded to 3.
    // Neighbours may be equal further on, because the curve is rounded to whole steps and ends
    // flat at 255.
    EXPECT_EQ(t[0], (int)std::lround((1.0 - std::exp(-0.01)) * 255.0));
    for (int i = 1; i < 64; ++i)
        EXPECT_GE(t[i], t[i - 1]);
    guFogGenerateExp2(t, 0.01f);
    // The squared exponent makes the start much weaker: 1 - e^-0.0001 is 0.03 of 255 and rounds to
    // 0.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[63], 255);

    EXPECT_EQ(guEndianSwapWords(0x12345678u), 0x56781234u);
    EXPECT_EQ(guEndianSwapBytes(0x1234), 0x3412);
}

// Files are written by hand and read back, so that the header, the byte order of the tables and
// the refusal of broken files can be checked against known bytes.
TEST(GlideUtilities, ThreeDfFilesGiveTheirHeaderTablesAndTexels)
{
    const std::string dir = ::testing::TempDir();
    // Writes the text header and the raw body one after the other and returns the path. Binary
    // mode matters, since a translated line end would move or change the texels.
    auto write = [&](const char* name, const std::string& header, const std::vector<unsigned char>& body) {
        const std::string path = dir + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(header.data(), 1, header.size(), f);
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
        return path;
    };
    // rgb565, 4 x 2 and 2 x 1: 10 texels little-endian, then a trailer the reader ignores
    std::vector<unsigned char> body;
    // Texel i has the low byte 3 * i and the high byte 0x80 + i, so swapped bytes or a missed
    // texel show up in the comparison.
    for (int i = 0; i < 10; ++i) {
        body.push_back((unsigned char)(i * 3));
        body.push_back((unsigned char)(0x80 + i));
    }
    body.insert(body.end(), 11, 0xEE);
    // The header gives the smaller level first: "2 4" must come back as small 2 and large 4. With
    // the aspect 2 1, the large level is 4 wide and 2 high.
    const std::string rgb = write("t565.3df", "3df v2.0\nrgb565\nlod range: 2 4\naspect ratio: 2 1\n", body);
    Gu3dfInfo info;
    std::memset(&info, 0, sizeof(info));
    ASSERT_TRUE(gu3dfGetInfo(rgb.c_str(), &info));
    EXPECT_EQ(info.header.width, 4u);
    EXPECT_EQ(info.header.height, 2u);
    EXPECT_EQ(info.header.large_lod, GR_LOD_4);
    EXPECT_EQ(info.header.small_lod, GR_LOD_2);
    EXPECT_EQ(info.header.aspect_ratio, GR_ASPECT_2x1);
    EXPECT_EQ(info.header.format, GR_TEXFMT_RGB_565);
    // 8 + 2 texels of two bytes are 20 bytes, rounded up to a multiple of eight.
    EXPECT_EQ(info.mem_required, 24u);
    std::vector<unsigned char> texels(info.mem_required, 0);
    // The caller owns the texel memory: gu3dfGetInfo tells the size, and gu3dfLoad fills what data
    // points to.
    info.data = texels.data();
    ASSERT_TRUE(gu3dfLoad(rgb.c_str(), &info));
    // Only the 20 bytes of texels are compared; the 4 bytes of rounding after them are not part of
    // the picture.
    EXPECT_TRUE(std::equal(body.begin(), body.begin() + 20, texels.begin()));

    // yiq: the NCC table, big-endian, before one 1 x 1 texel
    std::vector<unsigned char> ncc;
    for (int i = 0; i < 40; ++i) {
        const int v = i < 16 ? i * 16 : (i % 2 ? -(i * 3) : i * 5);
        ncc.push_back((unsigned char)((v >> 8) & 255));
        ncc.push_back((unsigned char)(v & 255));
    }
    ncc.push_back(0x5A);
    const std::string yiq = write("tyiq.3df", "3df v2.0\n# made by hand\nyiq\nlod range: 1 1\naspect ratio: 1 1\n", ncc);
    Gu3dfInfo y;
    std::memset(&y, 0, sizeof(y));
    unsigned char texel = 0;
    y.data = &texel;
    // Loaded without gu3dfGetInfo first, so the load has to read the header itself. It must also
    // skip the line that starts with '#'.
    ASSERT_TRUE(gu3dfLoad(yiq.c_str(), &y));
    EXPECT_EQ(texel, 0x5A);
    EXPECT_EQ(y.table.nccTable.yRGB[15], 240);
    EXPECT_EQ(y.table.nccTable.iRGB[0][1], -51);    // value 17
    // Number 39 is the last: 16 + 12 come before the Q values, and 39 - 28 = 11 is row 3, column
    // 2.
    EXPECT_EQ(y.table.nccTable.qRGB[3][2], -117);   // value 39
    // Four brightness values to a word, the first in the lowest byte: 0, 16, 32 and 48 make
    // 0x30201000.
    EXPECT_EQ(y.table.nccTable.packed_data[0], 0x30201000u);
    EXPECT_EQ(y.table.nccTable.packed_data[4], ((80u & 0x1FF) << 18) | (((unsigned)-51 & 0x1FF) << 9) | 90u);

    // broken files
    const std::string bad = write("bad.3df", "3df v2.0\nrgb999\nlod range: 2 4\naspect ratio: 2 1\n", body);
    EXPECT_FALSE(gu3dfGetInfo(bad.c_str(), &info));
    // The level range runs the wrong way round and 3 to 1 is no aspect ratio, so the header must
    // be refused.
    const std::string range = write("range.3df", "3df v2.0\nrgb565\nlod range: 8 4\naspect ratio: 3 1\n", body);
    EXPECT_FALSE(gu3dfGetInfo(range.c_str(), &info));
    const std::string shortFile = write("short.3df", "3df v2.0\nrgb565\nlod range: 256 256\naspect ratio: 1 1\n", body);
    // As large as the header promises, 131072 bytes, so the destination has room whatever the load
    // does before it finds that the file holds only 31 bytes of body.
    std::vector<unsigned char> big(256 * 256 * 2);
    info.data = big.data();
    EXPECT_FALSE(gu3dfLoad(shortFile.c_str(), &info));
    EXPECT_FALSE(gu3dfGetInfo((dir + "missing.3df").c_str(), &info));
    EXPECT_FALSE(gu3dfLoad(nullptr, &info));
}

// ---- recorder and replay -------------------------------------------------------------------------
TEST_F(GlideTest, RecorderKeepsEveryCallAndReplayRedrawsThePicture)
{
    // Clearing comes before switching on, so that index 0 below is the first call of this test.
    hostGlideRecordClear();
    hostGlideRecord(FXTRUE);
    grColorCombine(3, 1, 0, 1, 0);
    grConstantColorValue(0xFFFFFF);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, FXFALSE);
    const std::vector<uint16_t> red(64, 0xF800);
    GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, (void*)red.data()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    const GrVertex v[4] = {Vtx(1, 1, 255, 0, 0), Vtx(30, 2, 0, 255, 0), Vtx(28, 25, 0, 0, 255), Vtx(3, 20, 9, 9, 9)};
    grDrawPolygonVertexList(4, v);
    const int idx[3] = {0, 2, 3};
    grDrawPolygon(3, idx, v);
    grAADrawLine(&v[0], &v[2]);
    uint16_t px;
    grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 1, 1, 2, &px);
    hostGlideRecord(FXFALSE);
    grColorCombine(0, 0, 0, 0, 0);                  // not recorded

    // The seven calls that set up or draw and the read back make eight; the combine made after
    // switching off is not among them.
    ASSERT_EQ(hostGlideRecordCount(), 8);
    EXPECT_STREQ(hostGlideRecordText(0), "grColorCombine(3, 1, 0, 1, 0)");
    EXPECT_STREQ(hostGlideRecordText(1), "grConstantColorValue(16777215)");
    // The numbers are the values of the constants. The texels appear by size only: 8 * 8 texels of
    // two bytes are 128.
    EXPECT_STREQ(hostGlideRecordText(3), "grTexDownloadMipMap(0, 0, 3, {5, 5, 3, 10, <128 bytes>})");
    // rfind with position 0 only tests whether the text starts this way; the rest of the vertices
    // is not pinned.
    EXPECT_EQ(std::string(hostGlideRecordText(4)).rfind("grDrawPolygonVertexList(4, [{1, 1, 0, 255, 0, 0, 0, 255, 1, 0, 0, 1}, ", 0), 0u)
        << hostGlideRecordText(4);
    EXPECT_EQ(std::string(hostGlideRecordText(5)).rfind("grDrawPolygon(3, [0, 2, 3], [{", 0), 0u);
    // Memory the call writes to has no contents worth keeping, so the text says "ptr" where the
    // texture above gives a size.
    EXPECT_STREQ(hostGlideRecordText(7), "grLfbReadRegion(1, 0, 0, 1, 1, 2, ptr)");
    EXPECT_EQ(hostGlideRecordText(8), nullptr);

    const std::vector<uint16_t> picture = Read(0, 0, 40, 30);
    size_t size = 0;
    const void* data = hostGlideRecordData(&size);
    // A copy of its own, so that the replay does not run on memory that belongs to the recorder.
    const std::vector<unsigned char> stream((const unsigned char*)data, (const unsigned char*)data + size);
    // Wipes the drawing, so that the picture compared below can come only from the replay.
    Clear();
    EXPECT_EQ(hostGlideReplay(stream.data(), stream.size()), 8);
    EXPECT_EQ(Read(0, 0, 40, 30), picture);
    EXPECT_EQ(hostGlideRecordCount(), 8);            // replay does not record again
}

// Damaged and random streams: replay stops or goes on, but never touches
// memory it does not own (run under the address sanitizer in CI).
TEST_F(GlideTest, ReplayOfDamagedStreamsIsSafe)
{
    // The calls recorded next carry different kinds of data: a pixel block with a stride, single
    // vertices, an index list with its vertices, and a texture. Damage can thus hit many sizes and
    // counts.
    hostGlideRecordClear();
    hostGlideRecord(FXTRUE);
    const std::vector<uint16_t> pix(16 * 16, 0x1234);
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 3, 3, GR_LFB_SRC_FMT_565, 16, 16, 32, (void*)pix.data());
    GrVertex a = Vtx(1, 1), b = Vtx(50, 4), c = Vtx(9, 40);
    grDrawTriangle(&a, &b, &c);
    const int idx[3] = {0, 1, 2};
    const GrVertex list[3] = {a, b, c};
    grDrawPolygon(3, idx, list);
    GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, (void*)pix.data()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    hostGlideRecord(FXFALSE);
    size_t size = 0;
    const unsigned char* data = (const unsigned char*)hostGlideRecordData(&size);
    const std::vector<unsigned char> good(data, data + size);

    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> s = good;
        // Overwrites one to eight bytes anywhere in the stream. The library is not reset between
        // rounds, so state left by one damaged stream is still there for the next.
        const int flips = 1 + (int)(rng() % 8);
        for (int k = 0; k < flips; ++k)
            s[rng() % s.size()] = (unsigned char)rng();
        // Every third stream is also cut, to a length from 0 to one byte less than the whole, so
        // that it may end inside a call's arguments.
        if (round % 3 == 0)
            s.resize(rng() % s.size());
        hostGlideReplay(s.data(), s.size());
    }
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> s(rng() % 400);
        for (unsigned char& x : s)
            x = (unsigned char)rng();
        // Keeps the first byte below 124, the number of entry points. The rest of the stream stays
        // random, and its length may be anything from 0 to 399.
        if (!s.empty())
            s[0] = (unsigned char)(rng() % 124);
        hostGlideReplay(s.data(), s.size());
    }
    EXPECT_EQ(hostGlideReplay(nullptr, 10), 0);
}

namespace {

// A 64-bit hash that takes in each byte by xor and then multiplies, wrapping around, which is
// defined for unsigned numbers. The number pinned in the last test holds only for this order and
// these two constants.
uint64_t Fnv1a(const unsigned char* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Returns a copy, so the bytes survive when the recorder is cleared for the second recording.
std::vector<unsigned char> RecordedStream()
{
    size_t size = 0;
    const unsigned char* data = (const unsigned char*)hostGlideRecordData(&size);
    return std::vector<unsigned char>(data, data + size);
}

} // namespace

// Every entry point once, with real data where it takes data. The stream's
// bytes are pinned, so that streams written before stay readable; every call
// reads back under its own name; replayed on a fresh board the stream draws
// the same picture and leaves the same state.
TEST_F(GlideTest, EveryEntryPointRecordsItsArgumentsAndReplaysThem)
{
    std::vector<uint16_t> pix(64 * 64);
    // A fixed pattern in place of random data, because the texels are part of the pinned stream.
    // From row 8 on, the lowest bit of red, green and blue is set, so no texel there is black.
    for (size_t i = 0; i < pix.size(); ++i)
        pix[i] = (uint16_t)((i * 2654435761u) >> 13) | (uint16_t)(i / 64 < 8 ? 0 : 0x0821);
    for (size_t i = 0; i < 16; ++i)
        pix[i] = pix[0];                            // a run for the run-length calls
    // 16 entries more than a palette has, so that the partial download can start 16 entries in and
    // still have a full palette's worth of memory behind it.
    std::vector<uint32_t> palette(256 + 16);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = (uint32_t)(i * 0x010203);
    std::vector<uint16_t> tlut(256);
    for (size_t i = 0; i < tlut.size(); ++i)
        tlut[i] = (uint16_t)(i * 0x0101);
    // two rows of 8-bit run-length bitmap: count, then (run, index) pairs
    const unsigned char rle8[] = {2, 3, 7, 5, 9, 1, 8, 200};
    const GrVertex a = Vtx(10, 10, 255, 0, 0, 255, 1, 0, 0), b = Vtx(60, 15, 0, 255, 0, 128, 1, 255, 0),
                   c = Vtx(30, 50, 0, 0, 255, 64, 1, 255, 255), d = Vtx(8, 40, 90, 90, 90, 255, 1, 0, 255);
    const GrVertex list[4] = {a, b, c, d};
    const int idx[3] = {0, 2, 3};
    GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, (void*)pix.data()};

    hostGlideRecordClear();
    hostGlideRecord(FXTRUE);
    char version[80];
    grGlideGetVersion(version);
    GrHwConfiguration hw;
    grSstQueryHardware(&hw);
    grSstQueryBoards(&hw);
    grSstSelect(0);
    grSstControl(GR_CONTROL_ACTIVATE);
    grSstIdle();
    grSstVideoLine();
    grSstVRetraceOn();
    grSstIsBusy();
    grSstScreenHeight();
    grSstScreenWidth();
    grSstStatus();
    GrSstPerfStats_t perf;
    grSstPerfStats(&perf);
    grSstResetPerfStats();
    grResetTriStats();
    FxU32 processed, drawn;
    // Called with and without its second pointer, so that a null output is recorded and replayed
    // too.
    grTriStats(&processed, nullptr);
    grTriStats(&processed, &drawn);
    grBufferNumPending();
    grErrorSetCallback(nullptr);
    grHints(GR_HINT_STWHINT, 0);
    grGlideShamelessPlug(FXFALSE);
    grSplash(0, 0, 640, 480, 3);
    guMovieStart();
    guMovieStop();
    guMovieSetName("take one");
    grCheckForRoom(16);
    grSstOrigin(GR_ORIGIN_UPPER_LEFT);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    grBufferClear(0x00203040, 0, 0xFFFF);

    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE,
                   FXFALSE);
    grAlphaControlsITRGBLighting(FXFALSE);
    grAlphaTestFunction(GR_CMP_ALWAYS);
    grAlphaTestReferenceValue(3);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    grChromakeyValue(0x00FF00FF);
    grClipWindow(2, 3, 300, 220);
    grColorMask(FXTRUE, FXFALSE);
    grCullMode(GR_CULL_DISABLE);
    grConstantColorValue(0xFF808080);
    grConstantColorValue4(255, 128, 64, 32);
    grDepthBiasLevel(-2);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grDepthMask(FXTRUE);
    grDitherMode(GR_DITHER_DISABLE);
    grFogColorValue(0x00404040);
    GrFog_t fog[GR_FOG_TABLE_SIZE];
    guFogGenerateExp(fog, 0.01f);
    guFogGenerateExp2(fog, 0.02f);
    guFogGenerateLinear(fog, 1, 100);
    // The three generators wrote to the same array, so it is the linear table, the last one, that
    // is downloaded.
    grFogTable(fog);
    grFogMode(GR_FOG_DISABLE);
    grGammaCorrectionValue(1.3f);
    guFogTableIndexToW(5);
    guEndianSwapWords(0x12345678);
    guEndianSwapBytes(0x1234);
    grDisableAllEffects();
    // Set after grDisableAllEffects, so that depth buffering is on for the drawing below even if
    // that call has turned it off.
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);

    grTexCalcMemRequired(GR_LOD_1, GR_LOD_8, GR_ASPECT_2x1, GR_TEXFMT_RGB_565);
    grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexMinAddress(GR_TMU0);
    grTexMaxAddress(GR_TMU0);
    grTexNCCTable(GR_TMU0, GR_NCCTABLE_NCC0);
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    // The downloads start at 0, 4096 and 8192. The largest takes 16 * 16 * 2 = 512 bytes, so none
    // of these three places runs into the next.
    grTexDownloadMipMapLevel(GR_TMU0, 4096, GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                             GR_MIPMAPLEVELMASK_BOTH, pix.data() + 64);
    grTexDownloadMipMapLevelPartial(GR_TMU0, 4096, GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                                    GR_MIPMAPLEVELMASK_BOTH, pix.data() + 256, 2, 5);
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette.data());
    grTexDownloadTablePartial(GR_TMU0, GR_TEXTABLE_PALETTE, palette.data() + 16, 4, 9);
    // A null table is a case of its own: there are no bytes to record, and the replay has to pass
    // it on as null.
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, nullptr);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                 GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
    grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    grTexDetailControl(GR_TMU0, 1, 2, 0.5f);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexLodBiasValue(GR_TMU0, 0.5f);
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
    grTexMultibase(GR_TMU0, FXFALSE);
    grTexMultibaseAddress(GR_TMU0, GR_TEXBASE_256, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    // The colour comes from the texture, so the picture can match after the replay only if the
    // texels went through the stream too.
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grDrawTriangle(&a, &b, &c);
    grDrawLine(&a, &c);
    grDrawPoint(&d);

    guTexMemReset();
    // The later calls carry this id as a number. The replay repeats the reset and the allocation
    // first, so that the number names the same texture there.
    const GrMipMapId_t id = guTexAllocateMemory(GR_TMU0, GR_MIPMAPLEVELMASK_BOTH, 8, 8, GR_TEXFMT_RGB_565,
                                                GR_MIPMAP_NEAREST, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1,
                                                GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP,
                                                GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR, 0.25f, FXFALSE);
    guTexChangeAttributes(id, 8, 8, GR_TEXFMT_RGB_565, GR_MIPMAP_NEAREST, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1,
                          GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP, GR_TEXTUREFILTER_POINT_SAMPLED,
                          GR_TEXTUREFILTER_POINT_SAMPLED);
    guTexDownloadMipMap(id, pix.data() + 512, nullptr);
    // The function takes the address of the pointer, so the pointer needs a variable of its own.
    const void* level = pix.data() + 1024;
    guTexDownloadMipMapLevel(id, GR_LOD_8, &level);
    guTexSource(id);
    guTexGetCurrentMipMap(GR_TMU0);
    guTexGetMipMapInfo(id);
    guTexMemQueryAvail(GR_TMU0);
    guTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    guTexCreateColorMipMap();
    // The first row of the bitmap has two runs, 3 pixels of index 7 and 5 of index 9; the second
    // has one, 8 pixels of index 200. Both add up to the width of 8, and tlut turns the indices
    // into colours.
    ConvertAndDownloadRle(GR_TMU0, 8192, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                          GR_MIPMAPLEVELMASK_BOTH, (FxU8*)rle8, 2, 0, 0, 8, 2, 8, 8, tlut.data());
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    guAlphaSource(GR_ALPHASOURCE_CC_ALPHA);
    grDrawPolygon(3, idx, list);
    grDrawPolygonVertexList(4, list);
    grDrawPlanarPolygon(3, idx, list);
    grDrawPlanarPolygonVertexList(4, list);
    guDrawTriangleWithClip(&b, &c, &d);
    guDrawPolygonVertexListWithClip(4, list);
    grAADrawLine(&b, &d);
    grAADrawPoint(&a);
    grAADrawPolygon(3, idx, list);
    grAADrawPolygonVertexList(4, list);
    grAADrawTriangle(&a, &c, &d, FXTRUE, FXFALSE, FXTRUE);
    guAADrawTriangleWithClip(&d, &b, &a);

    grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
    grLfbWriteColorSwizzle(FXFALSE, FXFALSE);
    grLfbConstantAlpha(255);
    grLfbConstantDepth(7);
    // The stride is that of the 64-texel rows in pix, in bytes, although only 16 texels of each
    // are written.
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 100, 100, GR_LFB_SRC_FMT_565, 16, 16, 64 * 2, pix.data());
    // Room for the worst case, in which no two neighbours are equal and each of the 64 pixels
    // takes a run of its own, of two 16-bit values.
    std::vector<uint16_t> rle16(8 * 8 * 2);
    guEncodeRLE16(rle16.data(), pix.data(), 8, 8);
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 200, 30, GR_LFB_SRC_FMT_RLE16, 8, 8, 0, rle16.data());
    GrLfbInfo_t lfb;
    // The caller has to fill in the size before the lock, which uses it to tell which structure it
    // was given.
    lfb.size = sizeof(lfb);
    grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &lfb);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
    uint16_t corner[4];
    grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 2, 2, 4, corner);
    GrState state;
    // Read and set again unchanged, which puts a whole state into the stream without altering the
    // drawing.
    grGlideGetState(&state);
    grGlideSetState(&state);
    Gu3dfInfo file;
    // The calls fail, but they have to be recorded all the same.
    gu3dfGetInfo("no such file.3df", &file);
    gu3dfLoad("no such file.3df", &file);
    grBufferSwap(0);
    hostGlideRecord(FXFALSE);

    std::set<std::string> names;
    // The set collects each name once, taken from the text before the bracket. It has to run
    // before the recorder is cleared, and again for the second recording.
    auto nameAll = [&] {
        for (int i = 0; i < hostGlideRecordCount(); ++i) {
            const std::string text = hostGlideRecordText(i);
            names.insert(text.substr(0, text.find('(')));
        }
    };
    nameAll();
    const int calls = hostGlideRecordCount();
    const std::vector<unsigned char> stream = RecordedStream();
    // Taken with the recorder off, so that reading the reference picture adds nothing to the
    // stream.
    const std::vector<uint16_t> front = Read(0, 0, 320, 240, GR_BUFFER_FRONTBUFFER);
    const std::vector<uint16_t> back = Read(0, 0, 320, 240);
    grGlideGetState(&state);
    const std::vector<unsigned char> after((unsigned char*)&state, (unsigned char*)&state + sizeof(state));

    // the window's life, kept apart so that the picture above can be compared
    hostGlideRecordClear();
    hostGlideRecord(FXTRUE);
    grSstWinClose();
    grGlideShutdown();
    grGlideInit();
    grSstWinOpen(0, GR_RESOLUTION_320x240, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    hostGlideRecord(FXFALSE);
    // The four calls that close and open the window are the ones the first recording leaves out;
    // names is complete only with them.
    ASSERT_EQ(hostGlideRecordCount(), 4);
    nameAll();
    const std::vector<unsigned char> life = RecordedStream();

    std::set<std::string> every;
    for (const char* decorated : kBindingOrder)
        every.insert(std::string(decorated + 1, std::strchr(decorated, '@')));
    // Equal sets check both ways: no entry point was forgotten or left unrecorded, and no text
    // shows a name outside the table.
    EXPECT_EQ(names, every);
    std::vector<unsigned char> all = stream;
    all.insert(all.end(), life.begin(), life.end());
    // One number pins both streams, the drawing first and the window's life after it. Any change
    // to the calls above, their data or the format changes it, and the length in the message helps
    // to tell which.
    EXPECT_EQ(Fnv1a(all.data(), all.size()), 5165690349809972901ull) << all.size() << " bytes";

    // Run by hand to get a fresh board in the middle of the test. SetUp has to follow, because the
    // fixture runs TearDown once more at the end.
    TearDown();
    SetUp();
    EXPECT_EQ(hostGlideReplay(stream.data(), stream.size()), calls);
    EXPECT_EQ(Read(0, 0, 320, 240, GR_BUFFER_FRONTBUFFER), front);
    EXPECT_EQ(Read(0, 0, 320, 240), back);
    grGlideGetState(&state);
    EXPECT_EQ(std::vector<unsigned char>((unsigned char*)&state, (unsigned char*)&state + sizeof(state)), after);
    // Closes the window SetUp made and opens one again through the stream alone, so a width of 320
    // shows that the last of the four calls took effect.
    EXPECT_EQ(hostGlideReplay(life.data(), life.size()), 4);
    EXPECT_EQ(grSstScreenWidth(), 320u);
}
