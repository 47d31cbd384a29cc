// ============================================================================
//  zFile3dsTestKit.h - a small .3DS writer for import tests
//
//  z3dsBytes builds a chunk tree in memory: Begin(id) opens a chunk, End()
//  closes the innermost one and fills in its length. Helpers write the
//  chunks a triangle object and a material consist of.
// ============================================================================
#pragma once

#include "zFile3d.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct z3dsVert { float x, y, z; };
struct z3dsFace { uint16_t a, b, c; };

class z3dsBytes {
public:
    z3dsBytes& Begin(uint16_t id) { open.push_back(bytes.size()); U16(id); U32(0); return *this; }
    z3dsBytes& End()
    {
        const size_t start = open.back();
        open.pop_back();
        const uint32_t length = uint32_t(bytes.size() - start);
        std::memcpy(&bytes[start + 2], &length, 4);
        return *this;
    }
    z3dsBytes& U16(uint16_t v) { Raw(&v, 2); return *this; }
    z3dsBytes& U32(uint32_t v) { Raw(&v, 4); return *this; }
    z3dsBytes& F32(float v) { Raw(&v, 4); return *this; }
    z3dsBytes& Str(const std::string& s) { Raw(s.c_str(), s.size() + 1); return *this; }
    z3dsBytes& Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }

    // A material with a diffuse colour and, when given, a texture map file.
    z3dsBytes& Material(const std::string& name, uint8_t r, uint8_t g, uint8_t b, const std::string& texture = "")
    {
        Begin(z3DS_MATERIAL).Begin(z3DS_MAT_NAME).Str(name).End();
        Begin(z3DS_MAT_DIFFUSE).Begin(z3DS_RGB_BYTE).Raw(std::vector<uint8_t>{r, g, b}.data(), 3).End().End();
        if (!texture.empty())
            Begin(z3DS_MAT_TEXTURE_MAP).Begin(z3DS_MAT_MAP_FILENAME).Str(texture).End().End();
        return End();
    }
    // An object block with vertices, optional mappings and faces of one material.
    z3dsBytes& Object(const std::string& name, const std::vector<z3dsVert>& verts,
                      const std::vector<z3dsFace>& faces, const std::string& material,
                      const std::vector<float>& uv = {})
    {
        Begin(z3DS_OBJECT_BLOCK).Str(name).Begin(z3DS_TRI_MESH);
        Begin(z3DS_VERTEX_LIST).U16(uint16_t(verts.size()));
        for (const z3dsVert& v : verts)
            F32(v.x).F32(v.y).F32(v.z);
        End();
        if (!uv.empty()) {
            Begin(z3DS_MAPPINGS_LIST).U16(uint16_t(uv.size() / 2));
            for (float f : uv)
                F32(f);
            End();
        }
        Begin(z3DS_FACE_LIST).U16(uint16_t(faces.size()));
        for (const z3dsFace& f : faces)
            U16(f.a).U16(f.b).U16(f.c).U16(7);
        if (!material.empty()) {
            Begin(z3DS_FACE_MATERIAL).Str(material).U16(uint16_t(faces.size()));
            for (size_t i = 0; i < faces.size(); i++)
                U16(uint16_t(i));
            End();
        }
        return End().End().End();
    }
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<uint8_t> bytes;
    std::vector<size_t>  open;
};
