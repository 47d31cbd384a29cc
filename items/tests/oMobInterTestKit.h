// ============================================================================
//  oMobInterTestKit.h - what the interactive-object tests share: objects on
//  models built in code with their places and state animations, characters
//  whose figure holds the scheme's animations and who stand when their run
//  stand plays alone, a camera AI with the shipped modes, a frame step
// ============================================================================
#pragma once

#include "oAIArrow.h"
#include "oItemContainer.h"
#include "oItemTestKit.h"
#include "oMobInter.h"
#include "zAICamera.h"
#include "zModelTestKit.h"
#include "zModelVisuals.h"
#include "zSimNpc.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <tuple>

// A character that stands while "S_RUN" plays alone and carries items by name.
class oCMobUser : public zCSimNpc {
public:
    int             IsInStandState() override { return model && model->IsAniActiveAloneByName("S_RUN"); }
    zCModelAniInst* GetStandAni() override { return model ? model->GetAniInst("S_RUN") : nullptr; }
    oCItem*         FindInInventory(const zTEXT& name, int) override
    {
        if (std::find(carried.begin(), carried.end(), std::string(name.c_str())) == carried.end())
            return nullptr;
        if (!token)
            token = std::make_unique<oCItem>();
        return token.get();
    }
    void            SetFocusVob(zCVob* vob) override { focus = vob; }

    std::vector<std::string> carried;
    std::unique_ptr<oCItem> token;
};

struct oTMobAni {
    const char*     name;
    const char*     next;                                       // null: none; its own name: loops
};

class oCMobInterTestBase : public oCItemTestBase {
protected:
    void SetUp() override
    {
        oCItemTestBase::SetUp();
        previousLoaders = zCVob::visualLoaders;
        zInstallModelVisuals();
        LoadScripts(R"(
            instance APPLE (C_ITEM) { name = "Apple"; };
            instance NUGGET (C_ITEM) { name = "Nugget"; };
            instance TORCH (C_ITEM) { name = "Torch"; };
            instance LOCKPICK (C_ITEM) { name = "Lockpick"; };
            instance KEY (C_ITEM) { name = "Key"; };
            instance ARROW (C_ITEM) { name = "Arrow"; };
        )");
        zCAICamera::ResetStatics();
        const std::filesystem::path data = std::filesystem::path(SKARBEL_DATA_DIR) / "scripts/CAMERA";
        camScriptParser = new zCScriptParser(100);
        camScriptParser->ParseText((Read(data / "CAMERA_CLASSES.D") + "\n" + Read(data / "CAMERA_MODES.D")).c_str(),
                                   "CAMTEST.D");
        camScriptParser->Link();
        camera = new zCAICamera;
        session.camera = camera;
    }
    void TearDown() override
    {
        session.camera = nullptr;
        delete camera;
        zCAICamera::ResetStatics();
        oCMob::DeleteDestroyedMobs();
        world.DeleteVobs(nullptr);
        zCVob::visualLoaders = previousLoaders;
        oCItemTestBase::TearDown();
    }

    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A model of a root and the given nodes (the places "ZS_POS" n stand 80
    // before the root, 80 more to the side for each further one).
    static zCModel* MakeModel(const char* name, const std::vector<const char*>& nodes, const std::vector<oTMobAni>& anis)
    {
        std::vector<int> parentOf = { -1 };
        for (size_t i = 0; i < nodes.size(); i++)
            parentOf.push_back(0);
        zCModelProtoBuilder builder(parentOf, name);
        for (size_t i = 0; i < nodes.size(); i++) {
            zCModelNode* node = builder.proto->nodeList[int(i + 1)];
            node->nodeName = nodes[i];
            node->trafo = zMAT4::MakeTranslation(zVEC3(80.0f * float(i), 0.0f, -80.0f));
        }
        for (const oTMobAni& a : anis) {
            zTTestAni spec;
            spec.name = a.name;
            spec.next = a.next;
            builder.Add(spec);
        }
        return builder.MakeModel();
    }

    // The object with its rest and transition animations, at the origin of the world.
    template <class T>
    T* Place(T* mob, const char* modelName, const std::vector<const char*>& nodes = { "ZS_POS0" })
    {
        zCModel* model = MakeModel(modelName, nodes,
                                   { { "S_S0", "S_S0" }, { "S_S1", "S_S1" }, { "T_S0_2_S1", "S_S1" }, { "T_S1_2_S0", "S_S0" },
                                     { "T_S0_LOCK", nullptr }, { "T_S0_UNLOCK", nullptr }, { "T_S0_TRY", nullptr } });
        mob->SetVisual(model);                                 // the vob's from here
        world.InsertVob(mob);
        return mob;
    }

    // A character whose figure plays the scheme in states 0 and 1 and leaves from `leaveStates`.
    oCMobUser* User(const std::string& s, const std::vector<int>& leaveStates, bool player,
                    const zVEC3& at = zVEC3(0.0f, 0.0f, -200.0f))
    {
        std::vector<std::string> names = { "T_" + s + "_STAND_2_S0", "S_" + s + "_S0", "S_" + s + "_S1",
                                           "T_" + s + "_S0_2_S1", "T_" + s + "_S1_2_S0", "T_" + s + "_S0_TRY",
                                           "T_" + s + "_S0_LOCK", "T_" + s + "_S0_UNLOCK" };
        std::vector<std::string> nexts = { "S_" + s + "_S0", "S_" + s + "_S0", "S_" + s + "_S1",
                                           "S_" + s + "_S1", "S_" + s + "_S0", "", "S_" + s + "_S0", "S_" + s + "_S0" };
        for (int n : leaveStates) {
            names.push_back("T_" + s + "_S" + std::to_string(n) + "_2_STAND");
            nexts.push_back("");
        }
        std::vector<oTMobAni> anis = { { "S_RUN", "S_RUN" } };
        for (size_t i = 0; i < names.size(); i++)
            anis.push_back({ names[i].c_str(), nexts[i].empty() ? nullptr : nexts[i].c_str() });
        auto* npc = new oCMobUser;
        npc->model = MakeModel("FIGURE", {}, anis);
        npc->SetVisual(npc->model);                             // the vob's from here
        npc->player = player;
        world.InsertVob(npc);
        npc->SetWorldPosition(at);
        npc->model->StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
        return npc;
    }

    void DeleteUser(oCMobUser* npc) { delete npc; }

    // One frame: the keys, then both models advance 100 ms.
    void Step(oCMobInter* mob, oCMobUser* npc, int action, int up, int down, int left = 0)
    {
        mob->Interact(npc, action, up, down, left, 0);
        zTestSetFrameTime(100.0f);
        if (zCModel* model = mob->GetModel())
            model->ProcessAniFrame();
        npc->model->ProcessAniFrame();
    }
    void RunFrames(oCMobInter* mob, oCMobUser* npc, int action, int up, int down, int frames)
    {
        for (int i = 0; i < frames; i++)
            Step(mob, npc, action, up, down);
    }

    zCAICamera*         camera = nullptr;
    zTVobVisualLoaders  previousLoaders;
};
