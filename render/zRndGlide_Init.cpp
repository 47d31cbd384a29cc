// ============================================================================
//  zRndGlide_Init.cpp - the Glide renderer's start-up, boards and shut-down
//
//  Construction prepares the environment for Glide, binds the library,
//  detects the board and its memory, sets up the texture cache, hooks the
//  texture converter's messages and registers the console command. Missing
//  library, no board and a failed hardware query are Fatal.
// ============================================================================
#include "zRndGlide.h"
#include "zRndGlide_Tex.h"

#include "hWin32.h"
#include "texus.h"
#include "winVid.h"
#include "winWindow.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Owns the renderer's global state and takes the renderer from construction to shut-down. The
// constructor resets zrndGlide, binds the library, installs its callbacks and lets Classify turn
// the board's record into the memory sizes and abilities that the mode limit, the texture cache
// and the lock code use. The callbacks get no renderer passed in and work through zrndGlide
// instead. The destructor takes the hooks out again before Glide is shut down.
zTRndGlide_Shared zrndGlide;
GrVertex          zrndGlideVerts[zRND_GLIDE_MAX_VERTS];
// The constructor reads these pointers once and skips the null ones, so they must be filled in
// before the renderer is created.
zTRndConsoleHooks zrndConsole;

void zTRndGlide_Shared::Reset()
{
    texusDebug = 0;
    // The two values are kept as a pair, the second being 1 / the first; code that changes one
    // must change the other.
    mipRange = 10000.0f;
    mipRangeInv = 0.0001f;
    polyDrawMode = 0;
    colorCombine = 0;
    alphaFunc = zRND_ALPHA_FUNC_BLEND;
    alphaOverride = 0;
    alphaFuncOverride = 0;
    polyAlpha = 255;
    stateValueA = 0;
    stateValueB = 1;
    glideRunning = 0;
    multiTexture = 0;
    renderMode = 0;
    colorKeyOn = 0;
    colorKeyValue = 0;
    lfbAccess = 0;
    usableModes = 0;
    // Mode index aside, the lastGood fields describe one and the same mode, 640 x 480 in 16 bits,
    // and have to be changed together.
    modeIndex = 5;
    lastGoodWidth = 640;
    lastGoodHeight = 480;
    lastGoodBpp = 16;
    lastGoodResolution = GR_RESOLUTION_640x480;
    firstMode = 1;
    glideWindow = nullptr;
    // Only drops the pointer. The bitmap is deleted by the destructor, so Reset must not run while
    // one is still held.
    windowDIB = nullptr;
    ditherMode = GR_DITHER_4x4;
    alphaCombine = 0;
    constantColor = 0xFFFFFFFF;
    mipMapping = 0;
    lightmapFilter = 1;
    sortAlphaPolys = 1;
}

namespace {

const char kVersion[] = "v0.44f";

// The C run-time's putenv: "NAME=value" sets, "NAME=" removes.
void PutEnv(const char* assignment)
{
    // Text without an equals sign is ignored. "SST_RGAMMA=" has nothing after the sign, so the
    // variable is removed rather than set to an empty value.
    const char* eq = strchr(assignment, '=');
    if (!eq)
        return;
    std::string name(assignment, size_t(eq - assignment));
    if (eq[1])
        setenv(name.c_str(), eq + 1, 1);
    else
        unsetenv(name.c_str());
}

void PrepareEnvironment()
{
    PutEnv(zconfig.HasParam("SHOWSPLASH") ? "FX_GLIDE_NO_SPLASH=1;" : "FX_GLIDE_NO_SPLASH=;");
    static const char* const kGammaOverrides[] = {
        "SST_RGAMMA=",   "SST_GGAMMA=",   "SST_BGAMMA=",   "SSTH3_RGAMMA=", "SSTH3_GGAMMA=",
        "SSTH3_BGAMMA=", "SSTV2_RGAMMA=", "SSTV2_GGAMMA=", "SSTV2_BGAMMA=",
    };
    // Takes gamma settings left in the user's environment away from Glide.
    for (const char* assignment : kGammaOverrides)
        PutEnv(assignment);
}

// Each swapped frame of an active board into the Glide window. While the
// framework shows that window from its own 5-6-5 drawing surface, the frame
// goes there, so that the framework's repainting shows it too; otherwise it
// is drawn into the window as the window system widens a 5-6-5 bitmap.
void PresentToWindow(const FxU16* pixels, int width, int height, int stride, void*)
{
    // A frame swapped before the window exists is dropped.
    if (!zrndGlide.glideWindow || width <= 0 || height <= 0)
        return;
    // vidLock stands last so that it is tried only when the other conditions hold; whenever it
    // succeeds, the branch reaches the matching vidUnlock. If it fails, the frame takes the
    // widening path below.
    if (vidCurrentMode.displayKind == VID_KIND_WINDOW && zrndGlide.glideWindow == winMainWindow &&
        VidPixelFormat.code == 0x565 && vidLock(nullptr)) {
        int rows = std::min(height, VidScreen.height), columns = std::min(width, VidScreen.width);
        // The source stride counts pixels, the surface pitch bytes, hence the different pointer
        // types in the two row sums.
        for (int y = 0; y < rows; ++y)
            memcpy(static_cast<uint8_t*>(VidScreen.pixels) + size_t(y) * size_t(VidScreen.pitch),
                   pixels + size_t(y) * size_t(stride), size_t(columns) * 2);
        vidUnlock(nullptr);
        vidPresentWindow();
        return;
    }
    // Static so that the memory is reused from frame to frame. Rows are packed without gaps, which
    // is why width is also passed as the stride at the end.
    static std::vector<DWORD> image;
    image.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const FxU16* row = pixels + size_t(y) * size_t(stride);
        DWORD* out = image.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            out[x] = zRndWiden565(row[x]);
    }
    hostPresentPixels(zrndGlide.glideWindow, image.data(), width, height, width);
}

