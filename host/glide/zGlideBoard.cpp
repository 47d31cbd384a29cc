// ============================================================================
//  zGlideBoard.cpp - board set-up, windows, state, drawing and presentation
// ============================================================================
#include "zGlideBoard.h"
#include "zGlideWorkers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct zTResolution {
    int width, height;
};

// Indexed directly by the resolution code, so the order must follow the Glide constants: code 7 is
// 640 x 480. WinOpen checks for 0..15 before it reads an entry.
const zTResolution kResolutions[16] = {
    {320, 200}, {320, 240}, {400, 256}, {512, 384}, {640, 200}, {640, 350}, {640, 400}, {640, 480},
    {800, 600}, {960, 720}, {856, 480}, {512, 256}, {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300},
};

// One entry a board name can stand for. The memory sizes are in megabytes. A board with addOn set
// refuses to render into a window, and a broken one is counted by QueryBoards but fails
// QueryHardware and WinOpen. The entries are filled by position, so a new field needs a value in
// each row.
struct zTBoardKind {
    const char* name;
    int         count;
    GrSstType   type;
    int         fbiRev;
    int         fbRam, tmuRam, units;
    bool        addOn;
    bool        broken;
};

// The last two rows exist for failure paths: one board is counted but does not work, the other
// name means no board at all. Type 7 has no case of its own in QueryHardware and is described
// through the default one.
const zTBoardKind kBoards[] = {
    {"voodoo",   1, GR_SSTTYPE_VOODOO,  2,      2,  2,  1, true,  false},
    {"voodoo2",  1, GR_SSTTYPE_Voodoo2, 2,      4,  4,  2, true,  false},
    {"voodoo2r", 1, GR_SSTTYPE_VOODOO,  0x102,  4,  4,  2, true,  false},
    {"banshee",  1, GR_SSTTYPE_VOODOO,  0x1100, 16, 16, 1, false, false},
    {"newrev",   1, GR_SSTTYPE_VOODOO,  0x200,  4,  4,  1, true,  false},
    {"rush",     1, GR_SSTTYPE_SST96,   1,      2,  2,  1, false, false},
    {"at3d",     1, GR_SSTTYPE_AT3D,    1,      2,  2,  1, false, false},
    {"unknown",  1, 7,                  1,      2,  2,  1, false, false},
    {"failing",  1, GR_SSTTYPE_VOODOO,  2,      2,  2,  1, true,  true},
    {"none",     0, GR_SSTTYPE_VOODOO,  0,      0,  0,  0, true,  false},
};

// Reads one decimal number and moves p behind it, so the caller can look at the next separator. ok
// is cleared on failure but not set on success, which lets one flag cover a chain of calls. A
// number too long for long is capped by strtol and then fails the range check. The result has no
// meaning once ok is false.
int ParseNumber(const char*& p, int lo, int hi, bool& ok)
{
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p || v < lo || v > hi)
        ok = false;
    p = end;
    return (int)v;
}

} // namespace

// Accepts a name with up to three numbers behind it, for frame buffer, texture memory and units:
// "voodoo:4:2:2" gives 4 MB, 2 MB and two units, and numbers left out keep the table's values. out
// is written on success alone, so callers can pass their live configuration and keep it on
// failure.
bool zGlideParseBoard(const char* spec, zTGlideBoardConfig& out)
{
    if (!spec)
        return false;
    const char* colon = std::strchr(spec, ':');
    const size_t nameLen = colon ? (size_t)(colon - spec) : std::strlen(spec);
    for (const zTBoardKind& k : kBoards) {
        // The length is compared first because strncmp alone would take "voodoo" as a match for
        // the beginning of "voodoo2".
        if (std::strlen(k.name) != nameLen || std::strncmp(k.name, spec, nameLen) != 0)
            continue;
        zTGlideBoardConfig c{k.count, k.type, k.fbiRev, k.fbRam, k.tmuRam, k.units, k.addOn, k.broken};
        bool ok = true;
        const char* p = colon;
        // A kind without boards takes no sizes, so "none:2" is refused by the else branch.
        if (p && k.count > 0) {
            ++p;
            c.fbRam = ParseNumber(p, 1, 64, ok);
            if (ok && *p == ':') {
                ++p;
                c.tmuRam = ParseNumber(p, 1, 16, ok);
                if (ok && *p == ':') {
                    ++p;
                    c.units = ParseNumber(p, 1, 2, ok);
                }
            }
            // Whatever is left behind the last number makes the text invalid, such as "voodoo:4x"
            // or a fourth number.
            if (*p != 0)
                ok = false;
        } else if (p)
            ok = false;
        if (!ok)
            return false;
        out = c;
        return true;
    }
    return false;
}

// ---- the library's board ------------------------------------------------------------
zCGlideBoard& zGlideBoard()
{
    // Built on the first call and then shared by the whole program, so state set through one
    // caller is seen by the others until ResetAll.
    static zCGlideBoard board;
    return board;
}

zCGlideBoard::zCGlideBoard()
{
    DefaultState();
    for (zTGlideTmuMemory& m : tmuMemory) {
        std::memset(m.palette, 0, sizeof(m.palette));
        std::memset(m.ncc, 0, sizeof(m.ncc));
        m.paletteHash = 0;
        m.nccHash[0] = m.nccHash[1] = 0;
    }
}

// Runs before the members are destroyed, so the workers go while the snapshots and buffers they
// draw with still exist, whatever the order of the members in the class.
zCGlideBoard::~zCGlideBoard()
{
    workers.reset();
}

// The text is cut at 511 characters and lives on the stack, so a hook that wants to keep it must
// copy it. The log hook gets every level; the program's error callback gets level 2 and above,
// marked as not fatal.
void zCGlideBoard::Report(int level, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (logHook)
        logHook(level, text);
    if (errorCallback && level >= 2)
        errorCallback(text, FXFALSE);
}

// Chooses the board at the first call that needs one, from the environment or as a plain Voodoo
// Graphics. The flag is set before anything is reported, so a report hook that calls back into the
// board does not start the choice again.
void zCGlideBoard::EnsureBoard()
{
    if (boardChosen)
        return;
    boardChosen = true;
    const char* env = std::getenv("SKARBEL_GLIDE_BOARD");
    if (env && *env && zGlideParseBoard(env, board))
        return;
    if (env && *env)
        Report(2, "glide: SKARBEL_GLIDE_BOARD \"%s\" not understood, using a Voodoo Graphics", env);
    zGlideParseBoard("voodoo", board);
}

