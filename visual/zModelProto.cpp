// ============================================================================
//  zModelProto.cpp - model prototypes, nodes, anis and node mesh lists
// ============================================================================
#include "zModelProto.h"

#include "zMeshSoftSkin.h"
#include "z3d.h"
#include "zCrc.h"
#include "zDisk.h"
#include "zError.h"
#include "zVisual.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <sys/mman.h>

// The caller keeps pos between calls and starts it at 0. For "a\n\nb" the calls give "a", an empty
// line and "b", then false. A text ending in a line end yields no extra empty line after it, and a
// '\r' before the '\n' stays in the line.
bool zMdlNextLine(const std::string& data, size_t& pos, zTEXT& line)
{
    if (pos >= data.size())
        return false;
    size_t end = data.find('\n', pos);
    if (end == std::string::npos)
        end = data.size();
    line.assign(data, pos, end - pos);
    // Without a final line end this puts pos one past the size, which the test at the top also
    // takes as the end.
    pos = end + 1;
    return true;
}

void zMdlReadWhole(zFILE& file, std::string& data)
{
    const long size = std::max(file.Size(), 0L);
    data.assign(size_t(size), '\0');
    const long got = size > 0 ? file.Read(data.data(), size) : 0;
    // A short read leaves only the bytes that arrived, and a negative result leaves the text
    // empty, so no zero padding reaches the line reader.
    data.resize(size_t(std::max(got, 0L)));
    file.Close();
}

// ----------------------------------------------------------------------------
//  zCModelNode
// ----------------------------------------------------------------------------
zCModelNode::zCModelNode()
{
    trafo.SetIdentity();
    trafoObjToWorld.SetIdentity();
}

zCModelNode::~zCModelNode()
{
    SetNodeVisual(nullptr);
}

// A mesh animation hangs its frames behind its first mesh on the next-LOD
// links; the head owns them, so the last reference to it frees them too.
void zMdlReleaseVisualChain(zCVisual* visual)
{
    // The count has to be looked at before the Release below, since the visual may be gone after
    // it. While others still hold the head, its chain stays intact for them.
    if (visual->GetRefCtr() <= 1) {
        zCVisual* follower = visual->nextLODVisual;
        visual->nextLODVisual = nullptr;
        while (follower) {
            zCVisual* after = follower->nextLODVisual;
            // Each frame is unlinked before it is released, so one that somebody else still holds
            // does not keep links to freed neighbours. The link onward was saved first for the
            // same reason.
            follower->nextLODVisual = follower->prevLODVisual = nullptr;
            follower->Release();
            follower = after;
        }
    }
    visual->Release();
}

void zCModelNode::SetNodeVisual(zCVisual* newVisual)
{
    // Setting the same visual again must not reach the release below, which could take its frames
    // away.
    if (newVisual == visual)
        return;
    // The new visual is referenced before the old one goes: if it is a frame in the old one's
    // chain, releasing that chain would otherwise free it.
    if (newVisual)
        newVisual->AddRef();
    if (visual)
        zMdlReleaseVisualChain(visual);
    visual = newVisual;
}

zCModelTreeNode::~zCModelTreeNode()
{
    zCModelTreeNode* child = firstChild;
    while (child) {
        // The link is read before the delete. Siblings are handled by this loop, deeper levels by
        // each child's own destructor.
        zCModelTreeNode* following = child->next;
        delete child;
        child = following;
    }
}

// Children end up in reverse order of adding: A, B, C added in turn are walked as C, B, A. The
// node itself is only pointed to.
zCModelTreeNode* zCModelTreeNode::AddChild(zCModelNode* node)
{
    zCModelTreeNode* entry = new zCModelTreeNode;
    entry->data   = node;
    entry->parent = this;
    entry->next   = firstChild;
    if (firstChild)
        firstChild->prev = entry;
    firstChild = entry;
    return entry;
}

// ----------------------------------------------------------------------------
//  zCModelAni
// ----------------------------------------------------------------------------
int zCModelAni::s_aniIDCtr = 1;

