// ============================================================================
//  zRndGlidePoly_test.cpp - polygon paths, render modes and deferred polygons
//
//  The board's recorder is the instrument: every polygon path is judged by
//  the Glide calls it makes. Polygons here are built by hand with their
//  corners already projected (screen position, depth, reciprocal depth).
// ============================================================================
#include "zRndGlideTest.h"

#include "zMaterial.h"
#include "zPolygon.h"
#include "zRndGlide_Tex.h"

#include <cmath>
#include <deque>
#include <memory>
#include <set>

namespace {

using Lines = std::vector<std::string>;

// Vertex lists shortened to their count, lines to their name: the state
// calls are what most goldens are about. Texture memory traffic (the cache's
// downloads and source settings) is the texture cache's business and left out.
Lines Shape(const Lines& calls, bool keepVertices = false)
{
    Lines out;
    for (const std::string& c : calls) {
        bool traffic = false;
        // An entry that ends in a parenthesis matches that one call name; "grTexDownload" has
        // none, so it drops each call whose name begins that way.
        for (const char* cache : {"grTexSource(", "grTexDownload", "grTexCalcMemRequired(", "grTexMinAddress(",
                                  "grTexMaxAddress(", "grTexTextureMemRequired("})
            traffic = traffic || c.rfind(cache, 0) == 0;
        if (traffic)
            continue;
        // Texture traffic is gone by now in both modes; the flag only decides whether vertex data
        // stays. Without it "grDrawPolygonVertexList(3, [...])" is cut at its first comma and
        // closed again as "grDrawPolygonVertexList(3)".
        if (keepVertices)
            out.push_back(c);
        else if (c.rfind("grDrawPolygonVertexList(", 0) == 0)
            out.push_back(c.substr(0, c.find(',')) + ")");
        else if (c.rfind("grDrawLine(", 0) == 0)
            out.push_back("grDrawLine");
        else
            out.push_back(c);
    }
    return out;
}

// Fixture that owns what the tests draw: vertices, polygons and one reference to each material. A
// test that takes the renderer down itself, to start afresh for the next table row, calls
// ReleaseAll first.
class zRndGlidePolyTest : public zRndGlideTest {
protected:
    void SetUp() override
    {
        zRndGlideTest::SetUp();
        // The current texture is static and outlasts a test, so it is cleared here; otherwise the
        // first textured draw could depend on the test before.
        zCTex_RndGlide::SetCurrent(nullptr);
    }

    void TearDown() override
    {
        ReleaseAll();
        zRndGlideTest::TearDown();
    }

    // The defaults give an opaque material. A lower alpha, or a blending function passed with it,
    // is how the tests send a polygon to the deferred list. The reference stays in `materials`
    // until ReleaseAll.
    zCMaterial* Material(uint8_t alpha = 255, int alphaFunc = zRND_ALPHA_FUNC_NONE)
    {
        zCMaterial* m = new zCMaterial;
        m->color = zTRGBA{200, 100, 50, alpha};
        m->alphaFunc = alphaFunc;
        materials.push_back(m);
        return m;
    }

    // A regular polygon of `corners` around pixel (cx, cy), every corner at
    // `depth`, lit (100, 150, 200, 255), drawn unclipped.
    zCPolygon* Poly(zCMaterial* mat, int corners = 4, float depth = 10.0f, float cx = 100.0f, float cy = 50.0f)
    {
        polys.push_back(std::make_unique<zCPolygon>());
        zCPolygon* poly = polys.back().get();
        for (int i = 0; i < corners; ++i) {
            verts.emplace_back();
            zCMeshVertex& v = verts.back();
            const float a = 6.2831853f * float(i) / float(corners);
            // The world position lies on a unit circle while the screen position below has radius
            // 20. Only the lightmap test reads the world x and y, through the lightmap mapping.
            v.position = zVEC3(std::cos(a), std::sin(a), depth);
            v.vertCamSpace = v.position;
            v.vertCamSpaceZInv = 1.0f / depth;
            // The cast cuts toward zero to give whole pixels. Rounding of the angle matters here:
            // corners 1 and 2 of a triangle both have a cosine of about -0.5, yet land at x 90 and
            // 91, and the golden strings contain exactly these values.
            v.vertScrX = cx + float(int(20.0f * std::cos(a)));
            v.vertScrY = cy + float(int(20.0f * std::sin(a)));
            poly->AddVertex(&v);
            poly->feature[i]->lightDyn = zTRGBA{100, 150, 200, 255};
            // u differs from corner to corner, so a mixed-up corner order shows in the recorded
            // texture coordinates.
            poly->feature[i]->texu = float(i);
            poly->feature[i]->texv = 0.5f;
        }
        poly->SetMaterial(mat);
        // Comes after the corners are in, because drawing goes by the clipped corner list: a
        // polygon whose numClipVert is 2 is skipped even though it has four corners.
        poly->ResetClipVertList();
        return poly;
    }

    // Depths per corner (the screen outline as in Poly).
    void SetDepths(zCPolygon* poly, std::initializer_list<float> depths)
    {
        // Camera depth and its reciprocal must change together, since the vertex data carries the
        // reciprocal. The world position keeps its old depth. The list may not be longer than the
        // polygon has corners; a depth of 0 gives an infinite reciprocal.
        int i = 0;
        for (float d : depths) {
            poly->vertex[i]->vertCamSpace.z = d;
            poly->vertex[i]->vertCamSpaceZInv = 1.0f / d;
            ++i;
        }
    }

    // The renderer up, in render mode 4 (vobs), poly draw mode `drawMode`.
    zCRnd_Glide* UpIn(int renderMode = 4, int drawMode = zRND_DRAW_MATERIAL, const char* board = "voodoo")
    {
        // The draw mode is set before the render mode because SetRenderMode chooses the colour
        // path from it.
        zCRnd_Glide* r = Up(board);
        r->SetPolyDrawMode(drawMode);
        r->SetRenderMode(renderMode);
        return r;
    }

    // A square Glide texture of one level made from texels, as lightmaps are;
    // the material holds it.
    zCTex_RndGlide* Texture(zCMaterial* mat, int hasAlpha = 0, int keyed = 0)
    {
        // The texels are the same for every texture; the flags are set by hand, so a test picks
        // the alpha or the colour-key path without needing special pixels.
        zCTex_RndGlide* tex = Texels(64);
        tex->hasAlpha = hasAlpha;
        tex->chromaKeyed = keyed;
        mat->SetTexture(tex);
        return tex;
    }