// A null spec goes back to the choice by environment. The text is parsed before the window is
// closed, so a bad one leaves the running board as it was. The texture memory is emptied because
// the new board may have another size.
bool zCGlideBoard::SetBoard(const char* spec)
{
    zTGlideBoardConfig c;
    if (spec && !zGlideParseBoard(spec, c))
        return false;
    WinClose();
    if (spec) {
        board = c;
        boardChosen = true;
    } else
        boardChosen = false;
    EnsureBoard();
    for (int u = 0; u < 2; ++u)
        tmuMemory[u].bytes.clear();
    return true;
}

// Queued triangles belong to the present pool, so they are finished before it is dropped; the next
// Submit builds a new one. Zero or less means that Submit picks the number itself.
void zCGlideBoard::SetThreads(int count)
{
    Flush();
    threadSetting = count < 0 ? 0 : count;
    workers.reset();
}

// The level is part of the pipe snapshot and is set before the row functions are picked, so a
// change needs a new snapshot. The return value is the level in use, which may be lower than the
// one asked for.
int zCGlideBoard::SetVector(int level)
{
    Flush();
    vectorLevel = ResolveVector(level);
    StateChanged();
    return vectorLevel;
}

// A negative level asks for the environment's value, taken only when it starts with a digit, else
// for the widest the processor has. The final clamp holds for both: asking for AVX2 on a processor
// without it gives SSE2.
int zCGlideBoard::ResolveVector(int level)
{
    // the wide loops count lanes with the population count as well
    const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    const int widest = wide ? HOST_GLIDE_VECTOR_AVX2 : HOST_GLIDE_VECTOR_SSE2;
    if (level < 0) {
        const char* env = std::getenv("SKARBEL_GLIDE_VECTOR");
        level = env && *env >= '0' && *env <= '9' ? std::atoi(env) : widest;
    }
    return std::clamp(level, (int)HOST_GLIDE_VECTOR_NONE, widest);
}

// Zeroes the state and then sets what must not be zero. The combine units end up passing the
// iterated vertex colour through unchanged. The clip window is copied from width and height, so
// callers that change the size have to do that first, as WinOpen and ResetAll do.
void zCGlideBoard::DefaultState()
{
    zTGlideState& s = state;
    std::memset(&s, 0, sizeof(s));
    s.ccFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    s.ccFactor = GR_COMBINE_FACTOR_ONE;
    s.ccLocal = GR_COMBINE_LOCAL_ITERATED;
    s.ccOther = GR_COMBINE_OTHER_ITERATED;
    s.acFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    s.acFactor = GR_COMBINE_FACTOR_ONE;
    s.acLocal = GR_COMBINE_LOCAL_ITERATED;
    s.acOther = GR_COMBINE_OTHER_ITERATED;
    s.alphaTestFunction = GR_CMP_ALWAYS;
    s.blendRgbSrc = GR_BLEND_ONE;
    s.blendRgbDst = GR_BLEND_ZERO;
    s.blendAlphaSrc = GR_BLEND_ONE;
    s.blendAlphaDst = GR_BLEND_ZERO;
    s.constantColor = 0xFFFFFFFFu;
    s.clipMaxX = width;
    s.clipMaxY = height;
    s.colorMaskRgb = FXTRUE;
    s.colorMaskAlpha = FXFALSE;
    s.depthFunction = GR_CMP_LESS;
    s.depthMode = GR_DEPTHBUFFER_DISABLE;
    s.ditherMode = GR_DITHER_4x4;
    s.gamma = 1.0f;
    s.renderBuffer = GR_BUFFER_BACKBUFFER;
    s.origin = GR_ORIGIN_UPPER_LEFT;
    s.lfbConstantAlpha = 0xFF;
    s.lfbColorFormat = GR_COLORFORMAT_ARGB;
    // sourceSet stays zero here, so BuildSampler leaves a unit disabled until a texture has been
    // selected for it.
    for (zTGlideTmuState& t : s.tmu) {
        t.smallLod = t.largeLod = GR_LOD_1;
        t.aspect = GR_ASPECT_1x1;
        t.format = GR_TEXFMT_RGB_565;
        t.evenOdd = GR_MIPMAPLEVELMASK_BOTH;
        t.minFilter = t.magFilter = GR_TEXTUREFILTER_BILINEAR;
        t.clampS = t.clampT = GR_TEXTURECLAMP_WRAP;
        t.mipMode = GR_MIPMAP_DISABLE;
        t.rgbFunction = t.alphaFunction = GR_COMBINE_FUNCTION_LOCAL;
        t.rgbFactor = t.alphaFactor = GR_COMBINE_FACTOR_NONE;
        t.detailMax = 255;
    }
    StateChanged();
}

// Replaces everything at once, and the snapshot is marked out of date even if the new state equals
// the old.
void zCGlideBoard::SetState(const zTGlideState& s)
{
    state = s;
    StateChanged();
}

void zCGlideBoard::Init()
{
    EnsureBoard();
    initialised = true;
}

// Ends the session but keeps the texture memory, the settings and the counters; ResetAll is the
// call that clears those.
void zCGlideBoard::Shutdown()
{
    WinClose();
    initialised = false;
}

// Back to a fresh board for the next user of the shared object. The window is closed first because
// closing finishes queued triangles, which still add to the counters zeroed below. The chosen
// board, the thread setting and the log hook stay.
void zCGlideBoard::ResetAll()
{
    WinClose();
    initialised = false;
    trisProcessed = trisDrawn = 0;
    counters = zTGlideCounters{};
    for (zTGlideTmuMemory& m : tmuMemory) {
        m.bytes.clear();
        m.bytes.shrink_to_fit();
        std::memset(m.palette, 0, sizeof(m.palette));
        std::memset(m.ncc, 0, sizeof(m.ncc));
        m.paletteHash = 0;
        m.nccHash[0] = m.nccHash[1] = 0;
    }
    decoded.clear();
    decodedBytes = 0;
    guMipMaps.clear();
    guNextAddress[0] = guNextAddress[1] = 0;
    guCurrent[0] = guCurrent[1] = GR_NULL_MIPMAP_HANDLE;
    errorCallback = nullptr;
    // The size goes to zero before DefaultState, which copies it into the clip window.
    width = height = 0;
    DefaultState();
    active = true;
}

// Counts boards without looking at whether they work: the broken kind is counted here and turned
// down by QueryHardware.
FxBool zCGlideBoard::QueryBoards(GrHwConfiguration* hw)
{
    EnsureBoard();
    if (!hw)
        return FXFALSE;
    hw->num_sst = board.count;
    return board.count > 0 ? FXTRUE : FXFALSE;
}

