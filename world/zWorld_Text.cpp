// ============================================================================
//  zWorld_Text.cpp - old text worlds (.QWF)
//
//  The line-based world form from before archives:
//
//      // *** Tarvex WorldFile v0.01, meshVers: 5, bspVers:0, lmVers:0 ***
//      (blank)
//      TvxWorldFile
//      {
//      MeshAndBsp              save modes 1 and 3 of a compiled world: the
//      {                       BSP block as raw bytes right after the "{"
//      <block>}                line feed, then "}" and a blank line
//      (blank)
//      VobHierarchy            unless save mode 3: the vob tree from the
//      {                       root, depth first; each vob's text block,
//      ...                     then "childs (n)" and a blank line per node
//      }
//      }
//
//  The game world appends the way net's text block after the last brace.
//
//  These files come from outside. The reader stops at the end of the file
//  (a read that moves the file no further counts as the end), stops the vob
//  hierarchy at the first missing "zCVob" or "childs" line, reads counts that
//  do not parse as 0 with a report, and nests vobs no deeper than
//  kMaxVobTreeDepth (deeper ones are kept one level up), without recursion.
// ============================================================================
#include "zWorld.h"

#include "z3d.h"
#include "zCamera.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zFile3d.h"
#include "zResourceFile.h"
#include "zVisual.h"
#include "zVob.h"
#include "zWorldServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxVobTreeDepth = 1000;

// The state of the one running text load.
struct zTTextLoadState {
    int             loadMode = zWLD_LOAD_GAME_STARTUP;
    int             subtreeTarget = 0;                          // mode 5: the next vob is read into the target
    zCVob*          subtreeTargetVob = nullptr;
    zCVob*          subtreeTopVob = nullptr;
    bool            damaged = false;                            // the hierarchy broke off: read no further vobs
    long            blankLinePos = -1;                          // where the last empty line was read
};

zTTextLoadState s_text;

void WarnText(const char* where, const zTEXT& text)
{
    zLOG::Report(zERR_WARN, 1000, zTEXT("D: zWorld(zCWorld::") + where + "): " + text);
}

// One line; false when nothing could be read any more. An empty text is a
// blank line, the end of the file, or a read error that would give the same
// again and again: only then is the position asked (it costs a system call),
// and a second empty read at the same position counts as the end.
bool ReadLine(zFILE& file, zTEXT& line)
{
    file.Read(line);
    if (!line.empty())
        return true;
    if (file.Eof())
        return false;
    const long here = file.Pos();
    if (here == s_text.blankLinePos)
        return false;
    s_text.blankLinePos = here;
    return true;
}

// Reads lines up to and including the first that holds `key`; false at the end.
bool SkipPast(zFILE& file, const char* key, zTEXT& line)
{
    while (ReadLine(file, line))
        if (line.Search(key) >= 0)
            return true;
    return false;
}

// A whole decimal number, nothing else; false for anything else.
bool ParseCount(const zTEXT& word, int& value)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = int(number);
    return true;
}

// "childs (n)": n is the third word, the parentheses counting as words of
// their own. A count that does not parse, or a negative one, is 0.
int ChildCount(const zTEXT& line, const char* where)
{
    const zTEXT word = line.GetWord(3, "()");
    int count = 0;
    if (!ParseCount(word, count)) {
        WarnText(where, "child count \"" + word + "\" does not parse; read as 0");
        return 0;
    }
    if (count < 0) {
        WarnText(where, "negative child count " + word + " read as 0");
        return 0;
    }
    return count;
}

// The next "childs" line's count; -1 (reported) when the file ends first.
int ReadChildCount(zFILE& file, const char* where)
{
    zTEXT line;
    if (!SkipPast(file, "childs", line)) {
        WarnText(where, "vob hierarchy ends early: a \"childs\" line is missing");
        return -1;
    }
    return ChildCount(line, where);
}

