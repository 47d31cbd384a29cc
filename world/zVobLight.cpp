// ============================================================================
//  zVobLight.cpp - light vobs: range, animation, summed colour, archive and
//  text forms
// ============================================================================
#include "zVobLight.h"

#include "zArchiver.h"
#include "zBSP.h"
#include "zDisk.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zVobArchiveCheck.h"
#include "zVobSound.h"
#include "zWorld.h"
#include "zWorldServices.h"

#include <algorithm>
#include <cmath>

// Moves a light's settings between the archive entries, an older text block in braces, and the
// live record that lighting and drawing read. Both readers send the range through SetRange, which
// keeps its inverse in step, and the two frame lists through the same text parsers. DoAnimation
// steps a position through each list, writes the result into range or colour, and moves the
// position on by the frame time. The world, the renderer and the polygons reach lights through
// function slots, so InstallLevelVobCalls has to run before they use them.
zCLASS_DEFINITION(zCVobLight)

int zCVobLightSettings::s_numLensFlareFX = 0;

namespace {

// Has to be finite: at range 0 a position exactly on the light multiplies length 0 by this and
// gets 0, where infinity would give NaN.
constexpr float kNoRangeInv = 3.4028235e38f;
// The order must match the zVOBLIGHT_QUAL values, 0 to 2; Unarchive passes their count as a plain
// 3, so a new choice has to change there as well.
const char* const kQualityChoices = "HIGH;MEDIUM;LOW_FASTEST";
const char* const kWhere = "zCVobLightSettings::Unarchive";

// Nearest integer, ties to even (the FPU's default rounding).
int RoundEven(float value)
{
    return int(std::nearbyint(value));
}

// One animation step's frame index: the position wrapped into 0 .. n. A
// position no number can reach (NaN, infinite) starts over at 0.
int FrameIndex(float& frame, int n)
{
    if (!std::isfinite(frame) || frame < 0.0f)
        frame = 0.0f;
    int k = int(std::floor(frame));
    // A list can be replaced by a shorter one while the position stays: 5.25 in 3 frames becomes
    // 2.25, index 2.
    if (k >= n) {
        frame = std::fmod(frame, float(n));
        k = int(std::floor(frame));
    }
    return k >= 0 && k < n ? k : 0;
}

// Advances a frame position by the frame time and wraps it below n frames.
void AdvanceFrame(float& frame, float fps, int n)
{
    // The rate is in frames per millisecond, so 0.01 (10 per second) over a 20 ms frame adds 0.2.
    frame += zframeClock.frameTimeFloat * fps;
    if (!std::isfinite(frame)) {
        frame = 0.0f;
        return;
    }
    // One subtraction usually; fmod where a huge step would make the loop long.
    if (std::floor(frame) >= float(n) * 4.0f)
        frame = std::fmod(frame, float(n));
    while (std::floor(frame) >= float(n))
        frame -= float(n);
}

// w runs from 0 to 255 while the shift divides by 256, so going from 0 to 255 at w 255 gives 254.
// The difference is taken in int because it is negative when d is darker.
uint8_t BlendByte(uint8_t c, uint8_t d, int w)
{
    return uint8_t(c + ((int(d) - int(c)) * w >> 8));
}

// A rate of frames per second as read: finite, else the old value stays.
bool RateOk(float fps, const char* name)
{
    if (std::isfinite(fps))
        return true;
    zReportBadEntry(kWhere, name, "is not a finite number");
    return false;
}

zTEXT Line(const char* name, const zTEXT& value)
{
    return zTEXT(" ") + name + " (" + value + ")\n";
}

// The text between the first "(" and the next ")"; the rest of the line
// without ")".
zTEXT ValueOf(const zTEXT& line)
{
    const size_t open = line.find('(');
    if (open == zTEXT::npos)
        return zTEXT();
    const size_t close = line.find(')', open + 1);
    return zTEXT(line.substr(open + 1, close == zTEXT::npos ? zTEXT::npos : close - open - 1));
}

} // namespace

// ----------------------------------------------------------------------------
//  zCVobLightSettings
// ----------------------------------------------------------------------------