// The structure is cleared before it is filled, so fields a board type does not use read as zero.
// On failure the number of boards is still filled in.
FxBool zCGlideBoard::QueryHardware(GrHwConfiguration* hw)
{
    EnsureBoard();
    if (!hw)
        return FXFALSE;
    std::memset(hw, 0, sizeof(*hw));
    hw->num_sst = board.count;
    if (board.count == 0 || board.broken)
        return FXFALSE;
    hw->SSTs[0].type = board.type;
    // The type decides which member of the union the program will read, so just that one may be
    // written. Type codes without a case are described as a Voodoo.
    switch (board.type) {
    case GR_SSTTYPE_SST96:
        hw->SSTs[0].sstBoard.SST96Config.fbRam = board.fbRam;
        hw->SSTs[0].sstBoard.SST96Config.nTexelfx = board.units;
        hw->SSTs[0].sstBoard.SST96Config.tmuConfig.tmuRev = 1;
        hw->SSTs[0].sstBoard.SST96Config.tmuConfig.tmuRam = board.tmuRam;
        break;
    case GR_SSTTYPE_AT3D:
        hw->SSTs[0].sstBoard.AT3DConfig.rev = board.fbiRev;
        break;
    default: {
        GrVoodooConfig_t& v = hw->SSTs[0].sstBoard.VoodooConfig;
        v.fbRam = board.fbRam;
        v.fbiRev = board.fbiRev;
        v.nTexelfx = board.units;
        v.sliDetect = FXFALSE;
        for (int u = 0; u < board.units; ++u) {
            v.tmuConfig[u].tmuRev = 1;
            v.tmuConfig[u].tmuRam = board.tmuRam;
        }
        break;
    }
    }
    return FXTRUE;
}

void zCGlideBoard::Select(int which)
{
    EnsureBoard();
    if (which != 0 || board.count == 0)
        Report(2, "glide: grSstSelect(%d): no such board", which);
}

// An open window is closed before the arguments are looked at, so a failed call leaves no window
// at all. The checks come before the first assignment to the board's size and buffers, so a
// refused request does not leave half a window behind.
FxBool zCGlideBoard::WinOpen(FxU32 hWnd, FxI32 resolution, FxI32 refresh, FxI32 format, FxI32 origin,
                             int nColBuffers, int nAuxBuffers)
{
    (void)hWnd;
    (void)refresh;
    EnsureBoard();
    WinClose();
    if (board.count == 0 || board.broken) {
        Report(2, "glide: grSstWinOpen: no working board");
        return FXFALSE;
    }
    int w, h;
    // Without a resolution the picture goes into a window of the desktop, so the size comes from
    // the window and not from the table. Boards that need the full screen refuse this.
    if (resolution == GR_RESOLUTION_NONE) {
        if (board.addOn) {
            Report(2, "glide: grSstWinOpen: this board cannot render into a window");
            return FXFALSE;
        }
        w = windowWidth;
        h = windowHeight;
    } else if (resolution >= 0 && resolution < 16) {
        w = kResolutions[resolution].width;
        h = kResolutions[resolution].height;
    } else {
        Report(2, "glide: grSstWinOpen: unknown resolution %d", resolution);
        return FXFALSE;
    }
    if (format < GR_COLORFORMAT_ARGB || format > GR_COLORFORMAT_BGRA || nColBuffers < 1 || nColBuffers > 3 ||
        nAuxBuffers < 0 || nAuxBuffers > 1 || (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT)) {
        Report(2, "glide: grSstWinOpen: bad arguments (format %d, origin %d, %d colour and %d aux buffers)", format,
               origin, nColBuffers, nAuxBuffers);
        return FXFALSE;
    }
    if (w < 1 || h < 1 || w > 2048 || h > 2048) {
        Report(2, "glide: grSstWinOpen: window size %d x %d not supported", w, h);
        return FXFALSE;
    }
    // Two bytes per pixel for each buffer. 640 x 480 with two colour buffers and a depth buffer
    // takes 1843200 bytes and fits into 2 MB; 800 x 600 with the same buffers takes 2880000 and
    // does not. Fewer buffers can make a larger size fit.
    const double needed = (double)w * h * 2.0 * (nColBuffers + nAuxBuffers);
    if (needed > (double)board.fbRam * 1048576.0) {
        Report(2, "glide: grSstWinOpen: %d x %d with %d buffers needs more than %d MB of frame buffer", w, h,
               nColBuffers + nAuxBuffers, board.fbRam);
        return FXFALSE;
    }
    width = w;
    height = h;
    numColor = nColBuffers;
    numAux = nAuxBuffers;
    colorFormat = format;
    front = 0;
    // Buffers beyond the requested number get length zero and the others start out black.
    // ColorBuffer counts within numColor, so the empty ones are not reached.
    for (int i = 0; i < 3; ++i)
        colorBuffers[i].assign(i < numColor ? (size_t)w * h : 0, 0);
    auxBuffer.assign(numAux ? (size_t)w * h : 0, 0);
    // texture memory comes with the first download (and outlives the window)
    DefaultState();
    // Must follow DefaultState, which sets the upper left origin. No drawing happens in between,
    // so the snapshot it marked as out of date is first built with the right origin.
    state.origin = origin;
    open = true;
    active = true;
    return FXTRUE;
}

// Clearing a vector keeps its memory, hence the shrinking. Snapshots hold plain pointers into
// these buffers, so nothing may still be queued when this runs; WinClose flushes first for that
// reason.
void zCGlideBoard::FreeBuffers()
{
    for (std::vector<FxU16>& b : colorBuffers) {
        b.clear();
        b.shrink_to_fit();
    }
    auxBuffer.clear();
    auxBuffer.shrink_to_fit();
    presentBuffer.clear();
}

// Does nothing without an open window, so callers need not check. The order is fixed: finish the
// queue, forget the locks, free the buffers.
void zCGlideBoard::WinClose()
{
    if (!open)
        return;
    Flush();
    for (zTLock& l : readLock)
        l = zTLock();
    for (zTLock& l : writeLock)
        l = zTLock();
    locksHeld = 0;
    FreeBuffers();
    open = false;
    // The last snapshot points into buffers that are gone. Dropping it and marking the state as
    // changed makes the next draw build a new one.
    current = nullptr;
    pipeDirty = true;
}

// Of these codes only the first two have an effect: they switch the flag that BufferSwap looks at
// before it presents. Triangles are still drawn while it is off.
FxBool zCGlideBoard::Control(FxU32 code)
{
    switch (code) {
    case GR_CONTROL_ACTIVATE:   active = true; return FXTRUE;
    case GR_CONTROL_DEACTIVATE: active = false; return FXTRUE;
    case GR_CONTROL_RESIZE:
    case GR_CONTROL_MOVE:       return FXTRUE;
    default:
        Report(2, "glide: grSstControl(%u): unknown code", code);
        return FXFALSE;
    }
}

