// ============================================================================
//  zModelProto_Cache.cpp - the compiled model caches
//
//  .mdh  the node hierarchy    0xD100 nodes, boxes, root translation, checksum
//                              0xD110 source stamp of the hierarchy export
//  .mdm  the meshes            0xD000 version 0x0501, 0xD010 source stamp,
//                              0xD020 mesh node names, 0xD030 then the meshes,
//                              0xD040 checksum, count, then the soft skins
//  .man  one ani               0xA000, 0xA020 header, 0xA010 stamp and script
//                              line, 0xA030 events, 0xA090 node indices, samples
//
//  All live in DIR_COMPILED_ANIMS; the sources named in them are looked up
//  below DIR_ANIMS, and only while s_autoConvertData is on. A cache that
//  cannot be used (missing, other version, stale, damaged, another node
//  hierarchy) gives 0 and its source is read again.
// ============================================================================
#include "zModelProto.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zFileBin.h"
#include "zCacheChunk.h"
#include "zMeshSoftSkin.h"
#include "zMaterial.h"
#include "zModel.h"
#include "zPolygon.h"
#include "zResourceFile.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// The savers write these ids and the loaders branch on them. An id without a branch is skipped, so
// an extra chunk does no harm, but a changed layout under an existing id needs a new version
// number.
enum : uint16_t {
    zMDH_CHUNK_HIERARCHY = 0xD100,
    zMDH_CHUNK_SOURCE    = 0xD110,
    zMDM_CHUNK_HEADER    = 0xD000,
    zMDM_CHUNK_SOURCE    = 0xD010,
    zMDM_CHUNK_NODES     = 0xD020,
    zMDM_CHUNK_MESHES    = 0xD030,
    zMDM_CHUNK_SOFTSKINS = 0xD040,
    zMAN_CHUNK_ANI       = 0xA000,
    zMAN_CHUNK_SOURCE    = 0xA010,
    zMAN_CHUNK_HEADER    = 0xA020,
    zMAN_CHUNK_EVENTS    = 0xA030,
    zMAN_CHUNK_RAWDATA   = 0xA090,
};

// First value of the hierarchy chunk. LoadMDH refuses a file with another number before it reads
// any node.
const uint32_t kMdhVersion = 1;
// Must change together with the layout of the header, event or raw data chunk, since LoadMAN reads
// their fields by position and has no other sign of an older layout.
const uint16_t kManVersion = 9;
// Stands in the file for a node without a parent, so 65535 cannot serve as a parent index. Node
// counts and indices are 16 bits wide in the hierarchy chunk.
const uint16_t kNoParent   = 0xFFFF;
// Seven floats of four bytes: four for the rotation, three for the position.
const size_t   kSampleSize = 28;

// A sample in memory is the file's: rotation x, y, z, w, then position x, y,
// z, little-endian floats, nothing between.
static_assert(std::endian::native == std::endian::little);
// LoadMAN reads the whole sample array with one BinRead, while SaveMAN writes it float by float.
// If this fails to compile, the reading has to go field by field too.
static_assert(sizeof(zTMdl_AniSample) == kSampleSize && offsetof(zTMdl_AniSample, position) == 16 &&
              std::is_trivially_copyable_v<zTMdl_AniSample>);
static_assert(sizeof(zQUAT) == 16 && offsetof(zQUAT, w) == 12 && offsetof(zVEC3, z) == 8);

void WriteVec3(zCFileBin& file, const zVEC3& v)
{
    file.BinWriteFloat(v.x);
    file.BinWriteFloat(v.y);
    file.BinWriteFloat(v.z);
}

// 24 bytes, the lower corner first.
void WriteBox(zCFileBin& file, const zAABB3D& box)
{
    WriteVec3(file, box.mins);
    WriteVec3(file, box.maxs);
}

