// ============================================================================
//  zWorld_Archive.cpp - world files: the world's archive form, loading and
//  saving by file name, vob subtrees
//
//  The world is the archive's root object. Its form: chunk "MeshAndBsp" (the
//  BSP block, written straight into the archive's file), chunk "VobTree" (the
//  vobs depth first, each followed by its int "childs<n>" entry, n counting
//  the nodes in the order they are written), chunk "EndMarker", then the way
//  net as an object.
//
//  World files are outside input. The reader skips chunks it does not know,
//  stops at the end of the world object, stops reading vobs when the data
//  ends or a child count points past them, and nests vobs no deeper than
//  kMaxVobTreeDepth (deeper ones are kept, one level up), so that neither the
//  reader nor the walks over the tree can run out of stack.
// ============================================================================
#include "zWorld.h"

#include "zArchiver.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zVisual.h"
#include "zVob.h"
#include "zVobLevelCompo.h"
#include "zWayNet.h"
#include "zWorldServices.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kMaxVobTreeDepth = 1000;
constexpr int kMaxWorldChunks = 1000;                           // far more than a world object holds

// The state of the one running load or save.
struct zTWorldFileState {
    int                 loadMode = zWLD_LOAD_GAME_STARTUP;
    int                 saveMode = zWLD_SAVE_EDITOR_COMPILED;
    zCVobTreeNode*      startNode = nullptr;                    // where a save's vob tree begins
    int                 exportMeshes = 0;
    int                 childsCtr = 0;                          // numbers the "childs" entries
    zCArray<zCVob*>     postLoadList;                           // vobs read by the current vob tree
    int                 subtreeTarget = 0;                      // mode 5: the next vob is read into the target
    zCVob*              subtreeTargetVob = nullptr;
    zCVob*              subtreeTopVob = nullptr;
    int                 reading = 0;                            // a world's Unarchive is running
};

zTWorldFileState s_file;

zTEXT ChildsEntryName()
{
    return "childs" + zTEXT(s_file.childsCtr++);
}

int CountChildren(const zCVobTreeNode* node)
{
    int count = 0;
    for (const zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        ++count;
    return count;
}

// World files live in the world directory; a program that configured no
// directories (tools, tests) works in its current one.
void EnterWorldDir()
{
    if (!zconfig.GetDirPath(zDIR_WORLD).empty())
        zconfig.ChangeDir(zDIR_WORLD);
}

void WarnWorld(const char* where, const zTEXT& text)
{
    zLOG::Report(zERR_WARN, 1000, zTEXT("D: zWorld(zCWorld::") + where + "): " + text);
}

} // namespace

// ----------------------------------------------------------------------------
//  The archive form
// ----------------------------------------------------------------------------

void zCWorld::Archive(zCArchiver& arc)
{
    const bool fromRoot = s_file.startNode == &globalVobTree || !s_file.startNode;
    const bool withStatic = s_file.saveMode == zWLD_SAVE_EDITOR_COMPILED || s_file.saveMode == zWLD_SAVE_COMPILED_ONLY;
    if (fromRoot && withStatic && compiled && arc.GetFile()) {  // files only, never memory archives
        arc.WriteChunkStart("MeshAndBsp", 0);
        zFILE* file = arc.GetFile();
        WriteBspBlock(*file);
        if (arc.GetMode() != zARC_MODE_BINARY)
            file->Write("\n");                                 // the chunk's end marker starts a line of its own
        arc.WriteChunkEnd();
    }

    if (s_file.saveMode != zWLD_SAVE_COMPILED_ONLY) {
        arc.WriteChunkStart("VobTree", 0);
        s_file.childsCtr = 0;
        WriteVobSubtree(arc, s_file.startNode ? s_file.startNode : &globalVobTree);
        arc.WriteChunkEnd();
    }

    arc.WriteChunkStart("EndMarker", 0);
    arc.WriteChunkEnd();
    arc.WriteObject(wayNet);
}

void zCWorld::WriteVobSubtree(zCArchiver& arc, zCVobTreeNode* top)
{
    // Depth first, a node before its children, without recursion.
    std::vector<zCVobTreeNode*> stack{top};
    while (!stack.empty()) {
        zCVobTreeNode* node = stack.back();
        stack.pop_back();
        if (zCVob* vob = node->GetVob()) {
            if (s_file.exportMeshes)
                ExportLevelMesh(vob);
            arc.WriteObject(vob);
        }
        arc.WriteInt(ChildsEntryName().c_str(), CountChildren(node));
        const size_t mark = stack.size();
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
            stack.push_back(child);
        std::reverse(stack.begin() + long(mark), stack.end());
    }
}