void zCVobLightSettings::SetRange(float r, bool setBase)
{
    if (!(r >= 0.0f))                                           // negative and NaN alike
        r = 0.0f;
    range = r;
    // Has to change together with range: SumLightColorAtPos multiplies the distance by it instead
    // of dividing.
    rangeInv = r == 0.0f ? kNoRangeInv : 1.0f / r;
    // Animation steps pass false. If a scaled range became the base, a factor of 0.5 would shrink
    // 1000 to 500, then 250, and so on.
    if (setBase)
        rangeBase = r;
}

// The limit is 0 until effects are loaded, so before that a light can take no flare but 0, and any
// other number leaves the old one.
void zCVobLightSettings::SetLensFlareFX(int n)
{
    if (n >= 0 && n <= s_numLensFlareFX)
        lensflareFXNo = n;
}

zTEXT zCVobLightSettings::GetRangeAniScaleText() const
{
    zTEXT text;
    for (int i = 0; i < rangeAniScale.GetNumInArray(); ++i)
        text += zTEXT(rangeAniScale[i], 2) + " ";
    return text;
}

zTEXT zCVobLightSettings::GetColorAniListText(char open, char close) const
{
    zTEXT text;
    for (int i = 0; i < colorAniList.GetNumInArray(); ++i) {
        const zTRGBA& c = colorAniList[i];
        // A grey goes out as one number and a colour as a bracketed triple; alpha is left out, and
        // SetColorAniListText puts 255 back.
        if (c.r == c.g && c.g == c.b)
            text += zTEXT(int(c.r)) + " ";
        else
            text += zTEXT(open) + c.ToTextRGB() + zTEXT(close) + " ";
    }
    return text;
}

void zCVobLightSettings::SetRangeAniScaleText(const zTEXT& text)
{
    // An empty text leaves the list empty, which makes DoAnimation skip the range. The frame
    // position is not reset here; FrameIndex wraps it if it no longer fits.
    rangeAniScale.numInArray = 0;
    for (int i = 1;; ++i) {
        const zTEXT word = text.GetWord(i, " ");
        if (word.empty())
            break;
        const float factor = word.ToFloat();
        rangeAniScale.Append(std::isfinite(factor) ? factor : 0.0f);
    }
}

void zCVobLightSettings::SetColorAniListText(const zTEXT& text, char open, char close)
{
    colorAniList.numInArray = 0;
    const zTEXT openText(open);
    const zTEXT closeSplit = zTEXT(close) + " ";
    for (int i = 1;; ++i) {
        zTEXT word = text.GetWord(i, " ");
        if (word.empty())
            break;
        // A triple covers three words. In "(255. 128. 0.) 64" they are "(255.", "128." and "0.)";
        // skipping two below and one in the loop header brings i from 1 to 4, the grey 64.
        const size_t at = word.find(open);
        if (at != zTEXT::npos) {
            // A triple: "(r" "g" "b)".
            const int r = zTEXT(word.substr(at + 1)).ToInt();
            const int g = text.GetWord(i + 1, " ").ToInt();
            const int b = text.GetWord(i + 2, " ").GetWord(1, closeSplit).ToInt();
            colorAniList.Append(zTRGBA{uint8_t(r), uint8_t(g), uint8_t(b), 255});
            i += 2;
        } else if ((word[0] >= '0' && word[0] <= '9') || word[0] == '.') {
            const uint8_t grey = uint8_t(word.ToInt());
            colorAniList.Append(zTRGBA{grey, grey, grey, 255});
        }
    }
}

void zCVobLightSettings::Archive(zCArchiver& arc)
{
    arc.WriteFloat("range", range);
    arc.WriteColor("color", color);
    arc.WriteBool("lightStatic", lightStatic);
    arc.WriteEnum("lightQuality", kQualityChoices, lightQuality);
    arc.WriteWord("lensflareFXNo", uint16_t(lensflareFXNo));
    arc.WriteGroupBegin("LightAnimation");
    arc.WriteString("rangeAniScale", GetRangeAniScaleText());
    arc.WriteFloat("rangeAniFPS", rangeAniFPS * 1000.0f);
    arc.WriteBool("rangeAniSmooth", rangeAniSmooth);
    arc.WriteString("colorAniList", GetColorAniListText('(', ')'));
    arc.WriteFloat("colorAniFPS", colorAniFPS * 1000.0f);
    arc.WriteBool("colorAniSmooth", colorAniSmooth);
    arc.WriteGroupEnd("LightAnimation");
}

