// ============================================================================
//  zMorphMeshProto_Cache.cpp - the compiled morph-mesh file (.mmb)
//
//      0xE000  empty
//      0xE020  u32 version 0, the name line; then the reference mesh as the
//              mesh cache writes it (0xB000 .. 0xB060) with the reference
//              positions (3 f32 each) inside the closing 0xB060
//      0xE010  u16 count; per animation the source stamp and its name line
//      0xE030  u16 count; the animation records
//
//  Chunks are dispatched on their ids, so any order reads; unknown ones are
//  skipped. The sources are compared only with ZAUTOCONVERTDATA. A file
//  whose animations name vertices outside the reference mesh is rejected.
// ============================================================================
#include "zMorphMesh.h"
#include "zModelProto.h"

#include "zCacheChunk.h"
#include "zConfig.h"
#include "zError.h"
#include "zFileBin.h"
#include "z3d.h"

#include <cmath>

namespace {

enum : uint16_t {
    zMMB_CHUNK_MAIN    = 0xE000,
    zMMB_CHUNK_SOURCES = 0xE010,
    zMMB_CHUNK_HEADER  = 0xE020,
    zMMB_CHUNK_ANILIST = 0xE030,
};

const uint32_t kMmbVersion = 0;

} // namespace

// ----------------------------------------------------------------------------
//  One animation record
// ----------------------------------------------------------------------------
void zCMorphAni::Save(zCFileBin& file) const
{
    file.BinWriteString(aniName);
    file.BinWriteFloat(blendInSpeed);
    file.BinWriteFloat(blendOutSpeed);
    file.BinWriteFloat(holdTime);
    file.BinWriteInt(layer);
    file.BinWriteFloat(speed);
    file.BinWrite(&flags, 1);
    file.BinWriteInt(numVert);
    file.BinWriteInt(numFrames);
    for (int32_t index : vertIndexList)
        file.BinWriteInt(index);
    for (float value : frameData)
        file.BinWriteFloat(value);
}

bool zCMorphAni::Load(zCChunkBody& body)
{
    aniName = body.GetString();
    blendInSpeed = body.Get<float>();
    blendOutSpeed = body.Get<float>();
    holdTime = body.Get<float>();
    layer = body.Get<int32_t>();
    speed = body.Get<float>();
    flags = body.Get<uint8_t>();
    numVert = body.Get<int32_t>();
    numFrames = body.Get<int32_t>();
    if (!body.ok || numVert < 0 || numFrames < 1)
        return false;
    const size_t values = size_t(numFrames) * size_t(numVert) * 3;
    if (size_t(numVert) * 4 + values * 4 > body.Left())
        return false;
    vertIndexList.resize(size_t(numVert));
    body.Read(vertIndexList.data(), size_t(numVert) * 4);
    frameData.resize(values);
    body.Read(frameData.data(), values * 4);
    return body.ok;
}

// ----------------------------------------------------------------------------
//  The file
// ----------------------------------------------------------------------------
void zCMorphMeshProto::SaveMMB(const zTEXT& fileName)
{
    zLOG::Report(zERR_INFO, 1000, "D: MORPH: Saving MorphMesh: " + fileName);
    zconfig.ChangeDir(zDIR_COMPILED_ANIMS);
    zCFileBin file;
    if (file.BinCreate(fileName) != 0)
        return;
    file.BinStartChunk(zMMB_CHUNK_MAIN);
    file.BinStartChunk(zMMB_CHUNK_HEADER);
    file.BinWriteDWord(kMmbVersion);
    file.BinWriteString(protoName);
    if (refMesh && refMesh->SaveMSHChunks(file))
        for (const zVEC3& p : refPositions) {                   // inside the mesh's closing chunk
            file.BinWriteFloat(p.x);
            file.BinWriteFloat(p.y);
            file.BinWriteFloat(p.z);
        }
    const uint16_t count = uint16_t(std::min<size_t>(aniList.size(), 0xFFFF));
    file.BinStartChunk(zMMB_CHUNK_SOURCES);
    zconfig.ChangeDir(zDIR_ANIMS);
    file.BinWriteWord(count);
    for (uint16_t i = 0; i < count; i++)
        file.BinWriteSourceFileStats(aniList[i]->ascName);
    file.BinStartChunk(zMMB_CHUNK_ANILIST);
    file.BinWriteWord(count);
    for (uint16_t i = 0; i < count; i++)
        aniList[i]->Save(file);
    file.BinClose();
}

int zCMorphMeshProto::LoadMMB(const zTEXT& fileName)
{
    zconfig.ChangeDir(zDIR_COMPILED_ANIMS);
    zCFileBin file;
    if (!file.BinOpen(fileName))
        return 0;
    zLOG::Report(zERR_INFO, 1000, "D: MORPH: Loading MorphMesh: " + fileName);
    while (file.BinHasMoreChunks()) {
        uint16_t id = 0;
        if (!zCacheNextChunk(file, id))
            return 0;
        switch (id) {
        case zMMB_CHUNK_HEADER: {
            if (file.BinReadDWord() != kMmbVersion || file.BinReadFailed())
                return 0;
            zTEXT name;
            file.BinReadString(name);
            if (file.BinReadFailed())
                return 0;
            protoName = name;
            SetRefMesh(nullptr);
            // The mesh's chunks follow this one; its reader stops behind the
            // header of the closing chunk, which also holds the positions.
            file.nextChunk = file.BinPos();
            zCMesh* mesh = new zCMesh;
            if (!mesh->LoadMSH(file)) {
                mesh->Release();
                return 0;
            }
            zCModelPrototype::SetModelLighting(mesh, true);     // as the export reader gave them
            mesh->SetStaticLight(zTRGBA{ 255, 255, 255, 255 });
            mesh->CopyStaticToDynamicLight();
            refMesh = mesh;
            refPositions.assign(size_t(mesh->numVert), zVEC3(0, 0, 0));
            for (zVEC3& p : refPositions) {
                p.x = file.BinReadFloat();
                p.y = file.BinReadFloat();
                p.z = file.BinReadFloat();
            }
            if (file.BinReadFailed())
                return 0;
            file.nextChunk = file.BinPos();
            continue;
        }
        case zMMB_CHUNK_ANILIST: {
            zCChunkBody body;
            if (!body.Load(file))
                return 0;
            const int count = body.Get<uint16_t>();
            DeleteAnis();
            aniList.reserve(size_t(count));
            for (int i = 0; i < count; i++) {
                zCMorphAni* ani = new zCMorphAni;
                aniList.push_back(ani);
                if (!ani->Load(body))
                    return 0;
            }
            break;
        }
        case zMMB_CHUNK_SOURCES:
            if (s_autoConvertData) {
                zconfig.ChangeDir(zDIR_ANIMS);
                const int count = file.BinReadWord();
                for (int i = 0; i < count && !file.BinReadFailed(); i++)
                    if (!file.BinReadCompareSrcFileStats())
                        return 0;
                if (file.BinReadFailed())
                    return 0;
            }
            break;
        default:
            break;
        }
        file.BinSeek(file.nextChunk);
    }
    // Every listed vertex must lie inside the reference mesh.
    if (!refMesh)
        return 0;
    for (zCMorphAni* ani : aniList)
        for (int32_t index : ani->vertIndexList)
            if (index < 0 || size_t(index) >= refPositions.size()) {
                zLOG::Report(zERR_WARN, 1000,
                             "D: MORPH: " + fileName + ": animation " + ani->aniName +
                                 " lists a vertex outside the reference mesh, rebuilding");
                return 0;
            }
    return 1;
}
