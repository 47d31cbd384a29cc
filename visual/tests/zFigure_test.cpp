// ============================================================================
//  The project's own humanoid (data/anims/FIGURE.MDS, written by
//  tools/modelgen): every ani the human animation table and the movement
//  code look up by name, the body's weights, the feet on the floor in the
//  stand, planted feet and the speeds of the strides, the same model from
//  the exports and from the caches; the morph-mesh head and the second body
//  of the mesh library.
// ============================================================================
#include "zModelScriptKit.h"
#include "zModelTestKit.h"
#include "zMeshSoftSkin.h"
#include "zModel.h"
#include "zMorphMesh.h"
#include "zRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The names composed for weapon modes 0 (none), 1 (FIST) and 3 (1H, fight
// word 1HS, with and without the talent infix), the fixed rows, and the names
// the falls, jumps, dives, deaths and the water started directly.
std::vector<std::string> FigureAniNames()
{
    std::vector<std::string> out;
    auto walkRows = [&](const std::string& s) {
        for (const std::string& n : { "S_" + s, "T_" + s + "_2_" + s + "L", "T_" + s + "L_2_" + s, "S_" + s + "L",
                                      "T_" + s + "L_2_" + s + "R", "T_" + s + "R_2_" + s + "L", "S_" + s + "R",
                                      "T_" + s + "R_2_" + s, "T_" + s + "TURNL", "T_" + s + "TURNR", "T_" + s + "STRAFEL",
                                      "T_" + s + "STRAFER", "T_" + s + "_2_" + s + "BL", "T_" + s + "BL_2_" + s,
                                      "S_" + s + "BL", "T_" + s + "BL_2_" + s + "BR", "T_" + s + "BR_2_" + s + "BL",
                                      "S_" + s + "BR", "T_" + s + "BR_2_" + s })
            out.push_back(n);
    };
    for (const std::string w : { "", "FIST", "1H" }) {
        const std::string sneak = w + "SNEAK";
        walkRows(w + "RUN");
        walkRows(w + "WALK");
        walkRows(sneak);
        for (const std::string& n :
             { "T_" + w + "JUMPB", "T_" + w + "RUN_2_IAIM", "T_IAIM_2_" + w + "RUN", "T_" + w + "RUN_2_" + w + "WALK",
               "T_" + w + "WALK_2_" + w + "RUN", "T_" + w + "RUN_2_" + w + "SNEAK", "T_" + w + "SNEAK_2_" + w + "RUN",
               "T_" + w + "RUNL_2_JUMP", "T_" + w + "RUNR_2_JUMP", "T_JUMP_2_" + w + "RUNL", "T_" + w + "WALK_2_IAIM",
               "T_IAIM_2_" + w + "WALK", "T_" + sneak + "_2_IAIM", "T_IAIM_2_" + sneak })
            out.push_back(n);
        if (w.empty())
            continue;
        for (const std::string& n : { "T_RUN_2_" + w, "S_" + w, "T_" + w + "_2_" + w + "RUN", "S_" + w + "RUN",
                                      "T_" + w + "RUN_2_" + w, "T_" + w + "_2_RUN" })
            out.push_back(n);
        const std::string f = w == "FIST" ? "FIST" : "1HS";
        for (const std::string& n : { "T_" + w + "WALKL_2_" + f + "AIM", "T_" + w + "WALKR_2_" + f + "AIM",
                                      "T_" + w + "WALK_2_" + f + "AIM", "S_" + f + "AIM", "T_" + f + "AIM_2_" + w + "WALK",
                                      "T_" + f + "AIM_2_" + f + "DEFEND", "S_" + f + "DEFEND",
                                      "T_" + f + "DEFEND_2_" + f + "AIM" })
            out.push_back(n);
        for (const std::string& t : w == "FIST" ? std::vector<std::string>{ "" } : std::vector<std::string>{ "", "T" }) {
            const std::string s = f + t;
            for (const std::string& n : { "T_" + s + "ATTACKL", "T_" + s + "ATTACKR", "T_" + s + "PARADEL",
                                          "T_" + s + "PARADEM", "T_" + s + "PARADES" })
                out.push_back(n);
            for (const std::string k : { "1", "2", "3" })
                for (const std::string& n : { "T_" + s + "AT" + k + "BACK", "T_" + s + "AT" + k, "T_" + s + "AT" + k + "STEP",
                                              "S_" + s + "AT" + k + "END" })
                    out.push_back(n);
        }
    }
    for (const char* n :
         { "S_DEAD", "S_DEADB", "S_HANG", "T_HANG_2_STAND", "T_JUMPSTAND_2_JUMPUPLOW", "S_JUMPUPLOW",
           "T_JUMPUPLOW_2_STAND", "T_JUMPSTAND_2_JUMPUPMID", "S_JUMPUPMID", "T_JUMPUPMID_2_STAND", "T_WALK_2_WALKWL",
           "T_WALKWL_2_WALK", "S_WALKWL", "T_WALKWL_2_WALKWR", "T_WALKWR_2_WALKWL", "S_WALKWR", "T_WALKWR_2_WALK",
           "T_WALK_2_WALKWBL", "T_WALKWBL_2_WALK", "S_WALKWBL", "T_WALKWBL_2_WALKWBR", "T_WALKWBR_2_WALKWBL", "S_WALKWBR",
           "T_WALKWBR_2_WALK", "T_WALKWL_2_SWIMF", "S_SWIMF", "T_SWIMF_2_WALKWL", "T_WALKWBL_2_SWIMB", "S_SWIMB",
           "T_SWIMB_2_WALKWBL", "T_SWIMF_2_SWIM", "S_SWIM", "T_SWIM_2_SWIMF", "T_SWIM_2_SWIMB", "T_SWIMB_2_SWIM",
           "T_SWIM_2_DIVE", "S_DIVE", "T_DIVEF_2_SWIM", "T_DIVE_2_DIVEF", "S_DIVEF", "T_DIVEF_2_DIVE",
           "T_DIVE_2_DROWNED", "S_DROWNED", "T_SWIMTURNL", "T_SWIMTURNR", "T_DIVETURNL", "T_DIVETURNR", "T_STUMBLE",
           "T_STUMBLEB", "T_FALLEN_2_STAND", "T_FALLENB_2_STAND", "S_JUMPSTAND", "T_STAND_2_JUMPSTAND",
           "T_JUMPSTAND_2_STAND", "T_JUMPSTAND_2_JUMP", "S_JUMP", "T_JUMP_2_STAND", "T_JUMPSTAND_2_JUMPUP", "S_JUMPUP",
           "T_JUMPUP_2_FALLDN", "T_JUMP_2_FALLDN", "S_IAIM", "T_IAIM_2_IDROP", "S_IDROP", "T_IDROP_2_IAIM",
           "T_IAIM_2_IGET", "S_IGET", "T_IGET_2_IAIM", "T_IAIM_2_ITHROW", "S_ITHROW", "T_ITHROW_2_IAIM", "S_FALL",
           "S_FALLB", "S_FALLEN", "S_FALLENB", "S_FALLDN", "S_LOOK", "T_OOPS",
           // started by name
           "T_FALLDN_2_STAND", "T_FALLDN_2_FALL", "T_FALLDN_2_FALLB", "T_FALL_2_FALLEN", "T_FALLB_2_FALLENB",
           "T_FALLDN_2_DIVE", "T_FALL_2_DIVE", "T_FALLB_2_DIVE", "T_JUMPUP_2_HANG", "T_HANG_2_FALLDN", "T_STAND_2_HANG",
           "T_SWIM_2_HANG", "T_DEAD", "T_DEADB", "T_WALKWL_2_RUNL", "T_WALKWBL_2_RUNBL", "T_RUNL_2_WALKWL",
           "T_WALKL_2_WALKWL", "T_SNEAKL_2_WALKWL", "T_RUNL_2_WALKWBL", "T_WALKL_2_WALKWBL", "T_SNEAKL_2_WALKWBL",
           "T_WALKWTURNL", "T_WALKWTURNR", "T_WALKWSTRAFEL", "T_WALKWSTRAFER",
           // the moods of an animation without a name
           "S_NEUTRAL", "S_ANNOYED",
           // the item commands: things in hand, a carried object, the torch, the potion, seats, the head
           "T_STAND_2_IGET", "T_STAND_2_IAIM", "T_IGET_2_STAND", "T_IDROP_2_STAND", "T_IAIM_2_STAND",
           "T_ITHROW_2_STAND", "T_ODROP_2_STAND", "T_OTHROW_2_STAND", "T_DRINKPOTION", "T_STAND_2_OGET", "S_OGET",
           "T_OGET_2_OSTAND", "S_OSTAND", "T_OSTAND_2_OAIM", "T_OAIM_2_OSTAND", "S_OAIM", "T_OAIM_2_ODROP", "S_ODROP",
           "T_ODROP_2_OAIM", "T_OAIM_2_OTHROW", "S_OTHROW", "T_OTHROW_2_OAIM", "T_OTURNL", "T_OTURNR", "T_OSTRAFEL",
           "T_OSTRAFER", "T_OSTAND_2_OWALKBL", "T_OWALKBL_2_OSTAND", "S_OWALKBL", "T_OWALKBL_2_OWALKBR",
           "T_OWALKBR_2_OWALKBL", "S_OWALKBR", "T_OWALKBR_2_OSTAND", "T_OSTAND_2_OWALKL", "T_OWALKL_2_OSTAND",
           "S_OWALKL", "T_OWALKL_2_OWALKR", "T_OWALKR_2_OWALKL", "S_OWALKR", "T_OWALKR_2_OSTAND", "T_STAND_2_TORCH",
           "S_TORCH", "T_TORCH_2_STAND", "S_SITF", "T_STAND_2_SITF", "T_SITF_2_STAND", "S_LEAN", "T_STAND_2_LEAN",
           "T_LEAN_2_STAND", "T_FISTRUN_2_IAIM", "T_IAIM_2_FISTRUN", "T_IGET_2_IHEAD", "S_IHEAD", "T_IHEAD_2_FISTRUN" })
        out.push_back(n);
    // The bow and the crossbow: drawing, walking, aiming, shooting and the
    // reloads of every talent level, with and without the talent infix.
    for (const std::string w : { "BOW", "CBOW" }) {
        for (const std::string word : { "RUN", "WALK", "SNEAK" })
            for (const std::string& n : { "S_" + w + word, "S_" + w + word + "L", "T_" + w + word + "_2_" + w + word + "L",
                                          "T_" + w + word + "L_2_" + w + word, "T_" + w + word + "TURNL",
                                          "T_" + w + word + "STRAFER", "S_" + w + word + "BL" })
                out.push_back(n);
        for (const std::string& n : { "T_RUN_2_" + w, "S_" + w, "T_" + w + "_2_" + w + "RUN", "T_" + w + "RUN_2_" + w,
                                      "T_" + w + "_2_RUN", "T_" + w + "WALKL_2_" + w + "AIM",
                                      "T_" + w + "WALKR_2_" + w + "AIM", "T_" + w + "WALK_2_" + w + "AIM", "S_" + w + "AIM",
                                      "T_" + w + "AIM_2_" + w + "WALK", "T_" + w + "RUN_2_IAIM", "T_IAIM_2_" + w + "RUN" })
            out.push_back(n);
        for (const std::string t : { "", "T" })
            for (const std::string& n : { "T_" + w + t + "AIM_2_" + w + t + "SHOOT", "S_" + w + t + "SHOOT",
                                          "T_" + w + t + "RELOAD1", "T_" + w + t + "RELOAD2", "T_" + w + t + "RELOAD3" })
                out.push_back(n);
        out.push_back("T_" + w + "RELOAD");
    }
    return out;
}