void zCWorld::Unarchive(zCArchiver& arc)
{
    // A world object inside a world file would run a second load inside the
    // first one, over the same load state.
    if (s_file.reading) {
        WarnWorld("Unarchive", "a world inside a world file is ignored");
        return;
    }
    s_file.reading = 1;
    // This world belongs to whoever reads it: an entry naming it by
    // reference must not free it with what was put aside.
    zCVob::HoldWhileReading(this);
    const int mode = s_file.loadMode;
    const int skip = mode == zWLD_LOAD_GAME_SAVED_DYN || mode == zWLD_LOAD_EDITOR_UNCOMPILED || mode == zWLD_LOAD_MERGE;
    int bspRead = 0;

    zTEXT name;
    uint16_t version = 0;
    long lastChunkPos = -1;
    int chunks = 0;
    while (arc.ReadChunkStart(name, version)) {
        // An ASCII reader looks for the next chunk from the start of the world
        // object again when it reaches its end: without the end marker it
        // would come round to the first chunk for ever.
        zFILE* file = arc.GetFile();
        const long chunkPos = file ? file->Pos() : -1;
        if ((file && chunkPos <= lastChunkPos) || ++chunks > kMaxWorldChunks) {
            WarnWorld("Unarchive", "world object ends without its end marker");
            arc.ReadChunkEnd();
            break;
        }
        lastChunkPos = chunkPos;

        if (name == "MeshAndBsp") {
            if (file) {
                ClearStaticWorld();
                bspRead = ReadBspBlock(*file, skip);
                if (s_file.loadMode == zWLD_LOAD_GAME_SAVED_STAT && !bspRead)
                    zLOG::Report(zERR_WARN, 1000, "D: zWorld(zCWorld::LoadWorldFile): loadMode==zWLD_LOAD_GAME_SAVED_STAT, "
                                                  "but could not load static World");
            }
        } else if (name == "VobTree") {
            if (!bspRead && s_file.loadMode != zWLD_LOAD_GAME_SAVED_DYN && s_file.loadMode != zWLD_LOAD_MERGE) {
                ClearStaticWorld();
                s_file.loadMode = zWLD_LOAD_EDITOR_UNCOMPILED;
            }
            zLOG::Info("D: WORLD: Loading VobTree ..");
            ReadVobTreeChunk(arc);
        } else if (name == "EndMarker") {
            arc.ReadChunkEnd();
            break;
        } else {
            WarnWorld("Unarchive", "unknown chunk \"" + name + "\" skipped");
        }
        arc.ReadChunkEnd();
        if (arc.HasReadError())
            break;
    }
    if (!arc.HasReadError())
        arc.ReadObject(wayNet);

    // Level components read only to be dropped go now, when nothing read
    // later can refer to them any more.
    zCVob::ReleaseObjectsReadAside();
    s_file.reading = 0;
}

// ----------------------------------------------------------------------------
//  Reading the vob tree
// ----------------------------------------------------------------------------

void zCWorld::ReadVobTreeChunk(zCArchiver& arc)
{
    s_file.childsCtr = 0;
    s_file.postLoadList.numInArray = 0;
    // A subtree file begins with its top vob, a world file with the count of
    // the root's children.
    ReadVobSubtree(arc, s_file.loadMode == zWLD_LOAD_MERGE ? &globalVobTree : nullptr);

    for (int i = 0; i < s_file.postLoadList.GetNumInArray(); ++i)
        s_file.postLoadList[i]->PostLoadHook();
    s_file.postLoadList.numInArray = 0;
}