void zCVobLightSettings::Unarchive(zCArchiver& arc)
{
    float r = range;
    zReadCheckedFloat(arc, "range", r, kWhere, true);
    SetRange(r, true);
    arc.ReadColor("color", color);
    lightStatic = arc.ReadBool("lightStatic") ? 1 : 0;
    zReadCheckedEnum(arc, "lightQuality", lightQuality, 3, kWhere);
    const int flare = arc.ReadWord("lensflareFXNo");
    // This test just reports; the refusal is in SetLensFlareFX, which has the same upper limit and
    // keeps the old number.
    if (flare > s_numLensFlareFX)
        zReportBadEntry(kWhere, "lensflareFXNo", "names no loaded lens flare (" + zTEXT(flare) + ")");
    SetLensFlareFX(flare);

    SetRangeAniScaleText(arc.ReadString("rangeAniScale"));
    float fps = arc.ReadFloat("rangeAniFPS");
    if (RateOk(fps, "rangeAniFPS"))
        rangeAniFPS = fps * 0.001f;
    rangeAniActFrame = 0.0f;
    rangeAniSmooth = arc.ReadBool("rangeAniSmooth") ? 1 : 0;
    SetColorAniListText(arc.ReadString("colorAniList"), '(', ')');
    fps = arc.ReadFloat("colorAniFPS");
    if (RateOk(fps, "colorAniFPS"))
        colorAniFPS = fps * 0.001f;
    colorAniActFrame = 0.0f;
    colorAniSmooth = arc.ReadBool("colorAniSmooth") ? 1 : 0;
}

zTEXT zCVobLightSettings::GetPropertyText() const
{
    // Each name, once upper-cased, has to contain the keyword ParsePropertyLine looks for, as
    // lightQual does LIGHTQUAL, or its value is lost on reading.
    zTEXT text = "{\n";
    text += Line("range", zTEXT(range, 9));
    text += Line("colorRGBA", color.ToText());
    text += Line("lightStatic", zTEXT(lightStatic));
    text += Line("lightQual", zTEXT(lightQuality));
    text += Line("lensflareFX", zTEXT(lensflareFXNo));
    text += Line("rangeAniScale", GetRangeAniScaleText());
    text += Line("rangeAniFPS", zTEXT(rangeAniFPS * 1000.0f, 9));
    text += Line("rangeAniSmooth", zTEXT(rangeAniSmooth));
    // Square brackets, because ValueOf stops at the first ")" and would cut a list of round
    // triples after the first colour.
    text += Line("colorAniList", GetColorAniListText('[', ']'));
    text += Line("colorAniFPS", zTEXT(colorAniFPS * 1000.0f, 9));
    text += Line("colorAniSmooth", zTEXT(colorAniSmooth));
    text += "}\n";
    return text;
}

void zCVobLightSettings::ParsePropertyLine(const zTEXT& line)
{
    if (line.find('(') == zTEXT::npos)
        return;
    const zTEXT value = ValueOf(line);
    const auto has = [&line](const char* keyword) { return line.Search(keyword) >= 0; };
    // Longer keywords first: "RANGE" is part of three others.
    if (has("RANGEANISCALE")) {
        SetRangeAniScaleText(value);
    } else if (has("RANGEANIFPS")) {
        const float fps = value.ToFloat();
        rangeAniFPS = std::isfinite(fps) ? fps * 0.001f : 0.0f;
        rangeAniActFrame = 0.0f;
    } else if (has("RANGEANISMOOTH")) {
        rangeAniSmooth = value.ToInt();
    } else if (has("COLORANILIST")) {
        SetColorAniListText(value, '[', ']');
    } else if (has("COLORANIFPS")) {
        const float fps = value.ToFloat();
        colorAniFPS = std::isfinite(fps) ? fps * 0.001f : 0.0f;
        colorAniActFrame = 0.0f;
    } else if (has("COLORANISMOOTH")) {
        colorAniSmooth = value.ToInt();
    } else if (has("LIGHTSTATIC")) {
        lightStatic = value.ToInt();
    } else if (has("LIGHTQUAL")) {
        lightQuality = value.ToInt();
    } else if (has("LENSFLAREFX")) {
        SetLensFlareFX(value.ToInt());
    } else if (has("RANGE")) {
        SetRange(value.ToFloat(), true);
    } else if (has("COLORRGBA")) {
        color.SetByText(value);
    }
}

