// ============================================================================
//  zRndGlide_Tex.h - Glide textures, their .3DF files and the texture cache
//
//  zCTex_RndGlide holds one whole mip chain in system memory in Glide's own
//  formats: read from a compiled .3DF file (converted from its .TGA source
//  when missing or of an old version), built from a texel array (lightmaps)
//  or read back from the lightmap binary. The texture cache (zrndTexCache)
//  makes it resident in the texture memory of unit 0 on demand.
//
//    zRndGlide_Tex.cpp       loading, the lightmap texels and their binary
//    zRndGlide_TexDraw.cpp   2D pictures, drawing into buffers, the lightmap pass
//    zRndGlide_3df.cpp       .3DF readers, TGA conversion, the tree walk
//    zRndGlide_TexCache.cpp  residency (Activate), statistics, the dump
//
//  A draw path selects a texture with Select(lod) and, after drawing,
//  records it with zCTex_RndGlide::SetCurrent; a repeated Select of the
//  current texture then costs one comparison.
// ============================================================================
#pragma once

#include "glide.h"
#include "txGlide3dfInfo.h"
#include "zTexture.h"

#include <cstdint>
#include <vector>

class zFILE;
class zCPolygon;

const int zGLIDE_LOD_NONE = 9;                          // "not resident" / "not requested"

class zCTex_RndGlide : public zCTexture {
public:
                    zCTex_RndGlide();                   // largest LOD 9, mean colour 255s
                    ~zCTex_RndGlide() override;         // ReleaseData, then the base
                    zCTex_RndGlide(const zCTex_RndGlide&) = delete;
    zCTex_RndGlide& operator=(const zCTex_RndGlide&) = delete;

    // zCTexture slots
    void            GetDimensions(int& w, int& h) override { w = width; h = height; }
    void            LoadData() override;                // Load(name) once
    void            ReleaseData() override;             // frees the texels; evicts when resident
    void            Draw(int x0, int y0, int x1, int y1) override;  // onto that back-buffer rectangle
    void            SetByArray(const void* texels, int width, int height, int type) override;
    int             LoadPortableBinary(zFILE& file) override;       // 1 read; 0 refused, left unloaded
    void            SavePortableBinary(zFILE& file) override;
    zTRGBA          GetMeanColor() override { return zTRGBA{meanRed, meanGreen, meanBlue, 255}; }
    int             GetChromakeyed() override { return chromaKeyed; }
    void            SetChromakeyed(int on) override { chromaKeyed = on; }

    // Loading
    void            Load(const zTEXT& name);            // compiled file first, else converted; DEFAULT.TGA fall-back
    void            Load3df(const zTEXT& name);         // in DIR_COMPILED_TEXTURES; one reconversion of an old version

    // Draws the texture into a 16-bit caller buffer through the back buffer:
    // shrunk to fit, enlarged only when allowed. 1 when read back.
    int             Draw(uint16_t* buffer, int width, int height, int bitsPerPixel, int stride, int allowEnlarge);

    // Texture memory (zRndGlide_TexCache.cpp)
    void            Activate();                         // resident at the requested LOD or better, selected on TMU 0
    void            Select(int lod);                    // requests lod (a Glide LOD number), then Activate
    static void     SetCurrent(zCTex_RndGlide* texture);    // what a draw path drew with last; null after untextured draws
    static zCTex_RndGlide* GetCurrent();

    // Per-texture facts the draw paths read
    int             GetLargestLod() const { return fileData.header.largeLod; }   // most detailed level
    int             GetSmallestLod() const { return fileData.header.smallLod; }
    int             IsResident() const { return texInfo.largeLod != zGLIDE_LOD_NONE; }

    // The data
    int             dataLoaded = 0;                     // texels in memory
    zFILE*          file = nullptr;                     // only during Load3df
    int             hasAlpha = 0;                       // from the .3DF trailer
    int             chromaKeyed = 0;                    // some texel is the key colour (0, 255, 255)
    uint8_t         meanRed = 255, meanGreen = 255, meanBlue = 255;
    int             lightmapFormat = 0;                 // 0 palettised, 1 intensity, 2 RGB 5-6-5
    int             width = 0, height = 0;              // texels of the largest level
    float           sScale = 0.0f, tScale = 0.0f;       // 256 for the longer side
    GrTexInfo       texInfo = {};                       // largeLod = resident largest LOD (9: not resident)
    Glide3dfInfo    fileData = {};                      // the whole chain; data is malloc'd

    // Cache bookkeeping (zRndGlide_TexCache.cpp)
    uint32_t        startAddress = 0;                   // first byte in TMU 0 texture memory
    uint32_t        residentSize = 0;                   // bytes of the resident levels
    uint32_t        lastUsed = 0;                       // cache frame of the last Activate
    int             fullDetail = 0;                     // always resident at its own largest LOD
    zCTex_RndGlide* cachePrev = nullptr;                // the resident list, by ascending address
    zCTex_RndGlide* cacheNext = nullptr;

private:
    void            DownloadTable();                    // NCC table 0 or the palette, by format
    void            DrawQuad(float x0, float y0, float x1, float y1);  // the whole texture, made resident
    bool            OpenHeader(const zTEXT& fileName, int& version);
    void            CloseFile();
    void            Fail3df(const zTEXT& text);         // Fatal report after closing and freeing
    void            SetScales();                        // from width and height
    bool            SetGeometry(int w, int h, int format, const char* caller, int level);  // one level; false: reported
    void            FreeTexels();                       // ReleaseData and an empty file-data record
};

