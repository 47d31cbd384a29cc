// ============================================================================
//  zDecal_test.cpp - the decal visual: its rectangle, its own material, its
//  drawing, archives and the old text form
// ============================================================================
#include "zParticleFXTestKit.h"

#include "zArchiveRoundTrip.h"
#include "zDisk_File.h"
#include "zRenderer.h"
#include "zVobLight.h"

namespace {

// The two meshes that GetMesh(0) and GetMesh(1) return belong to the zCDecal class, not to one
// decal, so every decal in a test draws through the same pair. The fixture makes them before each
// test and releases them after it, so nothing written into a mesh carries over to the next test.
class Decal : public zCParticleFXTest {
protected:
    void SetUp() override
    {
        zCParticleFXTest::SetUp();
        zCDecal::CreateMeshes();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the decal meshes go while the base fixture's set-up still stands.
        zCDecal::ReleaseMeshes();
        zCParticleFXTest::TearDown();
    }
    // Reads the decal's block from a file holding `text`.
    static void ReadFrom(zCDecal& decal, const std::string& text)
    {
        {
            // The inner scope closes the stream, so the text is on disk before zFILE_FILE opens
            // the same name.
            std::ofstream out("DECAL.TXT", std::ios::binary);
            out << text;
        }
        zFILE_FILE file;
        // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
        // to check a decal that read nothing.
        ASSERT_EQ(file.Open(zTEXT("DECAL.TXT")), 0);
        decal.ReadPropertyText(file, 0);
        file.Close();
    }
};

TEST_F(Decal, ADefaultDecalIsAFlatSquareWithAMaterialOfItsOwn)
{
    zCDecal a, b;
    const zAABB3D box = a.GetBBox3D();
    EXPECT_EQ(box.mins.x, -25.0f);
    EXPECT_EQ(box.maxs.y, 25.0f);
    EXPECT_EQ(box.mins.z, 0.0f);
    EXPECT_EQ(box.maxs.z, 0.0f);
    // rfind with position 0 matches only at the start, so this tests a prefix; the rest of the
    // name has to differ between two decals.
    EXPECT_EQ(a.material.name.rfind("Z_DECAL", 0), 0u);
    EXPECT_NE(a.material.name, b.material.name);
    EXPECT_EQ(a.material.GetRefCtr(), 999999);
    EXPECT_EQ(a.visualKind, zVISUAL_KIND_DECAL);
    EXPECT_EQ(a.GetVisualName(), "");
    EXPECT_EQ(a.GetRefCtr(), 0);
}

TEST_F(Decal, AVobMakesOneFromATextureNameAndArchivesItEitherWay)
{
    zCVob vob;
    vob.SetVisual("sign.tga");
    auto* decal = dynamic_cast<zCDecal*>(vob.visual);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetVisualName(), "SIGN.TGA");
    EXPECT_EQ(decal->GetClassDef(), zrenderDecalClassDef);
    EXPECT_EQ(vob.ignoredByTraceRay, 1);

    decal->SetDim(7.5f, 3.0f);
    decal->decalOffset = zVEC2(1.0f, -2.0f);
    decal->decal2Sided = 1;
    decal->material.alphaFunc = zCRenderer::AlphaFuncFromString("ADD");
    decal->material.texAniCtrl.aniFPS = 0.012f;
    // Each mode reads into a fresh decal. Its defaults, such as size 25 by 25, offset 0 and
    // one-sided, differ from the values set above, so a field lost on the way shows up.
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        zCDecal back;
        zArchiveChunkRoundTrip(*decal, back, mode);
        EXPECT_EQ(back.decalDim.x, 7.5f);
        EXPECT_EQ(back.decalDim.y, 3.0f);
        EXPECT_EQ(back.decalOffset.y, -2.0f);
        EXPECT_EQ(back.decal2Sided, 1);
        EXPECT_EQ(back.material.alphaFunc, decal->material.alphaFunc);
        EXPECT_NEAR(back.material.texAniCtrl.aniFPS, 0.012f, 1e-7f);
    }
}