// Guards the two entry arrays as well as the board's own unit count. On a board with one unit,
// unit 1 is refused and reported with the caller's name.
bool zCGlideBoard::ValidTmu(FxI32 tmu, const char* who)
{
    EnsureBoard();
    if (tmu >= 0 && tmu < board.units && tmu < 2)
        return true;
    Report(2, "glide: %s: no texture unit %d", who, tmu);
    return false;
}

// ---- pixel pipeline snapshots -------------------------------------------------------
FxU16* zCGlideBoard::ColorBuffer(FxI32 buffer)
{
    // The roles move and the buffers stay: each role is a distance from front. With two buffers
    // and front at 1 the back buffer is 0. With one buffer the back buffer is the front one, so
    // drawing shows directly. The early return keeps the modulo away from zero before a window was
    // opened.
    if (numColor == 0)
        return nullptr;
    switch (buffer) {
    case GR_BUFFER_FRONTBUFFER:  return colorBuffers[front].data();
    case GR_BUFFER_BACKBUFFER:   return colorBuffers[(front + 1) % numColor].data();
    case GR_BUFFER_TRIPLEBUFFER: return colorBuffers[(front + 2) % numColor].data();
    default:                     return nullptr;
    }
}

namespace {

// A range test that relies on the numeric order of the Glide constants: the functions beyond this
// range still scale, but work from the local input alone.
bool UsesOther(int function)
{
    return function >= GR_COMBINE_FUNCTION_SCALE_OTHER && function <= GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA;
}

// The functions below SCALE_OTHER do not multiply, so a factor left over from earlier settings has
// no influence with them. Callers test this before they look at the factor.
bool UsesFactor(int function)
{
    return function >= GR_COMBINE_FUNCTION_SCALE_OTHER;
}

// Used in BuildPipe for the colour unit's factor, to find out whether a texture has to be sampled
// although the other input is not the texture.
bool TextureFactor(int factor)
{
    return factor == GR_COMBINE_FACTOR_TEXTURE_ALPHA || factor == GR_COMBINE_FACTOR_TEXTURE_RGB ||
           factor == GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA || factor == GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION;
}

// These factors depend on the pixel's level of detail, so a texture unit using one needs that
// value even without mip-mapping.
bool LodFactor(int factor)
{
    return factor == GR_COMBINE_FACTOR_DETAIL_FACTOR || factor == GR_COMBINE_FACTOR_LOD_FRACTION ||
           factor == GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR || factor == GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION;
}

// Asked of unit 0, this tells whether the result of unit 1 reaches the screen. A plain decal uses
// its local texel and gives false; adding the other unit's colour gives true. Colour and alpha are
// looked at separately, since either one is enough.
bool TmuUsesOther(const zTGlideTmuState& t)
{
    return UsesOther(t.rgbFunction) || UsesOther(t.alphaFunction) ||
           (UsesFactor(t.rgbFunction) && (t.rgbFactor == GR_COMBINE_FACTOR_OTHER_ALPHA ||
                                          t.rgbFactor == GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA)) ||
           (UsesFactor(t.alphaFunction) && (t.alphaFactor == GR_COMBINE_FACTOR_OTHER_ALPHA ||
                                            t.alphaFactor == GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA));
}

} // namespace

// Turns one unit's settings into the form the row loops read, with codes checked, numbers brought
// into range and pointers to decoded levels. The structure is zeroed first, so levels outside the
// texture's range have no texels, and the unit counts as enabled once one level has been found.
void zCGlideBoard::BuildSampler(int unit, zTGlideSampler& sm)
{
    const zTGlideTmuState& t = state.tmu[unit];
    std::memset(&sm, 0, sizeof(sm));
    sm.rgbFunction = t.rgbFunction;
    sm.rgbFactor = t.rgbFactor;
    sm.alphaFunction = t.alphaFunction;
    sm.alphaFactor = t.alphaFactor;
    sm.rgbInvert = t.rgbInvert;
    sm.alphaInvert = t.alphaInvert;
    sm.detailBias = t.detailBias;
    sm.detailScale = t.detailScale;
    sm.detailMax = t.detailMax;
    sm.clampS = t.clampS == GR_TEXTURECLAMP_CLAMP;
    sm.clampT = t.clampT == GR_TEXTURECLAMP_CLAMP;
    sm.bilinearMin = t.minFilter == GR_TEXTUREFILTER_BILINEAR;
    sm.bilinearMag = t.magFilter == GR_TEXTUREFILTER_BILINEAR;
    sm.lodBias = t.lodBias;
    sm.evenOdd = t.evenOdd;
    sm.mipMode = t.mipMode;
    // Dithering between levels needs the program's permission through a hint; without it the mode
    // falls back to plain nearest.
    if (sm.mipMode == GR_MIPMAP_NEAREST_DITHER && !state.hints[GR_HINT_ALLOW_MIPMAP_DITHER])
        sm.mipMode = GR_MIPMAP_NEAREST;
    if (sm.mipMode < GR_MIPMAP_DISABLE || sm.mipMode > GR_MIPMAP_NEAREST_DITHER)
        sm.mipMode = GR_MIPMAP_DISABLE;
    const FxU32 stw = state.hints[GR_HINT_STWHINT];
    sm.stSource = (unit == 1 && (stw & GR_STWHINT_ST_DIFF_TMU1)) ? 1 : 0;
    sm.ownW = (stw & (unit == 0 ? GR_STWHINT_W_DIFF_TMU0 : GR_STWHINT_W_DIFF_TMU1)) != 0;

    // Lod numbers index the level arrays below, so a description that fails the check is replaced
    // by 0 and its texture is not looked up.
    const bool valid = t.sourceSet && zGlideTexInfoValid(t.smallLod, t.largeLod, t.aspect, t.format);
    sm.largeLod = valid ? t.largeLod : 0;
    sm.smallLod = valid ? t.smallLod : 0;
    const zTDecoded* d = valid ? Decoded(unit) : nullptr;
    sm.enabled = false;
    if (d)
        for (int l = sm.largeLod; l <= sm.smallLod; ++l) {
            // a level left out by the even/odd mask: the next finer present one, else the next coarser
            int use = l;
            // With the odd levels missing, level 1 takes level 0. With the even ones missing,
            // level 0 finds nothing finer, and the second search gives it level 1.
            while (use >= sm.largeLod && !d->present[use])
                --use;
            if (use < sm.largeLod)
                for (use = l; use <= sm.smallLod && !d->present[use]; ++use) {
                }
            if (use > sm.smallLod)
                continue;
            // The slot belongs to the level asked for, but size and scale come from the level that
            // stands in for it, so coordinates still fit the texels. Sides are powers of two,
            // which makes side minus one usable as a mask: a width of 8 gives 7.
            zTGlideLevel& lv = sm.level[l];
            lv.texels = d->texels.data() + d->offset[use];
            lv.wlog = d->wlog[use];
            lv.wmask = (1 << d->wlog[use]) - 1;
            lv.hmask = (1 << d->hlog[use]) - 1;
            // The texel count of the longer side: level 0 gives 256 and level 5 gives 8.
            lv.scale = (float)(1 << (8 - use));
            sm.enabled = true;
        }
    sm.lodBias = std::clamp(sm.lodBias, -2048, 2048);
    sm.detailBias = std::clamp(sm.detailBias, -32, 31);
    sm.detailScale = std::clamp(sm.detailScale, 0, 7);
    sm.detailMax = std::clamp(sm.detailMax, 0, 255);
    // Finding the level costs time per pixel, so it is done only where something depends on it:
    // several levels to choose from, different filters for shrinking and enlarging, blending
    // between levels, or a factor made from the level.
    sm.needLod = (sm.mipMode != GR_MIPMAP_DISABLE && sm.smallLod > sm.largeLod) || sm.bilinearMin != sm.bilinearMag ||
                 t.lodBlend || (UsesFactor(t.rgbFunction) && LodFactor(t.rgbFactor)) ||
                 (UsesFactor(t.alphaFunction) && LodFactor(t.alphaFactor));
}

