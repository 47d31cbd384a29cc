// ============================================================================
//  bench_frame.cpp - whole frames of compiled levels on the software board
//
//  Two levels are generated and compiled through the world tool's own steps
//  (CompileWorld, ComputeStaticLighting): an indoor one of 4 x 4 rooms joined
//  by doorways (about 10,000 triangles before merging, twelve coloured
//  lights, lightmaps) and an outdoor one (hilly terrain with houses, vertex
//  light, LOD). A fixed camera path runs through each at 640 x 480.
//
//  Per frame: the engine's time (BSP walk, clipping, lighting, set-up: the
//  same frames with the board's draw call doing nothing), the whole frame
//  with the board drawing, and the board's share (the difference); for one
//  board thread and for all. The peer is Mesa's llvmpipe replaying the
//  frames' recorded Glide calls through OpenGL (textures of the same sizes,
//  the same blending, depth and fog), one thread and all threads, in CPU
//  wall time of its own process; ratio_vs_llvmpipe = the peer's frame time
//  over ours (above 1.0: faster).
// ============================================================================
#include "zBenchCamera.h"
#include "zBenchGlideTex.h"
#include "zBenchLlvmpipe.h"
#include "zBenchWorld.h"

#include "zGlideHost.h"
#include "zCamera.h"
#include "zLevelMeshTestKit.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRndGlide.h"
#include "zRndGlide_Headless.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// RunLevel drives everything here: it builds a mesh, has Compile put it into a world, and renders
// the path frame by frame through hooks laid over the board's function table. The first, untimed
// walk fills s_record with the draw and state calls. Later walks are timed, with s_drawing
// deciding whether polygons reach the board. PeerMeasure then replays s_record in OpenGL, so it
// depends on a finished recording. The hooks have to stay installed until the last timed walk, and
// the world has to be cleared before the board is shut down.
const int kFrames = 48;

// ---- the levels ----
zCMaterial* TexturedMaterial(const char* name, zCTexture* tex)
{
    zCMaterial* mat = zMakeLevelMaterial(name);
    // The material is handed a reference of its own, because RunLevel keeps the one it got with
    // the texture and releases it at the very end.
    mat->SetTexture(static_cast<zCTexture*>(tex->AddRef()));
    return mat;
}

// One wall of a room: cells x cells quads facing `facing`, the cells for
// which `door` answers true left out.
template <class Door>
void Wall(zCLevelMeshBuilder& b, const zVEC3& o, const zVEC3& du, const zVEC3& dv, const zVEC3& facing,
          zCMaterial* mat, int cells, Door door)
{
    // i counts cells along du and j along dv, and door gets them in that order. With du 800 long
    // and 7 cells, i = 3 starts at 342.9 and ends at 457.1.
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++) {
            if (door(i, j))
                continue;
            const zVEC3 a = o + du * (float(i) / cells) + dv * (float(j) / cells);
            const zVEC3 u = du * (1.0f / cells), v = dv * (1.0f / cells);
            b.Quad(a, a + u, a + u + v, a + v, facing, mat);
        }
}

const float kRoom = 800.0f, kHeight = 320.0f;
const int kRooms = 4, kCells = 7;