// The source check of a stamp chunk: only with the switch; the stamp is read
// at the current position.
bool SourceIsCurrent(zCFileBin& file)
{
    // With the switch off the stamp is not even read and the file position stays put. Callers
    // therefore go on by seeking to nextChunk instead of counting on where this function stops.
    if (!zCModelPrototype::s_autoConvertData)
        return true;
    // The cache is already open, so the change of directory affects only the lookup of the source.
    // It stays in force afterwards, which is why the functions here set their directory again
    // before they open or create a file.
    zconfig.ChangeDir(zDIR_ANIMS);
    return file.BinReadCompareSrcFileStats();
}

// A cache file made anew in DIR_COMPILED_ANIMS, announced as `what`.
bool CreateCache(zCFileBin& file, const char* what, const zTEXT& fileName)
{
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, zTEXT("D: MDL: Saving ") + what + ": " + fileName);
    zconfig.ChangeDir(zDIR_COMPILED_ANIMS);
    // BinCreate reports success with 0, whereas BinOpen reports it with a value other than 0.
    return file.BinCreate(fileName) == 0;
}

} // namespace

// While this is off, a cache is accepted without a look at its source, so an edited source has no
// effect as long as a usable cache exists.
bool zCModelPrototype::s_autoConvertData = false;

// Gives the materials of a mesh the fixed ambient and diffuse shares used for models. With
// namedOnly, materials with an empty name keep their values. A material shared by several polygons
// is set more than once, to the same values.
void zCModelPrototype::SetModelLighting(zCMesh* mesh, bool namedOnly)
{
    // The test of mesh inside the condition makes a null mesh a call without effect.
    for (int i = 0; mesh && i < mesh->numPoly; i++) {
        zCMaterial* mat = mesh->polyList[i] ? mesh->polyList[i]->material : nullptr;
        if (!mat || (namedOnly && mat->name.empty()))
            continue;
        mat->ambient = 0.4f;
        mat->diffuse = 0.6f;
    }
}

// Tells only that the file can be opened. Version, stamp and hierarchy are checked by the loaders,
// so a cache that exists may still be refused.
bool zCModelPrototype::CacheFileExists(const zTEXT& fileName)
{
    zconfig.ChangeDir(zDIR_COMPILED_ANIMS);
    zCFileBin file;
    return file.BinOpen(fileName) != 0;
}

// ----------------------------------------------------------------------------
//  Hierarchy
// ----------------------------------------------------------------------------
void zCModelPrototype::ClearHierarchy()
{
    // The successor is fetched first because e can no longer be read after the delete.
    for (zCModelTreeNode* e = meshTreeRoot.firstChild; e;) {
        zCModelTreeNode* following = e->next;
        delete e;
        e = following;
    }
    // The root entry is a member of the prototype and stays; only its link to the deleted children
    // is cut.
    meshTreeRoot.firstChild = nullptr;
    // The nodes themselves are freed through nodeList, in which LoadMDH enters each node once,
    // whatever its place in the tree.
    for (int i = 0; i < nodeList.numInArray; ++i)
        delete nodeList[i];
    nodeList.numInArray = 0;
    ReleaseMeshSoftSkins();                                     // their weights name the nodes gone
    nodeListChecksum = 0;
    bbox3D.InitEmpty();
    bbox3DCollDet.InitEmpty();
    rootNodeTrans = zVEC3(0, 0, 0);
}

