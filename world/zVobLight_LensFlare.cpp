// ============================================================================
//  zVobLight_LensFlare.cpp - lens flares and coronas
//
//  The effects come from the text script "_intern\lensflare.txt" in the mesh
//  directory, read once at start-up:
//
//      LENSFLARE TORCH_GLOW
//      {
//          *CORONA ("FLARE_GLOW.TGA" 400 40 180 900)  // texture size minAlpha alpha fadeDistance
//          *FLARE  ("FLARE_RING.TGA" 900 90 0.6)      // texture size alpha position
//      }
//
//  A block takes the next number only when it holds elements. Every element
//  gets a material of its own (the texture, white with the element's opacity,
//  added to the picture); two shared 100-unit quads, one for flares and one
//  for coronas, draw them all at screen positions.
// ============================================================================
#include "zVobLight.h"

#include "z3d.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zMaterial.h"
#include "zObjectFactory.h"
#include "zRenderer.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

typedef zCArray<zTLensFlare> zTLensFlareFX;

const char* const kScriptName = "lensflare.txt";
const char* const kScriptPath = "_intern\\lensflare.txt";
const char* const kWhere = "D: zVob(zCVobLight::LoadLensFlareScript): ";

// Near the far clip plane coronas fade out over this depth.
constexpr float kCoronaFarFade = 650.0f;

// The rays test 90 % of the way: the light's own fixture may stand in the rest.
constexpr float kOcclusionShare = 0.9f;

zCArray<zTLensFlareFX> s_lensFlareFX;
zCMesh* s_flareQuad = nullptr;
zCMesh* s_coronaQuad = nullptr;

void WarnScript(int lineNo, const zTEXT& text)
{
    zLOG::Report(zERR_WARN, 1000, zTEXT(kWhere) + kScriptName + " line " + zTEXT(lineNo) + ": " + text);
}

void ReleaseElements(zTLensFlareFX& fx)
{
    for (int i = 0; i < fx.GetNumInArray(); ++i)
        if (fx[i].material)
            fx[i].material->Release();
    fx.FreeArray();
}

zCMesh* MakeWhiteQuad()
{
    zCMesh* quad = zCMesh::MakeQuadMesh(false);
    const zTRGBA white = {255, 255, 255, 255};
    quad->SetStaticLight(white);
    quad->SetDynamicLight(white);
    return quad;
}

// ----------------------------------------------------------------------------
//  Reading the script
// ----------------------------------------------------------------------------

// A number word of an element line. Missing, not a number, or not finite:
// false, and the value reads as 0.
bool ReadFloatWord(const zTEXT& word, float& value)
{
    value = 0.0f;
    if (word.empty())
        return false;
    char* end = nullptr;
    const double d = strtod(word.c_str(), &end);
    if (end == word.c_str() || !std::isfinite(d) || std::fabs(d) > 3.0e38)
        return false;
    value = float(d);
    return *end == '\0';
}

bool ReadIntWord(const zTEXT& word, int& value)
{
    float f;
    const bool ok = ReadFloatWord(word, f) && f == std::floor(f) && std::fabs(f) < 2.0e9f;
    value = ok ? int(f) : word.ToInt();
    return ok;
}

// The element's texture: the text between the first two double quotes of
// its first word. Without them the word itself is taken, reported.
zTEXT TextureName(const zTEXT& word, int lineNo)
{
    const size_t open = word.find('"');
    const size_t close = open == zTEXT::npos ? zTEXT::npos : word.find('"', open + 1);
    if (close != zTEXT::npos)
        return zTEXT(word.substr(open + 1, close - open - 1));
    zTEXT bare;
    for (char c : word)
        if (c != '"')
            bare += c;
    WarnScript(lineNo, "texture name \"" + bare + "\" is not in double quotes");
    return bare;
}

