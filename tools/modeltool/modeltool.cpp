// ============================================================================
//  modeltool - what the ASC reader makes of a 3D Studio MAX ASCII export
//
//      modeltool asc FILE
//      modeltool view FILE.MDS [--ani NAME] [--shots N] [--every MS] [--prefix PREFIX] [--trace FILE]
//                                              screenshots of a model playing an ani
//                                              (modeltool_view_mds.cpp)
//      modeltool sky LEVEL --time T [--out FILE.TGA] [--frames N]
//      modeltool mds FILE [-ZAUTOCONVERTDATA]
//      modeltool pfx NAME [FRAMES [PREFIX]]    screenshots of a particle
//                                              effect (modeltool_pfx.cpp)
//      modeltool play FILE ANI [FRAMES]        a model script's ani played
//                                              on a vob, traced (modeltool_play.cpp)
//      modeltool view FILE.MDS [--ani NAME] ...   screenshots of a model
//                                              playing (modeltool_view_mds.cpp)
//      modeltool view FILE.MMS [ANI [FRAMES [PREFIX]]]
//                                              screenshots of a morph-mesh
//                                              head playing (modeltool_morph.cpp)
//
//  asc reads FILE as mesh and tree into a prototype named after it and prints
//  the node tree (depth first, children in tree order), each node's trafo,
//  the prototype's boxes and root translation, and every node mesh with its
//  vertex and triangle counts and the names of its materials.
//
//  mds loads the model script FILE with its directory as the game root (the
//  caches go to _COMPILED/ANIMS below it) and prints the nodes, the soft
//  skins with their weight streams, node lists and boxes, the model tags and
//  every ani with its header, events and samples. A second run reads the
//  caches and prints the same. Reports go to stderr; a Fatal report ends the
//  tool with exit code 1.
// ============================================================================
#include "modeltool_shared.h"

#include "zModelProto.h"

#include "z3d.h"
#include "zConfig.h"
#include "zError.h"
#include "zMeshSoftSkin.h"
#include "zObject.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zResourceFile.h"
#include "zVisual.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

std::string Num(float v) { return zModelToolNum(v); }
std::string Vec(const zVEC3& v) { return zModelToolVec(v); }

void PrintMesh(const std::string& indent, zCVisual* visual)
{
    int frame = 0;
    for (zCVisual* v = visual; v; v = v->nextLODVisual, ++frame) {
        zCMesh* mesh = static_cast<zCMesh*>(v);
        std::set<std::string> names;
        for (int i = 0; i < mesh->numPoly; ++i)
            names.insert(mesh->polyList[i]->material ? std::string(mesh->polyList[i]->material->name) : "(none)");
        std::printf("%smesh %d%s: %d vertices, %d triangles, box %s / %s\n", indent.c_str(), frame,
                    mesh->visualKind == zVISUAL_KIND_SOFTSKIN ? " (soft skin)" : "", mesh->numVert, mesh->numPoly,
                    Vec(mesh->bbox3D.mins).c_str(), Vec(mesh->bbox3D.maxs).c_str());
        for (const std::string& name : names)
            std::printf("%s  material \"%s\"\n", indent.c_str(), name.c_str());
    }
}

void PrintNode(zCModelTreeNode* entry, int depth)
{
    for (zCModelTreeNode* e = entry->firstChild; e; e = e->next) {
        const std::string indent(size_t(depth) * 2, ' ');
        zCModelNode* node = e->data;
        std::printf("%s- %s%s\n", indent.c_str(), node->nodeName.c_str(), node->parent ? "" : " (root)");
        for (int r = 0; r < 3; ++r)
            std::printf("%s    trafo %s %s %s %s\n", indent.c_str(), Num(node->trafo.v[r].x).c_str(),
                        Num(node->trafo.v[r].y).c_str(), Num(node->trafo.v[r].z).c_str(), Num(node->trafo.v[r].w).c_str());
        if (node->flags & zCModelNode::zMDL_NODE_FIXED_TREE)
            std::printf("%s    fixed subtree\n", indent.c_str());
        if (node->visual)
            PrintMesh(indent + "    ", node->visual);
        PrintNode(e, depth + 1);
    }
}