// 4 x 4 rooms side by side; neighbours share a wall with a doorway in its
// middle (one cell wide, two high).
void IndoorMesh(zCLevelMeshBuilder& b, zCMaterial* wall, zCMaterial* floor, zCMaterial* ceiling)
{
    auto none = [](int, int) { return false; };
    // With 7 cells to a side the opening is column 3, so it sits in the middle of the wall, and it
    // reaches 2 / 7 of 320, about 91.4, above the floor. An even kCells would put it off centre.
    auto doorway = [](int i, int j) { return i == kCells / 2 && j < 2; };
    for (int rx = 0; rx < kRooms; rx++)
        for (int rz = 0; rz < kRooms; rz++) {
            const zVEC3 lo(rx * kRoom, 0, rz * kRoom);
            const zVEC3 x(kRoom, 0, 0), y(0, kHeight, 0), z(0, 0, kRoom);
            Wall(b, lo, x, z, zVEC3(0, 1, 0), floor, kCells, none);
            Wall(b, lo + y, x, z, zVEC3(0, -1, 0), ceiling, kCells, none);
            // Both choices are wrapped in std::function, so Wall gets one type whichever is picked
            // at run time.
            auto side = [&](bool open) { return open ? std::function<bool(int, int)>(doorway) : std::function<bool(int, int)>(none); };
            // A shared wall is built twice, once from each room and facing into it. The conditions
            // have to agree: the wall between rooms 0 and 1 is open as the right side of room 0
            // (rx < 3) and as the left side of room 1 (rx > 0). The whole level comes to 16 * 6 *
            // 49 = 4704 cells less 48 * 2 = 96 for the doorways, so 4608 quads.
            Wall(b, lo, z, y, zVEC3(1, 0, 0), wall, kCells, side(rx > 0));
            Wall(b, lo + x, z, y, zVEC3(-1, 0, 0), wall, kCells, side(rx < kRooms - 1));
            Wall(b, lo, x, y, zVEC3(0, 0, 1), wall, kCells, side(rz > 0));
            Wall(b, lo + z, x, y, zVEC3(0, 0, -1), wall, kCells, side(rz < kRooms - 1));
        }
}

// The height stays within 520 of zero, the sum of the two amplitudes. Terrain, houses and the
// outdoor camera take their height from here, so a change moves them together.
float Hill(float x, float z)
{
    return 400.0f * std::sin(x / 1700.0f) * std::cos(z / 1300.0f) + 120.0f * std::sin((x + z) / 500.0f);
}

// 64 x 64 cells of terrain over 16,000 units, twenty houses on it.
void OutdoorMesh(zCLevelMeshBuilder& b, zCMaterial* grass, zCMaterial* house)
{
    b.HeightField(64, 16000.0f, Hill, grass);
    for (int h = 0; h < 20; h++) {
        // The integer division gives rows of five: house 7 is column 2 of row 1, at x = -200 and z
        // = -1900.
        const float x = -6000.0f + 2900.0f * float(h % 5), z = -5000.0f + 3100.0f * float(h / 5);
        const float y = Hill(x, z);
        // y is the ground height at the middle of the house. The block starts 100 below it because
        // the ground can fall away towards the corners.
        b.Block(zVEC3(x - 250, y - 100, z - 200), zVEC3(x + 250, y + 350, z + 200), house);
    }
}

struct zTLevel {
    zCWorld world;
    // Created by Compile, handed to the camera by RunLevel and moved by PlaceCamera before each
    // frame.
    zCVob* camVob = nullptr;
    bool outdoor = false;
    int polys = 0;
};

// The level put into a world as one level component with its lights,
// compiled and lit as the world tool does.
void Compile(zTLevel& level, zCMesh* mesh, const std::vector<std::pair<zVEC3, zTRGBA>>& lights, bool outdoor)
{
    level.outdoor = outdoor;
    mesh->SetMeshName(outdoor ? "VILLAGE.3DS" : "HALLS.3DS");
    zCVob* compo = new zCVobLevelCompo;
    compo->SetVisual(mesh);
    // Gives up the caller's reference. From here on the mesh belongs to the component, and
    // RunLevel reads what it needs from it before calling.
    mesh->Release();
    level.world.InsertVob(compo);
    for (const auto& [pos, color] : lights) {
        zCVobLight* light = new zCVobLight;
        light->lightData.color = color;
        // Indoors the range is a little more than the 800 units of a room, so a light also reaches
        // into the neighbouring rooms.
        light->SetLightRange(outdoor ? 9000.0f : 900.0f, false);
        level.world.InsertVob(light);
        light->SetWorldPosition(pos);
    }
    // Lights and geometry are in the world by now. The lighting step comes second because it works
    // on the compiled level.
    level.world.CompileWorld(outdoor ? 1 : 0, 1.0f, 1, 0, nullptr);
    const int settings[1] = { outdoor ? 0 : 1 };
    level.world.ComputeStaticLighting(settings);
    // Counts what the compiled tree holds, which can differ from the mesh handed in; it is 0 when
    // the tree has no mesh.
    level.polys = level.world.GetBspTree().GetMesh() ? level.world.GetBspTree().GetMesh()->numPoly : 0;
    // Inserted after compiling and lighting, so neither step has the camera's vob to deal with.
    level.camVob = new zCVob;
    level.world.InsertVob(level.camVob);
}