    // A lightmap on the polygon: origin 0, s along x, t along y.
    zCTex_RndGlide* Lightmap(zCPolygon* poly)
    {
        zCTex_RndGlide* lm = Texels(16);
        // Argument order: origin first, then the t axis (0, 1, 0), then the s axis (1, 0, 0).
        lm->SetLightmapMapping(zVEC3(0.0f, 0.0f, 0.0f), zVEC3(0.0f, 1.0f, 0.0f), zVEC3(1.0f, 0.0f, 0.0f));
        poly->SetLightmap(lm);
        // The polygon holds its own reference now, so the creating one is given up. The returned
        // pointer is good only while the polygon keeps the lightmap.
        lm->Release();
        return lm;
    }

    static zCTex_RndGlide* Texels(int side)
    {
        const std::vector<uint32_t> texels((size_t)(side * side), 0xFF808080u);
        zCTex_RndGlide* tex = new zCTex_RndGlide;
        tex->SetByArray(texels.data(), side, side, 1);
        return tex;
    }

    // Polygons and materials go before the renderer that drew them.
    void ReleaseAll()
    {
        // Cleared before the releases below, which may destroy the texture it points to. The
        // polygons go next, ahead of the materials they refer to.
        zCTex_RndGlide::SetCurrent(nullptr);
        polys.clear();
        for (zCMaterial* m : materials)
            m->Release();
        // Emptied so that TearDown, which calls this again after a test has done so itself,
        // releases nothing twice.
        materials.clear();
    }

    // A deque because the polygons keep pointers to these vertices: emplace_back on a deque leaves
    // references to existing elements valid, while a growing vector would move them.
    std::deque<zCMeshVertex> verts;
    std::vector<std::unique_ptr<zCPolygon>> polys;
    std::vector<zCMaterial*> materials;
};

// The vertices of a recorded grDrawPolygonVertexList line, 12 numbers each.
std::vector<std::vector<float>> Vertices(const std::string& line)
{
    // Walks from one brace pair to the next after the opening bracket. A line without braces gives
    // an empty list, which the callers' size checks then report.
    std::vector<std::vector<float>> out;
    size_t at = line.find('[');
    while ((at = line.find('{', at)) != std::string::npos) {
        const size_t end = line.find('}', at);
        std::vector<float> v;
        size_t pos = at + 1;
        while (pos < end) {
            size_t used = 0;
            // stof reports how many characters it consumed, and pos moves on by that many before
            // the separators are skipped: "786552, 786482" uses 6, then steps over the comma and
            // the space.
            v.push_back(std::stof(line.substr(pos, end - pos), &used));
            pos += used;
            while (pos < end && (line[pos] == ',' || line[pos] == ' '))
                ++pos;
        }
        out.push_back(v);
        at = end;
    }
    return out;
}

// Positions within the 12 numbers of a recorded vertex. In {786552, 786482, 0, 78.4314, ...} VR is
// index 3; VA is 7, VOOW is 8, and VSOW and VTOW are the texture coordinates already multiplied by
// the reciprocal depth. The twelfth number has no name here.
enum { VX = 0, VY, VZ, VR, VG, VB, VOOZ, VA, VOOW, VSOW, VTOW };

// Gives the first polygon draw only, so callers draw a single polygon per recording.
std::string FindDraw(const Lines& calls)
{
    for (const std::string& c : calls)
        if (c.rfind("grDrawPolygonVertexList(", 0) == 0)
            return c;
    return std::string();
}

// ---- Alpha-function names ------------------------------------------------------------------------------------
TEST(zCRendererAlphaFunc, NamesAnswerTheFirstListedNameTheTextContains)
{
    // The search is by containment and respects case, so "blend" falls through to 0. "SUBMUL"
    // holds both SUB (4) and MUL (5) and answers 4, the one listed earlier.
    const std::pair<const char*, int> fromText[] = {
        {"BLEND", 2}, {"MUL", 5}, {"MAT_DEFAULT", 0}, {"NONE", 1}, {"ADD", 3}, {"SUB", 4},
        {"BLEND_ADD", 2},                       // both names: BLEND is listed first
        {"ALPHA_ADD", 3}, {"SUBMUL", 4},
        {"", 0}, {"blend", 0}, {"TRANSPARENT", 0},  // none of the six: MAT_DEFAULT, no override
    };
    for (const auto& [text, code] : fromText)
        EXPECT_EQ(zCRenderer::AlphaFuncFromString(text), code) << text;

    // Codes on either side of the range 0 to 5 give an empty text, which AlphaFuncFromString would
    // read back as 0, not as the code it came from.
    const std::pair<int, const char*> toText[] = {
        {0, "MAT_DEFAULT"}, {1, "NONE"}, {2, "BLEND"}, {3, "ADD"}, {4, "SUB"}, {5, "MUL"}, {6, ""}, {-1, ""},
    };
    for (const auto& [code, text] : toText)
        EXPECT_EQ(zCRenderer::AlphaFuncToString(code), zTEXT(text)) << code;
}

// ---- Render modes ----------------------------------------------------------------------------------------------
TEST_F(zRndGlidePolyTest, LightmapModeStopsDepthWritesAndObjectModeRestoresThemWithBlending)
{
    zCRnd_Glide* r = Up();
    // The whole sequence is compared, order included. The lightmap pass draws the same polygons a
    // second time at the same depth, so it needs Glide's less-or-equal test (3) where the other
    // modes use less (1), and it multiplies onto the colour already in the frame.
    const Lines mode3 = Calls([&] { r->SetRenderMode(3); });
    const Lines want3 = {
        "grTexClampMode(0, 1, 1)",     "grAlphaBlendFunction(2, 0, 0, 0)", "grDepthMask(0)",
        "grDepthBufferFunction(3)",    "grColorCombine(4, 8, 0, 1, 0)",
    };
    EXPECT_EQ(mode3, want3);
    EXPECT_EQ(r->GetZBufferWriteEnabled(), 0);
    EXPECT_EQ(zrndGlide.alphaFunc, zRND_ALPHA_FUNC_MUL);

    // Everything mode 3 changed has to be put back here: wrapping, blend, depth test, depth writes
    // and colour path. The colour combine call is expected twice, so dropping either one breaks
    // the golden.
    const Lines mode4 = Calls([&] { r->SetRenderMode(4); });
    const Lines want4 = {
        "grTexClampMode(0, 0, 0)",        "grAlphaBlendFunction(1, 5, 0, 0)", "grDepthBufferFunction(1)",
        "grDepthMask(1)",                 "grColorCombine(3, 1, 0, 1, 0)",    "grColorCombine(3, 1, 0, 1, 0)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
    };
    EXPECT_EQ(mode4, want4);
    EXPECT_EQ(r->GetZBufferWriteEnabled(), 1);
    EXPECT_EQ(zrndGlide.alphaFunc, zRND_ALPHA_FUNC_BLEND);
    EXPECT_EQ(zrndGlide.renderMode, 4);
}

TEST_F(zRndGlidePolyTest, LightmapModeFiltersPointSampledOnlyWithTheLightmapFilterOff)
{
    zCRnd_Glide* r = Up();
    // Read at the moment of the mode switch, so it is set between Up and SetRenderMode. With the
    // filter on, the sequence starts with the clamp call, as in the golden of the test above.
    zrndGlide.lightmapFilter = 0;
    const Lines calls = Calls([&] { r->SetRenderMode(3); });
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "grTexFilterMode(0, 0, 0)");
}

