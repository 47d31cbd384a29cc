// ============================================================================
//  zMorphMeshProto.cpp - morph-mesh prototypes, their sharing and the morph
//  script
//
//  A morph script names one reference export and the animations:
//
//      MORPHMESH "HEAD.MMS" {
//          MORPHREF ("HEAD.ASC")
//          MORPHANI ("T_TALK" 1 0.1 -1 0.1 "D" "HEAD_TALK.ASC" 1 5 SPD:12)
//      }
//
//  Lines are upper-cased first; "//" skips a whole line. An animation lists
//  the vertices that move in any of its frames and keeps their offsets from
//  the reference positions. A line that cannot make an animation (no
//  reference yet, no mesh in its export) is reported and skipped.
// ============================================================================
#include "zMorphMesh.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zModelProto.h"
#include "zResourceFile.h"
#include "z3d.h"

#include <cfloat>
#include <cmath>
#include <memory>

namespace {

enum { zMORPH_REPORT_ID = 1000 };

// The carriage return counts as a separator so that a Windows line ending cannot stick to the last
// word of a line.
const zTEXT kWordSeparators = " \t\r";

// The text between the first two double quotes; the whole word without them.
zTEXT Unquoted(const zTEXT& word)
{
    // Works on a single word or a whole line: MORPHREF ("HEAD.ASC") gives HEAD.ASC. Without a
    // closing quote, everything after the opening one is returned.
    const size_t a = word.find('"');
    if (a == std::string::npos)
        return word;
    const size_t b = word.find('"', a + 1);
    return b == std::string::npos ? zTEXT(word.substr(a + 1)) : zTEXT(word.substr(a + 1, b - a - 1));
}

// The cast is valid only after the kind check. Null or a visual of another kind gives null, which
// also ends the frame walk in GenerateMorphAni.
zCMesh* AsMesh(zCVisual* visual)
{
    return visual && visual->visualKind == zVISUAL_KIND_MESH ? static_cast<zCMesh*>(visual) : nullptr;
}

// Counts up for each prototype constructed, so that no two placeholder names are the same number.
int s_placeholderCtr = 0;

} // namespace

zCMorphMeshProto* zCMorphMeshProto::s_morphRoot = nullptr;
int zCMorphMeshProto::s_autoConvertData = 0;

// ----------------------------------------------------------------------------
//  zCMorphAni
// ----------------------------------------------------------------------------
void zCMorphAni::SetBlending(float blendInSec, float blendOutSec)
{
    // Seconds become weight per millisecond: 0.1 s gives 0.01, so full weight takes 100 ms. Zero
    // would divide by zero, so it gets a huge finite speed instead, which acts as an immediate
    // blend. The blend-out speed below is the same with a negative sign.
    blendInSpeed = blendInSec == 0 ? FLT_MAX * 0.001f : 0.001f / blendInSec;
    blendOutSpeed = blendOutSec == 0 ? -FLT_MAX * 0.001f : -0.001f / blendOutSec;
}

void zCMorphAni::SetFlags(const zTEXT& text)
{
    // Flags are only added here, never cleared, and the letters may stand in any order or mix.
    if (text.Search("D") >= 0)
        flags |= zMORPH_FLAG_RANDOM;
    if (text.Search("L") >= 0)
        flags |= zMORPH_FLAG_HOLD;
    if (text.Search("S") >= 0) {
        flags |= zMORPH_FLAG_ADDITIVE;
        // Overrides whatever layer was set before, so a caller with a layer of its own must assign
        // it before calling SetFlags.
        layer = zMORPH_LAYER_ADDITIVE;
    }
    if (text.Search("R") >= 0)
        flags |= zMORPH_FLAG_REFSHAPE;
}

// ----------------------------------------------------------------------------
//  Sharing
// ----------------------------------------------------------------------------
zCMorphMeshProto::zCMorphMeshProto()
{
    // The prototype joins the global list before anything is loaded, so it needs a name of its own
    // until the script's name replaces this one.
    protoName = zTEXT(++s_placeholderCtr);
    next = s_morphRoot;
    if (s_morphRoot)
        s_morphRoot->prev = this;
    s_morphRoot = this;
}