// ---- the camera paths ----
zVEC3 IndoorEye(int f, float& yaw)
{
    // Through the doorways of the second row of rooms and back along the third.
    const float t = float(f % kFrames) / float(kFrames);
    // The eye moves 62.5 units a frame, from z = 100 in frame 0 to 3037.5 in frame 47. At x = 1200
    // it passes through the middle of the doorways, and its height of 90 is just below their upper
    // edge at 91.4. A change to kRoom, kHeight or kCells has to keep this path clear.
    const float along = 100.0f + t * (kRooms * kRoom - 200.0f);
    yaw = 15.0f * std::sin(t * 6.28f);
    return zVEC3(1.5f * kRoom, 90.0f, along);
}

zVEC3 OutdoorEye(int f, float& yaw)
{
    // t runs from 0 to 47 / 48 and the remainder makes frame 48 the same as frame 0, so a walk can
    // be repeated exactly. The eye follows the ground 250 units above it.
    const float t = float(f % kFrames) / float(kFrames);
    const float x = -5000.0f + t * 9000.0f, z = -6500.0f + t * 3000.0f;
    yaw = 20.0f + 30.0f * t;
    return zVEC3(x, Hill(x, z) + 250.0f, z);
}

void PlaceCamera(zCRenderCamera& cam, zCVob* vob, const zVEC3& eye, float yaw)
{
    // Starting from identity keeps the last frame's turn out of this one. The yaw is applied
    // before the fixed pitch of 6, and the position is set last. Both matrices get the same value,
    // and that has to happen before MakeCurrent, which makes the moved camera the active one.
    vob->trafo = zMAT4::MakeIdentity();
    vob->trafo.PostRotateY(yaw);
    vob->trafo.PostRotateX(6.0f);
    vob->trafo.SetTranslation(eye);
    vob->trafoOSToWS = vob->trafo;
    cam.MakeCurrent();
}

// ---- the recorded Glide calls ----
enum zTCallKind { kDraw, kTexture, kBlend, kDepthMask, kDepthFunc, kFog, kFrameEnd };
// One recorded call; what a to d hold depends on the kind. kDraw has the corner count in a,
// kTexture the start address, largest LOD, aspect ratio and format, kBlend the source and
// destination colour factors. The depth and fog kinds use a alone, and kFrameEnd uses none.
struct zTCall {
    zTCallKind kind;
    int a = 0, b = 0, c = 0, d = 0;
    size_t first = 0;                           // kDraw: first corner
};
struct zTRecord {
    std::vector<zTCall> calls;
    // The corners of the recorded draws, one after another. Draws refer to them by index, since a
    // pointer would go stale when the vector grows.
    std::vector<GrVertex> corners;
    long triangles = 0;
    int frames = 0;
    float fogNear = 0, fogFar = 0;
};
// Global because the hooks are plain function pointers in the Glide table and have no object to
// reach it through.
zTRecord s_record;
// Two separate switches: s_recording copies calls into s_record, while s_drawing lets polygons
// through to the board.
bool s_recording = false, s_drawing = true;
// The board's own functions, kept by InstallHooks so that the hooks can pass calls on.
decltype(zglide.grDrawPolygonVertexList) s_draw = nullptr;
decltype(zglide.grTexSource) s_texSource = nullptr;
decltype(zglide.grAlphaBlendFunction) s_blend = nullptr;
decltype(zglide.grDepthMask) s_depthMask = nullptr;
decltype(zglide.grDepthBufferFunction) s_depthFunc = nullptr;
decltype(zglide.grFogMode) s_fogMode = nullptr;