TEST_F(zRndGlidePolyTest, ModeZeroLeavesTheBlendCacheAtZeroSoTheNextOpaquePolygonSetsItsBlend)
{
    zCRnd_Glide* r = Up();
    // Leaves the blend cache at BLEND, so that the switch to mode 0 has a blend to change.
    r->SetRenderMode(4);
    const Lines mode0 = Calls([&] { r->SetRenderMode(0); });
    const Lines want0 = {
        "grTexClampMode(0, 0, 0)",  "grAlphaBlendFunction(4, 0, 0, 0)", "grDepthBufferFunction(1)",
        "grDepthMask(1)",           "grColorCombine(3, 1, 0, 1, 0)",    "grColorCombine(3, 1, 0, 1, 0)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
    };
    EXPECT_EQ(mode0, want0);
    // The board now blends opaquely, but the cache says MAT_DEFAULT (0) and not NONE (1). An
    // opaque polygon asks for NONE, finds a difference and sends the same blend again; the draw at
    // the end of this test pins that down.
    EXPECT_EQ(zrndGlide.alphaFunc, zRND_ALPHA_FUNC_MAT_DEFAULT);
    // the cache already at 0: no blend call the second time
    const Lines again = Calls([&] { r->SetRenderMode(0); });
    EXPECT_EQ(std::count(again.begin(), again.end(), "grAlphaBlendFunction(4, 0, 0, 0)"), 0);

    r->SetPolyDrawMode(zRND_DRAW_FLAT);
    zCPolygon* poly = Poly(Material());
    const Lines draw = Shape(Calls([&] { r->DrawPoly(poly); }));
    EXPECT_NE(std::find(draw.begin(), draw.end(), "grAlphaBlendFunction(4, 0, 0, 0)"), draw.end());
    EXPECT_EQ(zrndGlide.alphaFunc, zRND_ALPHA_FUNC_NONE);
}

TEST_F(zRndGlidePolyTest, ColourPathFollowsThePolyDrawModeForEveryModeButThree)
{
    // Flat and wire share one texture combine and differ only in the cached path number, 3 against
    // 2, so both the last call and the cache are checked.
    const struct {
        int drawMode, cache;
        const char* combine;
    } cases[] = {
        {zRND_DRAW_MATERIAL, 4, "grTexCombine(0, 1, 0, 1, 0, 0, 0)"},
        {zRND_DRAW_FLAT, 3, "grTexCombine(0, 0, 0, 1, 0, 0, 0)"},
        {zRND_DRAW_WIRE, 2, "grTexCombine(0, 0, 0, 1, 0, 0, 0)"},
    };
    for (const auto& c : cases) {
        zCRnd_Glide* r = Up();
        r->SetPolyDrawMode(c.drawMode);
        // Mode 7 takes the same path as mode 2. By then the path is already set up, yet the
        // combine is expected again: SetRenderMode sends it without asking the cache.
        for (int mode : {2, 7}) {
            const Lines calls = Calls([&] { r->SetRenderMode(mode); });
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back(), c.combine) << c.drawMode << " mode " << mode;
            EXPECT_EQ(zrndGlide.colorCombine, c.cache);
        }
        // Each row starts from a fresh renderer, so no cached state carries over from the row
        // before.
        zRndHeadless_Down();
    }
}

TEST_F(zRndGlidePolyTest, MultiTextureModeIsFatalOnOneTextureUnitAndKeepsThePath)
{
    zCRnd_Glide* r = UpIn(3, zRND_DRAW_FLAT, "voodoo");   // the lightmap path: draws nothing here
    zCPolygon* poly = Poly(Material());
    {
        // The capture lives in its own block and ends before the polygon is drawn. While it is
        // active the fatal report arrives as an exception that the test can catch.
        zCFatalCapture fatal;
        EXPECT_THROW(r->SetRenderMode(1), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("C: zRndGlide.cpp(zCRnd_Glide::SetRenderMode): Single Pass Multi-Texture "
                                         "Rendering not supported with this board!"),
                  std::string::npos)
            << fatal.LastFatal();
    }
    EXPECT_EQ(zrndGlide.multiTexture, 0);
    // Mode 3 draws nothing in flat mode while the vertex-lit path would, so an empty recording
    // shows that the failed switch left the old path in place.
    EXPECT_TRUE(Calls([&] { r->DrawPoly(poly); }).empty());
}

TEST_F(zRndGlidePolyTest, MultiTextureModeOnTwoUnitsDrawsLikeTheVertexLitPath)
{
    // Starts in mode 3, which draws nothing in flat mode; the single draw further down can
    // therefore only come from the switch to mode 1.
    zCRnd_Glide* r = UpIn(3, zRND_DRAW_FLAT, "voodoo2");
    zCPolygon* poly = Poly(Material());
    r->SetRenderMode(1);
    EXPECT_EQ(zrndGlide.multiTexture, 1);
    const Lines draw = Shape(Calls([&] { r->DrawPoly(poly); }));
    EXPECT_EQ(std::count(draw.begin(), draw.end(), "grDrawPolygonVertexList(4)"), 1);
}

