// ============================================================================
//  zTexture.cpp - the texture base, loading by name and texture animation
// ============================================================================
#include "zTexture.h"

#include "zConfig.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zResourceFile.h"
#include "zRenderer.h"
#include "zResourceList.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

zCTexture*  zCTexture::s_texList = nullptr;
const zTEXT zCTexture::s_defaultTextureName = "DEFAULT.TGA";
int         zCTexture::s_frameCtr = 0;
bool        zCTexture::s_autoConvertData = false;
bool        (*zCTexture::s_frameExists)(const zTEXT&) = &zCTexture::FrameFileExists;

// ----------------------------------------------------------------------------
//  Life and the global list
// ----------------------------------------------------------------------------

zCTexture::zCTexture()
{
    // Unique among living textures until the creator renames it.
    name = zTEXT(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    zListLinkHead(s_texList, this);
}

zCTexture::~zCTexture()
{
    if (refCtr != 0)
        zLOG::Report(zERR_FATAL, 1000, "D:zMaterial(zCTexture::Destruktor): Reference-Ctr not zero !");
    if (isAnimated)
        ReleaseAniFrames();
    zListUnlink(s_texList, this);
    rndArray.FreeArray();
}

int zCTexture::Release()
{
    const int left = --refCtr;
    if (left == 0)
        delete this;
    return left;
}

// The first frame holds the creation reference of every other frame it
// reaches through its links (each frame is linked in exactly once).
void zCTexture::ReleaseAniFrames()
{
    std::vector<zCTexture*> frames;
    std::vector<zCTexture*> open{ this };
    while (!open.empty()) {
        zCTexture* tex = open.back();
        open.pop_back();
        for (zCTexture* link : tex->aniNext) {
            if (link && link != this && std::find(frames.begin(), frames.end(), link) == frames.end()) {
                frames.push_back(link);
                open.push_back(link);
            }
        }
    }
    for (zCTexture* frame : frames)
        for (int c = 0; c < zTEX_ANI_CHANNELS; ++c)
            frame->aniNext[c] = frame->aniPrev[c] = nullptr;
    for (int c = 0; c < zTEX_ANI_CHANNELS; ++c)
        aniNext[c] = nullptr;
    for (zCTexture* frame : frames)
        frame->Release();
}

zCTexture* zCTexture::SearchName(const zTEXT& text)
{
    return zListFind(s_texList, [&text](const zCTexture& tex) { return tex.name == text; });
}

int zCTexture::GetNumTextures()
{
    return zListCount(s_texList);
}

// ----------------------------------------------------------------------------
//  Loading
// ----------------------------------------------------------------------------

zTEXT zCTexture::GetKeyName(const zTEXT& text)
{
    return zResourceWithoutExt(zResourceWithoutDir(text)) + ".TGA";
}

zCTexture* zCTexture::LoadSingle(zTEXT& text)
{
    if (text.empty())
        return nullptr;
    text.ToUpper();
    zCTexture* tex = zrenderer ? zrenderer->CreateTexture() : nullptr;
    if (!tex)
        return nullptr;
    tex->name = GetKeyName(text);
    tex->LoadData();
    return tex;
}

bool zCTexture::FrameFileExists(const zTEXT& candidate)
{
    if (!zrenderer)
        return false;
    zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
    if (zResourceMakeFile(zSTR_EMPTY)->Exists(candidate + zrenderer->GetTextureFileExt()))
        return true;
    // A frame that is not compiled yet is found by its source whatever the
    // switch says: the renderer compiles any texture it loads from its
    // source, and data without compiled frames (a fresh installation) would
    // otherwise show only the first frame of every animation for ever.
    zconfig.ChangeDir(zDIR_TEX);
    return zResourceMakeFile(zSTR_EMPTY)->SearchFile(candidate + ".*") == 0;
}

namespace {

// The name taken apart at its underscores: the base words and, per
// animation word, its pattern ("_" or "_" + its letter).
struct zTAniName {
    zTEXT               base;
    std::vector<zTEXT>  patterns;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

zTAniName SplitAniName(const zTEXT& text)
{
    zTAniName result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('_', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view word = std::string_view(text).substr(start, end - start);
        if (word.empty())
            break;
        if (IsDigit(word[0]))
            result.patterns.push_back("_");
        else if (word.size() > 1 && IsDigit(word[1]))
            result.patterns.push_back(zTEXT("_") + word[0]);
        else
            result.base += zTEXT(word) + "_";
        start = end + 1;
    }
    if (!result.base.empty())
        result.base.pop_back();
    return result;
}

zTEXT CandidateName(const zTAniName& ani, const std::vector<int>& counters)
{
    zTEXT candidate = ani.base;
    for (size_t i = 0; i < ani.patterns.size(); ++i)
        candidate += ani.patterns[i] + zTEXT(counters[i]);
    return candidate;
}

// The odometer search: the last part turns fastest, a failing candidate
// either ends the search (empty row) or starts the next row, which the
// second-to-last part counts. Returns the first frame, or null.
zCTexture* SearchAniFrames(const zTAniName& ani)
{
    const int parts = static_cast<int>(ani.patterns.size());
    const int last = parts - 1;
    std::vector<int> counters(parts, 0);
    zCTexture* first = nullptr;
    zCTexture* prevFrame = nullptr;      // found just before, in this row
    zCTexture* rowFirst = nullptr;       // first frame of the current row
    zCTexture* prevRowFirst = nullptr;   // first frame of the previous row
    for (;;) {
        const zTEXT candidate = CandidateName(ani, counters);
        if (zCTexture::s_frameExists(candidate)) {
            zTEXT frameName = candidate + ".tga";
            zCTexture* frame = zCTexture::LoadSingle(frameName);
            if (!frame)
                break;
            if (!first) {
                first = frame;
                rowFirst = frame;
            } else if (!rowFirst) {
                prevRowFirst->LinkAniFrame(last - 1, frame);
                rowFirst = frame;
            } else {
                prevFrame->LinkAniFrame(last, frame);
            }
            prevFrame = frame;
            ++counters[last];
            continue;
        }
        if (!rowFirst || last == 0)
            break;
        counters[last] = 0;
        ++counters[last - 1];
        prevRowFirst = rowFirst;
        rowFirst = nullptr;
        prevFrame = nullptr;
    }
    return first;
}

} // namespace

zCTexture* zCTexture::Load(const zTEXT& text)
{
    if (text.empty())
        return nullptr;
    if (zCTexture* found = SearchName(GetKeyName(text))) {
        ++found->refCtr;
        return found;
    }

    zTEXT single = text;
    const zTAniName ani = SplitAniName(text);
    if (ani.patterns.empty())
        return LoadSingle(single);
    if (ani.patterns.size() > zTEX_ANI_CHANNELS) {
        zLOG::Report(zERR_WARN, 1000, "D: zTexture(zCTexture::Load): more than 3 animation parts, loaded as one texture: " + text);
        return LoadSingle(single);
    }

    zCTexture* first = SearchAniFrames(ani);
    if (!first)
        return LoadSingle(single);
    first->isAnimated = 1;
    for (int c = 0; c < zTEX_ANI_CHANNELS; ++c) {
        int count = 0;
        for (zCTexture* t = first; t && c < static_cast<int>(ani.patterns.size()); t = t->aniNext[c])
            ++count;
        first->numAniFrames[c] = count;
    }
    return first;
}

// ----------------------------------------------------------------------------
//  Animation and lightmaps
// ----------------------------------------------------------------------------

zCTexture* zCTexture::GetAniTexture()
{
    if (!isAnimated)
        return this;
    zCTexture* t = this;
    for (int c = 0; c < zTEX_ANI_CHANNELS; ++c) {
        if (numAniFrames[c] == 0)
            continue;
        for (int step = 0; step < actAniFrame[c] && t->aniNext[c]; ++step)
            t = t->aniNext[c];
    }
    return t;
}

void zCTexture::LinkAniFrame(int channel, zCTexture* frame)
{
    aniNext[channel] = frame;
    frame->aniPrev[channel] = this;
    frame->aniNext[channel] = nullptr;
}

void zCTexture::SetLightmapMapping(const zVEC3& origin, const zVEC3& a, const zVEC3& b)
{
    lmOrigin = origin;
    lmAxisT = a * (1.0f / a.LengthSquared());
    lmAxisS = b * (1.0f / b.LengthSquared());
}

void zCTexAniControl::AdvanceAni(zCTexture* texture)
{
    if (aniFPS == 0.0f || !texture)
        return;
    if (frameCtr == zCTexture::s_frameCtr)
        return;
    frameCtr = zCTexture::s_frameCtr;
    const int frames = texture->numAniFrames[aniChannel];
    if (frames <= 0)
        return;
    actFrame += zframeClock.frameTimeFloat * aniFPS;
    if (bOneShotAni) {
        if (static_cast<int>(actFrame) > frames - 1)
            actFrame = static_cast<float>(frames - 1);
    } else {
        while (static_cast<int>(actFrame) > frames - 1)
            actFrame -= static_cast<float>(frames);
    }
    texture->actAniFrame[aniChannel] = static_cast<int>(actFrame);
}