class zCFigureTest : public ::testing::Test {
protected:
    static inline zCScratchRoot* root = nullptr;
    static inline zCClassRegistration* foundation = nullptr;
    static inline zCClassRegistration* render = nullptr;
    static inline zCModelPrototype* proto = nullptr;

    static void     SetUpTestSuite()
    {
        foundation = new zCClassRegistration(zGetFoundationClassList());
        render = new zCClassRegistration(zGetRenderClassList());
        root = new zCScratchRoot("skarbel-figure");
        std::filesystem::copy(std::string(SKARBEL_DATA_DIR) + "/anims", root->root,
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(root->root + "/_COMPILED/ANIMS");
        zconfig.InitDefault(root->root);
        proto = zCModelPrototype::Load("FIGURE.MDS");
    }
    static void     TearDownTestSuite()
    {
        if (proto)
            proto->Release();
        proto = nullptr;
        zconfig.Clear();
        delete root;
        delete render;
        delete foundation;
    }
    void            SetUp() override
    {
        ASSERT_NE(proto, nullptr);
        zTestSetFrameTime(40);
    }

    // A model of the figure; it holds a reference of its own.
    static std::unique_ptr<zCModel, void (*)(zCModel*)> MakeModel()
    {
        proto->refCtr++;
        return { new zCModel(proto), [](zCModel* m) { m->Release(); } };
    }

    // The soft skin's vertices in model space, as the nodes stand now.
    static std::vector<zVEC3> SkinnedVerts(zCModel& model)
    {
        std::vector<zVEC3> out;
        zCMeshSoftSkin* skin = model.meshSoftSkinList[0];
        skin->ResetVertWeightIterator();
        for (int v = 0; v < skin->numVert; ++v) {
            zVEC3 p(0, 0, 0);
            for (int n = skin->GetNumWeightEntries(); n > 0; --n) {
                const zTWeightEntry w = skin->GetWeightEntry();
                p += (model.CalcNodeToModelTrafo(model.nodeList[w.nodeIndex]) * w.vertPosOS) * w.weight;
            }
            out.push_back(p);
        }
        return out;
    }
    // A mesh-and-tree read of a frame window of an export, as the morph and
    // mesh-library loaders make it; fn gets the temporary prototype.
    template <class F>
    static void ReadMeshes(const char* file, int first, int last, F fn)
    {
        zCModelPrototype* temp = new zCModelPrototype;
        temp->modelProtoName = file;
        zCModelAni* ani = nullptr;
        temp->Load3DSMAXAsc(ani, file, "0", first, last, 0, 1, 1, 0);
        fn(*temp);
        temp->Release();
    }
    // The face's parts on the reference head: the mouth and the jaw lie 3 to
    // 20 below the head's middle, the eyes up to 5 above it; all of them in
    // front, near the middle line. Each listed vertex must lie in the part.
    static void ExpectInFacePart(const char* what, const std::vector<zVEC3>& head, const std::vector<int>& verts,
                                 float low, float high)
    {
        float centre = 0;
        for (const zVEC3& p : head)
            centre += p.y / float(head.size());
        float side = 0;
        for (int v : verts) {
            ASSERT_LT(size_t(v), head.size()) << what;
            const zVEC3& p = head[size_t(v)];
            EXPECT_GT(p.y, centre + low) << what << " " << v;
            EXPECT_LT(p.y, centre + high) << what << " " << v;
            EXPECT_LT(std::fabs(p.x), 6.0f) << what << " " << v;
            EXPECT_GT(p.z * (side == 0 ? (side = p.z) : side), 0.0f) << what << " " << v;
        }
    }
    static void ExpectMouthAndJaw(const std::vector<zVEC3>& head, const std::vector<int>& verts)
    {
        ExpectInFacePart("TALK", head, verts, -20, -3);
    }
    static void ExpectEyes(const std::vector<zVEC3>& head, const std::vector<int>& verts)
    {
        ExpectInFacePart("BLINK", head, verts, 0, 5);
    }
    // The name of a file in the compiled folder, whatever its case; empty
    // when there is none.
    static std::string CompiledFile(const std::string& name)
    {
        for (const auto& e : std::filesystem::directory_iterator(root->root + "/_COMPILED/ANIMS"))
            if (zTEXT(e.path().filename().string()).ToUpper() == zTEXT(name).ToUpper())
                return e.path().string();
        return std::string();
    }

    // The vertex positions of each frame of the first node mesh.
    static std::vector<std::vector<zVEC3>> MeshFrames(const char* file, int first, int last)
    {
        std::vector<std::vector<zVEC3>> frames;
        ReadMeshes(file, first, last, [&](zCModelPrototype& temp) {
            for (int i = 0; i < temp.nodeList.GetNumInArray() && frames.empty(); ++i)
                for (zCVisual* v = temp.nodeList[i]->visual; v; v = v->nextLODVisual) {
                    zCMesh* mesh = static_cast<zCMesh*>(v);
                    frames.emplace_back();
                    for (int k = 0; k < mesh->numVert; ++k)
                        frames.back().push_back(mesh->vertList[k]->position);
                }
        });
        return frames;
    }
};

TEST_F(zCFigureTest, EveryTableNameIsThereEnabledAndEveryStandLoops)
{
    auto owned = MakeModel();
    zCModel& model = *owned;
    for (const std::string& name : FigureAniNames()) {
        zCModelAniInst* inst = model.GetAniInst(name.c_str());
        ASSERT_NE(inst, nullptr) << name;
        EXPECT_NE(inst->protoAni->aniType, int(zCModelAni::zMDL_ANI_TYPE_DISABLED)) << name;
        if (name == "S_NEUTRAL" || name == "S_ANNOYED")         // the moods play once, then the stand
            EXPECT_EQ(inst->protoAni->nextAni, model.GetAniInst("S_RUN")->protoAni) << name;
        else if (name.rfind("S_", 0) == 0)
            EXPECT_EQ(inst->protoAni->nextAni, inst->protoAni) << name;
        else
            EXPECT_GT(inst->protoAni->numFrames, 0) << name;
    }
    EXPECT_EQ(model.GetAniInst("S_"), nullptr);                 // weapon mode 0 has no weapon stand
    for (const char* node : { "BIP01 R HAND", "BIP01 L HAND", "BIP01 R FOOT", "BIP01 L FOOT", "BIP01 HEAD",
                              "BIP01 L TOE", "BIP01 R TOE", "ZS_RIGHTHAND", "ZS_LEFTHAND", "ZS_SWORD", "ZS_LONGSWORD",
                              "ZS_BOW", "ZS_CROSSBOW", "ZS_SHIELD", "ZS_HELMET" })
        EXPECT_NE(model.FindNode(node), nullptr) << node;
    EXPECT_EQ(model.FindNode("BIP01 FOOTSTEPS"), nullptr);
}

TEST_F(zCFigureTest, EveryBodyVertexHasOneToThreeLinksAddingUpToOne)
{
    ASSERT_EQ(proto->meshSoftSkinList.GetNumInArray(), 1);
    zCMeshSoftSkin* skin = proto->meshSoftSkinList[0];
    skin->ResetVertWeightIterator();
    int three = 0;
    for (int v = 0; v < skin->numVert; ++v) {
        const int n = skin->GetNumWeightEntries();
        ASSERT_GE(n, 1) << v;
        ASSERT_LE(n, 3) << v;
        three += n == 3;
        float sum = 0;
        for (int k = 0; k < n; ++k)
            sum += skin->GetWeightEntry().weight;
        EXPECT_NEAR(sum, 1.0f, 1e-4f) << v;
    }
    EXPECT_GT(three, 0);
}

TEST_F(zCFigureTest, InTheRunStandTheFeetAreWhereTheMovementCodePutsThem)
{
    auto owned = MakeModel();
    zCModel& model = *owned;
    model.StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
    model.ProcessAniFrame();
    const std::vector<zVEC3> verts = SkinnedVerts(model);
    float lowest = verts[0].y;
    for (const zVEC3& p : verts)
        lowest = std::min(lowest, p.y);
    EXPECT_NEAR(lowest, -proto->rootNodeTrans.y, 1.0f);
    EXPECT_NEAR(proto->rootNodeTrans.y, 95.0f, 1e-3f);
}

// With the vob following the root motion at 40 ms frames, each foot stays put
// while it stands, and the stride covers the described speed.
TEST_F(zCFigureTest, StridesPlantTheFeetAndKeepTheirSpeeds)
{
    for (const auto& [ani, speed] : std::map<std::string, float>{ { "S_WALKL", 150.0f }, { "S_RUNL", 350.0f } }) {
        SCOPED_TRACE(ani);
        auto owned = MakeModel();
    zCModel& model = *owned;
        model.StartAni(ani.c_str(), zCModel::zMDL_STARTANI_DEFAULT);
        const int frames = model.GetAniInst(ani.c_str())->protoAni->numFrames;
        zVEC3 vob(0, 0, 0);
        std::map<std::string, std::vector<zVEC3>> track;
        zVEC3 start(0, 0, 0);
        for (int f = 0; f < 3 * frames; ++f) {
            model.ProcessAniFrame();
            vob += model.vobTrans;
            if (f == frames)
                start = vob;
            for (const char* foot : { "BIP01 L FOOT", "BIP01 R FOOT" })
                track[foot].push_back(vob + model.CalcNodeToModelTrafo(model.FindNode(foot)).GetTranslation());
        }
        const float seconds = float(frames) * 0.04f;
        EXPECT_NEAR(std::sqrt((vob.x - start.x) * (vob.x - start.x) + (vob.z - start.z) * (vob.z - start.z)) /
                        (2 * seconds), speed, speed * 0.05f);
        for (auto& [foot, path] : track) {
            float floor = path[size_t(frames)].y;
            for (size_t f = size_t(frames); f < path.size(); ++f)
                floor = std::min(floor, path[f].y);
            int runs = 0;
            for (size_t f = size_t(frames); f < path.size();) {
                if (path[f].y > floor + 0.3f) {
                    ++f;
                    continue;
                }
                const zVEC3 at = path[f];
                for (; f < path.size() && path[f].y <= floor + 0.3f; ++f) {
                    EXPECT_LT(std::fabs(path[f].x - at.x), 2.0f) << foot << " frame " << f;
                    EXPECT_LT(std::fabs(path[f].z - at.z), 2.0f) << foot << " frame " << f;
                }
                ++runs;
            }
            EXPECT_GE(runs, 2) << foot;
        }
    }
}

TEST_F(zCFigureTest, AttacksAndParadesCarryTheirHitTags)
{
    auto owned = MakeModel();
    zCModel& model = *owned;
    for (const char* name : { "T_FISTAT1", "T_FISTATTACKL", "T_1HSAT2", "T_1HSTAT3STEP", "T_1HSPARADEM" }) {
        const zCModelAni* ani = model.GetAniInst(name)->protoAni;
        int opt = -1;
        bool limb = false;
        for (int e = 0; e < ani->numAniEvents; ++e) {
            const zCModelAniEventRec& rec = ani->aniEvents[e];
            if (rec.tagString == "DEF_OPT_FRAME" && opt < 0)
                opt = std::atoi(rec.string[0].c_str());
            limb |= rec.tagString == "DEF_HIT_LIMB" && model.FindNode(rec.string[0]) != nullptr;
        }
        EXPECT_GT(opt, 0) << name;
        EXPECT_LT(opt, ani->numFrames) << name;
        EXPECT_EQ(limb, std::string(name).find("PARADE") == std::string::npos) << name;
    }
    ASSERT_GE(proto->modelTags.GetNumInArray(), 1);
    EXPECT_EQ(proto->modelTags[0]->tagString, "DEF_HIT_LIMB");
    EXPECT_NE(model.FindNode(proto->modelTags[0]->string[1]), nullptr);
}

// Drawing puts the missile on after the weapon went into its hand, putting
// it away takes the missile off first, each reload puts the next one on.
TEST_F(zCFigureTest, TheBowAndCrossbowCarryTheirMissileTags)
{
    auto owned = MakeModel();
    zCModel& model = *owned;
    auto tags = [&](const char* name) {
        std::vector<std::string> out;
        const zCModelAni* ani = model.GetAniInst(name)->protoAni;
        for (int e = 0; e < ani->numAniEvents; ++e) {
            const zCModelAniEventRec& rec = ani->aniEvents[e];
            if (rec.aniEventType != zCModelAniEventRec::zMDL_EVENT_TAG)
                continue;
            std::string text = rec.tagString.c_str();
            for (int k = 0; k < 2 && !rec.string[k].empty(); ++k) {
                EXPECT_NE(model.FindNode(rec.string[k]), nullptr) << name << " " << rec.string[k].c_str();
                text += " " + std::string(rec.string[k].c_str());
            }
            out.push_back(text);
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(tags("T_RUN_2_BOW"), (V{ "DEF_SWAPMESH ZS_BOW ZS_LEFTHAND", "DEF_PLACE_ARROW" }));
    EXPECT_EQ(tags("T_BOW_2_RUN"), (V{ "DEF_REMOVE_ARROW", "DEF_SWAPMESH ZS_LEFTHAND ZS_BOW" }));
    EXPECT_EQ(tags("T_BOWTRELOAD2"), V{ "DEF_PLACE_ARROW" });
    EXPECT_EQ(tags("T_RUN_2_CBOW"), (V{ "DEF_SWAPMESH ZS_CROSSBOW ZS_RIGHTHAND", "DEF_PLACE_BOLT" }));
    EXPECT_EQ(tags("T_CBOW_2_RUN"), (V{ "DEF_REMOVE_BOLT", "DEF_SWAPMESH ZS_RIGHTHAND ZS_CROSSBOW" }));
    EXPECT_EQ(tags("T_CBOWRELOAD"), V{ "DEF_PLACE_BOLT" });
    EXPECT_EQ(model.GetAniInst("T_BOWRELOAD")->protoAni->nextAni, model.GetAniInst("S_BOWAIM")->protoAni);
    // The torch is held over whatever the body does: a higher layer.
    EXPECT_GT(model.GetAniInst("S_TORCH")->protoAni->layer, model.GetAniInst("S_RUNL")->protoAni->layer);
    // The creatures' rows stay theirs.
    for (const char* name : { "S_FLY", "T_GTHROWARM", "T_FISTRUN_2_GOBGOT" })
        EXPECT_EQ(model.GetAniInst(name), nullptr) << name;
}

// The two creatures of the grab and throw: the figure's stands and fist rows
// and their own rows; the large one holds prey in its jaws.
TEST_F(zCFigureTest, TheSmallAndTheLargeCreatureHaveTheirRows)
{
    struct Case {
        const char* file;
        std::vector<const char*> anis;
        const char* jaws;
    };
    const Case cases[] = {
        { "CRITTER_SMALL.MDS", { "S_RUN", "S_FISTRUN", "S_SNEAKL", "T_RUN_2_HANDSUP", "T_HANDSUP_2_FLY", "S_FLY",
                                 "T_FLY_2_RUN", "S_GOBGOT", "T_GOBGOT_2_DEADB" }, nullptr },
        { "CRITTER_BIG.MDS", { "S_RUN", "S_FISTRUN", "T_FISTAT1", "T_GTHROWARM", "T_GTHROWGRAB_2_GGRABBED", "S_GGRABBED",
                               "T_GGRABBED_2_GTHROW", "S_GTHROW", "T_GTHROW_2_STAND", "T_FISTRUN_2_GOBGOT" }, "ZS_JAWS" },
    };
    for (const Case& c : cases) {
        zCModelPrototype* critter = zCModelPrototype::Load(c.file);
        ASSERT_NE(critter, nullptr) << c.file;
        auto* model = new zCModel(critter);
        for (const char* name : c.anis) {
            zCModelAniInst* inst = model->GetAniInst(name);
            ASSERT_NE(inst, nullptr) << c.file << " " << name;
            EXPECT_GT(inst->protoAni->numFrames, 0) << c.file << " " << name;
        }
        EXPECT_EQ(model->GetAniInst("T_STAND_2_TORCH"), nullptr) << c.file << ": no rows of the figure's items";
        if (c.jaws) {
            EXPECT_NE(model->FindNode(c.jaws), nullptr) << c.file;
            // Prey goes into the jaws at frame 30 of the take.
            EXPECT_GT(model->GetAniInst("T_FISTRUN_2_GOBGOT")->protoAni->numFrames, 30);
        }
        model->Release();
    }
}

// The face as the morph loader will read it: the reference head, and the
// frames of each face ani in the face export's windows. The vertices each ani
// moves by 0.001 or more are the ones it will list.
TEST_F(zCFigureTest, TheFaceFramesMoveOnlyTheirOwnParts)
{
    const std::vector<std::vector<zVEC3>> ref = MeshFrames("FIGURE_HEAD.ASC", 0, 0);
    ASSERT_EQ(ref.size(), 1u);
    ASSERT_GT(ref[0].size(), 40u);
    struct zTFace { const char* name; int first, last; };
    std::map<std::string, std::vector<int>> moved;
    for (const zTFace& face : { zTFace{ "TALK", 1, 4 }, zTFace{ "BLINK", 5, 7 }, zTFace{ "SMILE", 8, 9 },
                                zTFace{ "FROWN", 10, 11 }, zTFace{ "S_HOSTILE", 12, 13 }, zTFace{ "S_ANGRY", 14, 15 },
                                zTFace{ "S_FRIENDLY", 17, 18 }, zTFace{ "S_WEARY", 19, 20 }, zTFace{ "WIDE", 21, 21 } }) {
        const std::vector<std::vector<zVEC3>> frames = MeshFrames("FIGURE_FACE.ASC", face.first, face.last);
        ASSERT_EQ(frames.size(), size_t(face.last - face.first + 1)) << face.name;
        for (size_t v = 0; v < ref[0].size(); ++v)
            for (const std::vector<zVEC3>& frame : frames) {
                ASSERT_EQ(frame.size(), ref[0].size()) << face.name;
                const zVEC3 d = frame[v] - ref[0][v];
                if (std::max({ std::fabs(d.x), std::fabs(d.y), std::fabs(d.z) }) >= 0.001f) {
                    moved[face.name].push_back(int(v));
                    break;
                }
            }
        EXPECT_FALSE(moved[face.name].empty()) << face.name;
    }
    ExpectMouthAndJaw(ref[0], moved["TALK"]);
    ExpectEyes(ref[0], moved["BLINK"]);
    EXPECT_GT(moved["WIDE"].size(), moved["TALK"].size() * 3);
}

// ----------------------------------------------------------------------------
//  The morph-mesh head and the mesh library, as the game loads them
// ----------------------------------------------------------------------------
using zTMorphMeshPtr = std::unique_ptr<zCMorphMesh, void (*)(zCMorphMesh*)>;

zTMorphMeshPtr LoadFigureHead()
{
    return { zCMorphMesh::Load("FIGURE_HEAD.MMS"), [](zCMorphMesh* m) { if (m) m->Release(); } };
}

// What the prototype holds, as text: the reference and each ani's settings,
// vertices and offsets.
std::string MorphProtoText(const zCMorphMeshProto& proto)
{
    std::ostringstream out;
    out << proto.protoName.c_str() << " " << proto.refPositions.size() << "\n";
    for (const zVEC3& p : proto.refPositions)
        out << p.x << " " << p.y << " " << p.z << "\n";
    for (const zCMorphAni* a : proto.aniList) {
        out << a->aniName.c_str() << " " << a->layer << " " << a->blendInSpeed << " " << a->blendOutSpeed << " "
            << a->holdTime << " " << a->speed << " " << int(a->flags) << " " << a->numFrames << ":";
        for (int v : a->vertIndexList)
            out << " " << v;
        for (float f : a->frameData)
            out << " " << f;
        out << "\n";
    }
    return out.str();
}

// One frame of the morph clock: the anis advance and the shared mesh takes
// their shape, as a render does before it draws.
void MorphFrame(zCMorphMesh& mesh)
{
    mesh.AdvanceAnis();
    mesh.CalcMorphedVerts();
}

// The vertices of the shared mesh off `base`.
std::vector<int> MovedOff(const zCMorphMesh& mesh, const std::vector<zVEC3>& base)
{
    std::vector<int> out;
    for (int v = 0; v < mesh.GetMesh()->numVert; ++v)
        if ((mesh.GetMesh()->vertList[v]->position - base[size_t(v)]).Length() > 1e-4f)
            out.push_back(v);
    return out;
}

std::vector<zVEC3> MeshPositions(const zCMorphMesh& mesh)
{
    std::vector<zVEC3> out;
    for (int v = 0; v < mesh.GetMesh()->numVert; ++v)
        out.push_back(mesh.GetMesh()->vertList[v]->position);
    return out;
}

// The head's script makes the prototype and writes the compiled file; a
// later load reads that file alone (the exports moved away) into the same
// prototype.
TEST_F(zCFigureTest, TheHeadScriptLoadsAndIsReadBackFromItsCompiledFile)
{
    if (const std::string old = CompiledFile("FIGURE_HEAD.MMB"); !old.empty())
        std::filesystem::remove(old);
    std::string text;
    {
        zTMorphMeshPtr head = LoadFigureHead();
        ASSERT_NE(head, nullptr);
        ASSERT_NE(head->GetMesh(), nullptr);
        const zCMorphMeshProto& proto = *head->GetProto();
        EXPECT_EQ(proto.protoName, "FIGURE_HEAD");
        EXPECT_EQ(proto.refPositions.size(), MeshFrames("FIGURE_HEAD.ASC", 0, 0).at(0).size());
        std::vector<std::string> names;
        for (const zCMorphAni* a : proto.aniList)
            names.push_back(a->aniName.c_str());
        EXPECT_EQ(names, (std::vector<std::string>{ "TALK", "BLINK", "SMILE", "FROWN", "S_HOSTILE", "S_ANGRY",
                                                    "S_NEUTRAL", "S_FRIENDLY", "S_WEARY", "WIDE", "V_TALK" }));
        EXPECT_TRUE(proto.FindAni("TALK")->flags & zCMorphAni::zMORPH_FLAG_RANDOM);
        EXPECT_EQ(proto.FindAni("V_TALK")->numFrames, 4) << "the talking face plays TALK's frames";
        EXPECT_TRUE(proto.FindAni("WIDE")->flags & zCMorphAni::zMORPH_FLAG_REFSHAPE);
        EXPECT_EQ(proto.FindAni("TALK")->numFrames, 4);
        text = MorphProtoText(proto);
    }
    ASSERT_FALSE(CompiledFile("FIGURE_HEAD.MMB").empty());
    EXPECT_EQ(zCMorphMeshProto::SearchName("FIGURE_HEAD"), nullptr);      // the last reference went with the mesh

    const std::string hidden = root->root + "/hidden";
    std::filesystem::create_directories(hidden);
    for (const char* file : { "FIGURE_HEAD.ASC", "FIGURE_FACE.ASC" })
        std::filesystem::rename(root->root + "/" + file, hidden + "/" + file);
    {
        zCLogRecorder log;
        zTMorphMeshPtr head = LoadFigureHead();
        ASSERT_NE(head, nullptr);
        ASSERT_NE(head->GetMesh(), nullptr);
        EXPECT_EQ(MorphProtoText(*head->GetProto()), text);
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("Warn:"), std::string::npos) << line;
    }
    for (const char* file : { "FIGURE_HEAD.ASC", "FIGURE_FACE.ASC" })
        std::filesystem::rename(hidden + "/" + file, root->root + "/" + file);
}

// TALK lists the mouth and the jaw, exactly the vertices its frames move, and
// playing it moves nothing else; WIDE becomes the base the others morph from.
TEST_F(zCFigureTest, TalkMovesTheMouthAndJawOverTheWideBase)
{
    zTMorphMeshPtr head = LoadFigureHead();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->GetMesh(), nullptr);
    const std::vector<zVEC3> ref = head->GetProto()->refPositions;
    const zCMorphAni* talk = head->FindAni("TALK");
    ASSERT_NE(talk, nullptr);
    ASSERT_FALSE(talk->vertIndexList.empty());
    ExpectMouthAndJaw(ref, std::vector<int>(talk->vertIndexList.begin(), talk->vertIndexList.end()));

    // WIDE: no instance, a new base for the whole head, a wider one.
    head->StartAni("WIDE", 1.0f, -2.0f);
    EXPECT_EQ(head->aniChannels.GetNumInArray(), 0);
    EXPECT_EQ(head->refShapeAni, head->FindAni("WIDE"));
    MorphFrame(*head);
    const std::vector<zVEC3> wide = MeshPositions(*head);
    EXPECT_GT(MovedOff(*head, ref).size(), talk->vertIndexList.size() * 3);
    auto width = [](const std::vector<zVEC3>& verts) {
        float lo = verts[0].x, hi = verts[0].x;
        for (const zVEC3& p : verts)
            lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        return hi - lo;
    };
    EXPECT_GT(width(wide), width(ref) * 1.02f);

    // TALK over it: only its own vertices leave the wide head, all of them
    // at some frame.
    zSRand(1);
    head->StartAni("TALK", 1.0f, -2.0f);
    std::set<int> moved;
    for (int f = 0; f < 100; ++f) {
        MorphFrame(*head);
        for (int v : MovedOff(*head, wide)) {
            EXPECT_NE(std::find(talk->vertIndexList.begin(), talk->vertIndexList.end(), v), talk->vertIndexList.end())
                << "vertex " << v << " at frame " << f;
            moved.insert(v);
        }
    }
    EXPECT_EQ(moved.size(), talk->vertIndexList.size());
}

// BLINK, added as a random ani, first comes after twice interval B, then
// after interval A or B (each within its variation), and closes only the
// eyes; between blinks the face is at rest.
TEST_F(zCFigureTest, BlinkAddedAsARandomAniClosesOnlyTheEyesWithinItsIntervals)
{
    zTMorphMeshPtr head = LoadFigureHead();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->GetMesh(), nullptr);
    const std::vector<zVEC3> ref = head->GetProto()->refPositions;
    zCMorphAni* blink = head->FindAni("BLINK");
    ASSERT_NE(blink, nullptr);
    ExpectEyes(ref, std::vector<int>(blink->vertIndexList.begin(), blink->vertIndexList.end()));

