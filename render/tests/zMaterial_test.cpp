// ============================================================================
//  zMaterial_test.cpp - materials: list, names, texture, scrolling, archive
// ============================================================================
#include "zMaterial.h"

#include "zArchiveRoundTrip.h"
#include "zArchiver.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zTestSupport.h"
#include "zTextureTestKit.h"

#include <gtest/gtest.h>

namespace {

// These tests exercise materials through their observable state: the reference count, the list
// that names are searched in, the texture and its name, scrolling texture coordinates and the
// archive round trip. The material count, the frame clock, the frame counter and the renderer
// pointer are shared by the whole process, so a test compares against a count taken first and puts
// back the clock or renderer it changed. Materials come from new and go with their last Release.
// The archive tests use a fixture that registers the classes, and they run once per archive mode.
TEST(zCMaterial, NewMaterialIsCountedListedAndTakesTheDefaults)
{
    const int before = zCMaterial::GetNumMaterials();
    zCMaterial* mat = new zCMaterial;
    EXPECT_EQ(mat->GetRefCtr(), 1);
    EXPECT_EQ(zCMaterial::GetNumMaterials(), before + 1);
    EXPECT_EQ(mat->color.GetPacked(), (zTRGBA{150, 150, 150, 255}).GetPacked());
    EXPECT_EQ(mat->ambient, 0.0f);
    EXPECT_EQ(mat->diffuse, 0.9f);
    EXPECT_EQ(mat->alphaFunc, zRND_ALPHA_FUNC_NONE);
    EXPECT_EQ(mat->texAniMapDir.x, 0.0001f);
    EXPECT_EQ(mat->texAniCtrl.frameCtr, -1);
    EXPECT_EQ(mat->defaultMapping.x, 2.34375f);
    mat->AddRef();
    EXPECT_EQ(mat->Release(), 1);
    // Release returns the count that is left: one from new plus one from AddRef gives 2, then 1,
    // then 0. At 0 the material is destroyed and leaves the list, so mat must not be used after
    // this.
    EXPECT_EQ(mat->Release(), 0);
    EXPECT_EQ(zCMaterial::GetNumMaterials(), before);
}

TEST(zCMaterial, SearchNameUpperCasesTheCallersTextAndFindsTheNewestExactName)
{
    zCMaterial* older = new zCMaterial;
    older->name = "STONE";
    zCMaterial* newer = new zCMaterial;
    newer->name = "STONE";
    zCMaterial* longer = new zCMaterial;
    // This is the newest material and its name starts with the searched text, so a prefix match
    // would return it instead of newer.
    longer->name = "STONEWALL";
    zTEXT text = "stone";
    EXPECT_EQ(zCMaterial::SearchName(text), newer);
    // The search upper-cases the caller's own string in place, so it needs a variable, and the
    // later search already passes "STONE".
    EXPECT_EQ(text, zTEXT("STONE"));
    zTEXT none = "ston";
    EXPECT_EQ(zCMaterial::SearchName(none), nullptr);
    newer->Release();
    EXPECT_EQ(zCMaterial::SearchName(text), older);
    older->Release();
    longer->Release();
}

TEST(zCMaterial, GroupTextsAndPortalNames)
{
    // Codes 6 and -1 lie just outside the range 1 to 5 that has texts of its own, and both fall
    // back to the text of code 0.
    const std::pair<int, const char*> groups[] = {
        { 0, "UNDEF" }, { 1, "METAL" }, { 2, "STONE" }, { 3, "WOOD" }, { 4, "EARTH" }, { 5, "WATER" },
        { 6, "UNDEF" }, { -1, "UNDEF" },
    };
    for (const auto& [code, text] : groups)
        EXPECT_EQ(zCMaterial::GetMatGroupString(code), zTEXT(text)) << code;

    // The name has to begin with "P:" or "PN:", colon included. "PN" fails for want of the colon,
    // and "XP:" because the prefix is not at the start.
    const std::pair<const char*, bool> portals[] = {
        { "P:", true }, { "P:HALL", true }, { "PN:X", true }, { "PN:", true },
        { "P", false }, { "PN", false }, { "PX", false }, { "", false }, { "XP:", false },
    };
    zCMaterial* mat = new zCMaterial;
    for (const auto& [text, portal] : portals) {
        mat->name = text;
        EXPECT_EQ(mat->IsPortalMaterial(), portal) << text;
    }
    mat->Release();
}

TEST(zCMaterial, SetTextureTakesTheReferenceTheSizeAndTheMeanColourButKeepsAlpha)
{
    zCTestTexRenderer renderer;
    zCMaterial* mat = new zCMaterial;
    // 99 differs from the default alpha of 255, so the colour check below can tell a kept alpha
    // from a reset one.
    mat->color.alpha = 99;
    zCTexture* tex = zCTexture::Load("ROCK.TGA");
    ASSERT_NE(tex, nullptr);
    mat->SetTexture(tex);
    // The count stays at 1 because the material takes over the reference that Load returned. The
    // test therefore never releases tex itself.
    EXPECT_EQ(tex->refCtr, 1);
    EXPECT_EQ(mat->texScale.x, 64.0f);
    EXPECT_EQ(mat->texScale.y, 32.0f);
    EXPECT_EQ(mat->color.GetPacked(), (zTRGBA{10, 20, 30, 99}).GetPacked());

    zTEXT same = "rock.tga";
    mat->SetTextureByName(same);                                // the same texture: nothing changes
    EXPECT_EQ(same, zTEXT("ROCK.TGA"));
    EXPECT_EQ(mat->texture, tex);
    EXPECT_EQ(renderer.created, 1);

    // Counted while ROCK is still alive. The material holds its only reference, so clearing the
    // name destroys the texture and the count drops by one.
    const int textures = zCTexture::GetNumTextures();
    zTEXT none;
    mat->SetTextureByName(none);                                // releases ROCK
    EXPECT_EQ(mat->texture, nullptr);
    EXPECT_EQ(mat->GetTextureName(), zTEXT());
    EXPECT_EQ(zCTexture::GetNumTextures(), textures - 1);
    mat->Release();
}

TEST(zCMaterial, ScrollingMovesEachPolygonOncePerFrameAndDropsWholeRepetitions)
{
    zframeClock.SetFrameTime(20.0f);
    zCMaterial* mat = new zCMaterial;
    zCMeshVertex a, b, c;
    zCPolygon poly;
    poly.SetVertices(&a, &b, &c);
    poly.SetMapping(zVEC2(0.5f, 0.0f), zVEC2(1.5f, 0.0f), zVEC2(0.5f, 1.0f));

    mat->ApplyTexAniMapping(&poly);                             // NONE: untouched
    EXPECT_EQ(poly.feature[0]->texu, 0.5f);

    mat->texAniMapMode = zMAT_TEXANIMAP_LINEAR;
    // Scrolling is tied to this counter: the first call after it advances moves the polygon, and
    // further calls at the same value leave it alone.
    ++zCTexture::s_frameCtr;
    mat->ApplyTexAniMapping(&poly);
    // The step is direction times frame time: 0.0001 * 20 = 0.002, so 0.5 becomes 0.502.
    EXPECT_FLOAT_EQ(poly.feature[0]->texu, 0.502f);
    EXPECT_FLOAT_EQ(poly.feature[1]->texu, 1.502f);
    mat->ApplyTexAniMapping(&poly);                             // a second vob drawing the same mesh
    EXPECT_FLOAT_EQ(poly.feature[0]->texu, 0.502f);

    mat->SetTexAniMapDir(zVEC2(0.05f, -0.05f));                 // one whole repetition per frame and more
    ++zCTexture::s_frameCtr;
    mat->ApplyTexAniMapping(&poly);
    EXPECT_NEAR(poly.feature[0]->texu, 0.502f, 1e-5f);
    // The step is 0.05 * 20 = 1 in u and -1 in v, which is dropped as a whole repetition. Corner 1
    // stays at 1.502 rather than wrapping to 0.502, so the polygon keeps its span of one between
    // corners.
    EXPECT_NEAR(poly.feature[1]->texu, 1.502f, 1e-5f);
    EXPECT_NEAR(poly.feature[0]->texv, 0.0f, 1e-5f);
    EXPECT_NEAR(poly.feature[2]->texv, 1.0f, 1e-5f);
    mat->Release();
    zframeClock.Reset();
}

// The entries through a memory archive of each mode.
class zCMaterialArchive : public ::testing::TestWithParam<int> {
protected:
    // Members are built in this order and destroyed in reverse, so the classes are registered
    // before the renderer exists and until after it is gone.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCTestTexRenderer renderer;
};

TEST_P(zCMaterialArchive, EntriesRoundTripAndTheAlphaPicksTheBlendFunction)
{
    zCMaterial* from = new zCMaterial;
    from->name = "Wall";
    from->matGroup = zMAT_GROUP_WOOD;
    from->color = zTRGBA{1, 2, 3, 128};
    from->smoothAngle = 0.0f;
    // This has to come before the scale is set, because SetTexture writes the texture's size into
    // texScale. It also replaces the RGB 1, 2, 3 and leaves alpha 128.
    from->SetTexture(zCTexture::Load("BRICK.TGA"));
    from->texScale = zVEC2(5.0f, 7.0f);                         // explicit scale wins over the texture's size
    from->texAniCtrl.aniFPS = 25.0f * 0.001f;
    from->texAniMapMode = zMAT_TEXANIMAP_LINEAR;
    from->texAniMapDir = zVEC2(0.25f, -0.5f);
    from->libFlag = 1;
    from->defaultMapping = zVEC2(3.0f, 4.0f);

    zCMaterial* to = new zCMaterial;
    zArchiveChunkRoundTrip(*from, *to, GetParam());
    EXPECT_EQ(to->name, zTEXT("WALL"));
    EXPECT_EQ(to->matGroup, zMAT_GROUP_WOOD);
    EXPECT_EQ(to->color.GetPacked(), (zTRGBA{10, 20, 30, 128}).GetPacked());  // RGB from the texture
    EXPECT_EQ(to->smooth, 0);
    EXPECT_EQ(to->texture, from->texture);
    // Reading finds the texture that is already loaded instead of making another, so each of the
    // two materials holds one reference.
    EXPECT_EQ(to->texture->refCtr, 2);
    EXPECT_EQ(to->texScale.x, 5.0f);
    EXPECT_EQ(to->texScale.y, 7.0f);
    EXPECT_FLOAT_EQ(to->texAniCtrl.aniFPS, 0.025f);
    EXPECT_EQ(to->texAniMapMode, zMAT_TEXANIMAP_LINEAR);
    EXPECT_EQ(to->texAniMapDir.y, -0.5f);
    EXPECT_EQ(to->libFlag, 1);
    EXPECT_EQ(to->defaultMapping.y, 4.0f);
    EXPECT_EQ(to->alphaFunc, zRND_ALPHA_FUNC_BLEND);

    from->color.alpha = 255;
    from->smoothAngle = 30.0f;
    zCMaterial* opaque = new zCMaterial;
    // A new material already has NONE, so another value is set first to prove that reading an
    // alpha of 255 writes the function.
    opaque->alphaFunc = zRND_ALPHA_FUNC_ADD;
    zArchiveChunkRoundTrip(*from, *opaque, GetParam());
    EXPECT_EQ(opaque->alphaFunc, zRND_ALPHA_FUNC_NONE);
    EXPECT_EQ(opaque->smooth, 1);
    from->Release();
    to->Release();
    opaque->Release();
}

// Tools run without a renderer: no texture object can be made, and the
// material still names its texture, saved and read back.
TEST_P(zCMaterialArchive, WithoutARendererTheTextureNameIsKept)
{
    // The fixture's pointer is kept and put back on the last line. The checks in between are all
    // EXPECT, which carry on after a failure, so that line is still reached.
    zCRenderer* const board = zrenderer;
    zrenderer = nullptr;
    zCMaterial* from = new zCMaterial;
    zTEXT given = "textures\\grass.bmp";
    from->SetTextureByName(given);
    EXPECT_EQ(from->texture, nullptr);
    EXPECT_EQ(from->GetTextureName(), zTEXT("GRASS.TGA"));      // the form a loaded texture carries

    zCMaterial* to = new zCMaterial;
    zArchiveChunkRoundTrip(*from, *to, GetParam());
    EXPECT_EQ(to->texture, nullptr);
    EXPECT_EQ(to->GetTextureName(), zTEXT("GRASS.TGA"));
    zCMaterial* copy = new zCMaterial;
    // There is no texture object to share here, so the copy has to carry over the remembered name.
    copy->CopyTextureFrom(*to);
    EXPECT_EQ(copy->GetTextureName(), zTEXT("GRASS.TGA"));

    to->SetTexture(nullptr);                                    // dropped on purpose: the name goes too
    EXPECT_EQ(to->GetTextureName(), zTEXT());
    zTEXT none;
    from->SetTextureByName(none);
    EXPECT_EQ(from->GetTextureName(), zTEXT());
    from->Release();
    to->Release();
    copy->Release();
    zrenderer = board;
}

// Each TEST_P above runs once per mode listed here, and GetParam hands the mode to the round trip.
INSTANTIATE_TEST_SUITE_P(Modes, zCMaterialArchive,
                         ::testing::Values(zARC_MODE_BINARY, zARC_MODE_ASCII, zARC_MODE_ASCII_PROPS));

} // namespace