// ----------------------------------------------------------------------------
//  zCVobLight
// ----------------------------------------------------------------------------

zCVobLight::zCVobLight()
{
    vobType = zVOB_TYPE_LIGHT;
    // The BSP reads range and lightStatic through this pointer into the vob itself, so it is valid
    // no longer than the vob.
    bspLight = &lightData;
    SetStaticCollision(false);
    SetDynamicCollision(false);
    showVisual = 1;
}

zCVobLight::~zCVobLight()
{
    // Has to happen here: lightData is destroyed before the base destructor runs, and a light
    // still filed by then would leave bspLight pointing at a dead record.
    DetachFromWorld();
}

int zCVobLight::SetLightRange(float r, bool refile)
{
    // refile also decides whether r becomes rangeBase, so DoAnimation has to pass false to keep
    // its base.
    lightData.SetRange(r, refile);
    const float e = lightData.range;
    bbox3DLocal.mins = zVEC3(-e, -e, -e);
    bbox3DLocal.maxs = zVEC3(e, e, e);
    bbox3DLocal.Transform(trafoOSToWS, bbox3DWS);
    if (!refile || !homeWorld) {
        zCBspTree::VobBoxChanged(this);
        return 0;
    }
    homeWorld->GetBspTree().RefileVob(this);
    return 1;
}

void zCVobLight::DoAnimation()
{
    zCVobLightSettings& s = lightData;
    const int nRange = s.rangeAniScale.GetNumInArray();
    if (s.rangeAniFPS > 0.0f && nRange > 0) {
        const int k = FrameIndex(s.rangeAniActFrame, nRange);
        float scale = s.rangeAniScale[k];
        // The last frame blends towards the first. With factors 1 and 0.5 and base 1000, position
        // 0.25 gives 0.875 and a range of 875; position 1.5 gives 0.75 and 750.
        if (s.rangeAniSmooth)
            scale += (s.rangeAniScale[k + 1 == nRange ? 0 : k + 1] - scale) * (s.rangeAniActFrame - float(k));
        SetLightRange(scale * s.rangeBase, false);
        AdvanceFrame(s.rangeAniActFrame, s.rangeAniFPS, nRange);
    }
    const int nColor = s.colorAniList.GetNumInArray();
    if (s.colorAniFPS > 0.0f && nColor > 0) {
        const int k = FrameIndex(s.colorAniActFrame, nColor);
        zTRGBA c = s.colorAniList[k];
        if (s.colorAniSmooth) {
            const int w = RoundEven((s.colorAniActFrame - float(k)) * 255.0f);
            const zTRGBA& d = s.colorAniList[k + 1 == nColor ? 0 : k + 1];
            c.r = BlendByte(c.r, d.r, w);
            c.g = BlendByte(c.g, d.g, w);
            c.b = BlendByte(c.b, d.b, w);
        }
        s.color = c;
        AdvanceFrame(s.colorAniActFrame, s.colorAniFPS, nColor);
    }
}

zTRGBA zCVobLight::SumLightColorAtPos(const zCArray<zCVobLight*>& lights, const zVEC3& position)
{
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < lights.GetNumInArray(); ++i) {
        const zCVobLight* light = lights[i];
        const float length = GetApproxLength(light->GetWorldPosition() - position);
        // Skips lights out of reach, whose weight would turn negative and darken the sum; written
        // with ! so that a NaN distance is skipped too.
        if (!(length <= light->lightData.range))
            continue;
        // Falls from 255 at the light to 0 at its range: at 250 of 1000 it is 0.75 * 255 = 191.25,
        // so 191, and a red of 200 adds 200 * 191 >> 8 = 149.
        const int u = RoundEven((1.0f - length * light->lightData.rangeInv) * 255.0f);
        const zTRGBA& c = light->lightData.color;
        sum[0] += (c.r * u) >> 8;
        sum[1] += (c.g * u) >> 8;
        sum[2] += (c.b * u) >> 8;
    }
    return zTRGBA{uint8_t(std::min(sum[0], 255)), uint8_t(std::min(sum[1], 255)), uint8_t(std::min(sum[2], 255)), 0};
}

