// ============================================================================
//  zAscTestKit.h - ASC exports written in the exporter's layout, for tests
//
//  zCAscWriter collects the text of one export: header, scene, material list
//  and geometry objects with node transform, mesh and material reference.
//  zCAscFixture writes it below a scratch root and reads it into a new
//  prototype (mesh-and-tree) or a given one.
// ============================================================================
#pragma once

#include "zModelProto.h"
#include "zScratchRoot.h"

#include <fstream>
#include <string>
#include <vector>

// Builds export text in memory from plain structs: a node points to a mesh, and each writer call
// appends its block to one shared string, so blocks stand in the file in the order of the calls.
// Element counts are taken from the vectors' sizes, while names and indices go in as given,
// without checks or escaping. The free functions format track and skin blocks as separate strings
// through the writer's static number helpers, and the caller places them. The finished string is
// then written to disk unchanged.
struct zTAscVert { float x, y, z; };
struct zTAscFace { int a, b, c, mat; };

struct zTAscMesh {
    std::vector<zTAscVert> verts;
    std::vector<zTAscFace> faces;
    std::vector<zTAscVert> tverts;                              // u, v, w
    // Written only when tverts is not empty, and without mat, which has no place in a texture face
    // line.
    std::vector<zTAscFace> tfaces;
};

struct zTAscNode {
    std::string     name;                                       // inside the quotes, tags included
    std::string     parent;                                     // empty: none
    zTAscVert       pos{ 0, 0, 0 };
    // Axis, angle and scale reach only their own TM_ lines; the matrix rows 0 to 2 stay identity
    // whatever they hold.
    zTAscVert       axis{ 0, 0, 0 };
    float           angle = 0;
    zTAscVert       scale{ 1, 1, 1 };
    int             materialRef = -1;                           // -1: no line
    // Not owned. It must stay alive until Node() returns, which has by then turned it into text.
    const zTAscMesh* mesh = nullptr;
    bool            softSkin = false;
    std::string     wireframe;                                  // e.g. "0.5\t0.2\t0.1"; empty: none
    // Appended verbatim before the closing brace, so it must bring its own tabs and end with a
    // newline. The result of zAscTrack fits as it is.
    std::string     extra;                                      // lines added at the block's end
};

class zCAscWriter {
public:
    std::string     text;