void FX_CALL HookDraw(int n, const GrVertex* v)
{
    if (s_recording) {
        // The index is taken before the corners are appended, so it points at the first of them.
        s_record.calls.push_back({kDraw, n, 0, 0, 0, s_record.corners.size()});
        s_record.corners.insert(s_record.corners.end(), v, v + n);
        // A polygon of n corners is a fan of n - 2 triangles: five corners count as three.
        // RunLevel compares this sum with the peer's own count.
        s_record.triangles += n - 2;
    }
    // Dropping the draw here leaves the engine's work and the state calls as they were, so a walk
    // without drawing times the engine's part.
    if (s_drawing)
        s_draw(n, v);
}
void FX_CALL HookTexSource(GrChipID_t tmu, FxU32 start, FxU32 evenOdd, GrTexInfo* info)
{
    // A call without texture info is not recorded, but it still goes on to the board.
    if (s_recording && info)
        s_record.calls.push_back({kTexture, int(start), int(info->largeLod), int(info->aspectRatio), int(info->format)});
    s_texSource(tmu, start, evenOdd, info);
}
void FX_CALL HookBlend(GrAlphaBlendFnc_t rs, GrAlphaBlendFnc_t rd, GrAlphaBlendFnc_t as, GrAlphaBlendFnc_t ad)
{
    // The alpha factors are left out, because the replay sets a single pair of factors through
    // blendFunc.
    if (s_recording)
        s_record.calls.push_back({kBlend, int(rs), int(rd)});
    s_blend(rs, rd, as, ad);
}
void FX_CALL HookDepthMask(FxBool on)
{
    if (s_recording)
        s_record.calls.push_back({kDepthMask, int(on)});
    s_depthMask(on);
}
void FX_CALL HookDepthFunc(GrCmpFnc_t f)
{
    if (s_recording)
        s_record.calls.push_back({kDepthFunc, int(f)});
    s_depthFunc(f);
}
void FX_CALL HookFogMode(GrFogMode_t m)
{
    if (s_recording)
        s_record.calls.push_back({kFog, int(m)});
    s_fogMode(m);
}

// Must run once per RemoveHooks. A second call in a row would save the hooks as the board's
// functions, and each hook would then call itself without end.
void InstallHooks()
{
    s_draw = zglide.grDrawPolygonVertexList;
    s_texSource = zglide.grTexSource;
    s_blend = zglide.grAlphaBlendFunction;
    s_depthMask = zglide.grDepthMask;
    s_depthFunc = zglide.grDepthBufferFunction;
    s_fogMode = zglide.grFogMode;
    zglide.grDrawPolygonVertexList = &HookDraw;
    zglide.grTexSource = &HookTexSource;
    zglide.grAlphaBlendFunction = &HookBlend;
    zglide.grDepthMask = &HookDepthMask;
    zglide.grDepthBufferFunction = &HookDepthFunc;
    zglide.grFogMode = &HookFogMode;
}

// Needs an InstallHooks before it; otherwise it would put null pointers into the table.
void RemoveHooks()
{
    zglide.grDrawPolygonVertexList = s_draw;
    zglide.grTexSource = s_texSource;
    zglide.grAlphaBlendFunction = s_blend;
    zglide.grDepthMask = s_depthMask;
    zglide.grDepthBufferFunction = s_depthFunc;
    zglide.grFogMode = s_fogMode;
}

// ---- the peer ----
struct zTPeerResult {
    // Stays 0 when the peer could not be opened, which RunLevel takes as no result.
    double ms = 0;
    // The triangles the peer generated in one replay, or -1 when it was not able to count them.
    double triangles = 0;
    // A fixed array, because the result comes back from a child process, where a pointer to text
    // would mean nothing.
    char renderer[64] = {};
};