zCMorphMeshProto::~zCMorphMeshProto()
{
    // The expected count is 1, not 0: Release puts it back to 1 just before deleting. Any other
    // value means the object was deleted while references were still held.
    if (refCtr != 1)
        zLOG::Report(zERR_FATAL, zMORPH_REPORT_ID,
                     "D:zCMorphMeshProto(zCMorphMeshProto::Destructor): Reference-Ctr not zero !");
    zLOG::Report(zERR_INFO, zMORPH_REPORT_ID, "D: MORPH: Deleting MorphMeshProto..");
    SetRefMesh(nullptr);
    // Without a predecessor the prototype should be the list head. The head is moved only if it
    // really points here, so an unlinked object cannot cut the list.
    if (prev)
        prev->next = next;
    else if (s_morphRoot == this)
        s_morphRoot = next;
    if (next)
        next->prev = prev;
    DeleteAnis();
}

int zCMorphMeshProto::Release()
{
    // The object is gone once this returns 0, so the caller must not touch the pointer afterwards.
    if (--refCtr > 0)
        return refCtr;
    refCtr = 1;                                                 // the destructor's check: gone the proper way
    delete this;
    return 0;
}

void zCMorphMeshProto::DeleteAnis()
{
    for (zCMorphAni* ani : aniList)
        delete ani;
    aniList.clear();
}

zCMorphMeshProto* zCMorphMeshProto::SearchName(const zTEXT& name)
{
    // The comparison is exact, so the name must already be in the upper-case form without
    // directory and extension that Load builds.
    for (zCMorphMeshProto* p = s_morphRoot; p; p = p->next)
        if (p->protoName == name)
            return p;
    return nullptr;
}

zCMorphAni* zCMorphMeshProto::FindAni(const zTEXT& name) const
{
    // Returns the first match when names repeat. Script lines are upper-cased before parsing, so
    // animations read from a script are found only by upper-case names.
    for (zCMorphAni* ani : aniList)
        if (ani->aniName == name)
            return ani;
    return nullptr;
}

zCMorphMeshProto* zCMorphMeshProto::Load(const zTEXT& fileName)
{
    // Directory and extension are dropped, so "Anims\Head.mms" and "HEAD.MMB" both become HEAD and
    // share one prototype.
    zTEXT base = zResourceWithoutExt(zResourceWithoutDir(fileName));
    base.ToUpper();
    if (zCMorphMeshProto* shared = SearchName(base)) {
        zLOG::Report(zERR_INFO, zMORPH_REPORT_ID, "D: MORPH: Sharing MorphProto: " + base);
        return shared->AddRef();
    }
    // Released again when the reading ends in a Fatal report that unwinds.
    std::unique_ptr<zCMorphMeshProto, void (*)(zCMorphMeshProto*)> proto(new zCMorphMeshProto,
                                                                          [](zCMorphMeshProto* p) { p->Release(); });
    if (!proto->LoadMMB(base + ".mmb")) {
        proto->SetRefMesh(nullptr);                             // nothing of a rejected file stays
        proto->DeleteAnis();
        proto->LoadmorphScript(base + ".mms");
        proto->SaveMMB(base + ".mmb");
    }
    // Gives up the guard without calling its deleter; the count of 1 from the constructor becomes
    // the caller's reference.
    return proto.release();
}

void zCMorphMeshProto::SetRefMesh(zCMesh* mesh)
{
    // The old mesh is released first, so null simply drops the reference and its positions.
    if (refMesh)
        zMdlReleaseVisualChain(refMesh);
    refMesh = mesh;
    // The recorded bits describe the previous mesh, so every vertex counts as moved until a morph
    // has run on the new one.
    allOffBase = 1;
    refPositions.clear();
    if (!mesh)
        return;
    // The copy is needed because rendering changes the shared mesh in place; offsets are measured
    // from this copy, not from the mesh.
    refPositions.reserve(size_t(mesh->numVert));
    for (int i = 0; i < mesh->numVert; i++)
        refPositions.push_back(mesh->vertList[i]->position);
}