    zCAscWriter&    Header(int version = 200)
    {
        text += "*3DSMAX_ASCIIEXPORT\t" + std::to_string(version) + "\n*COMMENT \"test export\"\n";
        return *this;
    }
    zCAscWriter&    Scene(int first, int last, float fps = 25)
    {
        text += "*SCENE {\n\t*SCENE_FILENAME \"test.max\"\n\t*SCENE_FIRSTFRAME " + std::to_string(first) +
                "\n\t*SCENE_LASTFRAME " + std::to_string(last) + "\n\t*SCENE_FRAMESPEED " + Num(fps) +
                "\n\t*SCENE_TICKSPERFRAME 192\n}\n";
        return *this;
    }
    // One entry per material: a plain one "NAME|r g b|bitmap", or sub-materials.
    zCAscWriter&    Materials(const std::vector<std::vector<std::string>>& entries)
    {
        text += "*MATERIAL_LIST {\n\t*MATERIAL_COUNT " + std::to_string(entries.size()) + "\n";
        for (size_t i = 0; i < entries.size(); ++i) {
            text += "\t*MATERIAL " + std::to_string(i) + " {\n";
            // The number of specs picks the kind: { {"A"}, {"B", "C"} } gives a standard material
            // 0 and a material 1 named "Multi1" with two sub-materials, under a MATERIAL_COUNT of
            // 2. An entry without specs also takes the multi branch, with NUMSUBMTLS 0.
            if (entries[i].size() == 1)
                MaterialBody(entries[i][0], "\t\t");
            else {
                text += "\t\t*MATERIAL_NAME \"Multi" + std::to_string(i) + "\"\n\t\t*MATERIAL_CLASS \"Multi/Sub-Object\"\n";
                text += "\t\t*NUMSUBMTLS " + std::to_string(entries[i].size()) + "\n";
                for (size_t k = 0; k < entries[i].size(); ++k) {
                    text += "\t\t*SUBMATERIAL " + std::to_string(k) + " {\n";
                    MaterialBody(entries[i][k], "\t\t\t");
                    text += "\t\t}\n";
                }
            }
            text += "\t}\n";
        }
        text += "}\n";
        return *this;
    }
    zCAscWriter&    Node(const zTAscNode& n)
    {
        text += "*GEOMOBJECT {\n\t*NODE_NAME \"" + n.name + "\"\n";
        if (!n.parent.empty())
            text += "\t*NODE_PARENT \"" + n.parent + "\"\n";
        text += "\t*NODE_TM {\n\t\t*NODE_NAME \"" + n.name + "\"\n";
        text += "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n";
        // The position appears twice, as the matrix's translation row and as TM_POS, and both must
        // come from the same value to agree.
        text += "\t\t*TM_ROW3 " + Vec(n.pos) + "\n\t\t*TM_POS " + Vec(n.pos) + "\n";
        text += "\t\t*TM_ROTAXIS " + Vec(n.axis) + "\n\t\t*TM_ROTANGLE " + Num(n.angle) + "\n";
        text += "\t\t*TM_SCALE " + Vec(n.scale) + "\n\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000\n\t\t*TM_SCALEAXISANG 0.0000\n\t}\n";
        // Index 0 is a valid reference, so only negative values leave the line out.
        if (n.materialRef >= 0)
            text += "\t*MATERIAL_REF " + std::to_string(n.materialRef) + "\n";
        // A mesh needs a material: without a reference it takes a wireframe colour.
        if (!n.wireframe.empty() || (n.mesh && n.materialRef < 0))
            text += "\t*WIREFRAME_COLOR " + (n.wireframe.empty() ? std::string("0.5000\t0.5000\t0.5000") : n.wireframe) + "\n";
        // Soft skin changes just the opening keyword; the vertex links are a separate block, made
        // by zAscSoftSkinVerts.
        if (n.mesh)
            Mesh(*n.mesh, n.softSkin ? "\t*MESH_SOFTSKIN {\n" : "\t*MESH {\n", "\t");
        text += n.extra;
        text += "}\n";
        return *this;
    }
    // `open` carries its own indentation and newline, while `in` indents the lines inside and the
    // closing brace. The vertex and face entries have three fixed tabs, which matches an `in` of
    // one tab.
    void            Mesh(const zTAscMesh& m, const std::string& open, const std::string& in)
    {
        text += open + in + "\t*TIMEVALUE 0\n";
        text += in + "\t*MESH_NUMVERTEX " + std::to_string(m.verts.size()) + "\n";
        text += in + "\t*MESH_NUMFACES " + std::to_string(m.faces.size()) + "\n";
        text += in + "\t*MESH_VERTEX_LIST {\n";
        for (size_t i = 0; i < m.verts.size(); ++i)
            text += "\t\t\t*MESH_VERTEX " + std::to_string(i) + "\t" + Vec(m.verts[i]) + "\n";
        text += in + "\t}\n" + in + "\t*MESH_FACE_LIST {\n";
        for (size_t i = 0; i < m.faces.size(); ++i)
            text += FaceLine(int(i), m.faces[i]) + "\n";
        text += in + "\t}\n";
        // Texture vertices decide for both lists: without them tfaces is ignored, and with them
        // but no tfaces a count of 0 and an empty list are written.
        if (!m.tverts.empty()) {
            text += in + "\t*MESH_NUMTVERTEX " + std::to_string(m.tverts.size()) + "\n" + in + "\t*MESH_TVERTLIST {\n";
            for (size_t i = 0; i < m.tverts.size(); ++i)
                text += "\t\t\t*MESH_TVERT " + std::to_string(i) + "\t" + Vec(m.tverts[i]) + "\n";
            text += in + "\t}\n";
            text += in + "\t*MESH_NUMTVFACES " + std::to_string(m.tfaces.size()) + "\n" + in + "\t*MESH_TFACELIST {\n";
            for (size_t i = 0; i < m.tfaces.size(); ++i)
                text += "\t\t\t*MESH_TFACE " + std::to_string(i) + "\t" + std::to_string(m.tfaces[i].a) + "\t" +
                        std::to_string(m.tfaces[i].b) + "\t" + std::to_string(m.tfaces[i].c) + "\n";
            text += in + "\t}\n";
        }
        text += in + "}\n";
    }
    // Returns the line without a newline, which Mesh adds. Numbers are padded to width four, so
    // corner 12 reads "A:   12"; edge flags and smoothing group are fixed at 1.
    static std::string FaceLine(int i, const zTAscFace& f)
    {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "\t\t\t*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    1\t *MESH_SMOOTHING 1 \t*MESH_MTLID %d",
                      i, f.a, f.b, f.c, f.mat);
        return buf;
    }
    // Four decimals, rounded: 0.25 becomes "0.2500", and a tiny negative value keeps its sign as
    // "-0.0000".
    static std::string Num(float v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        return buf;
    }
    static std::string Vec(const zTAscVert& v) { return Num(v.x) + "\t" + Num(v.y) + "\t" + Num(v.z); }