// Writes the nodes in the order of nodeList. That order is part of the format: parent indices
// here, node indices in the anis and the soft skins' weights all count along it.
void zCModelPrototype::SaveMDH()
{
    const zTEXT fileName = modelProtoName + ".mdh";
    zCFileBin file;
    if (!CreateCache(file, "Model-Hierarchy", fileName))
        return;
    file.BinStartChunk(zMDH_CHUNK_HIERARCHY);
    file.BinWriteDWord(kMdhVersion);
    file.BinWriteWord(uint16_t(nodeList.numInArray));
    for (int i = 0; i < nodeList.numInArray; ++i) {
        const zCModelNode* node = nodeList[i];
        file.BinWriteString(node->nodeName);
        // A parent is stored as its index in nodeList and has to stand before its children,
        // because LoadMDH resolves an index only among the nodes already read. A parent that is
        // not found is written as none.
        const int parent = node->parent ? FindNodeListIndex(node->parent->nodeName) : -1;
        file.BinWriteWord(parent < 0 ? kNoParent : uint16_t(parent));
        // The full matrix, 16 floats row by row. The node's translation is not stored, as LoadMDH
        // takes it from the matrix.
        for (int r = 0; r < 4; ++r) {
            file.BinWriteFloat(node->trafo.v[r].x);
            file.BinWriteFloat(node->trafo.v[r].y);
            file.BinWriteFloat(node->trafo.v[r].z);
            file.BinWriteFloat(node->trafo.v[r].w);
        }
    }
    WriteBox(file, bbox3D);
    WriteBox(file, bbox3DCollDet);
    WriteVec3(file, rootNodeTrans);
    // LoadMDH takes this value over without computing it again. It is the number that ani files
    // and soft skins are compared with later.
    file.BinWriteDWord(nodeListChecksum);
    // The export is looked up below DIR_ANIMS by its file name, as every
    // source of the caches is: a complete path would tie the cache to the
    // directory the game was installed in.
    file.BinStartChunk(zMDH_CHUNK_SOURCE);
    zconfig.ChangeDir(zDIR_ANIMS);
    file.BinWriteSourceFileStats(zResourceWithoutDir(hierarchySourceASC));
    file.BinClose();
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: +++++ mdh-crc: " + zTEXT(std::to_string(nodeListChecksum)));
}

// Returns 1 only if a whole hierarchy chunk was read and nothing was refused. A file that cannot
// be opened leaves the prototype as it was; a refusal after that leaves it empty.
int zCModelPrototype::LoadMDH(const zTEXT& fileName)
{
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Loading Model-Hierarchy: " + fileName);
    zconfig.ChangeDir(zDIR_COMPILED_ANIMS);
    zCFileBin file;
    if (!file.BinOpen(fileName))
        return 0;
    bool readNodes = false, ok = true;
    while (ok && file.BinHasMoreChunks()) {
        uint16_t id = 0;
        if (!zCacheNextChunk(file, id)) {
            ok = false;
            break;
        }
        if (id == zMDH_CHUNK_HIERARCHY) {
            zCChunkBody body;
            if (!body.Load(file) || body.Get<uint32_t>() != kMdhVersion) {
                ok = false;
                break;
            }
            // Nodes are appended below, so the old ones have to go first. Because this comes after
            // the version check, everything filled in from here on belongs to this chunk.
            ClearHierarchy();
            const int count = body.Get<uint16_t>();
            // Tree entry of each node read so far, by file index. One index thus gives both the
            // parent node and the entry to hang the child under.
            std::vector<zCModelTreeNode*> entries;
            // The test of body.ok ends the loop once the chunk has run out, so a count that is too
            // high does not go on creating nodes.
            for (int i = 0; i < count && body.ok; ++i) {
                zCModelNode* node = new zCModelNode;
                node->nodeName = body.GetString();
                const uint16_t parent = body.Get<uint16_t>();
                zCModelTreeNode* entry;
                // For the node with index 5 there are five entries, so a stored parent of 2 is
                // accepted. A parent of 5 or more is not yet known, and the node goes below the
                // root entry like one marked with kNoParent.
                if (parent != kNoParent && parent < entries.size()) {
                    node->parent = entries[parent]->data;
                    entry = entries[parent]->AddChild(node);
                } else
                    entry = meshTreeRoot.AddChild(node);
                entries.push_back(entry);
                nodeList.Append(node);
                body.GetMatrix(node->trafo);
                node->translation = node->trafo.GetTranslation();
            }
            body.GetBox(bbox3D);
            body.GetBox(bbox3DCollDet);
            rootNodeTrans    = body.GetVec3();
            nodeListChecksum = body.Get<uint32_t>();
            ok = body.ok;
            readNodes = ok;
        } else if (id == zMDH_CHUNK_SOURCE) {
            // The stamp comes after the nodes in the file, so a stale cache is noticed when the
            // prototype is already filled. The clearing at the end undoes that.
            if (!SourceIsCurrent(file))
                ok = false;
        }
        // Leads past chunks with an unknown id and past whatever part of the stamp was not read.
        file.BinSeek(file.nextChunk);
    }
    if (!ok || !readNodes) {
        ClearHierarchy();                                       // the export is read into an empty prototype
        return 0;
    }
    return 1;
}