// ----------------------------------------------------------------------------
//  The morph script
// ----------------------------------------------------------------------------
void zCMorphMeshProto::LoadmorphScript(const zTEXT& fileName)
{
    zTEXT name = fileName;
    name.ToUpper();
    zconfig.ChangeDir(zDIR_ANIMS);
    std::unique_ptr<zFILE> file = zResourceMakeFile(name);
    if (!file->Exists()) {
        // If the file is not directly in the animation directory, it is searched for by its bare
        // name, and the path found replaces the first attempt.
        std::unique_ptr<zFILE> search = zResourceMakeFile(zSTR_EMPTY);
        if (search->SearchFile(zResourceWithoutDir(name)) != 0) {
            zLOG::Report(zERR_FATAL, zMORPH_REPORT_ID,
                         "D: zMorphMesh(zCMorphMeshProto::LoadmorphScript): MMS not found: " + name);
            return;
        }
        file = zResourceMakeFile(search->GetPath());
    }
    zLOG::Report(zERR_INFO, zMORPH_REPORT_ID, "D: MORPH: Loading Morph-Script '" + name + "' ...");
    if (file->Open(false) != 0) {
        zLOG::Report(zERR_FAULT, zMORPH_REPORT_ID,
                     "D: zMorphMesh(zCMorphMeshProto::LoadmorphScript): MMS can't be opened: " + name);
        return;
    }
    // Replaces the placeholder with the upper-case base name, the same form Load searches for, so
    // later loads can share this prototype.
    protoName = zResourceWithoutExt(zResourceWithoutDir(file->GetPath()));
    protoName.ToUpper();
    std::string data;
    zMdlReadWhole(*file, data);
    size_t pos = 0;
    zTEXT line;
    while (zMdlNextLine(data, pos, line)) {
        line.ToUpper();
        if (line.Search("//") >= 0 || line.Search("MORPHMESH") >= 0)
            continue;
        if (line.Search("MORPHREF") >= 0) {
            const zTEXT ascName = Unquoted(line);
            zCMesh* mesh = LoadMorphASC(ascName, 0, 0);
            if (!mesh) {
                zLOG::Report(zERR_WARN, zMORPH_REPORT_ID,
                             "D: zMorphMesh(zCMorphMeshProto::LoadmorphScript): no mesh in the reference " + ascName);
                continue;
            }
            SetRefMesh(mesh);                                   // an earlier reference is released
        } else if (line.Search("MORPHANI") >= 0) {
            ParseMorphAniLine(line);
        }
    }
    zLOG::Report(zERR_INFO, zMORPH_REPORT_ID, "D: MORPH: ... Finished.");
}

void zCMorphMeshProto::ParseMorphAniLine(const zTEXT& line)
{
    // Offsets can only be measured against a reference, so MORPHREF must come before the
    // animations in the script.
    if (!refMesh) {
        zLOG::Report(zERR_WARN, zMORPH_REPORT_ID,
                     "D: zMorphMesh(zCMorphMeshProto::LoadmorphScript): animation before the reference, skipped: " + line);
        return;
    }
    zTEXT args = line;
    // Only the text between the brackets is left, so the words are numbered from the animation
    // name as 1: layer 2, blend-in 3, hold 4, blend-out 5, flags 6, export 7, first and last frame
    // 8 and 9.
    args.Delete("(", zSTR_TO);
    args.Delete(")", zSTR_FROM);
    auto word = [&](int n) { return args.GetWord(n, kWordSeparators, kWordSeparators); };
    const zTEXT flagText = Unquoted(word(6));
    const zTEXT ascName = Unquoted(word(7));
    zCMesh* frames = LoadMorphASC(ascName, word(8).ToInt(), word(9).ToInt());
    zCMorphAni* ani = GenerateMorphAni(frames, flagText.Search("R") >= 0);
    // The frames can go now, even if no animation came out, because GenerateMorphAni copied the
    // values it needs.
    if (frames)
        zMdlReleaseVisualChain(frames);
    if (!ani)
        return;
    zLOG::Report(zERR_INFO, zMORPH_REPORT_ID, "D: MORPH: ani...");
    ani->aniName = Unquoted(word(1));
    ani->layer = word(2).ToInt();
    // The default of one frame a second, used when the line has no SPD entry.
    ani->speed = 0.001f;
    ani->SetBlending(word(3).ToFloat(), word(5).ToFloat());
    ani->holdTime = word(4).ToFloat() * 1000.0f;
    // Must follow the layer assignment, since the S flag replaces the layer.
    ani->SetFlags(flagText);
    // The hold time alone decides the hold flag, whatever L in the flag text said. A hold of -1
    // becomes -1000 ms and sets it; 0 or more clears it.
    if (ani->holdTime < 0)
        ani->flags |= zCMorphAni::zMORPH_FLAG_HOLD;
    else
        ani->flags &= uint8_t(~zCMorphAni::zMORPH_FLAG_HOLD);
    ani->ascName = ascName;
    const int spd = line.Search("SPD:");
    // Skips the four characters of "SPD:" and turns frames per second into frames per ms: SPD:12
    // gives 0.012.
    if (spd >= 0)
        ani->speed = zTEXT(line.substr(size_t(spd) + 4)).ToFloat() * 0.001f;
    aniList.push_back(ani);
}