private:
    void            MaterialBody(const std::string& spec, const std::string& in)
    {
        // "NAME|r g b|bitmap"
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t bar = spec.find('|', start);
            // With no further bar, the length is npos minus start, which substr clips to the rest
            // of the string. Even an empty spec thus yields one part, so parts[0] exists.
            parts.push_back(spec.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        text += in + "*MATERIAL_NAME \"" + parts[0] + "\"\n" + in + "*MATERIAL_CLASS \"Standard\"\n";
        // An empty field is skipped but keeps its place: "Wood||wood.tga" gives a bitmap and no
        // diffuse colour.
        if (parts.size() > 1 && !parts[1].empty()) {
            // The spec separates the components by spaces, the file by tabs: "1 0 0" is written as
            // "1\t0\t0".
            std::string rgb = parts[1];
            for (char& ch : rgb)
                if (ch == ' ')
                    ch = '\t';
            text += in + "*MATERIAL_DIFFUSE " + rgb + "\n";
        }
        if (parts.size() > 2 && !parts[2].empty())
            text += in + "*MAP_DIFFUSE {\n" + in + "\t*MAP_NAME \"Map\"\n" + in + "\t*BITMAP \"" + parts[2] + "\"\n" + in +
                    "\t*BITMAP_FILTER Pyramidal\n" + in + "}\n";
    }
};

// A triangle of three vertices with texture coordinates.
inline zTAscMesh zAscTriangle(float size = 10, int mat = 0)
{
    zTAscMesh m;
    // With the default size the corners are (0,0,0), (10,0,0) and (0,10,10), so the face is tilted
    // out of the xy plane.
    m.verts  = { { 0, 0, 0 }, { size, 0, 0 }, { 0, size, size } };
    m.faces  = { { 0, 1, 2, mat } };
    m.tverts = { { 0, 0, 0 }, { 1, 0.25f, 0 }, { 0.5f, 1, 0 } };
    m.tfaces = { { 0, 1, 2, 0 } };
    return m;
}

inline void zAscWriteFile(const std::string& name, const std::string& text)
{
    // Binary mode keeps "\n" from becoming "\r\n" on Windows. An existing file is replaced; the
    // directory must already exist, as the stream does not create it.
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// One key of a transform track, in the file's axes.
struct zTAscKey {
    zTAscVert       pos{ 0, 0, 0 };
    zTAscVert       axis{ 0, 0, 0 };
    float           angle = 0;
};

// A "*TM_ANIMATION" block with a position and a rotation track (either may be left out).
inline std::string zAscTrack(const std::string& name, const std::vector<zTAscKey>& keys, bool pos = true, bool rot = true)
{
    std::string s = "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"" + name + "\"\n";
    // A track left out has no block at all, whereas an empty key list still writes the track's
    // empty braces.
    if (pos) {
        s += "\t\t*CONTROL_POS_TRACK {\n";
        for (size_t f = 0; f < keys.size(); ++f)
            s += "\t\t\t*CONTROL_POS_SAMPLE " + std::to_string(f * 160) + "\t" + zCAscWriter::Vec(keys[f].pos) + "\n";
        s += "\t\t}\n";
    }
    if (rot) {
        s += "\t\t*CONTROL_ROT_TRACK {\n";
        for (size_t f = 0; f < keys.size(); ++f)
            s += "\t\t\t*CONTROL_ROT_SAMPLE " + std::to_string(f * 160) + "\t" + zCAscWriter::Vec(keys[f].axis) + "\t" +
                 zCAscWriter::Num(keys[f].angle) + "\n";
        s += "\t\t}\n";
    }
    return s + "\t}\n";
}

// A "*MESH_SOFTSKINVERTS" block: per vertex its (node, weight) links.
inline std::string zAscSoftSkinVerts(const std::string& meshName,
                                     const std::vector<std::vector<std::pair<std::string, float>>>& links)
{
    // The mesh name stands bare on its own line, unlike the quoted node names below, and the
    // vertex count follows it.
    std::string s = "*MESH_SOFTSKINVERTS {\n" + meshName + "\n" + std::to_string(links.size()) + "\n";
    for (const auto& vert : links) {
        // The link count leads the line: links a at 0.75 and b at 0.25 give 2, "a", 0.7500, "b",
        // 0.2500, separated by tabs. A vertex without links is a lone 0, which keeps the lines in
        // step with the vertex indices. Weights are not normalised.
        s += std::to_string(vert.size());
        for (const auto& [node, weight] : vert)
            s += "\t\"" + node + "\"\t" + zCAscWriter::Num(weight);
        s += "\n";
    }
    return s + "}\n";
}