    const float intervalA = 2.0f, varA = 0.5f, intervalB = 6.0f, varB = 0.5f;
    zSRand(7);
    head->AddRandAni(blink, intervalA, varA, intervalB, varB, 0.5f);
    std::vector<float> starts;
    bool wasOn = false;
    int closedFrames = 0;
    for (int f = 1; f <= 90 * 25; ++f) {                        // 90 s in frames of 40 ms
        MorphFrame(*head);
        const bool on = head->aniChannels.GetNumInArray() > 0;
        if (on && !wasOn)
            starts.push_back(float(f) * 40.0f);
        wasOn = on;
        const std::vector<int> moved = MovedOff(*head, ref);
        closedFrames += !moved.empty();
        for (int v : moved)
            EXPECT_NE(std::find(blink->vertIndexList.begin(), blink->vertIndexList.end(), v), blink->vertIndexList.end())
                << "vertex " << v << " at frame " << f;
        if (!on) {
            EXPECT_TRUE(moved.empty()) << "frame " << f;
        }
    }
    ASSERT_GE(starts.size(), 10u);
    EXPECT_NEAR(starts[0], intervalB * 2000.0f, 40.0f);
    bool sawA = false, sawB = false;
    for (size_t i = 1; i < starts.size(); ++i) {
        const float gap = (starts[i] - starts[i - 1]) / 1000.0f;
        const bool a = std::fabs(gap - intervalA) <= varA + 0.04f, b = std::fabs(gap - intervalB) <= varB + 0.04f;
        EXPECT_TRUE(a || b) << "gap " << gap << " s before blink " << i;
        sawA |= a, sawB |= b;
    }
    EXPECT_TRUE(sawA && sawB);
    EXPECT_GE(closedFrames, int(starts.size()));                // every blink shows
}