void PrintMatrix(const char* indent, const char* what, const zMAT4& m)
{
    for (int r = 0; r < 3; ++r)
        std::printf("%s%s %s %s %s %s\n", indent, what, Num(m.v[r].x).c_str(), Num(m.v[r].y).c_str(), Num(m.v[r].z).c_str(),
                    Num(m.v[r].w).c_str());
}

void PrintSoftSkin(int index, zCMeshSoftSkin* skin)
{
    std::printf("soft skin %d: %d vertices, %d polygons, stream %d bytes\n", index, skin->numVert, skin->numPoly,
                skin->GetVertWeightStreamSize());
    skin->ResetVertWeightIterator();
    for (int v = 0; v < skin->numVert; ++v) {
        const int count = skin->GetNumWeightEntries();
        std::printf("    vertex %d:", v);
        for (int e = 0; e < count; ++e) {
            const zTWeightEntry w = skin->GetWeightEntry();
            std::printf(" [%d %s %s]", w.nodeIndex, Num(w.weight).c_str(), Vec(w.vertPosOS).c_str());
        }
        std::printf("\n");
    }
    for (int i = 0; i < skin->nodeIndexList.numInArray; ++i) {
        const zOBB3D* box = skin->nodeOBBList[i];
        std::printf("    node %d: box %s, extent %s\n", skin->nodeIndexList[i], Vec(box->center).c_str(), Vec(box->extent).c_str());
    }
}

void PrintEvent(const char* indent, const zCModelAniEventRec& e)
{
    std::printf("%sevent %d at %d \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" %s %s, %d sounds, %d emitters\n", indent, e.aniEventType,
                e.frameNr, e.tagString.c_str(), e.string[0].c_str(), e.string[1].c_str(), e.string[2].c_str(),
                e.string[3].c_str(), Num(e.value1).c_str(), Num(e.value2).c_str(), e.soundList.numInArray,
                e.pfxEmitterList.numInArray);
}

void PrintAni(zCModelAni* ani)
{
    std::printf("ani %s: type %d, layer %d, next \"%s\", flags %d, dir %d, %d frames, %d nodes, fps %s / %s, root %d, "
                "alias \"%s\", from %s\n",
                ani->aniName.c_str(), ani->aniType, ani->layer, ani->nextAniName.c_str(), ani->aniFlags, ani->aniDir,
                ani->numFrames, ani->numNodes, Num(ani->fpsRate).c_str(), Num(ani->fpsRateSource).c_str(), ani->rootNodeIndex,
                ani->aliasName.c_str(), ani->ascName.c_str());
    std::string indices;
    for (int i = 0; i < ani->nodeIndexList.numInArray; ++i)
        indices += " " + std::to_string(ani->nodeIndexList[i]);
    std::printf("    node indices:%s\n", indices.c_str());
    for (int i = 0; ani->aniEvents && i < ani->numAniEvents; ++i)
        PrintEvent("    ", ani->aniEvents[i]);
    for (int f = 0; ani->aniSamples && f < ani->numFrames; ++f)
        for (int n = 0; n < ani->numNodes; ++n) {
            const zTMdl_AniSample& s = ani->GetSample(f, n);
            std::printf("    %d/%d: %s %s %s %s / %s\n", f, n, Num(s.rotation.x).c_str(), Num(s.rotation.y).c_str(),
                        Num(s.rotation.z).c_str(), Num(s.rotation.w).c_str(), Vec(s.position).c_str());
        }
}