// ---- Opaque polygons -------------------------------------------------------------------------------------------
TEST_F(zRndGlidePolyTest, FlatPolygonGoldenAndARunOfThemMakesNoFurtherStateCalls)
{
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
    zCMaterial* mat = Material();
    zCPolygon* first = Poly(mat, 3);
    // Red is 200 x 100 / 255 = 78.4314. Near 786432 a float moves in steps of 1/16, so adding that
    // number snaps screen positions to sixteenths of a pixel. The blend call appears because mode
    // 4 left the cache at BLEND.
    const Lines calls = Calls([&] { r->DrawPoly(first); });
    // colour 200, 100, 50 of 255 x light 100, 150, 200; screen + 786432; oow 1/10
    const Lines want = {
        "grConstantColorValue(255)",
        "grAlphaBlendFunction(4, 0, 0, 0)",
        "grDrawPolygonVertexList(3, [{786552, 786482, 0, 78.4314, 58.8235, 39.2157, 0, 255, 0.1, 0, 0, 0}, "
        "{786522, 786499, 0, 78.4314, 58.8235, 39.2157, 0, 255, 0.1, 0, 0, 0}, "
        "{786523, 786465, 0, 78.4314, 58.8235, 39.2157, 0, 255, 0.1, 0, 0, 0}])",
    };
    EXPECT_EQ(calls, want);

    // Constant colour and blend are cached and unchanged, so just the vertex list may go out; an
    // extra call here means that a cache no longer holds.
    for (int i = 0; i < 3; ++i) {
        zCPolygon* next = Poly(mat, 3);
        EXPECT_EQ(Shape(Calls([&] { r->DrawPoly(next); })), Lines{"grDrawPolygonVertexList(3)"});
    }
}

TEST_F(zRndGlidePolyTest, WirePolygonSavesTheStateDrawsAClosedWhiteOutlineAndRestores)
{
    // Constant colour and blend are sent before the state is saved, so they survive the restore
    // and still agree with the caches. The white line settings come after the save and vanish with
    // the single restoring call.
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_WIRE);
    zCPolygon* poly = Poly(Material(), 3);
    const Lines calls = Calls([&] { r->DrawPoly(poly); });
    const Lines want = {
        "grConstantColorValue(255)",     "grAlphaBlendFunction(4, 0, 0, 0)", "grGlideGetState(ptr)",
        "grColorCombine(1, 0, 0, 2, 0)", "grAlphaCombine(1, 0, 0, 2, 0)",    "grAlphaBlendFunction(1, 5, 0, 0)",
        "grDrawLine",                    "grDrawLine",                       "grDrawLine",
        "grGlideSetState(<state>)",
    };
    EXPECT_EQ(Shape(calls), want);
    // the last line closes the loop: from corner 2 back to corner 0, all white
    EXPECT_EQ(calls[8], "grDrawLine({786523, 786465, 0, 255, 255, 255, 0, 255, 0.1, 0, 0, 0}, "
                        "{786552, 786482, 0, 255, 255, 255, 0, 255, 0.1, 0, 0, 0})");
}

TEST_F(zRndGlidePolyTest, PolygonsThatCannotBeDrawnAreSkippedQuietly)
{
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
    zCPolygon* noMaterial = Poly(Material());
    // Poly needs a material to build with, so it is taken away afterwards.
    noMaterial->SetMaterial(nullptr);
    zCPolygon* twoCorners = Poly(Material(), 4);
    // Stands in for a polygon clipped down to an edge: it still has four corners, but fewer than
    // three to draw.
    twoCorners->numClipVert = 2;
    EXPECT_TRUE(Calls([&] {
                    r->DrawPoly(nullptr);
                    r->DrawPoly(noMaterial);
                    r->DrawPoly(twoCorners);
                }).empty());
}

TEST_F(zRndGlidePolyTest, ObjectPathTakesTheAlphaOverridesAndBracketsTheColourKey)
{
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
    zCPolygon* poly = Poly(Material());
    // the alpha-function override makes an opaque material transparent
    r->SetAlphaFuncOverride(zRND_ALPHA_FUNC_ADD);
    // Turns on the alpha given to SetPolyAlpha on the next line, in place of the material's own.
    r->SetAlphaOverride(1);
    r->SetPolyAlpha(0.5f);
    // No calls means that the polygon was put on the deferred list, which this test does not draw.
    EXPECT_TRUE(Calls([&] { r->DrawPoly(poly); }).empty());
    // Both overrides must be off again, or the keyed polygon below would be deferred too. The 0.5
    // from SetPolyAlpha stays set but no longer counts: the constant colour is back at 255.
    r->SetAlphaFuncOverride(0);
    r->SetAlphaOverride(0);

    // The number given here comes back as the chroma key value. Keying is on just around the draw,
    // so polygons that follow are not keyed.
    r->Vid_SetBlitTarget(1234);
    r->Vid_BeginBlitTarget();
    const Lines keyed = Shape(Calls([&] { r->DrawPoly(poly); }));
    r->Vid_EndBlitTarget();
    const Lines want = {
        "grConstantColorValue(255)",  "grAlphaBlendFunction(4, 0, 0, 0)", "grChromakeyMode(1)",
        "grChromakeyValue(1234)",     "grDrawPolygonVertexList(4)",       "grChromakeyMode(0)",
    };
    EXPECT_EQ(keyed, want);

    // the vertex-lit path reads neither override
    r->SetRenderMode(0);
    // The same override deferred the polygon in mode 4; in mode 0 it is drawn at once.
    r->SetAlphaFuncOverride(zRND_ALPHA_FUNC_ADD);
    const Lines lit = Shape(Calls([&] { r->DrawPoly(poly); }));
    EXPECT_EQ(std::count(lit.begin(), lit.end(), "grDrawPolygonVertexList(4)"), 1);
}