zCModelAni::zCModelAni()
{
    aniID = uint16_t(s_aniIDCtr++);
}

zCModelAni::~zCModelAni()
{
    if (aniType == zMDL_ANI_TYPE_ALIAS)
        return;                                                 // the aliased ani owns these
    delete[] aniEvents;
    delete[] nodeList;
    FreeSamples();
}

void zCModelAni::FreeSamples()
{
    if (!samplesInBlock)
        delete[] aniSamples;
    aniSamples     = nullptr;
    // Cleared so that an array BuildSamples allocates next counts as the ani's own and is deleted.
    samplesInBlock = false;
}

// ----------------------------------------------------------------------------
//  zCModelSampleBlock
// ----------------------------------------------------------------------------
//  A block starts with its link to the one before; the samples follow.
struct zCModelSampleBlock::zTBlock {
    zTBlock*        next;
};

namespace {

constexpr size_t kHugePage       = size_t(2) << 20;
constexpr size_t kBlockHead      = 16;
constexpr size_t kSmallAniBytes  = 64 * 1024;                  // fewer pages than a block's first fault is worth

// Samples are used straight in raw block memory, with no constructor or destructor run, so the
// type must be trivial. The head must hold the link and still leave the first sample aligned.
static_assert(std::is_trivially_default_constructible_v<zTMdl_AniSample> &&
              std::is_trivially_destructible_v<zTMdl_AniSample> && kBlockHead % alignof(zTMdl_AniSample) == 0 &&
              kBlockHead >= sizeof(void*));

} // namespace

zCModelSampleBlock::~zCModelSampleBlock()
{
    while (blocks) {
        zTBlock* next = blocks->next;
        std::free(blocks);
        blocks = next;
    }
}

zTMdl_AniSample* zCModelSampleBlock::Take(size_t count)
{
    // The limit leaves space for the head and the rounding up, so neither the byte count nor the
    // block size below can wrap around.
    if (count == 0 || count > (SIZE_MAX - kBlockHead - kHugePage) / sizeof(zTMdl_AniSample))
        return nullptr;
    const size_t bytes = count * sizeof(zTMdl_AniSample);
    if (bytes > roomLeft) {
        // Only the first block is refused to a small ani. Once a block exists, small anis fill its
        // rest, and one that no longer fits opens a further block.
        if (!blocks && bytes < kSmallAniBytes)
            return nullptr;
        // What is left of the block before stays unused: its pages were
        // never touched unless they came as one huge page.
        const size_t size = (kBlockHead + bytes + kHugePage - 1) / kHugePage * kHugePage;
        // The size is a whole multiple of the alignment, as aligned_alloc wants. For 3,000,000
        // bytes of samples it is 4,194,304, two units of 2 MB, and 1,194,288 bytes stay free for
        // the next anis.
        void* memory = std::aligned_alloc(kHugePage, size);
        if (!memory)
            return nullptr;
        madvise(memory, size, MADV_HUGEPAGE);                   // a hint: without huge pages the block still serves
        zTBlock* block = static_cast<zTBlock*>(memory);
        block->next = blocks;
        blocks      = block;
        room        = static_cast<char*>(memory) + kBlockHead;
        roomLeft    = size - kBlockHead;
    }
    zTMdl_AniSample* samples = reinterpret_cast<zTMdl_AniSample*>(room);
    room += bytes;
    roomLeft -= bytes;
    return samples;
}

void zCModelSampleBlock::GiveBack(const zTMdl_AniSample* samples, size_t count)
{
    const size_t bytes = count * sizeof(zTMdl_AniSample);
    // The samples are the last ones taken only if they end exactly where the unused room begins;
    // otherwise nothing changes. The count must be the one given to Take. Several can be handed
    // back in turn, newest first, and the block itself is kept.
    if (samples && reinterpret_cast<const char*>(samples) + bytes == room) {
        room -= bytes;
        roomLeft += bytes;
    }
}

