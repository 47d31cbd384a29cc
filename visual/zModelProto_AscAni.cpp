// ============================================================================
//  zModelProto_AscAni.cpp - the ASCII reader's transform tracks and
//  soft-skin vertex weights
//
//  A "*TM_ANIMATION" block holds one position and one rotation sample per
//  scene frame; the samples inside the read's window become one matrix per
//  frame in scene space, shaped like the node's exported transform. After
//  the file every node's frames are made relative to its parent and one ani
//  is built from them. A "*MESH_SOFTSKINVERTS" block links each vertex of a
//  soft skin to up to three nodes with weights.
// ============================================================================
#include "zAscReader.h"

#include "zError.h"
#include "zMeshSoftSkin.h"
#include "zResourceFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

using namespace zAsc;

namespace {

const int   kMaxLinksRead = 16;
const int   kMaxLinksKept = 3;
const float kWeakLink     = 0.01f;

typedef float zTRow __attribute__((vector_size(16)));
typedef int32_t zTLanes __attribute__((vector_size(16)));       // a lane's bits all set: true

zTLanes NotFinite(zTRow row)                                    // the infinite and undefined lanes
{
    return row * 0.0f != 0.0f;
}

bool Any(zTLanes lanes)
{
#ifdef __SSE2__
    return _mm_movemask_ps(_mm_castsi128_ps(__m128i(lanes))) != 0;
#else
    return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
#endif
}

zTRow Magnitude(zTRow row)
{
    return zTRow(zTLanes(row) & 0x7FFFFFFF);
}

zTRow Pick(zTLanes take, zTRow yes, zTRow no)
{
    return zTRow((zTLanes(yes) & take) | (zTLanes(no) & ~take));
}

// Lane d's answer in every lane.
template <int d>
zTLanes Spread(zTLanes lanes)
{
    return __builtin_shufflevector(lanes, lanes, d, d, d, d);
}

// Column d of the elimination Inverse runs, over the three upper rows (the
// pivot row already in place); false at a zero pivot or where the scaled
// pivot row is not finite.
template <int d>
bool EliminateUpper(zTRow (&a)[3], zTRow (&r)[3])
{
    const float pivot = a[d][d];
    if (pivot == 0.0f)
        return false;
    const float scale = 1.0f / pivot;
    a[d] *= scale;
    r[d] *= scale;
    if (Any(NotFinite(a[d]) | NotFinite(r[d])))
        return false;
#pragma GCC unroll 3
    for (int j = 0; j < 3; j++) {
        if (j == d)
            continue;
        const float f = a[j][d];
        a[j] -= a[d] * f;
        r[j] -= r[d] * f;
    }
    return true;
}

} // namespace