int RunMds(const std::string& path)
{
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCModelPrototype* proto = zModelToolLoadScript(path);
    if (!proto)
        return 1;
    std::printf("model %s: %d nodes, checksum %08x\n", proto->modelProtoName.c_str(), proto->nodeList.numInArray,
                unsigned(proto->nodeListChecksum));
    for (int i = 0; i < proto->nodeList.numInArray; ++i) {
        const zCModelNode* node = proto->nodeList[i];
        std::printf("node %d %s, parent %d%s\n", i, node->nodeName.c_str(),
                    node->parent ? proto->FindNodeListIndex(node->parent->nodeName) : -1, node->visual ? ", mesh" : "");
        PrintMatrix("    ", "trafo", node->trafo);
    }
    std::printf("rootNodeTrans %s\n", Vec(proto->rootNodeTrans).c_str());
    std::printf("bbox3D %s / %s\n", Vec(proto->bbox3D.mins).c_str(), Vec(proto->bbox3D.maxs).c_str());
    for (int i = 0; i < proto->meshSoftSkinList.numInArray; ++i)
        PrintSoftSkin(i, proto->meshSoftSkinList[i]);
    for (int i = 0; i < proto->modelTags.numInArray; ++i)
        PrintEvent("model tag ", *proto->modelTags[i]);
    for (int i = 0; i < proto->anis.numInArray; ++i)
        PrintAni(proto->anis[i]);
    proto->Release();
    return 0;
}

} // namespace

int zModelToolViewModel(int argc, char** argv);
int ModelToolSky(int argc, char** argv);
int zModelToolPfx(int argc, char** argv);
int zModelToolPlay(int argc, char** argv);
int zModelToolViewMorph(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "view") {
        zTEXT file = argv[2];
        file.ToUpper();
        if (file.Search(".MDS") >= 0)
            return zModelToolViewModel(argc, argv);
    }
    if (argc >= 2 && std::string(argv[1]) == "sky")
        return ModelToolSky(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "pfx")
        return zModelToolPfx(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "play")
        return zModelToolPlay(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "view" && zTEXT(argv[2]).ToUpper().Search(".MMS") >= 0)
        return zModelToolViewMorph(argc, argv);
    const std::string mode = argc >= 3 ? argv[1] : "";
    const bool mds = mode == "mds" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "-ZAUTOCONVERTDATA"));
    if (!mds && (argc != 3 || mode != "asc")) {
        std::fprintf(stderr, "usage: modeltool asc FILE\n       modeltool mds FILE [-ZAUTOCONVERTDATA]\n"
                             "       modeltool sky LEVEL --time T [--out FILE.TGA]\n"
                             "       modeltool pfx NAME [FRAMES [PREFIX]]\n"
                             "       modeltool play FILE ANI [FRAMES]\n"
                             "       modeltool view FILE.MDS [--ani NAME] [--shots N] [--every MS] [--prefix PREFIX]"
                             " [--trace FILE]\n");
        return 2;
    }
    zLOG::SetViewerOutput(0);
    zLOG::msgBoxLevel = 99;
    zLOG::minLevel = 2;
    if (mds) {
        zLOG::minLevel = 1;
        zLOG::viewerHook = [](int isCommand, const zTEXT& text) {
            if (!isCommand)
                std::fprintf(stderr, "%s\n", text.c_str());
        };
        zLOG::SetViewerOutput(1);
        zCModelPrototype::s_autoConvertData = argc == 4;
        return RunMds(argv[2]);
    }

    zCModelPrototype* proto = new zCModelPrototype;
    zTEXT name = zResourceWithoutDir(argv[2]);
    name = name.substr(0, name.rfind('.'));
    name.ToUpper();
    proto->modelProtoName = name;
    zCModelAni* ani = nullptr;
    proto->Load3DSMAXAsc(ani, argv[2], "", 0, 0, 0, 1, 1, -1);

    std::printf("model %s: %d nodes\n", proto->modelProtoName.c_str(), proto->nodeList.numInArray);
    PrintNode(&proto->meshTreeRoot, 0);
    std::printf("rootNodeTrans %s\n", Vec(proto->rootNodeTrans).c_str());
    std::printf("bbox3D %s / %s\n", Vec(proto->bbox3D.mins).c_str(), Vec(proto->bbox3D.maxs).c_str());
    std::printf("bbox3DCollDet %s / %s\n", Vec(proto->bbox3DCollDet.mins).c_str(), Vec(proto->bbox3DCollDet.maxs).c_str());
    std::printf("checksum %08x\n", unsigned(proto->nodeListChecksum));
    for (int i = 0; i < proto->meshSoftSkinList.numInArray; ++i) {
        std::printf("soft skin %s\n", proto->meshSoftSkinList[i]->meshName.c_str());
        PrintMesh("    ", proto->meshSoftSkinList[i]);
    }
    proto->Release();
    return 0;
}