void zCModelAni::SetFlags(const zTEXT& text)
{
    // Each call replaces the earlier flags. The letters may stand in any order among other
    // characters: "MI" gives 2 | 16 = 18, and "." gives none.
    aniFlags = 0;
    if (text.Search("M") >= 0) aniFlags |= zMDL_ANIFLAG_MOVE;
    if (text.Search("R") >= 0) aniFlags |= zMDL_ANIFLAG_ROTATE;
    if (text.Search("E") >= 0) aniFlags |= zMDL_ANIFLAG_QUEUE;
    if (text.Search("F") >= 0) aniFlags |= zMDL_ANIFLAG_FLY;
    if (text.Search("I") >= 0) aniFlags |= zMDL_ANIFLAG_IDLE;
}

void zCModelAni::SetBlending(float blendIn, float blendOut)
{
    // Durations become rates, the outgoing one negative: 0.5 and 0.25 give 2 and -4. A duration of
    // 0 gets the largest float instead of a division by zero.
    blendInSpeed  = blendIn == 0.0f ? FLT_MAX : 1.0f / blendIn;
    blendOutSpeed = blendOut == 0.0f ? -FLT_MAX : -1.0f / blendOut;
}

// Copies the pointers into an array of the ani's own; the nodes stay with their owner. An empty
// list gives null, and numNodes is not touched here.
void zCModelAni::SetNodeList(const zCArray<zCModelNode*>& nodes)
{
    delete[] nodeList;
    nodeList = nodes.numInArray > 0 ? new zCModelNode*[nodes.numInArray] : nullptr;
    for (int i = 0; i < nodes.numInArray; ++i)
        nodeList[i] = nodes[i];
}

// Matrices are indexed by node, then by source frame. On entry numFrames counts source frames, on
// return the samples kept per node. Thinning out picks frames and does not interpolate: 10 frames
// at 25 fps with maxFps 10 give step 2.5, so t runs 0, 2.5, 5, 7.5 and source frames 0, 2, 5 and 7
// remain.
void zCModelAni::BuildSamples(zMAT4** keyMatrices, float maxFps)
{
    fpsRateSource = fpsRate;
    const int sourceFrames = numFrames;
    float step = 1.0f;
    // A maxFps of -1 or 0, or one not below the ani's own rate, keeps every source frame with step
    // 1.
    if (sourceFrames > 1 && maxFps != -1.0f && fpsRate > maxFps && maxFps > 0.0f) {
        step     = float(int(fpsRate)) / maxFps;
        fpsRate  = maxFps;
        numFrames = 0;
        // Counted with the same repeated addition as the loop that fills the samples, so both see
        // the same values of t despite float rounding.
        for (float t = 0; t < float(sourceFrames); t += step) {
            if (t > 50000.0f)
                zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "argel");
            ++numFrames;
        }
    }
    FreeSamples();
    if (numFrames <= 0 || numNodes <= 0)
        return;
    aniSamples = new zTMdl_AniSample[size_t(numFrames) * size_t(numNodes)];
    int f = 0;
    for (float t = 0; t < float(sourceFrames) && f < numFrames; t += step, ++f) {
        const int source = int(std::floor(t));
        for (int n = 0; n < numNodes; ++n) {
            const zMAT4& m = keyMatrices[n][source];
            zTMdl_AniSample& s = GetSample(f, n);
            s.rotation.FromMatrix(m);
            s.rotation.Normalize();
            s.position = m.GetTranslation();
        }
    }
}

// Shifts the root's track so that its mean x and z are 0, leaving the height y alone: x values 1,
// 2, 6 have mean 3 and become -2, -1, 3. It works on finished samples, so BuildSamples and the
// root index must come first.
void zCModelAni::CenterRootXZ()
{
    if (!(aniFlags & zMDL_ANIFLAG_IDLE) || numFrames <= 0 || rootNodeIndex == -1 || !aniSamples ||
        rootNodeIndex < 0 || rootNodeIndex >= numNodes)
        return;
    double sumX = 0, sumZ = 0;
    for (int f = 0; f < numFrames; ++f) {
        sumX += GetSample(f, rootNodeIndex).position.x;
        sumZ += GetSample(f, rootNodeIndex).position.z;
    }
    const float avgX = float(sumX / numFrames), avgZ = float(sumZ / numFrames);
    for (int f = 0; f < numFrames; ++f) {
        GetSample(f, rootNodeIndex).position.x -= avgX;
        GetSample(f, rootNodeIndex).position.z -= avgZ;
    }
}