// The second body replaces the first on every model that asks for it; its
// export is turned into FIGURE_BODY1.MDM by the first request only.
TEST_F(zCFigureTest, ApplyMeshLibSwapsTheBodyAndWritesItsLibraryOnce)
{
    if (const std::string old = CompiledFile("FIGURE_BODY1.MDM"); !old.empty())
        std::filesystem::remove(old);
    auto width = [](const zCMeshSoftSkin& skin) {
        float w = 0;
        for (int k = 0; k < skin.numVert; ++k)
            w += std::fabs(skin.vertList[k]->position.x) + std::fabs(skin.vertList[k]->position.z);
        return w;
    };
    zCMeshSoftSkin* own = proto->meshSoftSkinList[0];
    zCLogRecorder log;
    std::filesystem::file_time_type written{};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto owned = MakeModel();
        zCModel& model = *owned;
        model.ApplyMeshLib("FIGURE_BODY1", 1);
        ASSERT_EQ(model.meshSoftSkinList.GetNumInArray(), 1);
        const zCMeshSoftSkin& body = *model.meshSoftSkinList[0];
        EXPECT_NE(&body, own);
        EXPECT_EQ(body.numVert, own->numVert);
        EXPECT_GT(width(body), width(*own) * 1.03f);            // the stouter body
        for (const char* slot : { "ZS_RIGHTHAND", "ZS_SWORD", "BIP01 HEAD" })
            EXPECT_NE(model.FindNode(slot), nullptr) << slot;
        const std::string mdm = CompiledFile("FIGURE_BODY1.MDM");
        ASSERT_FALSE(mdm.empty());
        if (round == 0)
            written = std::filesystem::last_write_time(mdm);
        else
            EXPECT_EQ(std::filesystem::last_write_time(mdm), written);
    }
    EXPECT_EQ(log.Count("D: MDL: Converting Mesh-ASC into .MDM: \"FIGURE_BODY1\""), 1);
    for (const std::string& line : log.Lines()) {
        // The soft skin is named after its node, which no mesh file has.
        const bool meshSource = line.find("SaveMSH): source-file not found: ZM_BODY") != std::string::npos;
        EXPECT_TRUE(meshSource || line.find("Warn:") == std::string::npos) << line;
    }
    EXPECT_EQ(proto->meshSoftSkinList[0], own);                 // the prototype keeps its body
}