// ---- Deferred polygons ------------------------------------------------------------------------------------------
TEST_F(zRndGlidePolyTest, MaterialAlphaBelowOpaqueIsDeferredAndBlendedAtTheEnd)
{
    // 254 is the highest alpha that is not opaque, so this checks the very edge of the rule.
    zCRnd_Glide* r = UpIn(0, zRND_DRAW_FLAT);
    zCPolygon* poly = Poly(Material(254, zRND_ALPHA_FUNC_BLEND), 3);
    EXPECT_TRUE(Calls([&] { r->DrawPoly(poly); }).empty());
    // Depth writes are off during the batch so that a transparent polygon does not hide one drawn
    // after it. The vertex alpha is 255 x 254 / 255 = 254. At the end depth writes, constant
    // colour, blend and dithering go back to what opaque drawing expects.
    const Lines calls = Calls([&] { r->DrawDeferredPolys(); });
    const Lines want = {
        "grDepthMask(0)",
        "grDitherMode(0)",
        "grAlphaBlendFunction(1, 5, 0, 0)",
        "grConstantColorValue(254)",
        "grDrawPolygonVertexList(3, [{786552, 786482, 0, 78.4314, 58.8235, 39.2157, 0, 254, 0.1, 0, 0, 0}, "
        "{786522, 786499, 0, 78.4314, 58.8235, 39.2157, 0, 254, 0.1, 0, 0, 0}, "
        "{786523, 786465, 0, 78.4314, 58.8235, 39.2157, 0, 254, 0.1, 0, 0, 0}])",
        "grDepthMask(1)",
        "grConstantColorValue(255)",
        "grAlphaBlendFunction(4, 0, 0, 0)",
        "grDitherMode(2)",
    };
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(Calls([&] { r->DrawDeferredPolys(); }).empty());  // the list was emptied
}

TEST_F(zRndGlidePolyTest, DeferredBlendFollowsTheAlphaFunctionTable)
{
    // The pairs are Glide's source and destination factors: 1 and 5 mix by source alpha, 1 and 4
    // add to the frame, 2 and 0 multiply with it, 4 and 0 overwrite. The unknown code 9 falls back
    // to overwriting.
    const struct {
        int func;
        const char* blend;
    } cases[] = {
        {zRND_ALPHA_FUNC_MAT_DEFAULT, "grAlphaBlendFunction(4, 0, 0, 0)"},
        {zRND_ALPHA_FUNC_BLEND, "grAlphaBlendFunction(1, 5, 0, 0)"},
        {zRND_ALPHA_FUNC_ADD, "grAlphaBlendFunction(1, 4, 0, 0)"},
        {zRND_ALPHA_FUNC_SUB, "grAlphaBlendFunction(0, 6, 0, 0)"},
        {zRND_ALPHA_FUNC_MUL, "grAlphaBlendFunction(2, 0, 0, 0)"},
        {9, "grAlphaBlendFunction(4, 0, 0, 0)"},
    };
    for (const auto& c : cases) {
        zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
        r->Vid_SetLfbAlphaFunc(zRND_ALPHA_FUNC_NONE);       // so that every row shows as a call
        // Alpha 128 is what defers the MAT_DEFAULT row and the unknown code, which ask for no
        // blending themselves.
        r->DrawPoly(Poly(Material(128, c.func)));
        const Lines calls = Calls([&] { r->DrawDeferredPolys(); });
        ASSERT_GE(calls.size(), 3u);
        // Index 2 because the batch opens with the depth mask and dither calls; the size check
        // above keeps this access in range.
        EXPECT_EQ(calls[2], c.blend) << c.func;
        ReleaseAll();
        zRndHeadless_Down();
    }
}

TEST_F(zRndGlidePolyTest, DeferredPolygonsAreDrawnFarthestFirst)
{
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
    zCMaterial* mat = Material(100, zRND_ALPHA_FUNC_BLEND);
    // Submitted first although it is nearer, so plain submission order would fail. The corner
    // counts, 3 and 4, tell the two apart in the shortened lines.
    zCPolygon* nearer = Poly(mat, 3, 10.0f, 100.0f);
    zCPolygon* farther = Poly(mat, 4, 12.0f, 300.0f);
    r->DrawPoly(nearer);
    r->DrawPoly(farther);
    const Lines calls = Shape(Calls([&] { r->DrawDeferredPolys(); }));
    Lines draws;
    for (const std::string& c : calls)
        if (c.rfind("grDrawPolygonVertexList", 0) == 0)
            draws.push_back(c);
    EXPECT_EQ(draws, (Lines{"grDrawPolygonVertexList(4)", "grDrawPolygonVertexList(3)"}));
}

TEST_F(zRndGlidePolyTest, SortKeepsEveryRecordForCloseAndDamagedDepths)
{
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
    zCMaterial* mat = Material(100, zRND_ALPHA_FUNC_BLEND);
    const float nan = std::nanf("");
    // 10.2 and 10.9 lie less than one unit apart; the others are zero, negative, not a number,
    // infinite or huge. A NaN compares false with everything, which can upset a sort that relies
    // on comparing such keys directly.
    const std::vector<std::vector<float>> depths = {
        {10.2f, 10.2f, 10.2f}, {10.9f, 10.9f, 10.9f}, {0.0f, 0.0f, 0.0f}, {-5.0f, 3.0f, 4.0f},
        {nan, 1.0f, 2.0f},     {INFINITY, 1.0f, 1.0f}, {1e30f, -1e30f, 5.0f}, {7.0f, 7.0f, 7.0f},
    };
    // many records with the same damaged keys, so the sort really works on them
    for (int round = 0; round < 40; ++round)
        for (size_t k = 0; k < depths.size(); ++k) {
            // The depth of 1 is a placeholder that SetDepths overwrites on the next line.
            zCPolygon* poly = Poly(mat, 3, 1.0f, float(k));
            SetDepths(poly, {depths[k][0], depths[k][1], depths[k][2]});
            r->DrawPoly(poly);
        }
    const Lines calls = Shape(Calls([&] { r->DrawDeferredPolys(); }));
    // 40 rounds of 8 polygons must give 320 draws. Only the count is checked, since damaged depths
    // have no meaningful order.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "grDrawPolygonVertexList(3)"), 40 * 8);
}