// "zCVob (id kind)": the kind code is the second word after the "(".
int KindCode(const zTEXT& header)
{
    const int open = header.Search("(");
    const zTEXT rest = open >= 0 ? zTEXT(header.substr(size_t(open) + 1)) : zTEXT();
    const zTEXT word = rest.GetWord(2, "", " \t\r");
    int kind = 0;
    if (!ParseCount(word.GetWord(1, ")"), kind)) {
        WarnText("ReadVobText", "vob header \"" + header + "\" holds no kind code; a plain vob is made");
        return zVOB_TYPE_NORMAL;
    }
    return kind;
}

int CountChildren(const zCVobTreeNode* node)
{
    int count = 0;
    for (const zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
        ++count;
    return count;
}

} // namespace

// ----------------------------------------------------------------------------
//  Writing
// ----------------------------------------------------------------------------

zTEXT zCWorld::GetWorldFileHeaderLine()
{
    // The three parts of the BSP block's version word.
    const uint32_t version = zCBspTree::GetBinVersion();
    return "// *** Tarvex WorldFile v0.01, meshVers: " + zTEXT(int((version >> 16) & 0xFF))
           + ", bspVers:" + zTEXT(int(version >> 24)) + ", lmVers:" + zTEXT(int(version & 0xFFFF)) + " ***";
}

void zCWorld::SaveWorldFile(zFILE& file, int saveMode, int exportMeshes)
{
    zLOG::Info("D: WORLD: Saving WorldFile.. " + file.GetFilename());

    zCVob* cameraVob = zCRenderCamera::activeCam ? zCRenderCamera::activeCam->GetVob() : nullptr;
    if (cameraVob && cameraVob->homeWorld == this)
        TakeOutVob(cameraVob);
    else
        cameraVob = nullptr;

    file.Write(GetWorldFileHeaderLine() + "\n");
    file.Write("\nTvxWorldFile\n{\n");
    if ((saveMode == zWLD_SAVE_COMPILED_ONLY || saveMode == zWLD_SAVE_EDITOR_COMPILED) && compiled) {
        file.Write("MeshAndBsp\n{\n");
        WriteBspBlock(file);
        file.Write("}\n\n");
    }
    if (saveMode != zWLD_SAVE_COMPILED_ONLY) {
        file.Write("VobHierarchy\n{\n");
        WriteVobHierarchyText(file, &globalVobTree, exportMeshes);
        file.Write("}\n");
    }
    file.Write("}\n");

    if (cameraVob)
        InsertVob(cameraVob);
}

void zCWorld::WriteVobHierarchyText(zFILE& file, zCVobTreeNode* top, int exportMeshes)
{
    if (!top)
        return;
    // Depth first, a node before its children, without recursion.
    std::vector<zCVobTreeNode*> stack{top};
    while (!stack.empty()) {
        zCVobTreeNode* node = stack.back();
        stack.pop_back();
        if (zCVob* vob = node->GetVob()) {
            vob->WriteTextBlock(file, 0);
            if (exportMeshes)
                ExportLevelMesh(vob);
        }
        file.Write("childs (" + zTEXT(CountChildren(node)) + ")\n\n");
        const size_t mark = stack.size();
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
            stack.push_back(child);
        std::reverse(stack.begin() + long(mark), stack.end());
    }
}

void zCWorld::ExportLevelMesh(zCVob* vob)
{
    zCMesh* mesh = vob->vobType == zVOB_TYPE_LEVEL_COMPO ? dynamic_cast<zCMesh*>(vob->visual) : nullptr;
    if (!mesh)
        return;
    if (!zconfig.GetDirPath(zDIR_MESHES).empty())
        zconfig.ChangeDir(zDIR_MESHES);
    zCFile3DS::Save3dsFile(mesh->GetMeshName(), mesh);
}

// ----------------------------------------------------------------------------
//  Reading
// ----------------------------------------------------------------------------