// Why the bits agree with the 4 x 4 elimination: in its columns 0-2 the last
// row holds 0 in the pivot column, so it is never picked (a larger value
// wins), and it takes away finite rows times 0, which leaves it (0, 0, 0, 1)
// in both the matrix and the result. Its column 3 then has the pivot 1 and
// takes (0, 0, 0, 1) times the row's last element from each result row:
// the same product is taken here. A zero pivot or a value beyond the finite
// goes to Inverse itself. The pivot rows are picked as Inverse picks them
// (the first of equally large ones), by masks rather than branches, since
// which row wins changes from frame to frame.
bool zAsc::InverseAffineQuiet(const zMAT4& m, zMAT4& result)
{
    if (!(m.v[3].x == 0.0f && m.v[3].y == 0.0f && m.v[3].z == 0.0f && m.v[3].w == 1.0f))
        return false;
    zTRow a[3], r[3];
    for (int i = 0; i < 3; i++) {
        std::memcpy(&a[i], &m.v[i], sizeof(zTRow));
        r[i] = zTRow{ float(i == 0), float(i == 1), float(i == 2), 0.0f };
    }
    if (Any(NotFinite(a[0]) | NotFinite(a[1]) | NotFinite(a[2])))
        return false;
    {
        // Column 0: row 1 wins over row 0 if larger, row 2 over the winner
        // so far; the winner and row 0 trade places.
        const zTLanes one = Spread<0>(Magnitude(a[1]) > Magnitude(a[0]));
        const zTLanes two = Spread<0>(Magnitude(a[2]) > Magnitude(Pick(one, a[1], a[0])));
        const zTLanes oneOnly = one & ~two;
        auto trade = [&](zTRow (&rows)[3]) {
            const zTRow row0 = rows[0];
            rows[0] = Pick(two, rows[2], Pick(one, rows[1], row0));
            rows[1] = Pick(oneOnly, row0, rows[1]);
            rows[2] = Pick(two, row0, rows[2]);
        };
        trade(a);
        trade(r);
    }
    if (!EliminateUpper<0>(a, r))
        return false;
    {
        const zTLanes two = Spread<1>(Magnitude(a[2]) > Magnitude(a[1]));
        auto trade = [&](zTRow (&rows)[3]) {
            const zTRow row1 = rows[1];
            rows[1] = Pick(two, rows[2], row1);
            rows[2] = Pick(two, row1, rows[2]);
        };
        trade(a);
        trade(r);
    }
    if (!EliminateUpper<1>(a, r) || !EliminateUpper<2>(a, r))
        return false;
    const zTRow last{ 0.0f, 0.0f, 0.0f, 1.0f };
#pragma GCC unroll 3
    for (int j = 0; j < 3; j++) {
        r[j] -= last * a[j][3];
        std::memcpy(&result.v[j], &r[j], sizeof(zTRow));
    }
    result.v[3] = zVEC4(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

zMAT4 zAsc::InverseAffine(const zMAT4& m)
{
    zMAT4 result;
    return InverseAffineQuiet(m, result) ? result : m.Inverse();
}

// ----------------------------------------------------------------------------
//  Tracks
// ----------------------------------------------------------------------------
zMAT4* zCAscReader::ReadAni(zCModelNode* node)
{
    zMAT4* frames = nullptr;
    if (windowCount > 0 && framesMade + windowCount <= kMaxFrameMatrices) {
        frames = new zMAT4[size_t(windowCount)];
        std::fill(frames, frames + windowCount, zMAT4::MakeIdentity());
        framesMade += windowCount;
    } else if (windowCount > 0) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: MDL: zModel(zCModelPrototype::ReadAni): more frames than one read may hold, track skipped: " +
                         (node ? node->nodeName : zTEXT()));
    }
    bool posTrack = false, rotTrack = false;
    int numTracks = 0;
    while (ReadUpper()) {
        if (Has("*CONTROL_POS_TRACK")) {
            ReadPosTrack(frames);
            ++numTracks;
            posTrack = true;
        } else if (Has("*CONTROL_ROT_TRACK")) {
            ReadRotTrack(frames);
            ++numTracks;
            rotTrack = true;
        } else if (Has("*CONTROL_")) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: MDL: Skipped unsupported Controller: " + line.substr(line.find('*') + 1));
            SkipAscBlock();
        } else if (Has("{")) {
            SkipAscBlock();
        } else if (Has("}")) {
            break;
        }
    }
    if (!frames)
        return nullptr;
    if (numTracks == 0 || !node) {
        delete[] frames;
        return nullptr;
    }
    // Every frame shaped like the exported transform: rotation times the
    // scale signs, the position in the translation column; a missing track
    // takes the exported pose.
    // (PostScale's products, in place.)
    const zMAT4 exportedRot = zMAT4::MakeRotation(node->nodeRotAxis, node->nodeRotAngle);
    const zVEC3 exportedPos = node->trafoObjToWorld.GetTranslation();
    const zVEC3 s = nodeScaleSigns;
    for (int k = 0; k < windowCount; ++k) {
        zMAT4& v = frames[k];
        const zVEC3 t = posTrack ? v.GetTranslation() : exportedPos;
        if (!rotTrack)
            v = exportedRot;
        for (int i = 0; i < 3; ++i) {
            v.v[i].x *= s.x;
            v.v[i].y *= s.y;
            v.v[i].z *= s.z;
        }
        v.SetTranslation(t);
    }
    return frames;
}