const gl::Enum kDstColor = 0x0306, kZero = 0, kOne = 1, kLequal = 0x0203, kAlways = 0x0207, kLinearFog = 0x2601;

// Translates the Glide factors named here; whatever else comes in is treated as a factor of one.
gl::Enum GlBlend(int glideFactor)
{
    switch (glideFactor) {
    case GR_BLEND_ZERO: return kZero;
    case GR_BLEND_SRC_ALPHA: return gl::kSrcAlpha;
    case GR_BLEND_DST_COLOR: return kDstColor;
    case GR_BLEND_ONE_MINUS_SRC_ALPHA: return gl::kOneMinusSrcAlpha;
    default: return kOne;
    }
}

// Sets up OpenGL like the board, replays the recording once to count triangles and three times for
// the clock, and returns the fastest pass as milliseconds per frame.
zTPeerResult PeerMeasure()
{
    zTPeerResult r;
    zCLlvmpipe gl;
    if (!gl.OpenNamed(r.renderer, sizeof(r.renderer)))
        return r;
    gl.Target(640, 480);
    gl.TexturedDepthTested();
    auto depthMask = (void (*)(unsigned char))gl.getProc("glDepthMask");
    auto disable = (void (*)(gl::Enum))gl.getProc("glDisable");
    if (!depthMask || !disable)
        return r;
    gl.enable(gl::kBlend);
    gl.fogi(gl::kFogMode, int(kLinearFog));
    gl.fogf(gl::kFogStart, s_record.fogNear);
    gl.fogf(gl::kFogEnd, s_record.fogFar);
    // Fog goes by the coordinate given with each corner, which replay sets to w, and uses the near
    // and far distances read back from the renderer.
    gl.fogi(gl::kFogCoordSrc, int(gl::kFogCoord));
    const float black[4] = {0, 0, 0, 1};
    gl.fogfv(gl::kFogColor, black);

    // One texture of the recorded size per texture memory address.
    std::map<std::vector<int>, unsigned> textures;
    // What a recorded texture coordinate is divided by to get OpenGL's 0 to 1, under the same key
    // as the texture.
    std::map<std::vector<int>, std::pair<float, float>> scales;
    // Filler texels, enough for the largest size of 256 x 256 and reused for the smaller levels.
    // The replay matches the size of a texture, not its picture.
    std::vector<uint16_t> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint16_t(i * 2654435761u >> 16);
    // Binds the texture for a recorded kTexture call, creating it the first time its address, size
    // and format turn up, and returns its coordinate scale.
    auto select = [&](const zTCall& c) {
        const std::vector<int> key{c.a, c.b, c.c, c.d};
        auto it = textures.find(key);
        if (it == textures.end()) {
            const int large = 256 >> c.b;
            const int aspect = c.c;                             // 0..3 wide, 4..6 tall (8:1 .. 1:8)
            // Only one of the two shifts can be above 0. Aspect 1 with a large side of 128 gives
            // shift 2 and 128 x 32; aspect 5 gives tallShift 2 and 32 x 128.
            const int shift = aspect <= 3 ? 3 - aspect : 0, tallShift = aspect > 3 ? aspect - 3 : 0;
            int w = aspect <= 3 ? large : large >> tallShift, h = aspect <= 3 ? large >> shift : large;
            unsigned tex = 0;
            gl.genTextures(1, &tex);
            gl.bindTexture(gl::kTexture2D, tex);
            // The chain goes down to 1 x 1, since the minifying filter uses mipmaps and OpenGL
            // does not texture from an incomplete chain. A side that reaches 0 first is passed as
            // 1: 128 x 32 makes eight levels.
            for (int level = 0; w >= 1 || h >= 1; ++level) {
                gl.texImage2D(gl::kTexture2D, level, int(gl::kRgb565), std::max(w, 1), std::max(h, 1), 0, gl::kRgb,
                              gl::kUnsignedShort565, texels.data());
                if (w <= 1 && h <= 1)
                    break;
                w /= 2;
                h /= 2;
            }
            gl.texParameteri(gl::kTexture2D, gl::kMinFilter, gl::kLinearMipmapNearest);
            gl.texParameteri(gl::kTexture2D, gl::kMagFilter, gl::kLinear);
            // Glide coordinates run to 256 along the longer side whatever the LOD, and to
            // proportionally less along the shorter. A 128 x 32 texture therefore divides by 256
            // and 64.
            const float ws = aspect <= 3 ? 256.0f : 256.0f / float(1 << tallShift);
            const float hs = aspect <= 3 ? 256.0f / float(1 << shift) : 256.0f;
            it = textures.emplace(key, tex).first;
            scales[key] = {ws, hs};
        }
        gl.bindTexture(gl::kTexture2D, it->second);
        return scales[key];
    };

    // Goes through the recorded calls in order, state changes included, since a draw depends on
    // what was set before it. With count it also returns the number of triangles generated.
    auto replay = [&](bool count) {
        unsigned q = 0, generated = 0;
        if (count) {
            gl.genQueries(1, &q);
            gl.beginQuery(gl::kPrimitivesGenerated, q);
        }
        std::pair<float, float> scale{256.0f, 256.0f};
        gl.clear(gl::kColorBufferBit | gl::kDepthBufferBit);
        for (const zTCall& c : s_record.calls) {
            switch (c.kind) {
            case kTexture: scale = select(c); break;
            case kBlend: gl.blendFunc(GlBlend(c.a), GlBlend(c.b)); break;
            case kDepthMask: depthMask(c.a ? 1 : 0); break;
            // Comparisons other than less-or-equal and always are replayed as less.
            case kDepthFunc: gl.depthFunc(c.a == GR_CMP_LEQUAL ? kLequal : c.a == GR_CMP_ALWAYS ? kAlways : gl::kLess); break;
            case kFog: (c.a ? gl.enable : disable)(gl::kFog); break;
            case kFrameEnd:
                // Waits for the frame to be completed, as grSstIdle does on the board's side, so
                // frames do not overlap in either measurement.
                gl.finish();
                gl.clear(gl::kColorBufferBit | gl::kDepthBufferBit);
                break;
            case kDraw:
                gl.begin(gl::kTriangleFan);
                for (int k = 0; k < c.a; ++k) {
                    const GrVertex& v = s_record.corners[c.first + size_t(k)];
                    // oow holds 1 / w. Taking 786432 off x and y leaves pixels on the 640 x 480
                    // screen.
                    const float w = 1.0f / v.oow, x = v.x - 786432.0f, y = v.y - 786432.0f;
                    gl.color4f(v.r / 255.f, v.g / 255.f, v.b / 255.f, v.a / 255.f);
                    // sow and tow are already divided by w, so multiplying by w restores the plain
                    // coordinate before it is scaled.
                    gl.texCoord2f(v.tmuvtx[0].sow * w / scale.first, v.tmuvtx[0].tow * w / scale.second);
                    gl.fogCoordf(w);
                    // Position in clip space, multiplied by w so that OpenGL's own division brings
                    // it back and textures are corrected for perspective. Pixel (480, 60) ends at
                    // (0.5, 0.75). Depth becomes 1 - 1 / w, which is 0 at w = 1, 0.5 at w = 2 and
                    // grows with distance.
                    gl.vertex4f((x / 320.f - 1.f) * w, (1.f - y / 240.f) * w, w - 1.f, w);
                }
                gl.end();
                break;
            }
        }
        gl.finish();
        if (count) {
            gl.endQuery(gl::kPrimitivesGenerated);
            gl.getQueryObjectuiv(q, gl::kQueryResult, &generated);
        }
        return generated;
    };
    // This pass also creates the textures, which keeps their upload out of the timed passes.
    // Without the query functions it is skipped, and the first timed pass uploads them; taking the
    // minimum then leaves that pass out if it was slower.
    r.triangles = gl.complete ? double(replay(true)) : -1.0;
    r.ms = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        replay(false);
        r.ms = std::min(r.ms, zBenchSeconds(start, std::chrono::steady_clock::now()) * 1e3 / s_record.frames);
    }
    return r;
}