int zCWorld::LoadWorldFile(zFILE& file, int loadMode)
{
    zLOG::Info("D: WORLD: Loading WorldFile.. " + file.GetFilename());

    s_text.loadMode = loadMode;
    s_text.damaged = false;
    s_text.blankLinePos = -1;
    EmptyForLoad(loadMode);

    const int skip = loadMode == zWLD_LOAD_GAME_SAVED_DYN || loadMode == zWLD_LOAD_EDITOR_UNCOMPILED;
    int depth = 0;
    int bspRead = 0;
    bool closed = false;
    zTEXT line;
    while (!s_text.damaged && ReadLine(file, line)) {
        line.ToUpper();
        if (line.rfind("{", 0) == 0) {
            ++depth;
        } else if (line.rfind("}", 0) == 0) {
            if (--depth <= 0) {
                closed = true;
                break;
            }
        }

        if (line.Search("MESHANDBSP") >= 0) {
            ClearStaticWorld();
            ReadLine(file, line);                               // the "{"
            bspRead = ReadBspBlock(file, skip);
            ReadLine(file, line);                               // the "}" right after the block
            if (s_text.loadMode == zWLD_LOAD_GAME_SAVED_STAT) {
                closed = true;                                  // the static part was all this mode reads
                break;
            }
        } else if (line.Search("VOBHIERARCHY") >= 0) {
            // This mode keeps the world's vobs: reading the file's would add
            // them a second time.
            if (s_text.loadMode == zWLD_LOAD_GAME_SAVED_STAT) {
                closed = true;
                break;
            }
            if (!bspRead && s_text.loadMode != zWLD_LOAD_GAME_SAVED_DYN) {
                ClearStaticWorld();
                s_text.loadMode = zWLD_LOAD_EDITOR_UNCOMPILED;
            }
            zLOG::Info("D: WORLD: Loading VobHierachy..");
            const int count = ReadChildCount(file, "LoadWorldFile");
            if (count < 0)
                break;
            ReadVobTexts(file, &globalVobTree, count);
        }
    }

    if (s_text.loadMode == zWLD_LOAD_GAME_SAVED_STAT && !bspRead)
        zLOG::Report(zERR_WARN, 1000, "D: zWorld(zCWorld::LoadWorldFile): loadMode==zWLD_LOAD_GAME_SAVED_STAT, "
                                      "but could not load static World");
    if (!closed)
        WarnText("LoadWorldFile", "world file \"" + file.GetFilename() + "\" ends inside its world block");
    s_text.subtreeTarget = 0;
    s_text.subtreeTargetVob = nullptr;
    return closed && !s_text.damaged ? 1 : 0;
}

void zCWorld::ReadVobText(zFILE& file, zCVobTreeNode* parentNode)
{
    ReadVobTexts(file, parentNode, 1);
}

void zCWorld::ReadVobTexts(zFILE& file, zCVobTreeNode* parentNode, int count)
{
    // One frame per node whose children are still to come: the node they go
    // under, how many are left and the one read last (so the tree keeps the
    // order it was written in; new children are linked in front).
    struct zTFrame { zCVobTreeNode* node; int left; zCVobTreeNode* lastRead; };
    std::vector<zTFrame> stack{{parentNode ? parentNode : &globalVobTree, count, nullptr}};
    bool flattenReported = false;

    while (!stack.empty()) {
        zTFrame& frame = stack.back();
        if (frame.left <= 0) {
            // Children that went under the same node (those of a dropped level
            // component, or nested too deep) count as read for the frame below.
            const zTFrame done = frame;
            stack.pop_back();
            if (!stack.empty() && stack.back().node == done.node && done.lastRead)
                stack.back().lastRead = done.lastRead;
            continue;
        }
        --frame.left;
        zCVobTreeNode* parent = frame.node;
        zCVobTreeNode* node = ReadOneVobText(file, parent);
        if (!node) {
            s_text.damaged = true;
            return;
        }
        if (node != parent && node->GetParent() == parent) {
            node->MoveAfter(frame.lastRead);
            frame.lastRead = node;
        }
        const int children = ReadChildCount(file, "ReadVobText");
        if (children < 0) {
            s_text.damaged = true;
            return;
        }
        zCVobTreeNode* childParent = node;
        if (int(stack.size()) >= kMaxVobTreeDepth) {
            if (!flattenReported)
                WarnText("ReadVobText", "vobs nested deeper than " + zTEXT(kMaxVobTreeDepth)
                                            + " levels are kept one level up");
            flattenReported = true;
            childParent = parent;
        }
        stack.push_back({childParent, children, childParent == parent ? frame.lastRead : nullptr});
    }
}