// ----------------------------------------------------------------------------
//  Meshes
// ----------------------------------------------------------------------------
void zCModelPrototype::SaveMDM()
{
    zCArray<zCModelNode*> meshNodes;
    CollectMeshNodes(meshNodes);
    // Without meshes and soft skins no file is written, and a later load finds no new cache to
    // open.
    if (meshNodes.numInArray == 0 && meshSoftSkinList.numInArray == 0)
        return;
    const zTEXT fileName = modelProtoName + ".mdm";
    zCFileBin file;
    if (!CreateCache(file, "Model-Mesh", fileName))
        return;
    file.BinStartChunk(zMDM_CHUNK_HEADER);
    file.BinWriteDWord(GetMDMFileVersion());
    file.BinStartChunk(zMDM_CHUNK_SOURCE);
    zconfig.ChangeDir(zDIR_ANIMS);
    file.BinWriteSourceFileStats(modelProtoName + ".asc");
    // The names have to precede the meshes: LoadMDM reads as many meshes as it has names and pairs
    // them by position, so both loops must run over the same list in the same order.
    if (meshNodes.numInArray > 0) {
        file.BinStartChunk(zMDM_CHUNK_NODES);
        file.BinWriteWord(uint16_t(meshNodes.numInArray));
        for (int i = 0; i < meshNodes.numInArray; ++i)
            file.BinWriteString(meshNodes[i]->nodeName);
        file.BinStartChunk(zMDM_CHUNK_MESHES);
        for (int i = 0; i < meshNodes.numInArray; ++i) {
            // The cast relies on CollectMeshNodes delivering only nodes whose visual is a zCMesh.
            zCMesh* mesh = static_cast<zCMesh*>(meshNodes[i]->visual);
            // Works on the node's own mesh, not on a copy made for saving.
            zCMesh::ConvertTrisToNPolys(mesh->polyList, mesh->numPoly, mesh, false);
            mesh->SaveMSHChunks(file);
        }
    }
    if (meshSoftSkinList.numInArray > 0) {
        file.BinStartChunk(zMDM_CHUNK_SOFTSKINS);
        // The soft skins refer to nodes by index, which means something only for the hierarchy
        // they were made with. The checksum records which one that was.
        file.BinWriteDWord(nodeListChecksum);
        file.BinWriteWord(uint16_t(meshSoftSkinList.numInArray));
        for (int i = 0; i < meshSoftSkinList.numInArray; ++i)
            meshSoftSkinList[i]->Save(file);
    }
    file.BinClose();
}

int zCModelPrototype::LoadMDM(const zTEXT& fileName)
{
    return LoadMDM(fileName, this, nullptr, nullptr);
}