// ---- one level on the board ----
void RunLevel(benchmark::State& state, bool outdoor)
{
    zCWorldBenchScope scope;
    zLOG::SetConsoleOutput(0);
    zrenderer = nullptr;
    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    rnd->Vid_SetMode(640, 480, 16);
    zCWorld::InstallRenderCalls();

    zCTex_RndGlide* textures[3];
    for (int t = 0; t < 3; ++t) {
        textures[t] = zBenchChainTexture(128, 128, 8, GR_TEXFMT_RGB_565);
        uint16_t* texels = static_cast<uint16_t*>(textures[t]->fileData.data);
        // Halved because a texel takes two bytes. The multipliers 7, 11 and 15 give the three
        // textures different patterns.
        for (uint32_t i = 0; i < textures[t]->fileData.memRequired / 2; ++i)
            texels[i] = uint16_t((i * (7 + t * 4)) ^ (i >> 7) * 0x0841);
        textures[t]->name = zTEXT("BENCH") + zTEXT(t) + ".TGA";
    }

    zTLevel level;
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder b(mesh);
    std::vector<std::pair<zVEC3, zTRGBA>> lights;
    zCMaterial* mats[3] = {TexturedMaterial("WALL", textures[0]), TexturedMaterial("FLOOR", textures[1]),
                           TexturedMaterial("CEILING", textures[2])};
    if (outdoor) {
        OutdoorMesh(b, mats[1], mats[0]);
        lights.push_back({zVEC3(-3000, 3000, -2000), zTRGBA{255, 240, 220, 255}});
        lights.push_back({zVEC3(4000, 2500, 3000), zTRGBA{160, 170, 220, 255}});
    } else {
        IndoorMesh(b, mats[0], mats[1], mats[2]);
        const zTRGBA colors[4] = {{255, 120, 80, 255}, {90, 160, 255, 255}, {120, 255, 120, 255}, {255, 230, 160, 255}};
        // Four lights along x in each of three rows along z: light 5 is at x = 1200 and z = 1360
        // with colour 1. The fourth row of rooms has no light of its own.
        for (int i = 0; i < 12; ++i)
            lights.push_back({zVEC3((float(i % 4) + 0.5f) * kRoom, 220.0f, (float(i / 4) + 0.7f) * kRoom), colors[i % 4]});
    }
    // Read now, because Compile releases the mesh.
    const int triangles = mesh->numPoly;
    for (zCMaterial* m : mats)
        m->Release();
    Compile(level, mesh, lights, outdoor);
    // The far ends of the fog, 12000 and 6000, are also the distances given to zBenchCamera640
    // below; keep the two in step.
    rnd->SetFogRange(outdoor ? 4000.0f : 1500.0f, outdoor ? 12000.0f : 6000.0f, 0);
    rnd->SetFog(1);

    zCRenderCamera cam;
    zBenchCamera640(cam, level.camVob, outdoor ? 12000.0f : 6000.0f);
    zTRGBA black{0, 0, 0, 255};
    // Draws frame f from start to finish. The camera is placed before the tree is walked, deferred
    // polygons follow the walk, and grSstIdle makes the board finish inside the frame, so its work
    // is not counted in the next one.
    auto frame = [&](int f) {
        rnd->BeginFrame();
        rnd->Vid_Clear(black);
        float yaw = 0;
        const zVEC3 eye = outdoor ? OutdoorEye(f, yaw) : IndoorEye(f, yaw);
        PlaceCamera(cam, level.camVob, eye, yaw);
        zCPolygon::ResetClipPools();
        level.world.GetBspTree().Render();
        rnd->DrawDeferredPolys();
        rnd->EndFrame();
        zglide.grSstIdle();
        if (s_recording) {
            s_record.calls.push_back({kFrameEnd});
            s_record.frames++;
        }
    };
    auto timed = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            frame(f);
        return zBenchSeconds(start, std::chrono::steady_clock::now()) * 1e3 / kFrames;
    };

    // Needs the board to be up, since the hooks save and replace its functions.
    InstallHooks();
    s_record = zTRecord{};
    s_recording = true;
    // This walk is not timed: it pays for the copying into s_record and for whatever the first
    // pass over the level has to set up.
    for (int f = 0; f < kFrames; ++f)
        frame(f);
    s_recording = false;
    int fogMode = 0;
    rnd->GetFogRange(s_record.fogNear, s_record.fogFar, fogMode);

    // hardware_concurrency may return 0 when it does not know, hence the lower limit of 1.
    const int all = int(std::max(1u, std::thread::hardware_concurrency()));
    double engine = 1e30, whole1 = 1e30, wholeAll = 1e30;
    for (auto _ : state) {
        // Each round measures the three cases one after the other, so a slow spell of the machine
        // is less likely to hit just one. The lowest time of each case over the rounds is kept.
        s_drawing = false;
        engine = std::min(engine, timed());
        s_drawing = true;
        hostGlideSetThreads(1);
        whole1 = std::min(whole1, timed());
        hostGlideSetThreads(all);
        wholeAll = std::min(wholeAll, timed());
    }
    hostGlideSetThreads(0);
    RemoveHooks();

    state.counters["triangles_built"] = triangles;
    state.counters["polys_compiled"] = level.polys;
    state.counters["triangles_per_frame"] = double(s_record.triangles) / s_record.frames;
    state.counters["ms_engine"] = engine;
    // The board's share is a difference of two minima, not a time of its own: 10 ms whole and 4 ms
    // engine make 6.
    state.counters["ms_board_1t"] = whole1 - engine;
    state.counters["ms_frame_1t"] = whole1;
    state.counters["ms_board_all"] = wholeAll - engine;
    state.counters["ms_frame_all"] = wholeAll;
    state.counters["fps_all"] = 1e3 / wholeAll;

    // With a single hardware thread both rounds have threads == 1 and write the same _1t counters,
    // so no _all counters of the peer appear.
    for (int threads : {1, all}) {
        const zTPeerResult peer = zBenchInChild<zTPeerResult>(threads, [] { return PeerMeasure(); });
        const std::string tag = threads == 1 ? "_1t" : "_all";
        // The renderer's name is checked as well as the time, so that another OpenGL driver is not
        // reported as llvmpipe.
        if (peer.ms <= 0 || peer.ms > 1e29 || std::strstr(peer.renderer, "llvmpipe") == nullptr) {
            state.SetLabel(std::string("no llvmpipe peer: ") + peer.renderer);
        } else {
            // A different triangle count is shown in the label, and the times are still reported.
            // A peer that could not count appears there as -1.
            if (peer.triangles != double(s_record.triangles))
                state.SetLabel("peer drew " + std::to_string((long long)peer.triangles) + " triangles, the board " +
                               std::to_string(s_record.triangles));
            state.counters["llvmpipe_ms" + tag] = peer.ms;
            state.counters["ratio_vs_llvmpipe" + tag] = peer.ms / (threads == 1 ? whole1 : wholeAll);
        }
    }
    // The world is emptied while the board is still up. The texture references held here are
    // released last.
    level.world.ClearWorld();
    zRndHeadless_Down();
    for (zCTex_RndGlide* t : textures)
        t->Release();
}

void BM_FrameIndoor(benchmark::State& state) { RunLevel(state, false); }
void BM_FrameOutdoor(benchmark::State& state) { RunLevel(state, true); }
// The iteration count is fixed, so the minimum is taken over three rounds.
BENCHMARK(BM_FrameIndoor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FrameOutdoor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
