// ============================================================================
//  modeltool - what the ASC reader makes of a 3D Studio MAX ASCII export
//
//      modeltool asc FILE
//      modeltool pfx NAME [FRAMES [PREFIX]]    screenshots of a particle
//                                              effect (modeltool_pfx.cpp)
//
//  reads FILE as mesh and tree into a prototype named after it and prints the
//  node tree (depth first, children in tree order), each node's trafo, the
//  prototype's boxes and root translation, and every node mesh with its
//  vertex and triangle counts and the names of its materials. Reports of the
//  reader go to stderr; a Fatal report ends the tool with exit code 1.
// ============================================================================
#include "zModelProto.h"

#include "z3d.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zResourceFile.h"
#include "zVisual.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace {

std::string Num(float v)
{
    double r = std::round(double(v) * 10000.0) / 10000.0;
    if (r == 0.0)
        r = 0.0;                                                    // no "-0.0000"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", r);
    return buf;
}

std::string Vec(const zVEC3& v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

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

} // namespace

int zModelToolPfx(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "pfx")
        return zModelToolPfx(argc, argv);
    if (argc != 3 || std::string(argv[1]) != "asc") {
        std::fprintf(stderr, "usage: modeltool asc FILE | modeltool pfx NAME [FRAMES [PREFIX]]\n");
        return 2;
    }
    zLOG::SetViewerOutput(0);
    zLOG::msgBoxLevel = 99;
    zLOG::minLevel = 2;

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