// The text between the first "(" and the following ")". A line without
// them is reported: no "(" gives no arguments, no ")" the rest of the line.
zTEXT ArgumentText(const zTEXT& line, int lineNo)
{
    const size_t open = line.find('(');
    if (open == zTEXT::npos) {
        WarnScript(lineNo, "element without \"(\"; its values read as 0");
        return zTEXT();
    }
    const size_t close = line.find(')', open + 1);
    if (close == zTEXT::npos) {
        WarnScript(lineNo, "element without \")\"");
        return zTEXT(line.substr(open + 1));
    }
    return zTEXT(line.substr(open + 1, close - open - 1));
}

// An opacity outside 0..255 is reported and clamped.
int CheckedOpacity(int value, const char* what, int lineNo)
{
    if (value >= 0 && value <= 255)
        return value;
    const int clamped = std::clamp(value, 0, 255);
    WarnScript(lineNo, zTEXT(what) + " " + zTEXT(value) + " is outside 0..255; taken as " + zTEXT(clamped));
    return clamped;
}

zTLensFlare ReadElement(const zTEXT& line, int lineNo)
{
    static const zTEXT kNone;
    static const zTEXT kBlanks(" \t\r");
    const zTEXT args = ArgumentText(line, lineNo);
    const auto word = [&](int n) { return args.GetWord(n, kNone, kBlanks); };
    const bool flare = line.Search("*FLARE") >= 0;

    zTLensFlare e;
    zTEXT badWords;
    const auto note = [&](bool ok, const char* what) {
        if (!ok)
            badWords += zTEXT(badWords.empty() ? "" : ", ") + what;
    };
    zTEXT texture = TextureName(word(1), lineNo);
    note(ReadFloatWord(word(2), e.size), "size");
    if (flare) {
        note(ReadIntWord(word(3), e.alpha), "alpha");
        note(ReadFloatWord(word(4), e.position), "position");
        e.minAlpha = -1;
    } else {
        note(ReadIntWord(word(3), e.minAlpha), "minAlpha");
        note(ReadIntWord(word(4), e.alpha), "alpha");
        note(ReadIntWord(word(5), e.fadeDistance), "fadeDistance");
        e.minAlpha = CheckedOpacity(e.minAlpha, "minAlpha", lineNo);     // -1 would make it a flare
    }
    e.alpha = CheckedOpacity(e.alpha, "alpha", lineNo);
    if (!badWords.empty())
        WarnScript(lineNo, "missing or malformed " + badWords + "; read as the number they begin with, else 0");
    if (!(e.size > 0.0f))
        WarnScript(lineNo, "size " + zTEXT(e.size) + " is not above 0; the element is never drawn");

    e.material = new zCMaterial;
    e.material->SetTextureByName(texture);
    e.material->alphaFunc = zRND_ALPHA_FUNC_ADD;
    e.material->color = zTRGBA{255, 255, 255, uint8_t(e.alpha)};    // after the texture, which sets its mean
    return e;
}

// ----------------------------------------------------------------------------
//  Drawing
// ----------------------------------------------------------------------------

// The camera as it was; drawing at screen positions replaces its transforms.
class zCCameraKeeper {
public:
    explicit zCCameraKeeper(zCRenderCamera& cam)
        : cam(cam), matrix(cam.camMatrix), matrixInv(cam.camMatrixInv), eye(zCRenderCamera::activeCamPos) {}
    ~zCCameraKeeper()
    {
        cam.camMatrix = matrix;
        cam.camMatrixInv = matrixInv;
        zCRenderCamera::activeCamPos = eye;
        cam.BuildFrustumPlanes();
    }
                    zCCameraKeeper(const zCCameraKeeper&) = delete;
    zCCameraKeeper& operator=(const zCCameraKeeper&) = delete;

private:
    zCRenderCamera& cam;
    zMAT4           matrix, matrixInv;
    zVEC3           eye;
};

void DrawQuad(zCMesh* quad, zCMaterial* mat, float x, float y, float depth)
{
    quad->SetMaterial(mat);
    quad->RenderAtScreenPos(x, y, depth, true);
}