// Copies the state into a snapshot that the row loops read instead of the board. Triangles already
// queued keep the snapshot they were set up with, so a later state change does not alter them.
// Values are brought into range here once, which spares the loops from checking them per pixel.
void zCGlideBoard::BuildPipe(zTGlidePipe& p)
{
    const zTGlideState& s = state;
    std::memset(&p, 0, sizeof(p));
    ++useClock;     // decoded textures used from here on belong to this snapshot
    // Any code other than the front buffer draws into the back buffer.
    p.color = ColorBuffer(s.renderBuffer == GR_BUFFER_FRONTBUFFER ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER);
    p.aux = numAux ? auxBuffer.data() : nullptr;
    p.stride = width;
    p.width = width;
    p.height = height;
    p.flipY = s.origin == GR_ORIGIN_LOWER_LEFT;
    if (vectorLevel < 0)
        vectorLevel = ResolveVector(-1);
    p.vector = vectorLevel;
    int x0 = std::clamp(s.clipMinX, 0, width), x1 = std::clamp(s.clipMaxX, 0, width);
    int y0 = std::clamp(s.clipMinY, 0, height), y1 = std::clamp(s.clipMaxY, 0, height);
    // With a lower left origin the clip rows count from the bottom. At height 240 a window from 0
    // to 100 becomes rows 140 to 240; the ends change places, so both are computed before either
    // is stored.
    if (p.flipY) {
        const int f0 = height - y1, f1 = height - y0;
        y0 = f0;
        y1 = f1;
    }
    // A window whose maximum lies below its minimum becomes empty instead of getting a negative
    // width. The maximum itself is not part of the window.
    p.clipX0 = x0;
    p.clipX1 = std::max(x0, x1);
    p.clipY0 = y0;
    p.clipY1 = std::max(y0, y1);

    p.ccFunction = s.ccFunction;
    p.ccFactor = s.ccFactor;
    p.ccLocal = s.ccLocal;
    p.ccOther = s.ccOther;
    p.ccInvert = s.ccInvert;
    p.acFunction = s.acFunction;
    p.acFactor = s.acFactor;
    p.acLocal = s.acLocal;
    p.acOther = s.acOther;
    p.acInvert = s.acInvert;
    p.alphaControlsItrgb = s.alphaControlsItrgb != 0;
    p.alphaTestFunction = s.alphaTestFunction;
    p.alphaTestRef = s.alphaTestRef & 255;
    p.blendRgbSrc = s.blendRgbSrc;
    p.blendRgbDst = s.blendRgbDst;
    p.blendAlphaSrc = s.blendAlphaSrc;
    p.blendAlphaDst = s.blendAlphaDst;
    p.chroma = s.chromaMode == GR_CHROMAKEY_ENABLE;
    p.chromaKey = s.chromaKey & 0xFFFFFF;
    p.constantColor = s.constantColor;
    p.depthMode = (s.depthMode >= GR_DEPTHBUFFER_DISABLE && s.depthMode <= GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS)
                      ? s.depthMode : GR_DEPTHBUFFER_DISABLE;
    p.depthFunction = s.depthFunction;
    p.depthBias = std::clamp(s.depthBias, -65536, 65536);
    // The one auxiliary buffer serves as alpha buffer or as depth buffer, and the depth mode
    // decides which. writeDepth below asks for the opposite condition, so the two uses exclude
    // each other.
    p.alphaBuffer = p.aux && p.depthMode == GR_DEPTHBUFFER_DISABLE;
    p.writeRgb = s.colorMaskRgb != 0;
    p.writeAlpha = s.colorMaskAlpha != 0;
    p.writeDepth = p.aux && s.depthMask && p.depthMode != GR_DEPTHBUFFER_DISABLE;
    p.ditherMode = s.ditherMode;
    p.fogMode = s.fogMode;
    p.fogColor = s.fogColor;
    std::memcpy(p.fogTable, s.fogTable, sizeof(p.fogTable));
    // one, zero for colour (and for alpha unless an alpha buffer takes it) changes nothing
    p.blendOff = s.blendRgbSrc == GR_BLEND_ONE && s.blendRgbDst == GR_BLEND_ZERO &&
                 (!p.alphaBuffer || (s.blendAlphaSrc == GR_BLEND_ONE && s.blendAlphaDst == GR_BLEND_ZERO));

    // which texture units the combine units read
    bool tex = s.alphaControlsItrgb != 0;
    // Chroma keying compares the other colour, so it needs the texel even when the combine
    // function itself ignores that input.
    if ((UsesOther(s.ccFunction) || p.chroma) && s.ccOther == GR_COMBINE_OTHER_TEXTURE)
        tex = true;
    if (UsesFactor(s.ccFunction) && TextureFactor(s.ccFactor))
        tex = true;
    // The colour unit's other alpha is whatever the alpha unit has selected as its other input, so
    // the alpha settings decide here whether a texture is read.
    if ((UsesFactor(s.ccFunction) && (s.ccFactor == GR_COMBINE_FACTOR_OTHER_ALPHA ||
                                      s.ccFactor == GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA)) &&
        s.acOther == GR_COMBINE_OTHER_TEXTURE)
        tex = true;
    if (UsesOther(s.acFunction) && s.acOther == GR_COMBINE_OTHER_TEXTURE)
        tex = true;
    if (UsesFactor(s.acFunction) && (s.acFactor == GR_COMBINE_FACTOR_TEXTURE_ALPHA ||
                                     s.acFactor == GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA ||
                                     ((s.acFactor == GR_COMBINE_FACTOR_OTHER_ALPHA ||
                                       s.acFactor == GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA) &&
                                      s.acOther == GR_COMBINE_OTHER_TEXTURE)))
        tex = true;
    p.texUsed = tex && board.units > 0;
    p.tmuCount = 0;
    if (p.texUsed) {
        // Unit 1 is sampled only when the board has it and unit 0 takes its result. The remaining
        // samplers stay zeroed.
        p.tmuCount = (board.units > 1 && TmuUsesOther(s.tmu[0])) ? 2 : 1;
        for (int u = 0; u < p.tmuCount; ++u)
            BuildSampler(u, p.tmu[u]);
    }
    // Chroma key and alpha test can drop a pixel before its depth is written or counted as failed.
    // With neither in use the depth test may come first and save the texture and combine work for
    // hidden pixels.
    p.earlyDepth = !p.chroma && s.alphaTestFunction == GR_CMP_ALWAYS;
    // Comes last, since the choice of row functions is made from the finished snapshot.
    p.rows = zGlidePickRows(p);
}