// The two bodies of the mesh library hang on the figure's own nodes.
TEST_F(zCFigureTest, TheLibraryBodiesFitTheFiguresNodes)
{
    const int verts = proto->meshSoftSkinList[0]->numVert;
    float widths[2] = {};
    int n = 0;
    for (const char* file : { "FIGURE_BODY0.ASC", "FIGURE_BODY1.ASC" }) {
        ReadMeshes(file, 0, 0, [&](zCModelPrototype& temp) {
            EXPECT_EQ(temp.nodeListChecksum, proto->nodeListChecksum) << file;
            ASSERT_EQ(temp.meshSoftSkinList.GetNumInArray(), 1) << file;
            EXPECT_EQ(temp.meshSoftSkinList[0]->numVert, verts) << file;
            zCMeshSoftSkin* skin = temp.meshSoftSkinList[0];
            for (int k = 0; k < skin->numVert; ++k)                 // how far the skin stands off the middle
                widths[n] += std::fabs(skin->vertList[k]->position.x) + std::fabs(skin->vertList[k]->position.z);
            ++n;
        });
    }
    EXPECT_GT(widths[1], widths[0] * 1.03f);               // the second body is the stouter one
}

std::string FigureFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// modeltool prints the same figure from the exports and from the caches, and
// the model code has nothing to warn about on either road.
TEST(FigureTool, PrintsTheSameFromSourceAndCachesWithoutWarnings)
{
    zCScratchRoot scratch("skarbel-figuretool");
    std::filesystem::copy(std::string(SKARBEL_DATA_DIR) + "/anims", scratch.root,
                          std::filesystem::copy_options::recursive);
    const std::string run = "cd '" + scratch.root + "' && '" + SKARBEL_MODELTOOL + "' mds FIGURE.MDS";
    ASSERT_EQ(std::system((run + " >out1 2>log1").c_str()), 0);
    ASSERT_EQ(std::system((run + " >out2 2>log2").c_str()), 0);
    const std::string out1 = FigureFileText(scratch.root + "/out1");
    EXPECT_GT(out1.size(), 1000u);
    EXPECT_EQ(FigureFileText(scratch.root + "/out2"), out1);
    const std::string log1 = FigureFileText(scratch.root + "/log1");
    EXPECT_NE(log1.find("D: MDL: Parsed SoftSkin, maxLinks: 3(3)"), std::string::npos);
    for (const std::string& log : { log1, FigureFileText(scratch.root + "/log2") }) {
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            // The soft skin is named after its node, which no mesh file has.
            const bool meshSource = line.find("SaveMSH): source-file not found: ZM_BODY") != std::string::npos;
            EXPECT_TRUE(meshSource || (line.find("Warn:") == std::string::npos && line.find("Fault:") == std::string::npos &&
                                       line.find("Fatal:") == std::string::npos))
                << line;
        }
        for (const char* bad : { "skipping node", "Could not find nextAni", "out of bounds", "D: shit: " })
            EXPECT_EQ(log.find(bad), std::string::npos) << bad;
    }
}