// The board's own reports. Whether a failure ends the program is the
// renderer's decision, so the board never reaches the Fatal level.
void BoardReport(int level, const char* text)
{
    // Fatal becomes a fault, and levels below zERR_INFO are raised to it; those in between pass
    // unchanged.
    int ours = level >= zERR_FATAL ? zERR_FAULT : (level < zERR_INFO ? zERR_INFO : level);
    zLOG::Report(ours, 8000, zTEXT("C: Glide : ") + text);
}

} // namespace

zCRnd_Glide::zCRnd_Glide()
{
    zLOG::Info(zTEXT("C: 3dfx-glide Renderer Implementation ") + kVersion);

    // Field defaults.
    zBufferMode = 1;
    polyDrawMode = 0;
    screenWidth = 640;
    screenHeight = 480;
    bitsPerPixel = 16;
    lfbStride = 0;
    numTMU = fbMemoryMB = texMemoryMB = 0;
    lfbAlphaOk = lfbPipelineOk = 0;
    memset(&hwConfig, 0, sizeof(hwConfig));
    resolution = GR_RESOLUTION_640x480;
    gamma = 0.2f;
    primaryDisplay = 0;
    memset(fogTable, 0, sizeof(fogTable));
    memset(&savedState, 0, sizeof(savedState));
    // Full alpha and 1/w of 1 are the starting values that the 2D drawing code relies on, since it
    // fills in just position and colour.
    for (GrVertex* v : {&scratch[0], &scratch[1], &scratch[2], &scratch[3], &scratchDepth[0], &scratchDepth[1]}) {
        *v = GrVertex{};
        v->a = 255.0f;
        v->oow = 1.0f;
        v->tmuvtx[0].sow = v->tmuvtx[0].tow = 1.0f;
    }
    memset(&lockInfo, 0, sizeof(lockInfo));
    lockInfo.size = 20;
    lockedPtr = nullptr;
    locked = 0;
    fogNear = fogFar = 0.0f;
    fogMode = 0;
    screenMode = zRND_SCRMODE_FULLSCREEN;
    fogOn = 0;
    fogColor = zTRGBA{0, 0, 0, 255};
    swapInterval = 0;
    zWriteOn = 1;
    zBias = 0.0f;
    zCompare = zRND_ZBUFFER_CMP_LESS;
    texFilter = 1;
    visPixelsIn = visChromaFails = visAlphaFails = visDepthFails = visPixelsOut = 0;
    colorWriteOn = 1;
    drawPath = nullptr;
    // Must come before the hooks are installed and before MIPRANGE is read, since it would wipe
    // what they store in zrndGlide.
    zrndGlide.Reset();

    // Done before the library is loaded, so that Glide finds the prepared variables from the
    // start.
    PrepareEnvironment();

    // Should a Fatal report return, the renderer stays without Glide.
    if (LoadGlideLibrary() != 0) {
        zLOG::Report(zERR_FATAL, 8000, "C: zRndGlide(zCRndGlide::zCRndGlide): glide2x.dll not found");
        return;
    }
    // The hooks are extras that a glide2x.dll need not offer; without them the renderer simply
    // gets no board reports or window frames.
    if (zglideExtras.setLogHook)
        zglideExtras.setLogHook(&BoardReport);
    if (zglideExtras.setPresentHook)
        zglideExtras.setPresentHook(&PresentToWindow, nullptr);

    memset(&hwConfig, 0, sizeof(hwConfig));
    zglide.grSstQueryBoards(&hwConfig);
    if (hwConfig.num_sst < 1) {
        zLOG::Report(zERR_FATAL, 7000, "C:zRndGlide(zCRndGlide::zCRndGlide):No 3dfx-hardware present !\n");
        return;
    }
    zLOG::Info("C: " + zTEXT(hwConfig.num_sst) + " Voodoo Board(s) detected");

    char version[80] = {};
    zglide.grGlideGetVersion(version);
    // Ends the text within the buffer whatever the library wrote.
    version[79] = 0;
    zLOG::Info(zTEXT("C: Initializing glide version ") + version);

    zglide.grGlideInit();
    if (!zglide.grSstQueryHardware(&hwConfig))
        zLOG::Report(zERR_FATAL, 7000, "C:zRndGlide(zCRndGlide::zCRndGlide):No Voodoo Graphics System found !\n");
    else {
        // The first board is the one used, and Classify reads the same entry of hwConfig.
        zglide.grSstSelect(0);
        Classify();
    }

    zLOG::Info("C: Total Framebuffer memory: " + zTEXT(fbMemoryMB));
    zLOG::Info("C: Total Texture     memory: " + zTEXT(texMemoryMB));

    // Frame-buffer memory limits the modes on offer: 2 MB gives 3, 4 MB gives 4, 6 or 8 MB gives 5
    // and 12 MB gives 6.
    if (fbMemoryMB <= 3)
        zrndGlide.usableModes = 3;
    else if (fbMemoryMB == 4)
        zrndGlide.usableModes = 4;
    else if (fbMemoryMB <= 8)
        zrndGlide.usableModes = 5;
    else
        zrndGlide.usableModes = 6;

    // The texture cache: unit 0's address range and one unit's share of the memory.
    zrndTexCache.Init(zglide.grTexMinAddress(GR_TMU0), zglide.grTexMaxAddress(GR_TMU0),
                      numTMU > 0 ? texMemoryMB / numTMU : texMemoryMB);

    zLOG::Info("C: Glide Init ok.");

    txErrorSetCallback(&TexusMessage);

    if (zrndConsole.registerCommand)
        zrndConsole.registerCommand("TOGGLE TEXUSDEBUG",
                                    "Toggles texus debugging output messages while converting textures");
    if (zrndConsole.addEvalFunc)
        zrndConsole.addEvalFunc(&ConsoleEval);

    if (zconfig.HasParam("MIPRANGE")) {
        zTEXT word = zconfig.GetParamValue("MIPRANGE").GetWord(1, " ");
        // atof returns 0 for text that is no number, and the range test then rejects it; NaN and
        // infinity fail the same test. "5000" sets mipRange to 5000 and its inverse to 0.0002.
        float range = float(atof(word.c_str()));
        // A range that is not a positive number would divide by zero or
        // turn the detail choice around.
        if (range > 0.0f && range < 3.0e38f) {
            zrndGlide.mipRange = range;
            zrndGlide.mipRangeInv = 1.0f / range;
        } else
            zLOG::Report(zERR_WARN, 8000, "C: zRndGlide(zCRnd_Glide::zCRnd_Glide): MIPRANGE \"" + word +
                                               "\" is not a positive number, keeping 10000");
    }
}