void zCVobLight::Archive(zCArchiver& arc)
{
    zCVob::Archive(arc);
    arc.WriteGroupBegin("VobLight");
    arc.WriteString("lightPresetInUse", lightPresetInUse);
    lightData.Archive(arc);
    arc.WriteGroupEnd("VobLight");
}

void zCVobLight::Unarchive(zCArchiver& arc)
{
    zCVob::Unarchive(arc);
    lightPresetInUse = arc.ReadString("lightPresetInUse");
    // Reading changes the range but neither the boxes nor the BSP filing; calling SetLightRange
    // with refile set, as ResetLightRange below does, brings them up to date.
    lightData.Unarchive(arc);
}

void zCVobLight::WriteTextProps(zFILE& file, int /*passedOn*/)
{
    file.Write(lightData.GetPropertyText());
}

void zCVobLight::ReadTextProps(zFILE& file, int /*passedOn*/)
{
    // Counts nested braces, so reading stops at the one closing the outermost block; property
    // lines of inner blocks are parsed too.
    int depth = 0;
    zTEXT line;
    for (;;) {
        file.Read(line);
        if (file.Eof())
            break;
        if (line.Search("{") >= 0) {
            ++depth;
        } else if (line.Search("}") >= 0) {
            if (--depth <= 0)
                break;
        } else {
            line.ToUpper();
            lightData.ParsePropertyLine(line);
        }
    }
}

// ----------------------------------------------------------------------------
//  The calls the world and the renderer make on lights and sound vobs
// ----------------------------------------------------------------------------

namespace {

// Kind codes can be set from outside data on any vob: only a real light or
// sound vob answers.
zCVobLight* AsLight(const zCVob* vob)
{
    return dynamic_cast<zCVobLight*>(const_cast<zCVob*>(vob));
}

zCVobSound* AsSound(zCVob* vob)
{
    return dynamic_cast<zCVobSound*>(vob);
}

} // namespace

void zCVobLight::InstallLevelVobCalls()
{
    // The lambdas capture nothing, so installing them again with each new world just puts the same
    // calls back.
    zlevelVobCalls.DoSoundUpdate = [](zCVob* v) { if (zCVobSound* s = AsSound(v)) s->DoSoundUpdate(); };
    zlevelVobCalls.StartSound = [](zCVob* v) { if (zCVobSound* s = AsSound(v)) s->StartSound(); };
    zlevelVobCalls.StopSound = [](zCVob* v) { if (zCVobSound* s = AsSound(v)) s->StopSound(); };
    zlevelVobCalls.ResetLightRange = [](zCVob* v) {
        // Setting the range to its own value is done for the rest of SetLightRange: new boxes,
        // rangeBase and, within a world, the BSP filing.
        if (zCVobLight* light = AsLight(v))
            light->SetLightRange(light->lightData.range, true);
    };
    zlevelVobCalls.AnimateLight = [](zCVob* v) { if (zCVobLight* light = AsLight(v)) light->DoAnimation(); };
    zlevelVobCalls.RenderLightFlare = [](zCVob* v) {
        zCVobLight* light = AsLight(v);
        if (light && light->lightData.lensflareFXNo > 0)
            RenderLensFlare(light->lightData.lensflareFXNo, light);
    };
    zCWorld::importedLightSetup = [](zCVob* v, float range) {
        if (zCVobLight* light = AsLight(v)) {
            light->lightData.lightStatic = 1;
            light->SetLightRange(range, false);
        }
    };

    zCPolygon::getLightHook = [](const zCBspVob* l, zTPolyLight& out) {
        const zCVobLight* light = AsLight(l->owner);
        if (!light) {
            // out is filled even for a vob that is no light: black with range 0, and the same
            // inverse SetRange gives for that range.
            out = zTPolyLight{zVEC3(0.0f), zTRGBA{0, 0, 0, 0}, 0.0f, kNoRangeInv, 0};
            return;
        }
        out.position = light->GetWorldPosition();
        out.color = light->lightData.color;
        out.range = light->lightData.range;
        out.rangeInv = light->lightData.rangeInv;
        out.lightQuality = light->lightData.lightQuality;
    };
}
