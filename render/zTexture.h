// ============================================================================
//  zTexture.h - the texture base and texture animation
//
//  zCTexture is the abstract base of every texture: counted, named, kept in
//  one global list and shared by name. The renderer makes the concrete
//  objects (zCRenderer::CreateTexture) and implements everything that touches
//  texel data; the base holds the list, the count, the name, the links that
//  chain the frames of an animated texture and the mapping of a lightmap.
//
//  An animated texture is one texture per frame, linked in up to three
//  channels. Only the first frame (what Load returns and materials hold) has
//  isAnimated set and carries actAniFrame / numAniFrames. The first frame
//  owns the creation reference of the others and releases them when it dies.
//
//  zCTexAniControl, embedded in every material, moves a channel's frame on
//  with the frame clock, at most once per value of s_frameCtr.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zColor.h"
#include "zString.h"
#include "zTree.h"

class zFILE;

class zCTexture {
public:
    enum { zTEX_ANI_CHANNELS = 3 };

                    zCTexture();                                // one reference; placeholder name; list head
    virtual         ~zCTexture();                               //  0 Fatal unless the count is 0; releases later frames

    // Virtual operations in slot order (1..11).
    virtual int     Release();                                  //  1 the count after the call; deleted at 0
    zCTexture*      AddRef() { ++refCtr; return this; }
    virtual void    GetDimensions(int& width, int& height) = 0; //  2 texels
    virtual void    LoadData() = 0;                             //  3 the texels of the named texture, when not loaded yet
    virtual void    ReleaseData() = 0;                          //  4 texels and texture memory freed
    virtual void    Draw(int x0, int y0, int x1, int y1) = 0;   //  5 as a 2D picture on that screen rectangle
    virtual void    SetByArray(const void* /*texels*/, int /*width*/, int /*height*/, int /*format*/) {}  //  6
    virtual int     LoadPortableBinary(zFILE& /*file*/) { return 1; }  //  7 0: refused, the caller rebuilds
    virtual void    SavePortableBinary(zFILE& /*file*/) {}      //  8
    virtual zTRGBA  GetMeanColor() { return zTRGBA{128, 128, 128, 255}; }   //  9
    virtual int     GetChromakeyed() { return 0; }              // 10
    virtual void    SetChromakeyed(int /*on*/) {}               // 11

    // Finding and loading by name. Load hands the caller one reference.
    static zCTexture* Load(const zTEXT& name);                  // shared by key, animated frames found; null for ""
    static zCTexture* LoadSingle(zTEXT& name);                  // upper-cases the caller's text; no list lookup
    static zCTexture* SearchName(const zTEXT& name);            // exact; adds no reference
    static int      GetNumTextures();
    static zTEXT    GetKeyName(const zTEXT& name);              // file name without directory and extension + ".TGA"

    // Animation and lightmaps
    zCTexture*      GetAniTexture();                            // the frame actAniFrame selects; itself when not animated
    void            LinkAniFrame(int channel, zCTexture* frame);
    void            SetLightmapMapping(const zVEC3& origin, const zVEC3& a, const zVEC3& b);  // T from a, S from b

    // Class-wide data
    static const zTEXT s_defaultTextureName;                    // "DEFAULT.TGA", the loader's stand-in for a missing file
    static int      s_frameCtr;                                 // counted up once per rendered frame
    static bool     s_autoConvertData;                          // ZAUTOCONVERTDATA: caches checked against their sources
    static bool     (*s_frameExists)(const zTEXT& candidate);   // does a frame file exist (tests replace it)
    static bool     FrameFileExists(const zTEXT& candidate);    // compiled, else its source below DIR_TEX

    // The data, in this order.
    zCTexture*      next = nullptr;                             // global list
    zCTexture*      prev = nullptr;
    int             refCtr = 1;
    int             rndLoadState = 0;                           // the renderer texture's two state words
    int             rndMemState = 0;
    zCTexture*      aniNext[zTEX_ANI_CHANNELS] = {};
    zCTexture*      aniPrev[zTEX_ANI_CHANNELS] = {};
    int             actAniFrame[zTEX_ANI_CHANNELS] = {};
    int             numAniFrames[zTEX_ANI_CHANNELS] = {};
    int             isAnimated = 0;
    zVEC3           lmOrigin;                                   // lightmaps: the world point at (0, 0)
    zVEC3           lmAxisS;                                    // s direction / its squared length
    zVEC3           lmAxisT;
    zCArray<void*>  rndArray;                                   // the renderer texture's own list
    zTEXT           name;

    static zCTexture* s_texList;                                // head of the global list

private:
    void            ReleaseAniFrames();
};

// Drives one channel of an animated texture (embedded in zCMaterial).
class zCTexAniControl {
public:
    void            AdvanceAni(zCTexture* texture);             // once per s_frameCtr value; wraps or holds

    int             aniChannel = 0;
    float           actFrame = 0.0f;
    float           aniFPS = 0.0f;                              // frames per millisecond
    int             frameCtr = -1;                              // s_frameCtr at the last advance
    int             bOneShotAni = 0;                            // hold the last frame instead of wrapping
};