// Returns the same snapshot until the state changes, so a run of triangles shares one. After a
// change a used one is taken from spare or a new one is made. The earlier snapshots stay in pipes,
// because queued triangles still point to them, until Flush recycles them.
const zTGlidePipe* zCGlideBoard::CurrentPipe()
{
    if (!pipeDirty && current)
        return current;
    std::unique_ptr<zTGlidePipe> pipe;
    if (!spare.empty()) {
        pipe = std::move(spare.back());
        spare.pop_back();
    } else
        pipe = std::make_unique<zTGlidePipe>();
    BuildPipe(*pipe);
    current = pipe.get();
    pipes.push_back(std::move(pipe));
    pipeDirty = false;
    return current;
}

// ---- drawing ---------------------------------------------------------------------------
void zCGlideBoard::Submit(const zTGlideTri& tri)
{
    // The pool is made with the first triangle, so programs that draw nothing start no threads. A
    // setting that was never made asks the environment, and zero or less takes the processor count
    // held within 1..16; that also covers hardware_concurrency returning 0 when it does not know.
    if (!workers) {
        int threads = threadSetting;
        if (threads < 0) {
            const char* env = std::getenv("SKARBEL_GLIDE_THREADS");
            threads = env ? std::atoi(env) : 0;
        }
        if (threads <= 0)
            threads = (int)std::min(16u, std::max(1u, std::thread::hardware_concurrency()));
        workers = std::make_unique<zCGlideWorkers>(threads);
    }
    // While the program holds a buffer lock it may look at the pixels directly, so triangles are
    // drawn at once instead of queued. Older queued ones have to be finished first to keep the
    // drawing order. With one thread there is no queue and the whole height is drawn here.
    if (locksHeld > 0 || workers->Count() == 1) {
        if (workers->Count() > 1)
            Flush();
        zGlideRasterTriangle(tri, 0, INT_MAX, counters);
        return;
    }
    workers->AddTriangle(tri);
}

// Waits for the queued work and collects its counters, after which pixels and statistics are up to
// date. The snapshots can be recycled only then, since the workers read them until the last
// triangle is done.
void zCGlideBoard::Flush()
{
    if (workers)
        workers->Flush(counters);
    // every queued triangle is drawn: only the current snapshot stays in use
    std::vector<std::unique_ptr<zTGlidePipe>> keep;
    for (std::unique_ptr<zTGlidePipe>& p : pipes) {
        // The current snapshot survives if the state has not changed since, so the next triangle
        // need not build it again. If it has changed, the snapshot moves to spare with the rest,
        // and current is cleared below so that it does not point to one being reused.
        if (p.get() == current && !pipeDirty)
            keep.push_back(std::move(p));
        else
            spare.push_back(std::move(p));
    }
    pipes.swap(keep);
    if (pipeDirty)
        current = nullptr;
    // Stands after the recycling, when no queued triangle can still be reading a decoded texture.
    TrimDecoded();
}

// Counts every triangle passed in, even without a window, and separately those that culling left
// over. Set-up reports culling apart from its result, because a triangle can pass culling and
// still have nothing to draw.
void zCGlideBoard::DrawTriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c)
{
    ++trisProcessed;
    if (!open)
        return;
    const zTGlidePipe* pipe = CurrentPipe();
    zTGlideTri tri;
    bool culled;
    const bool draw = zGlideSetupTriangle(a, b, c, *pipe, state.cullMode, tri, culled);
    if (!culled)
        ++trisDrawn;
    if (draw && pipe->color)
        Submit(tri);
}

void zCGlideBoard::DrawPolygonFan(int n, const int* indices, const GrVertex* v)
{
    if (n < 3 || !v)
        return;
    // n vertices give n - 2 triangles around the first one: four give 0-1-2 and 0-2-3. With
    // indices the same pattern runs through the index list.
    for (int i = 1; i + 1 < n; ++i) {
        if (indices)
            DrawTriangle(v[indices[0]], v[indices[i]], v[indices[i + 1]]);
        else
            DrawTriangle(v[0], v[i], v[i + 1]);
    }
}

// Quads for points and lines go through the triangle path but are not
// counted as triangles.
void zCGlideBoard::DrawQuad(const GrVertex& a, const GrVertex& b, const GrVertex& c, const GrVertex& d)
{
    // Splits the quad along a-c. Culling is off because the corner order of points, lines and
    // fringes depends on their direction, so half of them would vanish. The triangle counters are
    // left alone, as the comment above says.
    if (!open)
        return;
    const zTGlidePipe* pipe = CurrentPipe();
    if (!pipe->color)
        return;
    zTGlideTri tri;
    bool culled;
    if (zGlideSetupTriangle(a, b, c, *pipe, GR_CULL_DISABLE, tri, culled))
        Submit(tri);
    if (zGlideSetupTriangle(a, c, d, *pipe, GR_CULL_DISABLE, tri, culled))
        Submit(tri);
}