// The opacity of a corona seen at camera depth z (0 < z < farZ).
int CoronaAlpha(const zTLensFlare& e, float z, float farZ)
{
    int64_t a = e.alpha;
    if (!(z > float(e.fadeDistance))) {
        const int64_t zi = zFloatToIntRound(z);
        a = std::max<int64_t>(e.minAlpha, zi * e.alpha / e.fadeDistance);
    }
    if (farZ - z < kCoronaFarFade)
        a = zFloatToIntRound(float(a) * (farZ - z) / kCoronaFarFade);
    return int(a);
}

// True when the level or a vob lies within 90 % of the way from the camera
// to the vob. The vob, the camera's vob and the vob's parent never count.
bool LensFlareHidden(zCVob* vob, zCVob* camVob, const zVEC3& from, const zVEC3& to)
{
    zCWorld* world = camVob->homeWorld;
    if (!world)
        return false;
    zCArray<zCVob*> ignore;
    ignore.Append(vob);
    ignore.Append(camVob);
    zCVobTreeNode* parent = vob->vobTreeNode ? vob->vobTreeNode->GetParent() : nullptr;
    if (parent && parent->GetVob())
        ignore.Append(parent->GetVob());
    return world->RayTestAnyIgnoreList(from, (to - from) * kOcclusionShare, &ignore, zTRACERAY_IGNORE_MODELS) != 0;
}

// The effects and their materials; light vobs keep their numbers, which
// now name nothing.
void FreeLensFlareFX()
{
    for (int i = 0; i < s_lensFlareFX.GetNumInArray(); ++i)
        ReleaseElements(s_lensFlareFX[i]);
    s_lensFlareFX.FreeArray();
    zCVobLightSettings::s_numLensFlareFX = 0;
}

} // namespace

// ----------------------------------------------------------------------------
//  The effect list
// ----------------------------------------------------------------------------

void zCVobLight::LoadLensFlareScript()
{
    if (!s_flareQuad)
        s_flareQuad = MakeWhiteQuad();
    if (!s_coronaQuad)
        s_coronaQuad = MakeWhiteQuad();
    FreeLensFlareFX();

    // A program that configured no directories (tools, tests) reads from its
    // current one.
    if (!zconfig.GetDirPath(zDIR_MESHES).empty())
        zconfig.ChangeDir(zDIR_MESHES);
    std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(kScriptPath) : new zFILE_FILE(kScriptPath));
    if (!file || !file->Exists() || file->Open() != 0) {
        zLOG::Report(zERR_WARN, 1000, zTEXT(kWhere) + "File not found: " + kScriptName);
        return;
    }

    zTLensFlareFX current;
    zTEXT line;
    int lineNo = 0;
    while (!file->Eof()) {
        const long before = file->Pos();
        file->Read(line);
        if (line.empty() && file->Pos() == before)
            break;                                              // a read that moves nowhere: stop
        ++lineNo;
        line.ToUpper();
        if (line.Search("//") >= 0)
            continue;
        if (line.Search("LENSFLARE") >= 0)
            continue;                                           // an effect's header
        if (line.Search("*FLARE") >= 0 || line.Search("*CORONA") >= 0) {
            current.Append(ReadElement(line, lineNo));
        } else if (line.Search("}") >= 0) {
            if (current.GetNumInArray() > 0)
                s_lensFlareFX.Append(current);                  // the list owns the materials now
            current.FreeArray();
        }
    }
    file->Close();
    if (current.GetNumInArray() > 0) {
        WarnScript(lineNo, "the last effect has no closing \"}\" and is left out");
        ReleaseElements(current);
    }

    zCVobLightSettings::s_numLensFlareFX = s_lensFlareFX.GetNumInArray();
    zLOG::Info("D: Loading lensflare-script '" + zTEXT(kScriptName) + "' (" + zTEXT(s_lensFlareFX.GetNumInArray()) +
               " fx).");
}