TEST_F(zRndGlidePolyTest, ADeferredPolygonOfFortyTwoCornersIsKeptWholeAndALargerOneInFans)
{
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
    zCMaterial* mat = Material(100, zRND_ALPHA_FUNC_BLEND);
    // 42 corners is the most that one record holds, so this one must come out as a single draw.
    r->DrawPoly(Poly(mat, 42));
    Lines calls = Shape(Calls([&] { r->DrawDeferredPolys(); }));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "grDrawPolygonVertexList(42)"), 1);

    // 100 corners: fans around corner 0 of at most 42 corners that cover the outline once
    zCPolygon* big = Poly(mat, 100);
    r->DrawPoly(big);
    calls = Calls([&] { r->DrawDeferredPolys(); });
    int triangles = 0, draws = 0;
    for (const std::string& c : calls) {
        if (c.rfind("grDrawPolygonVertexList(", 0) != 0)
            continue;
        // "grDrawPolygonVertexList(" is 24 characters long, so the corner count starts there and
        // stoi stops at the comma after it.
        const int n = std::stoi(c.substr(24));
        EXPECT_LE(n, 42);
        EXPECT_GE(n, 3);
        // A fan of n corners makes n - 2 triangles. 100 corners need 98, and a full fan of 42
        // gives 40, so three draws are the fewest possible: 40 + 40 + 18 = 98. A repeated or lost
        // triangle would change the sum.
        triangles += n - 2;
        ++draws;
    }
    EXPECT_EQ(triangles, 98);
    EXPECT_EQ(draws, 3);
}

TEST_F(zRndGlidePolyTest, DeferredWireAndFlatRecordsUseTheirOwnColourPaths)
{
    // Unlike the opaque wire path, a deferred outline relies on the batch to set the state back,
    // so no save may appear.
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_WIRE);
    zCMaterial* mat = Material(128, zRND_ALPHA_FUNC_BLEND);
    r->DrawPoly(Poly(mat, 3));
    const Lines wire = Shape(Calls([&] { r->DrawDeferredPolys(); }));
    // no state save around deferred outlines
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "grGlideGetState(ptr)"), 0);
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "grDrawLine"), 3);

    r->SetPolyDrawMode(zRND_DRAW_MATERIAL);                 // no texture: flat
    r->DrawPoly(Poly(mat, 3));
    // The record sets its own flat combine and the batch then returns to the textured one. No
    // blend call shows up, because mode 4 already left the cache at BLEND, which this record
    // wants.
    const Lines flat = Shape(Calls([&] { r->DrawDeferredPolys(); }));
    const Lines want = {
        "grDepthMask(0)",
        "grDitherMode(0)",
        "grConstantColorValue(128)",
        "grColorCombine(1, 0, 0, 2, 0)",
        "grTexCombine(0, 0, 0, 1, 0, 0, 0)",
        "grDrawPolygonVertexList(3)",
        "grDepthMask(1)",
        "grConstantColorValue(255)",
        "grColorCombine(3, 1, 0, 1, 0)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
        "grDitherMode(2)",
    };
    EXPECT_EQ(flat, want);
}

TEST_F(zRndGlidePolyTest, DeferredColourKeySwitchBracketsTheRecord)
{
    zCRnd_Glide* r = UpIn(4, zRND_DRAW_FLAT);
    r->Vid_SetBlitTarget(77);
    r->Vid_BeginBlitTarget();
    r->DrawPoly(Poly(Material(128, zRND_ALPHA_FUNC_BLEND), 3));
    // Keying has ended before the batch runs, so key 77 must have been stored with the record when
    // the polygon was submitted.
    r->Vid_EndBlitTarget();
    const Lines calls = Shape(Calls([&] { r->DrawDeferredPolys(); }));
    const auto draw = std::find(calls.begin(), calls.end(), "grDrawPolygonVertexList(3)");
    ASSERT_NE(draw, calls.end());
    // Makes sure that two calls stand before the draw, since the checks below step back from it.
    ASSERT_GE(draw - calls.begin(), 2);
    EXPECT_EQ(*(draw - 2), "grChromakeyMode(1)");
    EXPECT_EQ(*(draw - 1), "grChromakeyValue(77)");
    EXPECT_EQ(*(draw + 1), "grChromakeyMode(0)");
}

// ---- Textured polygons ------------------------------------------------------------------------------------------
TEST_F(zRndGlidePolyTest, OpaqueTexturedPolygonGoldenAndARunOfThemSelectsOnly)
{
    zCRnd_Glide* r = UpIn(0);
    zCMaterial* mat = Material();
    zCTex_RndGlide* tex = Texture(mat);
    zCPolygon* first = Poly(mat, 3);
    // The light is passed on unscaled, 100 and not 78.4314 as in the flat path. The factor is 256
    // although the texture is 64 texels wide, because Glide counts texture coordinates up to 256
    // whatever the size. No combine call is needed: mode 0 already set the textured path.
    const Lines calls = Calls([&] { r->DrawPoly(first); });
    const Lines want = {
        "grConstantColorValue(255)",
        "grAlphaBlendFunction(4, 0, 0, 0)",
        // u 0, 1, 2 and v 0.5 x 256 x 1/10; the corner light as it is
        "grDrawPolygonVertexList(3, [{786552, 786482, 0, 100, 150, 200, 0, 255, 0.1, 0, 12.8, 0}, "
        "{786522, 786499, 0, 100, 150, 200, 0, 255, 0.1, 25.6, 12.8, 0}, "
        "{786523, 786465, 0, 100, 150, 200, 0, 255, 0.1, 51.2, 12.8, 0}])",
    };
    EXPECT_EQ(Shape(calls, true), want);
    EXPECT_EQ(zCTex_RndGlide::GetCurrent(), tex);

    for (int i = 0; i < 3; ++i) {
        zCPolygon* next = Poly(mat, 3);
        EXPECT_EQ(Shape(Calls([&] { r->DrawPoly(next); })), Lines{"grDrawPolygonVertexList(3)"});
    }
}

TEST_F(zRndGlidePolyTest, PolygonMipLevelComesFromItsNearestClippedCorner)
{
    Up();
    // Just the header's level range matters here, so the texture gets no texels and is not given
    // to the material.
    zCTex_RndGlide* levels = new zCTex_RndGlide;     // levels 0 to 8, never selected here
    levels->fileData.header.largeLod = 0;
    levels->fileData.header.smallLod = 8;
    const zCTex_RndGlide& tex = *levels;
    zCMaterial* mat = Material();
    zCPolygon* at5000 = Poly(mat, 3, 5000.0f);
    // The nearest corner is neither the first nor the last. With a range of 10000 it gives 5000 /
    // 10000 x 8 = 4; the farthest corner would give 7 and the average depth 5.
    SetDepths(at5000, {9000.0f, 5000.0f, 6000.0f});
    EXPECT_EQ(zCRndGlide_PolyPaths::PolyMipLevel(at5000, tex), 4);
    zCPolygon* atEye = Poly(mat, 3, 100.0f);
    SetDepths(atEye, {100.0f, 0.0f, 100.0f});
    EXPECT_EQ(zCRndGlide_PolyPaths::PolyMipLevel(atEye, tex), 0);
    levels->Release();
}