namespace {

// Checks the position alone. A NaN or an infinite value would make the floor and the side tests
// below meaningless.
bool Finite(const GrVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Removes the snapping bias so that offsets of a pixel stay exact.
float Unbias(float v)
{
    // The bias moves a coordinate to where floats are 1/16 apart, which is how programs snap to
    // the subpixel grid. 786442.5 comes back as 10.5. Values below 2^19 are taken as not biased
    // and pass unchanged, so applying this twice does no harm.
    return std::fabs(v) >= 524288.0f ? v - 786432.0f : v;
}

// Colour, texture and depth values are copied unchanged, so a moved vertex continues the look of
// the original.
GrVertex Moved(const GrVertex& v, float dx, float dy)
{
    GrVertex o = v;
    o.x = Unbias(v.x) + dx;
    o.y = Unbias(v.y) + dy;
    return o;
}

} // namespace

void zCGlideBoard::DrawPoint(const GrVertex& v)
{
    if (!Finite(v))
        return;
    // A point fills the pixel it falls into: (10.7, 3.2) becomes the square from (10, 3) to (11,
    // 4). The four corners share the point's values, so the square has one flat colour.
    const float x = std::floor(Unbias(v.x)), y = std::floor(Unbias(v.y));
    GrVertex a = v, b = v, c = v, d = v;
    a.x = x; a.y = y;
    b.x = x + 1; b.y = y;
    c.x = x + 1; c.y = y + 1;
    d.x = x; d.y = y + 1;
    DrawQuad(a, b, c, d);
}

// A line is a parallelogram one pixel wide across its minor axis: the pixels
// from the first end up to, not including, the second.
void zCGlideBoard::DrawLine(const GrVertex& a, const GrVertex& b)
{
    if (!Finite(a) || !Finite(b))
        return;
    // The longer direction decides, with ties going to x. A line from (2, 5.5) to (6, 5.5) becomes
    // the area x 2..6, y 5..6 and covers pixels 2 to 5 of row 5. Leaving out the last pixel keeps
    // joined lines from drawing their common point twice.
    const float dx = Unbias(b.x) - Unbias(a.x), dy = Unbias(b.y) - Unbias(a.y);
    if (std::fabs(dx) >= std::fabs(dy))
        DrawQuad(Moved(a, 0, -0.5f), Moved(b, 0, -0.5f), Moved(b, 0, 0.5f), Moved(a, 0, 0.5f));
    else
        DrawQuad(Moved(a, -0.5f, 0), Moved(b, -0.5f, 0), Moved(b, 0.5f, 0), Moved(a, 0.5f, 0));
}

// A fringe one pixel wide beyond the edge a-b, its alpha running from the
// edge's alpha down to 0; offset (ox, oy) points away from the shape.
void zCGlideBoard::AAFringe(const GrVertex& a, const GrVertex& b, float ox, float oy)
{
    // Moving by zero just removes the bias, so that the inner and outer corners are in the same
    // form. The fringe fades only if the program has set up alpha blending; otherwise it is drawn
    // solid.
    GrVertex a0 = Moved(a, 0, 0), b0 = Moved(b, 0, 0);
    GrVertex a1 = Moved(a, ox, oy), b1 = Moved(b, ox, oy);
    a1.a = 0;
    b1.a = 0;
    DrawQuad(a0, b0, b1, a1);
}

// Draws the plain line and adds a fringe along both long sides. The axis test is the same as in
// DrawLine, so the fringes begin exactly where the line's body ends. The two ends get none.
void zCGlideBoard::DrawAALine(const GrVertex& a, const GrVertex& b)
{
    if (!Finite(a) || !Finite(b))
        return;
    DrawLine(a, b);
    const float dx = Unbias(b.x) - Unbias(a.x), dy = Unbias(b.y) - Unbias(a.y);
    if (std::fabs(dx) >= std::fabs(dy)) {
        AAFringe(Moved(a, 0, -0.5f), Moved(b, 0, -0.5f), 0, -1);
        AAFringe(Moved(a, 0, 0.5f), Moved(b, 0, 0.5f), 0, 1);
    } else {
        AAFringe(Moved(a, -0.5f, 0), Moved(b, -0.5f, 0), -1, 0);
        AAFringe(Moved(a, 0.5f, 0), Moved(b, 0.5f, 0), 1, 0);
    }
}

void zCGlideBoard::DrawAAPoint(const GrVertex& v)
{
    if (!Finite(v))
        return;
    DrawPoint(v);
    const float x = std::floor(Unbias(v.x)), y = std::floor(Unbias(v.y));
    // The corners go round the pixel, and edge i runs from corner i to the next one. The offsets
    // are listed in the same order: edge 0 is the one at the smaller y and moves towards smaller
    // y. The two lists have to be changed together.
    GrVertex c[4] = {v, v, v, v};
    const float cx[4] = {x, x + 1, x + 1, x}, cy[4] = {y, y, y + 1, y + 1};
    const float ox[4] = {0, 1, 0, -1}, oy[4] = {-1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        c[i].x = cx[i];
        c[i].y = cy[i];
    }
    for (int i = 0; i < 4; ++i)
        AAFringe(c[i], c[(i + 1) % 4], ox[i], oy[i]);
}

void zCGlideBoard::DrawAATriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, bool ab, bool bc, bool ca)
{
    DrawTriangle(a, b, c);
    // The body has gone through the normal path by now, with its culling and counting. Fringes
    // need real coordinates to find their direction.
    if (!Finite(a) || !Finite(b) || !Finite(c))
        return;
    const GrVertex* v[3] = {&a, &b, &c};
    const bool aa[3] = {ab, bc, ca};
    // the third vertex tells on which side of each edge the inside lies
    for (int e = 0; e < 3; ++e) {
        if (!aa[e])
            continue;
        const GrVertex& p = *v[e];
        const GrVertex& q = *v[(e + 1) % 3];
        const GrVertex& r = *v[(e + 2) % 3];
        const float dx = Unbias(q.x) - Unbias(p.x), dy = Unbias(q.y) - Unbias(p.y);
        // The cross product is positive or negative depending on the side of p-q where r lies.
        // Zero means the three points are in one line and there is no outside to move to.
        const float side = dx * (Unbias(r.y) - Unbias(p.y)) - dy * (Unbias(r.x) - Unbias(p.x));
        if (side == 0)
            continue;
        // The fringe moves along the axis across the edge's longer direction, away from r. For p
        // (0, 0), q (10, 0), r (0, 10) side is 100 and dx is positive, so oy is -1: the inside
        // lies at larger y and the fringe goes to smaller y. Corner order does not matter, because
        // side and dx change sign together.
        float ox = 0, oy = 0;
        if (std::fabs(dx) >= std::fabs(dy))
            oy = (side > 0) == (dx > 0) ? -1.f : 1.f;
        else
            ox = (side > 0) == (dy > 0) ? 1.f : -1.f;
        AAFringe(p, q, ox, oy);
    }
}