TEST_F(Decal, DrawsTheRectangleOneOrTwoSided)
{
    camera.MakeCurrent();
    zCDecal decal;
    decal.decalOffset = zVEC2(10.0f, 0.0f);
    // Camera position and matrix describe the same view: a camera at z -200 sees the origin 200
    // ahead, hence the translation of +200. Both are set before the frustum planes are built.
    zCRenderCamera::activeCamPos = zVEC3(0.0f, 0.0f, -200.0f);    // the rectangle 200 ahead
    camera.camMatrix = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, 200.0f));
    camera.BuildFrustumPlanes();
    EXPECT_EQ(decal.RenderQuad(0, 0), 1);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].material, &decal.material);
    zCMesh* one = zCDecal::GetMesh(0);
    // The offset shifts the corners: -25 + 10 = -15 in x, while y keeps its -25 because the offset
    // there is 0.
    EXPECT_EQ(one->vertList[0]->position.x, -15.0f);
    EXPECT_EQ(one->vertList[2]->position.y, -25.0f);

    renderer.draws.clear();
    decal.decal2Sided = 1;
    decal.RenderQuad(zVISUAL_CAMALIGN_FULL, 0);                 // the sprite: both sides, its own depth
    ASSERT_EQ(renderer.draws.size(), 2u);                       // no back faces dropped
    EXPECT_NEAR(renderer.draws[0].invZ, 1.0f / 200.0f, 1e-6f);
    zCMesh* two = zCDecal::GetMesh(1);
    EXPECT_EQ(two->polyList[0]->material, &decal.material);
    EXPECT_EQ(two->polyList[1]->material, &decal.material);
    {
        // Drawing puts this decal's material on the shared two-sided mesh. The mesh outlives the
        // decal, so without the clean-up its polygons would point at a destroyed material.
        zCDecal gone;
        gone.decal2Sided = 1;
        gone.RenderQuad(0, 0);
    }
    EXPECT_EQ(two->polyList[0]->material, nullptr);             // a decal takes its material off when it goes

    renderer.draws.clear();
    // Sets the view again, so that this draw starts from the known placement whatever the sprite
    // draw left in the matrix.
    camera.camMatrix = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, 200.0f));
    decal.RenderQuad(0, 0);                                     // drawn plainly: the side facing the camera
    EXPECT_EQ(renderer.draws.size(), 1u);
}

// Grey, opaque corners with or without lights: a light beside a decal never
// fades it (its alpha texture is drawn with the corners' alpha).
TEST_F(Decal, LightsGiveTheCornersGreyAndTheirAlpha)
{
    zCVobLight* light = new zCVobLight;
    light->lightData.range = 1000.0f;
    // The inverse of the range, 1 / 1000, is a field of its own and is set by hand to match.
    light->lightData.rangeInv = 0.001f;
    light->lightData.color = zTRGBA{255, 255, 255, 255};
    light->SetWorldPosition(zVEC3(0.0f, 0.0f, 100.0f));
    zCArray<zCBspVob*> none, lit;
    lit.Append(light);
    const zMAT4 at = zMAT4::MakeIdentity();
    for (int twoSided = 0; twoSided < 2; twoSided++)
        for (zCArray<zCBspVob*>* lights : {&none, &lit}) {
            zCDecal decal;
            decal.decal2Sided = twoSided;
            // The result lands in the corners of the shared mesh, so it must be read before the
            // next decal is lit.
            decal.ApplyLights(*lights, &at);
            zCMesh* mesh = zCDecal::GetMesh(twoSided);
            for (int p = 0; p < mesh->numPoly; p++)
                for (int k = 0; k < mesh->polyList[p]->polyNumVert; k++) {
                    const zTRGBA c = mesh->polyList[p]->feature[k]->lightDyn;
                    EXPECT_EQ(c.r, 200);
                    EXPECT_EQ(c.alpha, 255) << "two-sided " << twoSided << ", lights " << lights->GetNumInArray();
                }
        }
    light->Release();
}