// ----------------------------------------------------------------------------
//  zCModelNodeMeshList
// ----------------------------------------------------------------------------
void zCModelNodeMeshList::Add(void* nodeInst, zCVisual* mesh)
{
    if (!nodeInst || !mesh)
        return;
    if (mesh->GetRefCtr() > 0)
        mesh->AddRef();
    list.Append(zTEntry{ nodeInst, mesh });
}

void zCModelNodeMeshList::Clear()
{
    // The same test as in Add, so a visual whose count is 0 is not released here.
    for (int i = 0; i < list.GetNumInArray(); i++)
        if (list[i].mesh->GetRefCtr() > 0)
            list[i].mesh->Release();
    list.numInArray = 0;
}

// ----------------------------------------------------------------------------
//  zCModelPrototype
// ----------------------------------------------------------------------------
zCModelPrototype* zCModelPrototype::s_modelRoot = nullptr;
bool (*zCModelPrototype::s_loadModelScript)(zCModelPrototype*, const zTEXT&) = &zCModelPrototype::LoadModelScript;

zCModelPrototype::zCModelPrototype()
{
    static unsigned s_placeholder = 0;
    // Placeholders run "#1", "#2" and so on, giving every new prototype a name of its own until
    // its real one is set.
    modelProtoName = zTEXT("#") + zTEXT(++s_placeholder);
    // The sort order of the array must be the one SearchAni bisects by; both rest on CompareNames.
    anis.SetCompare(&zCModelPrototype::CompareAniNames);
    bbox3D.InitEmpty();
    bbox3DCollDet.InitEmpty();
    // Linked in at once, so the prototype is already in the global list while its script is still
    // being read.
    next = s_modelRoot;
    if (s_modelRoot)
        s_modelRoot->prev = this;
    s_modelRoot = this;
}

zCModelPrototype::~zCModelPrototype()
{
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Deleting ModelPrototype..");
    // Deleting the nodes releases their visuals. The tree entries and the sample block are members
    // and go after this body; the entries do not touch their nodes, and the block outlives the
    // anis whose samples lie in it.
    for (int i = 0; i < nodeList.numInArray; ++i)
        delete nodeList[i];
    ReleaseMeshSoftSkins();
    for (int i = 0; i < anis.numInArray; ++i)
        delete anis[i];
    for (int i = 0; i < modelTags.numInArray; ++i)
        delete modelTags[i];
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    if (s_modelRoot == this)
        s_modelRoot = next;
}

int zCModelPrototype::Release()
{
    const int was = refCtr--;
    if (refCtr > 0)
        return refCtr;
    // The last proper reference takes the count from 1 to 0. Any other value here means more
    // releases than references.
    if (was != 1)
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D:zModel(zCModelProto::Destructor): Reference-Ctr not zero !");
    delete this;
    return 0;
}

// The comparison is exact, so callers pass the upper-case base name, as Load does. The newest
// prototypes are looked at first.
zCModelPrototype* zCModelPrototype::SearchByName(const zTEXT& name)
{
    for (zCModelPrototype* p = s_modelRoot; p; p = p->next)
        if (p->modelProtoName == name)
            return p;
    return nullptr;
}

// The base name of a path, upper case: no directory, no extension.
static zTEXT BaseNameUpper(const zTEXT& path)
{
    // "Anims\Humans.mds" becomes "HUMANS". Only the last dot counts, so "A.B.MDS" keeps "A.B".
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            start = i + 1;
    zTEXT name = path.substr(start);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    name.ToUpper();
    return name;
}