TEST_F(zRndGlidePolyTest, UntexturedDrawAfterATextureSetsTheTexturePathAgainOnTheNextTexture)
{
    zCRnd_Glide* r = UpIn(0);
    zCMaterial* textured = Material();
    Texture(textured);
    zCMaterial* plain = Material();
    r->DrawPoly(Poly(textured, 3));
    // Both materials are opaque, so constant colour and blend stay as they are and only the two
    // combines change.
    const Lines flat = Shape(Calls([&] { r->DrawPoly(Poly(plain, 3)); }));
    EXPECT_EQ(flat, (Lines{"grColorCombine(1, 0, 0, 2, 0)", "grTexCombine(0, 0, 0, 1, 0, 0, 0)",
                           "grDrawPolygonVertexList(3)"}));
    // The flat draw must also drop the current texture: the next polygon uses the same texture as
    // the first, and has to count as a change for its combine calls to return.
    EXPECT_EQ(zCTex_RndGlide::GetCurrent(), nullptr);
    const Lines back = Shape(Calls([&] { r->DrawPoly(Poly(textured, 3)); }));
    EXPECT_EQ(back, (Lines{"grColorCombine(3, 1, 0, 1, 0)", "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
                           "grDrawPolygonVertexList(3)"}));
}

TEST_F(zRndGlidePolyTest, AlphaTextureWithNoneIsDeferredAndBlendedBySourceAlpha)
{
    zCRnd_Glide* r = UpIn(0);
    zCMaterial* mat = Material(200, zRND_ALPHA_FUNC_NONE);
    Texture(mat, 1);
    zCPolygon* poly = Poly(mat, 3);
    EXPECT_TRUE(Calls([&] { r->DrawPoly(poly); }).empty());
    // Function NONE would normally mean no blending, but the texture's alpha turns it into the
    // source-alpha blend. The alpha combine is switched so that the texture's alpha takes part,
    // and goes back as the last step of the batch.
    const Lines calls = Calls([&] { r->DrawDeferredPolys(); });
    const Lines want = {
        "grDepthMask(0)",
        "grDitherMode(0)",
        "grAlphaCombine(3, 1, 0, 1, 0)",
        "grAlphaBlendFunction(1, 5, 0, 0)",
        "grConstantColorValue(200)",
        "grDrawPolygonVertexList(3)",
        "grDepthMask(1)",
        "grConstantColorValue(255)",
        "grAlphaBlendFunction(4, 0, 0, 0)",
        "grDitherMode(2)",
        "grAlphaCombine(3, 1, 1, 0, 0)",
    };
    EXPECT_EQ(Shape(calls), want);
    const auto verts = Vertices(FindDraw(calls));
    ASSERT_EQ(verts.size(), 3u);
    EXPECT_FLOAT_EQ(verts[0][VA], 200.0f);              // light alpha 255 x record alpha 200 / 255
    EXPECT_FLOAT_EQ(verts[1][VR], 100.0f);
    EXPECT_FLOAT_EQ(verts[1][VSOW], 25.6f);
}

TEST_F(zRndGlidePolyTest, ColourKeyedTextureInTheObjectPathDrawsKeyedPointSampledWithoutMipMaps)
{
    zCRnd_Glide* r = UpIn(4);
    zCMaterial* mat = Material();
    Texture(mat, 0, 1);
    // Filtering would mix key-coloured texels with their neighbours, and the mixed colours would
    // no longer match the key. Hence point sampling and no mip maps for this draw, with the filter
    // and mip settings put back right after it.
    const Lines calls = Shape(Calls([&] { r->DrawPoly(Poly(mat, 3)); }));
    const Lines want = {
        "grConstantColorValue(255)",
        "grAlphaBlendFunction(4, 0, 0, 0)",
        "grChromakeyMode(1)",
        "grChromakeyValue(16777215)",
        "grTexFilterMode(0, 0, 0)",
        "grTexMipMapMode(0, 0, 1)",
        "grDrawPolygonVertexList(3)",
        "grChromakeyMode(0)",
        "grTexFilterMode(0, 1, 1)",
        "grHints(3, 0)",
        "grTexMipMapMode(0, 1, 0)",
        "grTexLodBiasValue(0, 0.5)",
    };
    EXPECT_EQ(calls, want);

    // the vertex-lit path knows no colour keys
    r->SetRenderMode(0);
    const Lines lit = Shape(Calls([&] { r->DrawPoly(Poly(mat, 3)); }));
    EXPECT_EQ(std::count(lit.begin(), lit.end(), "grChromakeyMode(1)"), 0);
}

TEST_F(zRndGlidePolyTest, DeferredColourKeyedTextureRestoresMipMappingFromTheSwitch)
{
    zCRnd_Glide* r = UpIn(4);
    // Set after the renderer is up, so the restore has to read the switch when the batch is drawn.
    // The keyed record works with (0, 1, 0) and bias 0.5, then the switch brings back (0, 2, 1)
    // and bias 0.
    zrndGlide.mipMapping = 1;
    zCMaterial* mat = Material(100, zRND_ALPHA_FUNC_BLEND);
    Texture(mat, 0, 1);
    r->DrawPoly(Poly(mat, 3));
    const Lines calls = Shape(Calls([&] { r->DrawDeferredPolys(); }));
    const Lines want = {
        "grDepthMask(0)",
        "grDitherMode(0)",
        "grConstantColorValue(100)",
        "grChromakeyMode(1)",
        "grChromakeyValue(16777215)",
        "grHints(3, 0)",
        "grTexMipMapMode(0, 1, 0)",
        "grTexLodBiasValue(0, 0.5)",
        "grTexFilterMode(0, 0, 0)",
        "grDrawPolygonVertexList(3)",
        "grChromakeyMode(0)",
        "grTexFilterMode(0, 1, 1)",
        "grHints(3, 1)",
        "grTexMipMapMode(0, 2, 1)",
        "grTexLodBiasValue(0, 0)",
        "grDepthMask(1)",
        "grConstantColorValue(255)",
        "grDitherMode(2)",
    };
    EXPECT_EQ(calls, want);
}