void zCRnd_Glide::Classify()
{
    const auto& board = hwConfig.SSTs[0];
    // The board record is a union, so only the member that matches board.type may be trusted; the
    // Rush case reads SST96Config instead.
    const GrVoodooConfig_t& voodoo = board.sstBoard.VoodooConfig;
    // Takes every texture unit to be as large as the first: two units of 4 MB make 8 MB, which the
    // constructor divides by numTMU again for the cache.
    auto fromRecord = [&] {
        numTMU = voodoo.nTexelfx;
        fbMemoryMB = voodoo.fbRam;
        texMemoryMB = voodoo.nTexelfx * voodoo.tmuConfig[0].tmuRam;
        lfbAlphaOk = lfbPipelineOk = 1;
    };
    // Cautious values for boards whose record is not read: one unit, 2 MB each for frame buffer
    // and textures, and no pipeline locks. With primaryDisplay set, windowed frames are swapped by
    // the board and not copied.
    auto compatible = [&] {
        numTMU = 1;
        fbMemoryMB = texMemoryMB = 2;
        lfbAlphaOk = lfbPipelineOk = 0;
        primaryDisplay = 1;
    };
    switch (board.type) {
    case GR_SSTTYPE_VOODOO:
        fromRecord();
        // The order of the tests matters. A revision of 4356 has both the 4096 and the 256 bit set
        // and must be caught by the 4096 test; 260 has only the 256 bit and falls through to the
        // last branch.
        if (voodoo.fbiRev < 256) {
            zLOG::Info("C: Voodoo Graphics detected... ");
            primaryDisplay = 0;
        } else if (voodoo.fbiRev & 4096) {
            zLOG::Info("C: Voodoo Banshee/Voodoo 3 detected... ");
            primaryDisplay = 1;
        } else {
            if (voodoo.fbiRev & 256)
                zLOG::Info("C: Voodoo 2 detected... Go for it!");
            primaryDisplay = 0;
        }
        break;
    case GR_SSTTYPE_SST96: {
        const GrSst96Config_t& sst96 = board.sstBoard.SST96Config;
        zLOG::Info("C: Voodoo Rush detected... ");
        numTMU = 1;
        fbMemoryMB = sst96.fbRam;
        texMemoryMB = sst96.nTexelfx * sst96.tmuConfig.tmuRam;
        // With both flags off, Vid_Lock goes straight to the plain lock and Vid_BlitGfx uses
        // region writes for any alpha.
        lfbAlphaOk = lfbPipelineOk = 0;
        primaryDisplay = 1;
        break;
    }
    case GR_SSTTYPE_AT3D:
        zLOG::Info("C: Voodoo AT3D detected... ");
        compatible();
        break;
    case GR_SSTTYPE_Voodoo2:
        zLOG::Info("C: Voodoo 2 detected... Go for it!");
        fromRecord();
        primaryDisplay = 0;
        break;
    default:
        zLOG::Report(zERR_WARN, 8000, "C: Unknown Voodoo detected... switching to compatibility mode!");
        compatible();
        break;
    }
}