// Loads into a prototype or into a model, and the model wins if both are given. For a model with
// meshLib the meshes are collected there instead of being set on the node states. A 0 may come
// after some meshes were already attached; nothing here takes them back.
int zCModelPrototype::LoadMDM(const zTEXT& fileName, zCModelPrototype* proto, zCModel* model,
                              zCModelNodeMeshList* meshLib)
{
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Loading Model-Mesh: " + fileName);
    if (!proto && !model)
        return 0;
    zconfig.ChangeDir(zDIR_COMPILED_ANIMS);
    zCFileBin file;
    if (!file.BinOpen(fileName))
        return 0;
    // A slot is a prototype node or a node state of the model; null: not found.
    std::vector<void*> slots;
    // Upper bound for the node indices in the soft skins, taken from the same target that receives
    // them.
    const int numNodes = model ? model->nodeList.GetNumInArray() : proto->nodeList.GetNumInArray();
    while (file.BinHasMoreChunks()) {
        uint16_t id = 0;
        if (!zCacheNextChunk(file, id))
            return 0;
        switch (id) {
        case zMDM_CHUNK_HEADER: {
            zCChunkBody body;
            if (!body.Load(file) || body.Get<uint32_t>() != GetMDMFileVersion() || !body.ok)
                return 0;
            break;
        }
        case zMDM_CHUNK_SOURCE:
            if (!SourceIsCurrent(file))
                return 0;
            break;
        case zMDM_CHUNK_NODES: {
            zCChunkBody body;
            if (!body.Load(file))
                return 0;
            const int count = body.Get<uint16_t>();
            slots.clear();
            for (int i = 0; i < count && body.ok; ++i) {
                const zTEXT name = body.GetString();
                // The two targets give pointers of different types. The later casts are valid
                // because model does not change during the load and decides the type in both
                // places.
                void* node = model ? static_cast<void*>(model->FindNode(name)) : static_cast<void*>(proto->SearchNode(name));
                if (!node && body.ok)
                    zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                                 "D: MDL: zModelProto(zCModelProto::LoadMDM): Mesh-ASC applied to wrong model: " + fileName +
                                     ", node in mesh but not in model: " + name);
                // A null is kept as a place holder. With names A, B, C and B unknown, the second
                // mesh is still read from the file and then dropped, and the third still reaches
                // C.
                slots.push_back(node);
            }
            if (!body.ok)
                return 0;
            break;
        }
        case zMDM_CHUNK_MESHES:
            // The meshes follow as chunks of their own behind this one, so reading starts at its
            // end.
            file.BinSeek(file.nextChunk);
            for (void* node : slots) {
                zCMesh* mesh = new zCMesh;
                if (!mesh->LoadMSH(file)) {
                    mesh->Release();
                    return 0;
                }
                SetModelLighting(mesh, true);
                if (node && model && meshLib)
                    meshLib->Add(node, mesh);
                else if (node && model)
                    static_cast<zCModelNodeState*>(node)->SetNodeVisual(mesh, 1);
                else if (node)
                    static_cast<zCModelNode*>(node)->SetNodeVisual(mesh);
                // Gives up the reference from new, so whoever took the mesh has to hold one of its
                // own. A mesh without a node ends here.
                mesh->Release();
            }
            // The meshes have moved the file on beyond this chunk, so nextChunk is set to where
            // the last one ended. The continue avoids the seek below the switch.
            file.nextChunk = file.BinPos();                     // the meshes' end chunks are empty
            continue;
        case zMDM_CHUNK_SOFTSKINS: {
            zCChunkBody body;
            if (!body.Load(file))
                return 0;
            const uint32_t checksum = body.Get<uint32_t>();
            const int count = body.Get<uint16_t>();
            if (!body.ok)
                return 0;
            // A model without a base prototype counts as a mismatch. A mismatch is reported but is
            // no failure: the meshes already set stay, the soft skins are left out and the result
            // can still be 1.
            if (model && (!model->GetBaseProto() || model->GetBaseProto()->nodeListChecksum != checksum)) {
                zLOG::Report(zERR_FAULT, zMDL_REPORT_ID,
                             "D: zModel(zCModelAni::LoadMDM): the file's node-hierarchy is incompatible to 'meshAndTree';"
                             "applied mesh and mds-'meshAndTree' entry need to have exactly the same hierachy => adjust them");
                break;                                          // the rest of the chunk is skipped
            }
            for (int i = 0; i < count; ++i) {
                zCMeshSoftSkin* skin = new zCMeshSoftSkin;
                // Node indices are checked against the target before the skin is handed over,
                // since they would otherwise reach beyond its node list.
                if (!skin->Load(file) || !skin->NodeIndicesBelow(numNodes)) {
                    zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                                 "D: MDL: zModelProto(zCModelProto::LoadMDM): damaged soft skin in " + fileName);
                    skin->Release();
                    return 0;
                }
                SetModelLighting(skin, true);
                // Unlike the meshes above, a skin is not released after it is handed over. The
                // prototype's list keeps the reference from new.
                if (model)
                    model->AddSoftSkin(skin);
                else
                    proto->meshSoftSkinList.Append(skin);
            }
            file.nextChunk = file.BinPos();
            continue;
        }
        default:
            break;
        }
        file.BinSeek(file.nextChunk);
    }
    return 1;
}