TEST_F(zRndGlidePolyTest, LightmappedPolygonIsWhiteInTheBasePassAndMappedInTheLightmapPass)
{
    zCRnd_Glide* r = UpIn(2);
    zCMaterial* mat = Material();
    Texture(mat);
    zCPolygon* poly = Poly(mat, 3);
    Lightmap(poly);
    // The corner light belongs to the lightmap pass for such a polygon, where red is 100 again
    // below. Putting it into the base pass as well would apply it twice, so the base pass uses
    // plain white.
    const Lines base = Calls([&] { r->DrawPoly(poly); });
    const auto white = Vertices(FindDraw(base));
    ASSERT_EQ(white.size(), 3u);
    for (const auto& v : white) {
        EXPECT_EQ(v[VR], 255.0f);
        EXPECT_EQ(v[VG], 255.0f);
        EXPECT_EQ(v[VB], 255.0f);
        EXPECT_EQ(v[VA], 255.0f);
    }
    // without a lightmap the base pass keeps the corner light
    zCPolygon* unlit = Poly(mat, 3);
    EXPECT_EQ(Vertices(FindDraw(Calls([&] { r->DrawPoly(unlit); }))).at(0)[VR], 100.0f);

    r->SetRenderMode(3);
    const Lines pass = Calls([&] { r->DrawPoly(poly); });
    // SetRenderMode(3) has already made all the state calls, so the pass itself sends only
    // vertices.
    EXPECT_EQ(Shape(pass), Lines{"grDrawPolygonVertexList(3)"});
    const auto mapped = Vertices(FindDraw(pass));
    ASSERT_EQ(mapped.size(), 3u);
    // corner 1 at world (-0.5, 0.866, 10): s along x, t along y, x 256 x 1/10
    EXPECT_NEAR(mapped[1][VSOW], -0.5f * 256.0f * 0.1f, 1e-3f);
    // These come from the world position through the mapping: t is 0.866 x 25.6 = 22.17 and s is
    // -12.8. The polygon's own u and v would have given 25.6 and 12.8.
    EXPECT_NEAR(mapped[1][VTOW], 0.8660254f * 256.0f * 0.1f, 1e-3f);
    EXPECT_EQ(mapped[1][VR], 100.0f);
    // polygons without a lightmap, and other draw modes, draw nothing in the pass
    EXPECT_TRUE(Calls([&] { r->DrawPoly(unlit); }).empty());
    // The lightmap pass draws in material mode only; in flat mode even a polygon with a lightmap
    // is left out.
    r->SetPolyDrawMode(zRND_DRAW_FLAT);
    EXPECT_TRUE(Calls([&] { r->DrawPoly(poly); }).empty());
}

TEST_F(zRndGlidePolyTest, DeferredTexturedVertexColoursFollowTheFullBrightAndTextureAlphaTable)
{
    // Light alpha is 160 and material alpha 128. With an alpha texture the vertex carries their
    // product, 160 x 128 / 255 = 80.3. Without one it carries 255 in mode 0 and the light's 160 in
    // mode 2. Red is 255 where the lightmap makes the polygon full bright.
    const struct {
        int renderMode;         // 2 with a lightmap: full bright
        int hasAlpha;
        float r, a;
    } cases[] = {
        {0, 0, 100.0f, 255.0f},
        {0, 1, 100.0f, 160.0f * 128.0f / 255.0f},
        {2, 0, 255.0f, 160.0f},
        {2, 1, 255.0f, 160.0f * 128.0f / 255.0f},
    };
    for (const auto& c : cases) {
        zCRnd_Glide* r = UpIn(c.renderMode);
        zCMaterial* mat = Material(128, zRND_ALPHA_FUNC_BLEND);
        Texture(mat, c.hasAlpha);
        zCPolygon* poly = Poly(mat, 3);
        for (int i = 0; i < 3; ++i)
            poly->feature[i]->lightDyn.alpha = 160;
        // Present in each row, but only mode 2 turns the polygon white for it; mode 0 keeps the
        // corner light of 100.
        Lightmap(poly);
        r->DrawPoly(poly);
        const auto verts = Vertices(FindDraw(Calls([&] { r->DrawDeferredPolys(); })));
        ASSERT_EQ(verts.size(), 3u);
        EXPECT_FLOAT_EQ(verts[0][VR], c.r) << c.renderMode << c.hasAlpha;
        EXPECT_FLOAT_EQ(verts[0][VA], c.a) << c.renderMode << c.hasAlpha;
        // Polygons and materials must be gone before the renderer goes down, and the next row
        // brings up its own.
        ReleaseAll();
        zRndHeadless_Down();
    }
}

// ---- Mip level ---------------------------------------------------------------------------------------------------
TEST(zCRndGlidePolyPaths, MipLevelFromTheNearestDepth)
{
    // With levels 0 to 8 the result is depth / range x 8, cut to a whole number: 9999 gives 7.9992
    // and so 7. A NaN compares false with everything, so the check for a usable depth must send a
    // failed comparison to the largest level. A range of 0 must not reach the division.
    const struct {
        float depth;
        int largest, smallest;
        float range;
        int level;
    } cases[] = {
        {5000.0f, 0, 8, 10000.0f, 4},
        {0.0f, 2, 8, 10000.0f, 2},              // a corner at the eye: the largest level
        {-3.0f, 2, 8, 10000.0f, 2},
        {std::nanf(""), 1, 8, 10000.0f, 1},
        {0.5f, 0, 8, 10000.0f, 0},              // clamped to 1
        {20000.0f, 0, 8, 10000.0f, 8},          // clamped to the range
        {INFINITY, 0, 8, 10000.0f, 8},
        {9999.0f, 0, 8, 10000.0f, 7},           // truncated
        {100.0f, 0, 8, 0.0f, 0},                // a broken range: the largest level
    };
    for (const auto& c : cases)
        EXPECT_EQ(zCRndGlide_PolyPaths::MipLevel(c.depth, c.largest, c.smallest, c.range), c.level) << c.depth;
}

} // namespace