// The figure running S_RUNL in the project's hall: three pictures 200 ms
// apart show it (its textures' colours cover 2 to 20 % of the frame), its
// legs move between them and the hall's floor lies below it; two runs from
// the caches make the same calls to the board. Without the hall in the data
// the tool runs the figure on a floor of its own. The pictures stay in
// figure_view/.
TEST(FigureTool, RunsOnTheFloorInPicturesAndDrawsTheSameTwice)
{
    namespace fs = std::filesystem;
    const fs::path kept = fs::current_path() / "figure_view";  // the test's own folder, before the scratch one
    zCScratchRoot scratch("skarbel-figureview");
    fs::copy(SKARBEL_DATA_DIR, scratch.root + "/data", fs::copy_options::recursive);
    const std::string run = "cd '" + scratch.root + "/data' && '" + SKARBEL_MODELTOOL +
                            "' view FIGURE.MDS --ani S_RUNL --prefix run --trace ../trace";
    // The first run reads the exports and writes the caches; the next two read the caches.
    for (const char* n : { "1", "2", "3" })
        ASSERT_EQ(std::system((run + n + " >../out" + n + " 2>../log" + n).c_str()), 0) << FigureFileText(scratch.root + "/log" + n);
    EXPECT_EQ(FigureFileText(scratch.root + "/out1"), "frame 12: run_012.tga\nframe 17: run_017.tga\nframe 22: run_022.tga\n");
    const std::string trace = FigureFileText(scratch.root + "/trace2");
    EXPECT_GT(trace.size(), 1000u);
    EXPECT_EQ(FigureFileText(scratch.root + "/trace3"), trace);
    // Without the hall: the tool's own floor.
    fs::remove(scratch.root + "/data/worlds/HALLS.TVX");
    ASSERT_EQ(std::system(("cd '" + scratch.root + "/data' && '" + SKARBEL_MODELTOOL +
                           "' view FIGURE.MDS --ani S_RUNL --prefix floor --shots 1 >../out4 2>../log4").c_str()), 0);

    fs::create_directories(kept);
    std::vector<std::vector<bool>> masks;
    for (const char* shot : { "run_012.tga", "run_017.tga", "run_022.tga", "floor_012.tga" }) {
        SCOPED_TRACE(shot);
        fs::copy_file(scratch.root + "/data/" + shot, kept / shot, fs::copy_options::overwrite_existing);
        const std::string bytes = FigureFileText(scratch.root + "/data/" + shot);
        ASSERT_EQ(bytes.size(), 18u + 640u * 480u * 3u);
        auto pixel = [&](int x, int y, int c) { return int(uint8_t(bytes[18 + (size_t(y) * 640 + size_t(x)) * 3 + size_t(c)])); };
        // The figure's colours: the red shirt, the blue trousers, the skin,
        // hair and boots; the hall's floor, walls and pillars are greys and
        // brown-greys (red at most a little above green, blue at most a
        // little above red).
        auto figure = [&](int x, int y) {
            const int b = pixel(x, y, 0), g = pixel(x, y, 1), r = pixel(x, y, 2);
            return std::max({ r, g, b }) - std::min({ r, g, b }) > 30 && (r - g > 40 || b - r > 30);
        };
        std::vector<bool> mask(640 * 480);
        int count = 0, top = 480, bottom = -1, left = 640, right = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (figure(x, y)) {
                    mask[size_t(y) * 640 + size_t(x)] = true;
                    ++count;
                    top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
                }
        EXPECT_GT(count, 640 * 480 * 2 / 100);
        EXPECT_LT(count, 640 * 480 * 20 / 100);
        ASSERT_LT(bottom + 12, 480);
        // Below the trousers the boots, then the floor: a lit tile, not the
        // dark background.
        bool floorBelow = false;
        for (int y = bottom + 10; y < std::min(480, bottom + 70) && !floorBelow; ++y)
            floorBelow = pixel((left + right) / 2, y, 1) > 80 && !figure((left + right) / 2, y);
        EXPECT_TRUE(floorBelow);
        if (std::string(shot).rfind("run", 0) != 0)
            continue;
        for (int y = 0; y < top + (bottom - top) / 2; ++y)      // only the upper half counts as the body
            std::fill_n(mask.begin() + y * 640, 640, false);
        masks.push_back(mask);
    }
    for (size_t a = 0; a + 1 < masks.size(); ++a) {
        int differ = 0;
        for (size_t i = 0; i < masks[a].size(); ++i)
            differ += masks[a][i] != masks[a + 1][i];
        EXPECT_GT(differ, 300) << "the legs between shots " << a << " and " << a + 1;
    }
}

}  // namespace