// ---- .3DF files and TGA conversion (zRndGlide_3df.cpp) ---------------------------------------------
int         Read3dfHeader(zFILE& file, Glide3dfInfo& info, int& version);  // 1 valid; version stored after "3d"
int         Read3dfData(zFILE& file, Glide3dfInfo& info);                  // 1 table and texels read

struct zTRndGlide_3dfTrailer {                          // the 11 bytes after the texels
    int             chromaKeyed = 0;
    int             hasAlpha = 0;
    uint8_t         meanRed = 0, meanGreen = 0, meanBlue = 0;
};
int         Read3dfTrailer(zFILE& file, zTRndGlide_3dfTrailer& trailer);   // 1 all 11 bytes read
void        ConvertTgaTo3df(const zTEXT& sourcePath);                      // into DIR_COMPILED_TEXTURES
int         ConvertTextureTree();                                          // 0 when the directory cannot be searched
int         ConvertTextureTree(int& found);                                // also counts the sources seen
zTEXT       Get3dfName(const zTEXT& sourceName);                           // "A.B.TGA" -> "A.B.3DF"

// ---- The texture cache (zRndGlide_TexCache.cpp) ------------------------------------------------------
class zCGlideTexCache {
public:
    void            Init(uint32_t minAddress, uint32_t maxAddress, int megabytesPerTmu);  // the sentinel as only entry
    void            Shutdown();                         // forgets the list; the sentinel is released
    void            Dump();                             // "GRTEXSTAT": textures used in this frame
    void            ResetCounters();                    // the eight counters
    void            NextFrame() { ++frame; }

    // Integrity: every resident entry in order, inside the range, no overlap.
    int             CheckConsistency() const;

    // Space bookkeeping, used by Activate and ReleaseData.
    bool            BoundaryBetween(uint32_t from, uint32_t to) const;  // a 2 MB boundary X with from <= X <= to
    uint32_t        Gap(const zCTex_RndGlide* a, const zCTex_RndGlide* b) const;  // 0 across a boundary
    uint32_t        Tail() const;                       // above the last entry
    void            RecomputeLargest();                 // largest free block over all pairs and the tail
    void            RecomputeAll();                     // also the free total (after a flush)
    void            InsertAfter(zCTex_RndGlide* a, zCTex_RndGlide* t);
    void            Unlink(zCTex_RndGlide* t);          // also not resident; no longer current
    zCTex_RndGlide* FindPlace(uint32_t size, uint32_t& start) const;   // the entry to follow; null: no room
    zCTex_RndGlide* FindVictim(uint32_t size) const;    // exact or half-size by age; null: flush
    template <typename F>
    zCTex_RndGlide* OldestWhere(F fits, uint32_t& age) const;
    void            Replace(zCTex_RndGlide* victim, zCTex_RndGlide* t);
    bool            Flush(zCTex_RndGlide* t);           // false: larger than the whole range
    void            Touch(zCTex_RndGlide* t);           // bytes used once per frame, stamp

    // The gap after every entry, indexed by its start address (8-byte
    // slots) in a max tree: the largest gap and the first fit in address
    // order without walking the list.
    void            SetGapOf(zCTex_RndGlide* a);        // after a's successor changed
    void            SetSlot(uint32_t slot, uint32_t gap);
    uint32_t        SlotOf(const zCTex_RndGlide* t) const { return (t->startAddress - lowest) / GR_TEXTURE_ALIGN; }
    std::vector<uint32_t> gapTree;                      // 2 x leaves; node 1 the maximum
    std::vector<zCTex_RndGlide*> atSlot;                // the entry starting at each slot
    uint32_t        leaves = 0;
    uint32_t        sentinelGap = 0;                    // the sentinel shares slot 0 with a texture there

    zCTex_RndGlide* sentinel = nullptr;                 // "CacheTex 2000", first entry, never replaced
    zCTex_RndGlide* last = nullptr;                     // the highest entry
    uint32_t        lowest = 0, managed = 0;            // grTexMinAddress, highest - lowest
    uint32_t        freeTotal = 0, largestFree = 0;
    int             megabytesPerTmu = 2;
    uint32_t        frame = 0;
    int             requestedLod = zGLIDE_LOD_NONE;
    zCTex_RndGlide* current = nullptr;

    // Counters
    uint32_t        bytesUsed = 0, bytesDownloaded = 0, downloads = 0, binds = 0;
    uint32_t        placements = 0, replacements = 0, flushes = 0, refinements = 0;
};
extern zCGlideTexCache zrndTexCache;