void zCGlideBoard::DrawAAPolygonFan(int n, const int* indices, const GrVertex* v)
{
    if (n < 3 || !v)
        return;
    // In a quad the first triangle gets fringes on a-b and b-c and the second on b-c and c-a. The
    // shared diagonal gets none, since a fringe there would blend over the neighbour's inside. For
    // n = 3 the one triangle gets all three.
    for (int i = 1; i + 1 < n; ++i) {
        const GrVertex& a = indices ? v[indices[0]] : v[0];
        const GrVertex& b = indices ? v[indices[i]] : v[i];
        const GrVertex& c = indices ? v[indices[i + 1]] : v[i + 1];
        // outline edges only: a-b on the first triangle, b-c always, c-a on the last
        DrawAATriangle(a, b, c, i == 1, true, i + 2 == n);
    }
}

// A clear obeys the same snapshot as a triangle, with its clip window and write masks, and takes
// its turn in the queue. The colour is converted from the format given at WinOpen.
void zCGlideBoard::BufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth)
{
    if (!open)
        return;
    const zTGlidePipe* pipe = CurrentPipe();
    zTGlideClear c;
    c.pipe = pipe;
    c.argb = zGlideColorToArgb(color, colorFormat);
    c.color = pipe->writeRgb && pipe->color;
    c.aux = false;
    c.auxValue = 0;
    // The auxiliary buffer takes the depth value when depth is in use and may be written. It takes
    // the alpha value when it serves as an alpha buffer, and stays as it is otherwise.
    if (pipe->aux) {
        if (state.depthMask && pipe->depthMode != GR_DEPTHBUFFER_DISABLE) {
            c.aux = true;
            c.auxValue = depth;
        } else if (pipe->alphaBuffer && pipe->writeAlpha) {
            c.aux = true;
            c.auxValue = alpha;
        }
    }
    if (!c.color && !c.aux)
        return;
    // With several workers the clear is queued, so it stays in order with the triangles around it.
    // Under a lock or with one thread it is done here, after the queue has been emptied for the
    // same reason.
    if (workers && workers->Count() > 1 && locksHeld == 0)
        workers->AddClear(c);
    else {
        Flush();
        zGlideRasterClear(c, 0, INT_MAX);
    }
}

void zCGlideBoard::BufferSwap(int interval)
{
    (void)interval;
    if (!open)
        return;
    // The frame has to be complete before the buffers change roles. The interval is ignored, so
    // the call does not wait for a refresh.
    Flush();
    // The snapshot holds the address of the buffer drawn into, so it has to be rebuilt after the
    // roles have moved. With a single buffer nothing moves, yet the picture is still presented
    // below.
    if (numColor > 1) {
        front = (front + 1) % numColor;
        StateChanged();
    }
    if (presentHook && active) {
        const std::vector<FxU16>& shown = colorBuffers[front];
        const float gamma = state.gamma;
        // A gamma of about 1 changes nothing, so the buffer goes out without a copy. Zero and
        // negative values also go this way, which keeps the division 1 / gamma below defined.
        if (gamma > 0.f && std::fabs(gamma - 1.0f) > 1e-4f) {
            // what the monitor shows: the board's gamma applied to each channel
            FxU16 lut5[32], lut6[64];
            // Red and blue have 5 bits and green has 6, hence two tables. Black and full
            // brightness stay where they are and the middle moves: at gamma 2 the value 8 becomes
            // 31 * sqrt(8 / 31), rounded to 16.
            for (int i = 0; i < 32; ++i)
                lut5[i] = (FxU16)std::lround(31.0 * std::pow(i / 31.0, 1.0 / gamma));
            for (int i = 0; i < 64; ++i)
                lut6[i] = (FxU16)std::lround(63.0 * std::pow(i / 63.0, 1.0 / gamma));
            // The corrected picture goes into a buffer of its own. The frame buffer must keep its
            // values, as later reads and blending work on them.
            presentBuffer.resize(shown.size());
            for (size_t i = 0; i < shown.size(); ++i) {
                const FxU16 c = shown[i];
                presentBuffer[i] = (FxU16)((lut5[c >> 11] << 11) | (lut6[(c >> 5) & 63] << 5) | lut5[c & 31]);
            }
            presentHook(presentBuffer.data(), width, height, width, presentUser);
        } else
            presentHook(shown.data(), width, height, width, presentUser);
    }
}

// Triangles in the queue have not been counted yet, so the queue is emptied before the numbers are
// read, even when no result is wanted.
void zCGlideBoard::PerfStats(GrSstPerfStats_t* out)
{
    Flush();
    if (!out)
        return;
    out->pixelsIn = counters.pixelsIn;
    out->chromaFail = counters.chromaFail;
    out->zFuncFail = counters.zFuncFail;
    out->aFuncFail = counters.aFuncFail;
    out->pixelsOut = counters.pixelsOut;
}

// Flushing after the zeroing would let earlier triangles count towards the new measurement.
void zCGlideBoard::ResetPerfStats()
{
    Flush();
    counters = zTGlideCounters{};
}

// ---- colours ----------------------------------------------------------------------------
FxU32 zGlideColorToArgb(GrColor_t c, FxI32 format)
{
    // ABGR swaps red and blue and leaves the rest. RGBA moves alpha from the bottom to the top:
    // 0x11223344 becomes 0x44112233. BGRA reverses the bytes, giving 0x44332211. An unknown format
    // is treated as ARGB.
    switch (format) {
    case GR_COLORFORMAT_ABGR: return (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
    case GR_COLORFORMAT_RGBA: return (c >> 8) | (c << 24);
    case GR_COLORFORMAT_BGRA:   // blue 24-31, green 16-23, red 8-15, alpha 0-7
        return ((c & 0xFF) << 24) | (((c >> 8) & 0xFF) << 16) | (((c >> 16) & 0xFF) << 8) | (c >> 24);
    default:                  return c;
    }
}

GrColor_t zGlideArgbToColor(FxU32 argb, FxI32 format)
{
    // The way back from zGlideColorToArgb: the channels are taken apart once and put together in
    // the asked order, so converting there and back with the same format gives the first value
    // again.
    const FxU32 a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    switch (format) {
    case GR_COLORFORMAT_ABGR: return (a << 24) | (b << 16) | (g << 8) | r;
    case GR_COLORFORMAT_RGBA: return (r << 24) | (g << 16) | (b << 8) | a;
    case GR_COLORFORMAT_BGRA: return (b << 24) | (g << 16) | (r << 8) | a;
    default:                  return argb;
    }
}