TEST_F(Decal, TheTextFormWritesAndReadsItsLines)
{
    zCDecal decal;
    // Floats are written without trailing zeros but keep their point: 25 becomes "25." and 0
    // becomes "0.".
    EXPECT_EQ(decal.GetPropertyText(),
              "zCDecal ()\n{\ndecalDim (25. 25.)\ndecalOffset (0. 0.)\ndecal2Sided (0)\n"
              "decalAlphaFunc (" + zCRenderer::AlphaFuncToString(decal.material.alphaFunc) + ")\n"
              "decalTexAniFPS (0.)\n}\n");

    struct zTCase {
        const char* line;
        float       dimX, dimY, offX;
        int         twoSided;
    } cases[] = {
        {"DECALDIM (7)", 7, 0, 0, 0},                           // a missing number is 0
        {"DECALDIM (1.5 2.5)", 1.5f, 2.5f, 0, 0},
        {"DECALOFFSET (3 4)", 25, 25, 3, 0},
        {"DECAL2SIDED (1)", 25, 25, 0, 1},
        {"DECALDIM ()", 0, 0, 0, 0},
        {"DECALDIM", 0, 0, 0, 0},
        {"SOMETHING (9 9)", 25, 25, 0, 0},
    };
    // A fresh decal per line, so columns the line doesn't touch must show the defaults 25, 25, 0
    // and 0. A known keyword without numbers, or even without brackets, sets zeros; an unknown one
    // changes nothing.
    for (const zTCase& c : cases) {
        zCDecal d;
        d.ParsePropertyLine(c.line);
        EXPECT_EQ(d.decalDim.x, c.dimX) << c.line;
        EXPECT_EQ(d.decalDim.y, c.dimY) << c.line;
        EXPECT_EQ(d.decalOffset.x, c.offX) << c.line;
        EXPECT_EQ(d.decal2Sided, c.twoSided) << c.line;
    }

    zCDecal parsed;
    // Mixes both line endings. The text gives frames per second and the controller holds frames
    // per millisecond: 20 / 1000 = 0.02.
    parsed.ParsePropertyText("{\r\ndecalDim (4 5)\r\ndecalTexAniFPS (20)\n}\ndecal2Sided (1)\n");
    EXPECT_EQ(parsed.decalDim.y, 5.0f);
    EXPECT_NEAR(parsed.material.texAniCtrl.aniFPS, 0.02f, 1e-7f);
    EXPECT_EQ(parsed.decal2Sided, 0);                           // after the closing brace
}

TEST_F(Decal, ReadingAFileKeepsToItsBlockThroughInnerBraces)
{
    zCDecal decal;
    // Braces are counted: the inner pair goes from depth 1 to 2 and back, so decalAlphaFunc is
    // still read. The last brace brings the depth to 0, and decal2Sided after it is left alone.
    ReadFrom(decal, "zCDecal ()\n{\ndecalDim (3 4)\n{\ndecalOffset (1 1)\n}\ndecalAlphaFunc (ADD)\n}\n"
                    "decal2Sided (1)\n");
    EXPECT_EQ(decal.decalDim.x, 3.0f);
    EXPECT_EQ(decal.decalOffset.x, 1.0f);
    EXPECT_EQ(decal.material.alphaFunc, zCRenderer::AlphaFuncFromString("ADD"));
    EXPECT_EQ(decal.decal2Sided, 0);

    // The recorder has to exist before the read to catch its message. Running out of file keeps
    // the values read so far and only logs the missing brace.
    zCLogRecorder log;
    zCDecal open;
    ReadFrom(open, "zCDecal ()\n{\ndecalDim (9 9)\n");           // no closing brace
    EXPECT_EQ(open.decalDim.x, 9.0f);
    EXPECT_TRUE(log.Contains("decal block ends without its closing brace"));
}

} // namespace