const zCArray<zTLensFlare>* zCVobLight::GetLensFlareFX(int fxNo)
{
    if (fxNo < 1 || fxNo > s_lensFlareFX.GetNumInArray())
        return nullptr;
    return &s_lensFlareFX[fxNo - 1];
}

void zCVobLight::SetLensFlareFXAlpha(int fxNo, int alpha)
{
    const zTLensFlareFX* fx = GetLensFlareFX(fxNo);
    if (!fx)
        return;
    const uint8_t opacity = uint8_t(std::clamp(alpha, 0, 255));
    for (int i = 0; i < fx->GetNumInArray(); ++i)
        (*fx)[i].material->color.alpha = opacity;
}

void zCVobLight::ReleaseLensFlares()
{
    // The quads let go of the last material they drew with, then the list
    // of its own.
    if (s_flareQuad)
        s_flareQuad->Release();
    if (s_coronaQuad)
        s_coronaQuad->Release();
    s_flareQuad = s_coronaQuad = nullptr;
    FreeLensFlareFX();
}

// ----------------------------------------------------------------------------
//  Drawing
// ----------------------------------------------------------------------------

void zCVobLight::RenderLensFlare(int fxNo, zCVob* vob)
{
    const zTLensFlareFX* fx = GetLensFlareFX(fxNo);
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    // Without the camera's vob there is no eye in the world to look from.
    zCVob* camVob = cam ? cam->GetVob() : nullptr;
    if (!fx || !vob || !camVob || !zrenderer || !s_flareQuad)
        return;

    const zVEC3 lightPos = vob->GetWorldPosition();
    if (LensFlareHidden(vob, camVob, camVob->GetWorldPosition(), lightPos))
        return;
    const zCVobLight* light = vob->vobType == zVOB_TYPE_LIGHT ? dynamic_cast<const zCVobLight*>(vob) : nullptr;
    const zTRGBA color = light ? light->lightData.color : zTRGBA{255, 255, 255, 255};

    zCCameraKeeper keep(*cam);
    cam->MakeCurrent();
    const zVEC3 p = cam->camMatrix * lightPos;
    const float farZ = cam->GetFarClipZ();
    if (!(p.z > 0.0f) || !(p.z < farZ))
        return;
    const float sx = cam->vpCenterX + p.x / p.z * cam->projScale;
    const float sy = cam->vpCenterY - p.y / p.z * cam->projScale;
    if (!cam->IsInViewport(sx, sy))
        return;
    const float dx = cam->vpCenterX - sx, dy = cam->vpCenterY - sy;

    for (int i = 0; i < fx->GetNumInArray(); ++i) {
        const zTLensFlare& e = (*fx)[i];
        if (!(e.size > 0.0f))
            continue;                                           // at or behind the eye: nothing to see
        if (e.minAlpha == -1) {
            DrawQuad(s_flareQuad, e.material, sx + dx * e.position, sy + dy * e.position, e.size);
            continue;
        }
        s_coronaQuad->SetDynamicLight(color);
        e.material->color.alpha = uint8_t(CoronaAlpha(e, p.z, farZ));
        DrawQuad(s_coronaQuad, e.material, sx, sy, e.size);
    }
}

void zCVobLight::RenderLensFlareAtScreenPos(int fxNo, float x, float y)
{
    const zTLensFlareFX* fx = GetLensFlareFX(fxNo);
    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!fx || !cam || !zrenderer || !s_flareQuad || !cam->IsInViewport(x, y))
        return;
    zCCameraKeeper keep(*cam);
    const float dx = cam->vpCenterX - x, dy = cam->vpCenterY - y;
    // Coronas are drawn like flares; the script gives them no position, so
    // they sit on the point itself.
    for (int i = 0; i < fx->GetNumInArray(); ++i) {
        const zTLensFlare& e = (*fx)[i];
        if (e.size > 0.0f)
            DrawQuad(s_flareQuad, e.material, x + dx * e.position, y + dy * e.position, e.size);
    }
}