void zCWorld::ReadVobSubtree(zCArchiver& arc, zCVobTreeNode* parentNode)
{
    // One frame per node whose children are still to come: the node they go
    // under and how many are left. The root's count comes first.
    struct zTFrame { zCVobTreeNode* node; int left; zCVobTreeNode* lastRead; };
    std::vector<zTFrame> stack;
    bool flattenReported = false;

    const auto readCount = [&](zCVobTreeNode* childParent) {
        const int missingBefore = arc.GetNumMissingReads();
        const int count = arc.ReadInt(ChildsEntryName().c_str());
        if (arc.GetNumMissingReads() != missingBefore || arc.HasReadError()) {
            WarnWorld("ReadVobSubtree", "vob tree ends early: child count missing");
            return false;
        }
        if (count < 0)
            WarnWorld("ReadVobSubtree", "negative child count " + zTEXT(count) + " read as 0");
        if (int(stack.size()) >= kMaxVobTreeDepth) {
            if (!flattenReported)
                WarnWorld("ReadVobSubtree", "vobs nested deeper than " + zTEXT(kMaxVobTreeDepth)
                                                + " levels are kept one level up");
            flattenReported = true;
            childParent = stack.back().node;
        }
        stack.push_back({childParent, count > 0 ? count : 0, nullptr});
        return true;
    };

    if (parentNode)
        stack.push_back({parentNode, 1, nullptr});
    else if (!readCount(&globalVobTree))
        return;

    while (!stack.empty()) {
        zTFrame& frame = stack.back();
        if (frame.left <= 0) {
            stack.pop_back();
            continue;
        }
        --frame.left;
        zCVobTreeNode* parent = frame.node;
        zCVobTreeNode* node = ReadVob(arc, parent);
        if (!node) {
            WarnWorld("ReadVobSubtree", "vob tree damaged: a vob is listed twice; the rest of it is skipped");
            return;
        }
        if (node != parent && node->GetParent() == parent) {
            node->MoveAfter(frame.lastRead);
            frame.lastRead = node;
        }
        if (arc.HasReadError()) {
            WarnWorld("ReadVobSubtree", "vob tree damaged: the rest of it is skipped");
            return;
        }
        if (!readCount(node))
            return;
    }
}

zCVobTreeNode* zCWorld::ReadVob(zCArchiver& arc, zCVobTreeNode* parentNode)
{
    const int mode = s_file.loadMode;
    const bool intoTarget = mode == zWLD_LOAD_MERGE && s_file.subtreeTarget && s_file.subtreeTargetVob;
    const bool dropCompos = !intoTarget && (mode == zWLD_LOAD_GAME_STARTUP || mode == zWLD_LOAD_GAME_SAVED_DYN);

    zCVobLevelCompo::s_deleteOnRead = dropCompos ? 1 : 0;
    zCObject* object = arc.ReadObject(intoTarget ? s_file.subtreeTargetVob : nullptr);
    zCVobLevelCompo::s_deleteOnRead = 0;
    if (!object)
        return parentNode;

    zCVob* vob = dynamic_cast<zCVob*>(object);
    if (!vob) {
        zCVob::PutObjectAside(object, "VobTree");
        return parentNode;
    }

    if (mode == zWLD_LOAD_MERGE) {
        vob->SetID(zCVob::GetNextFreeVobID());
        if (!s_file.subtreeTopVob)
            s_file.subtreeTopVob = vob;
        s_file.subtreeTarget = 0;
    }
    const bool levelCompo = vob->vobType == zVOB_TYPE_LEVEL_COMPO;
    if (levelCompo && (mode == zWLD_LOAD_EDITOR_COMPILED || mode == zWLD_LOAD_EDITOR_UNCOMPILED))
        vob->showVisual = 0;

    zCVobTreeNode* node = nullptr;
    if (intoTarget) {
        node = vob->vobTreeNode ? vob->vobTreeNode : parentNode;
    } else if (levelCompo && dropCompos) {
        zCVob::PutObjectAside(vob, nullptr);                    // deleted once the file is read through
        return parentNode;
    } else {
        node = InsertVobUnderNode(vob, parentNode);
        if (!node)
            return nullptr;                                     // a reference to a vob read before: damage
    }
    if (vob->vobType == zVOB_TYPE_LIGHT && zlevelVobCalls.ResetLightRange)
        zlevelVobCalls.ResetLightRange(vob);
    s_file.postLoadList.Append(vob);
    return node;
}

// ----------------------------------------------------------------------------
//  Loading and saving by file name
// ----------------------------------------------------------------------------

int zCWorld::OpenWorldArchive(zCArchiver& arc, const zTEXT& fileName)
{
    EnterWorldDir();
    if (arc.OpenFile(fileName))
        return 1;
    WarnWorld("LoadWorldFile", "could not open world file \"" + fileName + "\"; world left as it was");
    return 0;
}

