// ============================================================================
//  zModelScriptKit.h - a game root for model scripts, for tests
//
//  zCModelScriptTest makes a scratch root with the default directories (the
//  caches go to _COMPILED/ANIMS), registers the class lists the mesh caches
//  need, installs a sound system that records the identifiers asked for and
//  releases every prototype it loaded. Skeleton() writes an export of a root
//  and one child, both with tracks.
// ============================================================================
#pragma once

#include "zAscTestKit.h"
#include "zConfig.h"
#include "zFileBin.h"
#include "zObject.h"
#include "zSound.h"
#include "zTestSupport.h"
#include "z3d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class zCRecordingSound : public zCSoundSystemDummy {
public:
    zCSoundFX*      LoadSoundFXByIdentifier(const zTEXT& id) override
    {
        asked.push_back(id);
        return nullptr;
    }
    std::vector<std::string> asked;
};

class zCModelScriptTest : public ::testing::Test {
protected:
    zCScratchRoot   root{ "skarbel-mds" };
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCLogRecorder   log;
    zCRecordingSound sound;
    zCSoundSystem*  savedSound = nullptr;
    std::vector<zCModelPrototype*> loaded;

    void            SetUp() override
    {
        std::filesystem::create_directories(root.root + "/_COMPILED/ANIMS");
        zconfig.InitDefault(root.root);
        savedSound = zsound;
        zsound = &sound;
        zCModelPrototype::s_autoConvertData = false;
    }
    void            TearDown() override
    {
        Unload();
        zsound = savedSound;
        zCModelPrototype::s_autoConvertData = false;
        zconfig.Clear();
    }
    zCModelPrototype* Load(const char* name = "TEST.MDS")
    {
        zCModelPrototype* proto = zCModelPrototype::Load(name);
        if (proto)
            loaded.push_back(proto);
        return proto;
    }
    void            Unload()
    {
        for (zCModelPrototype* p : loaded)
            p->Release();
        loaded.clear();
    }
    // Release, then load again from the same files.
    zCModelPrototype* Reload(const char* name = "TEST.MDS")
    {
        Unload();
        log.Clear();
        return Load(name);
    }
    void            Put(const std::string& name, const std::string& text) const { zAscWriteFile(root.root + "/" + name, text); }
    std::string     Cache(const std::string& name) const { return root.root + "/_COMPILED/ANIMS/" + name; }
    std::vector<uint8_t> CacheBytes(const std::string& name) const { return root.Get("_COMPILED/ANIMS/" + name); }
    void            PutCacheBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        root.Put("_COMPILED/ANIMS/" + name, bytes);
    }

    // The chunk ids of a cache file, in order, and where each chunk's body starts.
    struct zTChunk {
        uint16_t    id;
        size_t      body;
        uint32_t    length;
    };
    std::vector<zTChunk> Chunks(const std::string& name) const
    {
        const std::vector<uint8_t> b = CacheBytes(name);
        std::vector<zTChunk> out;
        for (size_t at = 0; at + 6 <= b.size();) {
            zTChunk c{ uint16_t(b[at] | b[at + 1] << 8), at + 6,
                       uint32_t(b[at + 2] | b[at + 3] << 8 | b[at + 4] << 16 | uint32_t(b[at + 5]) << 24) };
            out.push_back(c);
            at = c.body + c.length;
        }
        return out;
    }

    // An export of BIP01 and BIP01 SPINE with `frames` keys each at `fps`;
    // the root moves along x by one a frame, the spine turns about z.
    static std::string Skeleton(int frames, float fps = 25, const std::string& meshNode = "")
    {
        std::vector<zTAscKey> rootKeys(static_cast<size_t>(frames)), spineKeys(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            rootKeys[size_t(f)].pos  = { float(f), 0, 0 };
            spineKeys[size_t(f)].pos = { float(f), 0, 10 };
            spineKeys[size_t(f)].axis = { 0, 0, 1 };
            spineKeys[size_t(f)].angle = 0.1f * float(f);
        }
        zTAscNode bip;
        bip.name  = "Bip01";
        bip.extra = zAscTrack("Bip01", rootKeys);
        zTAscNode spine;
        spine.name   = "Bip01 Spine";
        spine.parent = "Bip01";
        spine.pos    = { 0, 0, 10 };
        spine.extra  = zAscTrack("Bip01 Spine", spineKeys);
        zCAscWriter w;
        w.Header(104).Scene(0, frames - 1, fps).Node(bip).Node(spine);
        if (!meshNode.empty()) {
            static const zTAscMesh tri = zAscTriangle();
            zTAscNode mesh;
            mesh.name   = meshNode;
            mesh.parent = "Bip01 Spine";
            mesh.mesh   = &tri;
            w.Node(mesh);
        }
        return w.text;
    }
};

// Fatal reports return while it lives (as with reporting switched off).
class zCFatalReturns {
public:
    zCFatalReturns() : saved(zLOG::exitCallback) { zLOG::exitCallback = [] {}; }
    ~zCFatalReturns() { zLOG::exitCallback = saved; }

private:
    zLOG::zTExitCallback saved;
};