// The directory and extension do not matter for sharing, only the base name. A new prototype is
// returned with the count of 1 from its constructor, so either way the caller owes one Release.
zCModelPrototype* zCModelPrototype::Load(const zTEXT& mdsName)
{
    const zTEXT name = BaseNameUpper(mdsName);
    if (zCModelPrototype* found = SearchByName(name)) {
        ++found->refCtr;
        return found;
    }
    zCModelPrototype* proto = new zCModelPrototype;
    if (!s_loadModelScript || !s_loadModelScript(proto, mdsName)) {
        // Drops the only reference, which deletes the half-built prototype and takes it out of the
        // global list.
        proto->Release();
        return nullptr;
    }
    return proto;
}

// No script is read. While this prototype lives, Load with the same base name shares it as it is.
zCModelPrototype* zCModelPrototype::LoadNameOnly(const zTEXT& mdsName)
{
    const zTEXT name = BaseNameUpper(mdsName);
    if (zCModelPrototype* found = SearchByName(name)) {
        ++found->refCtr;
        return found;
    }
    zCModelPrototype* proto = new zCModelPrototype;
    proto->modelProtoName = name;
    // A point at the origin: a vob showing it keeps a box around its place.
    proto->bbox3D.mins = proto->bbox3D.maxs = zVEC3(0.0f, 0.0f, 0.0f);
    proto->bbox3DCollDet = proto->bbox3D;
    return proto;
}

// Unsigned bytes up to the shorter length; on equal prefixes the shorter first.
static int CompareNames(const zTEXT& x, const zTEXT& y)
{
    const size_t n = std::min(x.size(), y.size());
    const int c = std::memcmp(x.data(), y.data(), n);
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (x.size() == y.size())
        return 0;
    return x.size() < y.size() ? -1 : 1;
}

// The array hands over pointers to its elements, hence the double indirection.
int zCModelPrototype::CompareAniNames(zCModelAni* const* a, zCModelAni* const* b)
{
    return CompareNames((*a)->aniName, (*b)->aniName);
}