// The sample lines are taken in place, as views into the file's text: the
// closing line is the one that holds "}". A line in the exporter's layout
// whose values come from the same rest as the line read before has the
// values read then (a bone at rest repeats its samples). A wanted line in
// the layout is read in one pass from where it starts, its end found on the
// way; any other goes by its view.
template <int count, typename F>
void zCAscReader::ReadTrackSamples(zMAT4* frames, F take)
{
    int index = -1;
    float values[4] = {};
    std::string_view last;                                      // the rest `values` came from; empty: none
    std::string_view sample;
    const char* const textEnd = data.data() + data.size();
    std::string_view head;                                      // tabs, keyword and blanks of the last line in the layout
    for (;;) {
        const bool wanted = frames && index + 1 >= windowFirst && index + 1 <= windowLast;
        std::string_view rest;
        bool layout = false;
        if (wanted && pos < data.size()) {
            const std::string_view tail = data.substr(pos);
            layout = SampleRestAfterHead(tail, head, rest);
            if (!layout && (layout = SampleRest(tail, rest)))
                head = SampleHead(tail, rest);
        }
        if (layout) {
            // `rest` runs on to the end of the text; it is the line's own up
            // to the next line feed, which no rest in the layout holds.
            const char* at = rest.data();
            const size_t size = last.size();
            if (size > 0 && size_t(textEnd - at) >= size && std::memcmp(at, last.data(), size) == 0 &&
                (size_t(textEnd - at) == size || at[size] == '\n')) {
                pos = size_t(at + size - data.data()) + 1;
                ++index;
                take(frames[index - windowFirst], values, true);
                continue;
            }
            float read[count];
            if (SampleValuesToLineEnd(at, textEnd, count, read)) {
                std::memcpy(values, read, sizeof read);
                last = std::string_view(rest.data(), size_t(at - rest.data()));
                pos = size_t(at - data.data()) + 1;
                ++index;
                take(frames[index - windowFirst], values, false);
                continue;
            }
        }
        if (!NextView(sample))
            break;
        layout = SampleRest(sample, rest);
        if (layout && !last.empty() && rest == last) {          // holds no "}", as `last` does not
            ++index;
            if (wanted)
                take(frames[index - windowFirst], values, true);
            continue;
        }
        const bool read = wanted && layout && SampleValuesInLayout(rest, count, values);
        if (!read && sample.find('}') != std::string_view::npos) {
            line.assign(sample);
            break;
        }
        ++index;
        if (!wanted)
            continue;
        if (!read)
            SampleByWords(sample, count, values);
        last = layout ? rest : std::string_view();
        take(frames[index - windowFirst], values, false);
    }
}

void zCAscReader::ReadPosTrack(zMAT4* frames)
{
    ReadTrackSamples<3>(frames, [](zMAT4& m, const float* v, bool) {
        zVEC3 p(v[0], v[1], v[2]);
        zCModelPrototype::ConvertAscAxes(p);
        m.SetTranslation(p);
    });
}

void zCAscReader::ReadRotTrack(zMAT4* frames)
{
    zMAT4 rotation;
    ReadTrackSamples<4>(frames, [&rotation](zMAT4& m, const float* v, bool same) {
        if (!same) {
            zVEC3 axis(v[0], v[1], v[2]);
            float angle = v[3];
            EngineAxis(axis, angle);
            rotation = zMAT4::MakeRotation(axis, angle);
        }
        const zVEC3 t = m.GetTranslation();
        m = rotation;
        m.SetTranslation(t);
    });
}

void zCAscReader::Localize(zCModelTreeNode* root)
{
    // Children before their parents, so that a parent's frames are still in
    // scene space when its children use them: the reverse of a pre-order walk.
    std::vector<zCModelTreeNode*> order;
    std::vector<zCModelTreeNode*> stack{ root };
    while (!stack.empty()) {
        zCModelTreeNode* e = stack.back();
        stack.pop_back();
        order.push_back(e);
        for (zCModelTreeNode* c = e->firstChild; c; c = c->next)
            stack.push_back(c);
    }
    // A parent's inverted frames serve all its children; they go once the
    // parent itself is localized (after the last child).
    std::unordered_map<const zCModelNode*, std::unique_ptr<zMAT4[]>> inverses;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        zCModelNode* node = (*it)->data;
        if (!node || !node->nodeTempMatrices)
            continue;
        inverses.erase(node);
        zMAT4* frames = node->nodeTempMatrices;
        const zCModelTreeNode* parentEntry = (*it)->parent;
        if (parentEntry && parentEntry->data) {
            const zCModelNode* parent = parentEntry->data;
            if (parent->nodeTempMatrices) {
                std::unique_ptr<zMAT4[]>& inverse = inverses[parent];
                if (!inverse) {
                    // Filled here, not cleared first; a frame equal to the
                    // one before it has its inverse (unless Inverse made
                    // that one, which reports a singular frame each time).
                    const zMAT4* from = parent->nodeTempMatrices;
                    inverse.reset(new zMAT4[size_t(windowCount)]);
                    bool quiet = false;
                    for (int k = 0; k < windowCount; ++k) {
                        if (quiet && std::memcmp(&from[k], &from[k - 1], sizeof(zMAT4)) == 0)
                            inverse[k] = inverse[k - 1];
                        else if (!(quiet = InverseAffineQuiet(from[k], inverse[k])))
                            inverse[k] = from[k].Inverse();
                    }
                }
                for (int k = 0; k < windowCount; ++k)
                    frames[k] = inverse[k] * frames[k];
            } else {
                const zMAT4 inverse = parent->trafoObjToWorld.Inverse();
                for (int k = 0; k < windowCount; ++k)
                    frames[k] = inverse * frames[k];
            }
        }
        node->nodeTempMatrices = nullptr;
    }
}