zCRnd_Glide::~zCRnd_Glide()
{
    zLOG::Info("C: Shutting down glide ...");
    // Comes first, while the library is still bound, because the cache gives up its texture here.
    zrndTexCache.Shutdown();                            // releases the sentinel texture
    if (zglideModule) {
        // Both hooks are removed before grGlideShutdown, so the board cannot call into a renderer
        // that is being taken down.
        if (zglideExtras.setPresentHook)
            zglideExtras.setPresentHook(nullptr, nullptr);
        if (zglideExtras.setLogHook)
            zglideExtras.setLogHook(nullptr);
        zglide.grGlideShutdown();
    }
    FreeGlideLibrary();
    EnableTaskSwitching();
    // The renderer owns the bitmap through zrndGlide. The pointer is cleared because the shared
    // record outlives the renderer.
    delete zrndGlide.windowDIB;
    zrndGlide.windowDIB = nullptr;
    txErrorSetCallback(nullptr);
}

// ---- Texture-converter messages and the console -------------------------------------------------------
void zCRnd_Glide::TexusMessage(const char* message, int fatal)
{
    // A lone "." is dropped even when marked fatal. Other fatal messages are reported whatever
    // texusDebug says, while ordinary ones need it switched on.
    if (!message || strcmp(message, ".") == 0)
        return;
    if (fatal)
        zLOG::Report(zERR_FATAL, 8000, zTEXT("C: TexConvert reported fatal error:") + message);
    else if (zrndGlide.texusDebug)
        zLOG::Info(zTEXT("C: Texus :") + message);
}

int zCRnd_Glide::ConsoleEval(const zTEXT& line, zTEXT& reply)
{
    // Works on an upper-case copy, so commands match in any case. A result of 1 means the line was
    // handled, 0 that it belongs to someone else; GRTEXSTAT leaves reply as it was.
    zTEXT upper = line;
    upper.ToUpper();
    zTEXT first = upper.GetWord(1, " ");
    if (first == "TOGGLE" && upper.GetWord(2, " ") == "TEXUSDEBUG") {
        zrndGlide.texusDebug = !zrndGlide.texusDebug;
        reply = zrndGlide.texusDebug ? "Enabled TexConvert debugging messages" : "Disabled TexConvert debugging messages";
        return 1;
    }
    if (first == "GRTEXSTAT") {
        zrndTexCache.Dump();
        return 1;
    }
    return 0;
}

void zCRnd_Glide::ConvertTextures()
{
    zLOG::Info("C: Searching for new unconverted textures ...");
    // The tree is searched from the texture directory, so the change must come before
    // ConvertTextureTree; the process setting and the directory are switched back at the end, also
    // when nothing was found.
    zconfig.ChangeDir(zDIR_TEX);
    SetProcessDir(1);
    // Passed by reference and counted up during the search; zero at the end leads to the warning.
    int found = 0;
    ConvertTextureTree(found);
    if (found)
        zLOG::Info("Done!");
    else
        zLOG::Report(zERR_WARN, 7000, "C:zRndGlide(zCRnd_Glide::ConvertTextures):ConvertTextures: No tga files found");
    SetProcessDir(0);
    zconfig.ChangeDir(zDIR_ROOT);
}