// ----------------------------------------------------------------------------
//  Events
// ----------------------------------------------------------------------------
void zCModelAniEventRec::Save(zCFileBin& file) const
{
    // LoadMAN reads these fields back in exactly this order. A field added here must be added
    // there, and it also changes the smallest record size by which LoadMAN limits the event count.
    file.BinWriteDWord(uint32_t(aniEventType));
    file.BinWriteInt(frameNr);
    file.BinWriteString(tagString);
    for (const zTEXT& s : string)
        file.BinWriteString(s);
    for (float v : { value1, value2, value3, value4, value5 })
        file.BinWriteFloat(v);
}

// ----------------------------------------------------------------------------
//  Anis
// ----------------------------------------------------------------------------
void zCModelAni::SaveMAN(zCModelPrototype* proto, const zTEXT& mdsLine)
{
    // Comes before anything is written, so box and samples go into the file as they are after
    // centring. LoadMAN does not centre again.
    CenterRootXZ();
    // LoadMAN puts the same prefix of prototype name and semicolon before the name it is given, so
    // prototypes can have anis of the same name without sharing a file.
    const zTEXT fileName = proto->modelProtoName + ";" + aniName + ".man";
    zCFileBin file;
    if (!CreateCache(file, "Model-Ani", fileName))
        return;
    file.BinStartChunk(zMAN_CHUNK_ANI);
    // The header has to come before the raw data, whose size LoadMAN can check only with the frame
    // and node counts.
    file.BinStartChunk(zMAN_CHUNK_HEADER);
    file.BinWriteWord(kManVersion);
    file.BinWriteString(aniName);
    file.BinWriteInt(layer);
    file.BinWriteInt(numFrames);
    file.BinWriteInt(numNodes);
    file.BinWriteFloat(fpsRate);
    file.BinWriteFloat(fpsRateSource);
    WriteBox(file, aniBBox);
    file.BinWriteString(nextAniName);
    file.BinStartChunk(zMAN_CHUNK_SOURCE);
    zconfig.ChangeDir(zDIR_ANIMS);
    file.BinWriteSourceFileStats(ascName);
    file.BinWriteString(mdsLine);
    // An ani without events gets no event chunk at all, and LoadMAN then leaves the event fields
    // untouched.
    if (numAniEvents > 0 && aniEvents) {
        file.BinStartChunk(zMAN_CHUNK_EVENTS);
        file.BinWriteInt(numAniEvents);
        for (int i = 0; i < numAniEvents; ++i)
            aniEvents[i].Save(file);
    }
    file.BinStartChunk(zMAN_CHUNK_RAWDATA);
    file.BinWriteDWord(proto->nodeListChecksum);
    // Always numNodes entries, so the samples start at a fixed place. A missing index becomes -1,
    // which LoadMAN refuses, so such an ani is read from its source again.
    for (int i = 0; i < numNodes; ++i)
        file.BinWriteInt(i < nodeIndexList.numInArray ? nodeIndexList[i] : -1);
    const size_t samples = size_t(numFrames) * size_t(numNodes);
    // Without a sample array nothing is written here; if the counts promise samples, LoadMAN then
    // finds the chunk too short and refuses the file.
    for (size_t i = 0; aniSamples && i < samples; ++i) {
        const zTMdl_AniSample& s = aniSamples[i];
        file.BinWriteFloat(s.rotation.x);
        file.BinWriteFloat(s.rotation.y);
        file.BinWriteFloat(s.rotation.z);
        file.BinWriteFloat(s.rotation.w);
        WriteVec3(file, s.position);
    }
    file.BinClose();
}