zCVobTreeNode* zCWorld::ReadOneVobText(zFILE& file, zCVobTreeNode* parentNode)
{
    zTEXT line;
    if (!SkipPast(file, "zCVob", line)) {
        WarnText("ReadVobText", "vob hierarchy ends early: a \"zCVob\" line is missing");
        return nullptr;
    }
    const int kind = KindCode(line);
    ReadLine(file, line);                                       // the block's outer "{"

    const int mode = s_text.loadMode;
    const bool intoTarget = mode == zWLD_LOAD_MERGE && s_text.subtreeTarget && s_text.subtreeTargetVob;
    zCVob* vob = nullptr;
    int madeByHook = 0;
    bool drop = false;
    if (intoTarget) {
        vob = s_text.subtreeTargetVob;
    } else {
        vob = zCVob::CreateVobOfType(kind, madeByHook);
        drop = kind == zVOB_TYPE_LEVEL_COMPO && (mode == zWLD_LOAD_GAME_STARTUP || mode == zWLD_LOAD_GAME_SAVED_DYN);
    }
    vob->ReadTextBlock(file, 0, (madeByHook || drop) ? 1 : 0, 0);

    if (mode == zWLD_LOAD_MERGE) {
        vob->SetID(zCVob::GetNextFreeVobID());
        if (!s_text.subtreeTopVob)
            s_text.subtreeTopVob = vob;
    }
    if (vob->vobType == zVOB_TYPE_LEVEL_COMPO
        && (mode == zWLD_LOAD_EDITOR_COMPILED || mode == zWLD_LOAD_EDITOR_UNCOMPILED))
        vob->showVisual = 0;
    s_text.subtreeTarget = 0;

    if (drop) {
        delete vob;                                             // its children go to its parent
        return parentNode;
    }
    zCVobTreeNode* node = nullptr;
    if (intoTarget) {
        node = vob->vobTreeNode ? vob->vobTreeNode : parentNode;
    } else {
        node = InsertVobUnderNode(vob, parentNode);
        if (!node) {
            WarnText("ReadVobText", "vob " + zTEXT(vob->GetID()) + " could not be entered; left out");
            if (!vob->homeWorld)
                delete vob;
            return parentNode;
        }
    }
    if (vob->vobType == zVOB_TYPE_LIGHT && zlevelVobCalls.ResetLightRange)
        zlevelVobCalls.ResetLightRange(vob);
    return node;
}

zCVob* zCWorld::LoadVobHierarchyText(const zTEXT& fileName, zCVob* vob, int useTarget)
{
    std::unique_ptr<zFILE> file = zResourceMakeFile(fileName);
    if (!file->Exists() || file->Open(false) != 0) {
        WarnText("LoadVobHierarchyText", "could not open \"" + fileName + "\"");
        return nullptr;
    }

    s_text.subtreeTarget = useTarget;
    s_text.subtreeTargetVob = useTarget ? vob : nullptr;
    s_text.subtreeTopVob = useTarget ? vob : nullptr;
    s_text.loadMode = zWLD_LOAD_MERGE;
    s_text.damaged = false;
    s_text.blankLinePos = -1;

    zCVobTreeNode* parent = nullptr;
    if (vob && vob->homeWorld == this && vob->vobTreeNode)
        parent = useTarget ? vob->vobTreeNode->GetParent() : vob->vobTreeNode;
    if (!parent)
        parent = &globalVobTree;

    zTEXT line;
    if (!SkipPast(*file, "VobHierarchy", line)) {
        WarnText("LoadVobHierarchyText", "\"" + fileName + "\" holds no vob hierarchy");
    } else {
        const int count = ReadChildCount(*file, "LoadVobHierarchyText");
        if (count > 0)
            ReadVobTexts(*file, parent, count);
    }
    file->Close();

    zCVob* top = s_text.subtreeTopVob;
    s_text = zTTextLoadState();
    return top;
}