void zCWorld::ReadWorldArchive(zCArchiver& arc)
{
    arc.ReadObject(this);
    if (arc.HasReadError())
        WarnWorld("LoadWorldFile", "world file is damaged; what could be read was kept");
    arc.Close();
    s_file.subtreeTarget = 0;
    s_file.subtreeTargetVob = nullptr;
}

void zCWorld::EmptyForLoad(int loadMode)
{
    if (loadMode != zWLD_LOAD_GAME_SAVED_STAT) {
        DeleteVobs(nullptr);
        zCVob::ResetNextFreeVobID();
    }
    if (loadMode == zWLD_LOAD_GAME_STARTUP || loadMode == zWLD_LOAD_GAME_SAVED_STAT
        || loadMode == zWLD_LOAD_EDITOR_COMPILED || loadMode == zWLD_LOAD_EDITOR_UNCOMPILED)
        ClearStaticWorld();
}

int zCWorld::LoadWorldArchive(const zTEXT& fileName, int loadMode)
{
    zLOG::Info("D: WORLD: Loading WorldFile.. " + fileName);

    // The file is opened before anything is emptied: a world whose file
    // cannot be read stays as it was.
    zCArchiver arc;
    if (!OpenWorldArchive(arc, fileName))
        return 0;

    s_file.loadMode = loadMode;
    EmptyForLoad(loadMode);
    ReadWorldArchive(arc);
    return 1;
}

zCVob* zCWorld::LoadVobSubtreeArchive(const zTEXT& fileName, zCVob* targetVob, int useTarget)
{
    zCArchiver arc;
    if (!OpenWorldArchive(arc, fileName))
        return nullptr;

    s_file.subtreeTarget = useTarget;
    s_file.subtreeTargetVob = targetVob;
    s_file.subtreeTopVob = useTarget ? targetVob : nullptr;
    s_file.loadMode = zWLD_LOAD_MERGE;
    ReadWorldArchive(arc);
    zCVob* top = s_file.subtreeTopVob;
    s_file.subtreeTopVob = nullptr;
    return top;
}

int zCWorld::WriteWorldArchive(const zTEXT& fileName, int binary, int saveGame)
{
    EnterWorldDir();
    zCArchiver arc;
    if (!arc.OpenWriteFile(fileName, binary ? zARC_MODE_BINARY : zARC_MODE_ASCII, saveGame)) {
        WarnWorld("SaveWorldFile", "could not create world file \"" + fileName + "\"");
        return 0;
    }
    arc.WriteObject(this);
    // The archive replaces the previous file only when it is complete.
    const int ok = arc.Close();
    if (!ok)
        WarnWorld("SaveWorldFile", "world file \"" + fileName + "\" could not be written; the previous one is kept");
    return ok;
}

int zCWorld::SaveWorldArchive(const zTEXT& fileName, int saveMode, int binary, int exportMeshes)
{
    zLOG::Info("D: WORLD: Saving World: \"" + fileName + "\"");

    zCVob* cameraVob = zCRenderCamera::activeCam ? zCRenderCamera::activeCam->GetVob() : nullptr;
    if (cameraVob && cameraVob->homeWorld == this)
        TakeOutVob(cameraVob);
    else
        cameraVob = nullptr;

    s_file.startNode = &globalVobTree;
    s_file.saveMode = saveMode;
    s_file.exportMeshes = exportMeshes;
    const int ok = WriteWorldArchive(fileName, binary, saveMode == zWLD_SAVE_GAME_SAVED_DYN);
    s_file.startNode = nullptr;

    if (cameraVob)
        InsertVob(cameraVob);
    return ok;
}

int zCWorld::SaveVobSubtreeArchive(const zTEXT& fileName, zCVob* vob, int binary, int exportMeshes)
{
    if (!vob || vob->homeWorld != this || !vob->vobTreeNode)
        return 0;
    s_file.startNode = vob->vobTreeNode;
    s_file.saveMode = zWLD_SAVE_EDITOR_UNCOMPILED;
    s_file.exportMeshes = exportMeshes;
    const int ok = WriteWorldArchive(fileName, binary, 0);
    s_file.startNode = nullptr;
    return ok;
}