// Returns 1 only if both header and samples were read. The fields are filled in directly while
// reading, so after a 0 the ani may hold a mixture of old and new values and must be filled from
// its source.
int zCModelAni::LoadMAN(const zTEXT& aniFileName, zCModelPrototype* proto, const zTEXT& mdsLine)
{
    zconfig.ChangeDir(zDIR_COMPILED_ANIMS);
    zCFileBin file;
    if (!file.BinOpen(proto->modelProtoName + ";" + aniFileName))
        return 0;
    bool header = false, rawData = false;
    while (file.BinHasMoreChunks()) {
        uint16_t id = 0;
        if (!zCacheNextChunk(file, id))
            return 0;
        if (id == zMAN_CHUNK_HEADER) {
            zCChunkBody body;
            if (!body.Load(file) || body.Get<uint16_t>() != kManVersion)
                return 0;
            aniName       = body.GetString();
            layer         = body.Get<int32_t>();
            numFrames     = body.Get<int32_t>();
            numNodes      = body.Get<int32_t>();
            fpsRate       = body.Get<float>();
            fpsRateSource = body.Get<float>();
            body.GetBox(aniBBox);
            nextAniName   = body.GetString();
            // The counts are turned into unsigned sizes further down, where a negative one would
            // become huge.
            if (!body.ok || numFrames < 0 || numNodes < 0)
                return 0;
            header = true;
        } else if (id == zMAN_CHUNK_SOURCE) {
            // The source's name comes back as ascName; stamp and script line
            // are compared only with the switch.
            const long start = file.BinPos();
            zCChunkBody body;
            if (!body.Load(file))
                return 0;
            // Read only to get past it to the two strings that follow.
            uint8_t stamp[zTIMESTAMP::zSIZE_IN_FILE];
            body.Read(stamp, sizeof stamp);
            ascName = body.GetString();
            const zTEXT stored = body.GetString();
            if (!body.ok)
                return 0;
            if (zCModelPrototype::s_autoConvertData) {
                file.BinSeek(start);
                // An empty mdsLine means that the caller has no script line to compare. Otherwise
                // any difference from the stored line makes the cache stale, even if the source
                // file itself is unchanged.
                if (!SourceIsCurrent(file) || (!mdsLine.empty() && mdsLine != stored))
                    return 0;
            }
        } else if (id == zMAN_CHUNK_EVENTS) {
            zCChunkBody body;
            if (!body.Load(file))
                return 0;
            // Checked before the array is allocated. The type, the frame and five floats take 28
            // bytes, which leaves 5 for the strings; with 100 bytes left, a count of 3 passes and
            // 4 is refused.
            const int count = body.Get<int32_t>();
            // A record takes at least 33 bytes: no count may promise more.
            if (!body.ok || count < 0 || size_t(count) > body.Left() / 33)
                return 0;
            // Replaces events the ani may already have, so that a repeated load neither leaks nor
            // appends.
            delete[] aniEvents;
            aniEvents    = count > 0 ? new zCModelAniEventRec[size_t(count)] : nullptr;
            numAniEvents = count;
            for (int i = 0; i < count; ++i) {
                zCModelAniEventRec& e = aniEvents[i];
                e.aniEventType = int(body.Get<uint32_t>());
                e.frameNr      = body.Get<int32_t>();
                e.tagString    = body.GetString();
                for (zTEXT& s : e.string)
                    s = body.GetString();
                e.value1 = body.Get<float>();
                e.value2 = body.Get<float>();
                e.value3 = body.Get<float>();
                e.value4 = body.Get<float>();
                e.value5 = body.Get<float>();
            }
            if (!body.ok)
                return 0;
        } else if (id == zMAN_CHUNK_RAWDATA) {
            if (!header)
                return 0;
            // The samples, nearly all of the file, are read straight into
            // their array: their layout in memory is the file's.
            const long size = file.nextChunk - file.BinPos();
            uint32_t checksum = 0;
            // Compared before any index is used, because the indices count along the prototype's
            // nodeList and would name other nodes in another hierarchy.
            if (size < 4 || file.BinRead(&checksum, 4) != 4 || checksum != proto->nodeListChecksum) {
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                             "D: zModel(zCModelAni::LoadMAN): the file's node-hierarchy is incompatible to 'meshAndTree', converting ASC");
                return 0;
            }
            const unsigned long long left = (unsigned long long)(size - 4);
            // Both counts are non-negative 32-bit values, so the product fits into 64 bits.
            const unsigned long long samples = (unsigned long long)numFrames * (unsigned long long)numNodes;
            // The division comes first so that the multiplication after it cannot overflow. For 10
            // frames and 3 nodes there are 30 samples, which need 12 + 840 = 852 bytes; with
            // exactly 852 left, 852 / 28 gives 30 and both tests pass.
            if (samples > left / kSampleSize || 4ULL * numNodes + kSampleSize * samples > left)
                return 0;                                       // counts the chunk cannot hold
            std::vector<int32_t> indices(static_cast<size_t>(numNodes));
            if (numNodes > 0 && file.BinRead(indices.data(), 4L * numNodes) != 4L * numNodes)
                return 0;
            nodeIndexList.numInArray = 0;
            nodeIndexList.Grow(numNodes);
            // Only the array of pointers belongs to the ani; the nodes belong to the prototype.
            delete[] nodeList;
            nodeList = numNodes > 0 ? new zCModelNode*[size_t(numNodes)] : nullptr;
            // A position in this ani's own node list, not in the prototype's. It stays -1 if no
            // animated node lacks a parent, and the last one counts if several do.
            rootNodeIndex = -1;
            for (int i = 0; i < numNodes; ++i) {
                const int index = indices[size_t(i)];
                nodeIndexList.Append(index);
                if (index < 0 || index >= proto->nodeList.numInArray) {
                    zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                                 "D: zModel(zCModelAni::LoadMAN): .MAN-File: " + aniFileName +
                                     ", Ani is not compatible to Mesh/Tree; Node not found in Mesh/Tree");
                    return 0;
                }
                nodeList[i] = proto->nodeList[index];
                if (!nodeList[i]->parent)
                    rootNodeIndex = i;
            }
            // Has to run while aniSamples and samplesInBlock still describe the old samples, as
            // both are overwritten next.
            FreeSamples();
            if (samples > 0) {
                // The prototype's common block is tried first, and a null from it leads to an
                // array of the ani's own. samplesInBlock records which of the two it was, as they
                // are given back in different ways.
                aniSamples     = proto->sampleBlock.Take(size_t(samples));
                samplesInBlock = aniSamples != nullptr;
                if (!aniSamples)
                    aniSamples = new zTMdl_AniSample[size_t(samples)];
            }
            // Fits into a long, since the check above keeps it within the size of the chunk.
            const long bytes = long(kSampleSize * samples);
            rawData = samples == 0 || file.BinRead(aniSamples, bytes) == bytes;
            // After a short read the block gets its samples back at once, and the ani no longer
            // points into it. An array of the ani's own stays in aniSamples. The loop goes on, but
            // the result is 0 unless a later raw data chunk is read in full.
            if (!rawData && samplesInBlock) {
                proto->sampleBlock.GiveBack(aniSamples, size_t(samples));
                aniSamples     = nullptr;
                samplesInBlock = false;
            }
        }
        file.BinSeek(file.nextChunk);
    }
    return header && rawData ? 1 : 0;
}