zCModelAni* zCAscReader::BuildAni(const zTEXT& fileName, const zTEXT& aniName, float frameSpeed,
                                  const std::vector<zMAT4*>& frameTable, const std::vector<zCModelTreeNode*>& entryTable)
{
    zCModelAni* ani = new zCModelAni;
    ani->numFrames     = std::max(windowCount, 0);
    ani->fpsRate       = frameSpeed;
    ani->fpsRateSource = frameSpeed;
    ani->numNodes      = int(frameTable.size());
    ani->BuildSamples(const_cast<zMAT4**>(frameTable.data()), maxFps);
    zCArray<zCModelNode*> nodes;
    for (zCModelTreeNode* e : entryTable)
        nodes.Append(e->data);
    ani->SetNodeList(nodes);
    ani->ascName = zResourceWithoutDir(fileName);
    ani->aniName = aniName;
    proto->AddAni(ani);
    for (int i = 0; i < ani->numNodes; ++i)
        if (!ani->nodeList[i]->parent) {
            ani->rootNodeIndex = i;
            break;
        }
    ani->nodeIndexList.Grow(ani->numNodes);
    for (int i = 0; i < ani->numNodes; ++i) {
        const int index = proto->FindNodeListIndex(ani->nodeList[i]->nodeName);
        if (index < 0)
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: shit: " + zTEXT(index) + ", " + ani->nodeList[i]->nodeName);
        ani->nodeIndexList.Append(index);
    }
    return ani;
}