zCMesh* zCMorphMeshProto::LoadMorphASC(const zTEXT& ascName, int firstFrame, int lastFrame)
{
    zLOG::Report(zERR_INFO, zMORPH_REPORT_ID, "D: MORPH: Parsing ASC \"" + ascName + "\"");
    // The export is parsed through a temporary model prototype, which the guard releases on every
    // way out.
    std::unique_ptr<zCModelPrototype, void (*)(zCModelPrototype*)> temp(new zCModelPrototype,
                                                                        [](zCModelPrototype* p) { p->Release(); });
    temp->modelProtoName = zTEXT(ascName).ToUpper();
    zCModelAni* ani = nullptr;
    temp->Load3DSMAXAsc(ani, ascName, "0", firstFrame, lastFrame, 0, 1, 1, 0);
    // Only the meshes are wanted; the model animation the parser may hand back is dropped.
    delete ani;
    for (int i = 0; i < temp->nodeList.GetNumInArray(); i++)
        if (zCMesh* mesh = AsMesh(temp->nodeList[i]->visual)) {
            // The reference must be taken before the temporary prototype goes at return. It passes
            // to the caller: SetRefMesh keeps it, ParseMorphAniLine releases it.
            mesh->AddRef();
            return mesh;
        }
    return nullptr;
}

zCMorphAni* zCMorphMeshProto::GenerateMorphAni(zCMesh* firstFrame, int refShape)
{
    if (!firstFrame || !refMesh)
        return nullptr;
    std::unique_ptr<zCMorphAni> ani(new zCMorphAni);
    const int numRef = refMesh->numVert;
    // Marks vertices already in the list, so one that moves in several frames is listed once.
    std::vector<uint8_t> listed(size_t(numRef), 0);
    std::vector<zCMesh*> frames;
    for (zCMesh* mesh = firstFrame; mesh; mesh = AsMesh(mesh->nextLODVisual)) {
        // A reference shape stores whole positions and must match the reference exactly. Other
        // animations may have fewer vertices or polygons, but not more, which also keeps the
        // indices below within range.
        if (refShape ? (mesh->numVert != numRef || mesh->numPoly != refMesh->numPoly)
                     : (mesh->numVert > numRef || mesh->numPoly > refMesh->numPoly)) {
            zLOG::Report(zERR_FATAL, zMORPH_REPORT_ID,
                         refShape ? "D: zMorphMesh(zCMorphMeshProto::GenerateMorphAni): verts/polys of refShapeAni "
                                    "differ from morphRef-mesh"
                                  : "D: zMorphMesh(zCMorphMeshProto::GenerateMorphAni): animated mesh has more "
                                    "verts/polys than morphRef-mesh");
            return nullptr;
        }
        for (int i = 0; i < mesh->numVert; i++) {
            if (listed[size_t(i)])
                continue;
            const zVEC3 d = mesh->vertList[i]->position - refPositions[size_t(i)];
            // A vertex is listed once it moves at least 0.001 along one axis in some frame. Later
            // frames append to the list, so it need not be ascending: 2 and 7 from frame one, then
            // 4 from frame two, gives 2, 7, 4.
            if (refShape || std::fabs(d.x) >= 0.001f || std::fabs(d.y) >= 0.001f || std::fabs(d.z) >= 0.001f) {
                listed[size_t(i)] = 1;
                ani->vertIndexList.push_back(i);
            }
        }
        frames.push_back(mesh);
        if (frames.size() > 100000)
            break;                                              // a chain that loops back on itself
    }
    ani->numFrames = int(frames.size());
    if (ani->vertIndexList.empty()) {
        if (ani->numFrames != 1)
            return nullptr;                                     // nothing moves
        // A single frame equal to the reference still makes an animation, listing all its
        // vertices.
        for (int i = 0; i < firstFrame->numVert; i++)
            ani->vertIndexList.push_back(i);
    }
    ani->numVert = int(ani->vertIndexList.size());
    // Laid out as GetFrame expects, frame after frame in list order: 5 frames of 40 vertices take
    // 600 floats, and frame 2 starts at float 240.
    ani->frameData.resize(size_t(ani->numFrames) * size_t(ani->numVert) * 3);
    float* out = ani->frameData.data();
    for (zCMesh* mesh : frames)
        for (int v : ani->vertIndexList) {
            // A vertex the frame lacks stays at the reference position.
            zVEC3 value = v < mesh->numVert ? mesh->vertList[v]->position : refPositions[size_t(v)];
            if (!refShape)
                value = value - refPositions[size_t(v)];
            *out++ = value.x;
            *out++ = value.y;
            *out++ = value.z;
        }
    return ani.release();
}
