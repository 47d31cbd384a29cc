// ============================================================================
//  zVobLight.h - the light vob and its settings
//
//  zCVobLightSettings is a plain record: colour, range, static or dynamic,
//  an optional lens flare, and two optional animations that step or blend
//  the range (factors of rangeBase) and the colour through frame lists at a
//  rate. Light presets hold the same record. zCVobLight places one in a
//  world: the static lighting takes the lights with lightStatic set, the
//  renderer's dynamic lights the others, animating each drawn light once per
//  rendered frame through DoAnimation.
//
//  Rates are kept in frames per millisecond and archived in frames per
//  second. The old text form (13 lines in braces) lives inside old text
//  worlds; ParsePropertyLine reads one upper-cased line of it.
// ============================================================================
#pragma once

#include "zColor.h"
#include "zTree.h"
#include "zVob.h"

class zCMaterial;

// Light quality (zCVobLightSettings::lightQuality)
enum {
    zVOBLIGHT_QUAL_HIGH        = 0,
    zVOBLIGHT_QUAL_MEDIUM      = 1,
    zVOBLIGHT_QUAL_LOW_FASTEST = 2,
};

// ----------------------------------------------------------------------------
//  zCVobLightSettings
// ----------------------------------------------------------------------------
struct zCVobLightSettings : zTBspLight {                        // range and lightStatic: the BSP reads them
    void            SetRange(float r, bool setBase);            // below 0: 0; rangeInv FLT_MAX at 0
    void            SetLensFlareFX(int n);                      // 0 .. s_numLensFlareFX, else ignored
    void            Archive(zCArchiver& arc);                   // range .. colorAniSmooth
    void            Unarchive(zCArchiver& arc);                 // bad values reported, fields kept
    zTEXT           GetPropertyText() const;                    // the 13-line text form
    void            ParsePropertyLine(const zTEXT& line);       // one upper-cased line; unknown lines: nothing

    // The archive texts of the two frame lists.
    zTEXT           GetRangeAniScaleText() const;               // "1 0.5 " (2 digits and a blank each)
    zTEXT           GetColorAniListText(char open, char close) const;   // grey "255 ", else "(r. g. b.) "
    void            SetRangeAniScaleText(const zTEXT& text);
    void            SetColorAniListText(const zTEXT& text, char open, char close);

    // The loaded lens-flare effects (zCVobLight::LoadLensFlareScript); 0 until then.
    static int      s_numLensFlareFX;

    // ---- the data, in this order, after lightStatic and range ----
    zCArray<float>  rangeAniScale;
    zCArray<zTRGBA> colorAniList;
    int             lensflareFXNo = 0;                          // 1-based; 0 none
    zTRGBA          color = {255, 255, 255, 255};
    float           rangeInv = 3.4028235e38f;
    int             lightQuality = zVOBLIGHT_QUAL_MEDIUM;
    float           rangeAniActFrame = 0.0f;
    float           rangeBase = 0.0f;
    float           rangeAniFPS = 0.0f;                         // frames per millisecond
    int             rangeAniSmooth = 1;
    float           colorAniActFrame = 0.0f;
    float           colorAniFPS = 0.0f;                         // frames per millisecond
    int             colorAniSmooth = 1;
};

// ----------------------------------------------------------------------------
//  zTLensFlare - one element of a lens-flare effect: a flare strung along the
//  line from the light's screen point through the screen centre, or a corona
//  on the light itself that fades when near
// ----------------------------------------------------------------------------
struct zTLensFlare {
    float           position = 0.0f;                            // flares: 0 at the light, 1 the centre, 2 mirrored
    float           size = 0.0f;                                // depth the 100-unit quad is drawn at; not > 0: not drawn
    int             minAlpha = -1;                              // coronas: least opacity when near; -1 marks a flare
    int             alpha = 0;                                  // opacity 0..255
    int             fadeDistance = 0;                           // coronas: camera depth below which it fades
    zCMaterial*     material = nullptr;                         // the effect list's reference; texture, ADD
};

// ----------------------------------------------------------------------------
//  zCVobLight
// ----------------------------------------------------------------------------
class zCVobLight : public zCVob {
    zCLASS_DECLARATION(zCVobLight)
public:
                    zCVobLight();                               // kind 1, collision off, visual shown
                    ~zCVobLight() override;                     // out of its world first

    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;        // boxes untouched
    void            WriteTextProps(zFILE& file, int passedOn) override;
    void            ReadTextProps(zFILE& file, int passedOn) override;   // one brace block

    // Range and boxes (the cube of the range); with refile and a world the
    // BSP files the light anew and its answer is returned, else 0.
    int             SetLightRange(float r, bool refile);
    void            DoAnimation();                              // one step at the frame clock's frame time

    // The packed colour (alpha 0) the lights give at a world position.
    static zTRGBA   SumLightColorAtPos(const zCArray<zCVobLight*>& lights, const zVEC3& position);

    // Fills in the world's and renderer's light and sound-vob calls; every
    // world does on construction.
    static void     InstallLevelVobCalls();

    // Light presets (zVobLightPreset.h). Applying copies the settings of the
    // first preset of exactly that name (case counts); the boxes, the BSP
    // filing and lightPresetInUse stay: SetLightRange refiles when needed.
    static void     LoadLightPresets();                         // engine start-up; a missing file keeps the list
    void            ApplyLightPreset(const zTEXT& name);        // empty or unknown name: nothing

    // Lens flares and coronas (zVobLight_LensFlare.cpp). Effects are numbered
    // from 1 in script order; every number outside 1 .. s_numLensFlareFX does
    // nothing. The effects, their materials and the two shared quads live
    // until ReleaseLensFlares.
    static void     LoadLensFlareScript();                      // engine start-up: "_intern\lensflare.txt" in DIR_MESHES
    static void     RenderLensFlare(int fxNo, zCVob* vob);      // over the vob, unless the way there is blocked
    static void     RenderLensFlareAtScreenPos(int fxNo, float x, float y);    // every element as a flare
    static void     SetLensFlareFXAlpha(int fxNo, int alpha);   // every element's opacity (0..255)
    static const zCArray<zTLensFlare>* GetLensFlareFX(int fxNo);    // null outside 1 .. count
    static void     ReleaseLensFlares();                        // effects, materials and quads; count 0

    zCVobLightSettings lightData;
    zTEXT           lightPresetInUse;                           // archived, not applied on reading
};