// ----------------------------------------------------------------------------
//  Soft-skin weights
// ----------------------------------------------------------------------------
void zCAscReader::ReadSoftSkinVertList()
{
    const char* const who = "D: zModelProto(zCModelPrototype::ReadSoftSkinVertList): ";
    if (!ReadUpper())
        return;
    zTEXT name = line;
    if (!name.empty() && name.back() == '\r')
        name.pop_back();
    zCMeshSoftSkin* mesh = nullptr;
    for (int i = 0; i < proto->meshSoftSkinList.numInArray && !mesh; ++i)
        if (proto->meshSoftSkinList[i]->GetMeshName() == name)
            mesh = proto->meshSoftSkinList[i];
    if (!mesh) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID, zTEXT(who) + "no soft skin of this name, weights skipped: " + name);
        ReadToClose();
        return;
    }
    if (!ReadLine())
        return;
    const int numVerts = line.ToInt();
    if (numVerts != mesh->numVert) {
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     zTEXT(who) + "weights for " + zTEXT(numVerts) + " vertices, the soft skin " + name + " has " +
                         zTEXT(mesh->numVert) + ", weights skipped");
        if (!Has("}"))
            ReadToClose();
        return;
    }

    struct zTVertLinks {
        int         count = 0;
        zTWeightEntry links[kMaxLinksRead];
    };
    std::vector<zTVertLinks> records(static_cast<size_t>(numVerts));
    std::vector<zMAT4> toNode(size_t(proto->nodeList.numInArray));
    std::vector<bool> toNodeMade(toNode.size(), false);
    long long totalLinks = 0;
    int maxLinks = -1;
    const zTEXT tab("\t"), quote("\""), none;
    for (int k = 0; k < numVerts; ++k) {
        if (!ReadUpper() || Has("}")) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID, zTEXT(who) + "the weights of " + name + " end early, weights skipped");
            return;
        }
        const int n = line.GetWord(1, tab, none).ToInt();
        if (n < 1) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                         zTEXT(who) + "vertex " + zTEXT(k) + " of " + name + " has " + zTEXT(n) + " links, weights skipped");
            ReadToClose();
            return;
        }
        totalLinks += n;
        maxLinks = std::max(maxLinks, n);
        zTVertLinks& rec = records[size_t(k)];
        const zVEC3 vert = mesh->vertList[k]->position;
        const int m = std::min(n, kMaxLinksRead);

        size_t q = line.find('"');
        zTEXT rest = q == std::string::npos ? zTEXT() : zTEXT(line.substr(q + 1));
        for (int j = 0; j < m; ++j) {
            zTWeightEntry& link = rec.links[j];
            link.weight = rest.GetWord(2, tab, tab).ToFloat();
            const zTEXT nodeName = zCModelPrototype::StripQuotes(rest.GetWord(1, quote, quote));
            int index = proto->FindNodeListIndex(nodeName);
            if (index == -1) {
                zLOG::Report(zERR_WARN, zMDL_REPORT_ID, zTEXT(who) + "vertex is linked to non-existant node: " + nodeName);
                index = 0;
            }
            link.nodeIndex = index;
            if (index < proto->nodeList.numInArray) {
                if (!toNodeMade[size_t(index)]) {
                    toNode[size_t(index)] = proto->nodeList[index]->trafoObjToWorld.Inverse();
                    toNodeMade[size_t(index)] = true;
                }
                link.vertPosOS = toNode[size_t(index)] * vert;
            }
            for (int cut = 0; cut < 2; ++cut) {
                q = rest.find('"');
                rest = q == std::string::npos ? zTEXT() : zTEXT(rest.substr(q + 1));
            }
        }

        // The strongest links: a weak one from the second on ends the list
        // (it stays itself), at most three stay; a cut list is topped up to 1.
        int kept = m;
        bool cut = false;
        for (int j = 1; j < m; ++j)
            if (rec.links[j].weight <= kWeakLink) {
                kept = j + 1;
                cut  = kept < m;
                break;
            }
        if (kept > kMaxLinksKept) {
            kept = kMaxLinksKept;
            cut  = true;
        }
        if (cut) {
            float sum = 0.0f;
            for (int j = 0; j < kept; ++j)
                sum += rec.links[j].weight;
            const float rest1 = 1.0f - sum;
            if (rest1 > 0.0f)
                for (int j = 0; j < kept; ++j)
                    rec.links[j].weight += rest1 / float(kept);
        }
        rec.count = kept;
    }

    // Room for every kept link (at most three a vertex, whatever the lines announced).
    mesh->AllocVertWeightStream(numVerts, int(std::min<long long>(totalLinks, (long long)kMaxLinksKept * numVerts)));
    for (const zTVertLinks& rec : records) {
        mesh->AddNumWeightEntry(rec.count);
        for (int j = 0; j < rec.count; ++j)
            mesh->AddWeightEntry(rec.links[j]);
    }
    mesh->BuildNodeIndexList();
    mesh->BuildNodeOBBList();
    for (int i = 0; i < mesh->nodeOBBList.numInArray; ++i) {
        const int index = mesh->nodeIndexList[i];
        if (index >= 0 && index < proto->nodeList.numInArray)
            mesh->nodeOBBList[i]->Transform(proto->nodeList[index]->trafoObjToWorld.Inverse());
    }
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID,
                 "D: MDL: Parsed SoftSkin, maxLinks: " + zTEXT(maxLinks) + "(" + zTEXT(kMaxLinksKept) + ")");
    ReadToClose();
}

void zCAscReader::DropSoftSkinsWithoutWeights()
{
    zCArray<zCMeshSoftSkin*>& list = proto->meshSoftSkinList;
    for (int i = list.numInArray - 1; i >= 0; --i) {
        if (list[i]->streamEnd > 0)
            continue;
        zLOG::Report(zERR_WARN, zMDL_REPORT_ID,
                     "D: zModelProto(zCModelPrototype::ReadSoftSkinVertList): soft skin without weights dropped: " +
                         list[i]->GetMeshName());
        list[i]->Release();
        list.RemoveIndex(i);
    }
}