// Bisects the sorted array, so an ani's name must not change once it has been added. Upper and
// lower case count as different.
zCModelAni* zCModelPrototype::SearchAni(const zTEXT& name) const
{
    int lo = 0, hi = anis.numInArray - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareNames(anis.array[mid]->aniName, name);
        if (c == 0)
            return anis.array[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

void zCModelPrototype::AddAni(zCModelAni* ani)
{
    if (!ani)
        return;
    // Inserted first: a Fatal report that does not return leaves the ani with
    // its prototype, which frees it.
    const bool known = SearchAni(ani->aniName) != nullptr;
    // The search had to come before this line, because afterwards it would find the new ani
    // itself.
    anis.InsertSort(ani);
    if (known)
        zLOG::Report(zERR_FATAL, zMDL_REPORT_ID, "D: zModel(zCModelPrototype::AddAni): ani already defined: " + ani->aniName);
}

zCModelNode* zCModelPrototype::SearchNode(const zTEXT& name) const
{
    const int i = FindNodeListIndex(name);
    return i >= 0 ? nodeList[i] : nullptr;
}

int zCModelPrototype::FindNodeListIndex(const zTEXT& name) const
{
    for (int i = 0; i < nodeList.numInArray; ++i)
        if (nodeList[i]->nodeName == name)
            return i;
    return -1;
}

// Looks through entry and everything below it, parents before children; a null entry means the
// whole tree. With B (child D) and C under A, the order is A, B, D, C.
zCModelTreeNode* zCModelPrototype::FindTreeNode(const zTEXT& name, zCModelTreeNode* entry)
{
    if (!entry)
        entry = &meshTreeRoot;
    // Depth first without recursion: a deep chain of nodes from a file must not
    // exhaust the stack.
    zCModelTreeNode* e = entry;
    while (e) {
        if (e->data && e->data->nodeName == name)
            return e;
        if (e->firstChild) {
            e = e->firstChild;
            continue;
        }
        // With no children left, climb to the nearest ancestor that has a next sibling. Stopping
        // at entry keeps the search out of entry's own siblings.
        while (e && e != entry && !e->next)
            e = e->parent;
        if (!e || e == entry)
            return nullptr;
        e = e->next;
    }
    return nullptr;
}

// Covers the names in list order and nothing else, so a changed transform does not alter it while
// a reordered list generally does. It must be called again after nodes are added or renamed.
void zCModelPrototype::CalcNodeListChecksum()
{
    zCCrc32 crc;
    crc.Reset();
    for (int i = 0; i < nodeList.numInArray; ++i)
        crc.AddBuffer(nodeList[i]->nodeName.data(), int(nodeList[i]->nodeName.size()));
    nodeListChecksum = crc.GetCRC();
}

// Appends to out without emptying it. "ZS_" anywhere in the name excludes a node, even if it has a
// visual.
void zCModelPrototype::CollectMeshNodes(zCArray<zCModelNode*>& out) const
{
    for (int i = 0; i < nodeList.numInArray; ++i)
        if (nodeList[i]->visual && nodeList[i]->nodeName.Search("ZS_") < 0)
            out.Append(nodeList[i]);
}

void zCModelPrototype::ReleaseMeshSoftSkins()
{
    for (int i = 0; i < meshSoftSkinList.numInArray; ++i)
        meshSoftSkinList[i]->Release();
    // The emptied list makes a second call harmless, such as the destructor's after an earlier
    // release.
    meshSoftSkinList.FreeArray();
}

// Walks the tree as FindTreeNode does and indents by two spaces per level, so depth 2 starts with
// four. An entry without a node prints as "%".
void zCModelPrototype::PrintTree(zCModelTreeNode* entry, int depth)
{
    if (!entry)
        entry = &meshTreeRoot;
    // Iterative, depth kept alongside, so that a deep file cannot exhaust the stack.
    zCModelTreeNode* e = entry;
    int d = depth;
    while (e) {
        zTEXT line = zTEXT::Spaces(2 * d) + "- ";
        if (!e->data)
            line += "%";
        else {
            line += e->data->nodeName;
            if (!e->data->parent)
                line += " (root)";
        }
        zLOG::Report(zERR_INFO, zMDL_REPORT_ID, line + ".");
        if (e->firstChild) {
            e = e->firstChild;
            ++d;
            continue;
        }
        while (e && e != entry && !e->next) {
            e = e->parent;
            // Lowered with every step up, so that the sibling reached next prints at its own
            // level.
            --d;
        }
        if (!e || e == entry)
            return;
        e = e->next;
    }
}

// ----------------------------------------------------------------------------
//  Names
// ----------------------------------------------------------------------------
zTEXT zCModelPrototype::StripQuotes(const zTEXT& text)
{
    // Text before the first quote and after the second is dropped: a line holding NAME "Box 1"
    // gives Box 1. Without quotes the text comes back unchanged, and with a single one the rest
    // after it.
    const size_t first = text.find('"');
    if (first == std::string::npos)
        return text;
    const size_t second = text.find('"', first + 1);
    if (second == std::string::npos)
        return text.substr(first + 1);
    return text.substr(first + 1, second - first - 1);
}

// Works like StripQuotes, but on single quotes: HEAD 'x' gives x. A name without a tag comes back
// whole, not empty.
zTEXT zCModelPrototype::GetNodeTag(const zTEXT& quotedName)
{
    const size_t first = quotedName.find('\'');
    if (first == std::string::npos)
        return quotedName;
    const size_t second = quotedName.find('\'', first + 1);
    if (second == std::string::npos)
        return quotedName.substr(first + 1);
    return quotedName.substr(first + 1, second - first - 1);
}

// The counterpart of GetNodeTag: HEAD 'x' gives HEAD. Without a quote the whole name is kept,
// still losing its trailing spaces.
zTEXT zCModelPrototype::CutNodeTag(const zTEXT& quotedName)
{
    zTEXT name = quotedName.substr(0, quotedName.find('\''));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}
