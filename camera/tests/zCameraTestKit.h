// ============================================================================
//  zCameraTestKit.h - a camera AI set up as the game session sets it up, in
//  levels built in code
//
//  zCCameraTest: a world (zCLevelWorldTest), the camera class list, a render
//  camera, a camera AI with its world, a target vob showing a model visual
//  and a camera vob 150 behind the target. The camera script is parsed from
//  data/scripts, or from the shipped class file plus instances given as text.
//
//  zCModelAniDouble stands in for the model: it answers whether an
//  animation of a name is active from the set a test fills.
//
//  RecordDebugLines sends the camera's debug lines (DebugPrint) into
//  debugLines; UseRating puts a rating double in place of the candidate
//  rating (grid points included).
//
//  Levels: OpenField (outdoor ground), OutdoorWall (ground and a wall across
//  the way behind the focus, of any material: water too), Room (an indoor
//  box: a corridor when long and narrow, a low ceiling when flat).
// ============================================================================
#pragma once

#include "ctools.h"
#include "zAICamera.h"
#include "zCamera.h"
#include "zLevelWorldTestKit.h"
#include "zParser.h"
#include "zWorldServices.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

class zCModelAniDouble {
public:
    zCModelAniDouble() : previous(zmoverModelCalls)
    {
        current = this;
        zmoverModelCalls.IsAniActive = [](zCVisual*, const zTEXT& name) {
            return current->active.count(std::string(name.c_str())) ? 1 : 0;
        };
    }
    ~zCModelAniDouble() { zmoverModelCalls = previous; current = nullptr; }

    std::set<std::string> active;
    static inline zCModelAniDouble* current = nullptr;

private:
    zTMoverModelCalls previous;
};

class zCCameraTest : public zCLevelWorldTest {
protected:
    zCClassRegistration cameraClasses{ zGetCameraClassList() };
    zCModelAniDouble anis;
    zCRenderCamera renderCamera;
    zCAICamera* cam = nullptr;
    zCVob* targetVob = nullptr;
    zCVob* camVob = nullptr;
    std::vector<std::string> printed;
    std::vector<std::string> debugLines;
    std::function<int(zTCamSearchState&)> rating;
    static inline zCCameraTest* current = nullptr;

    class zCDebugLineRecorder : public zCDebugView {
    public:
        void InsertIntoScreen() override {}
        void SetFlags(int) override {}
        void SetBackgroundColor(int) override {}
        void SetTransparentColor(int) override {}
        void ClearTextWindow() override {}
        void PrintWindow(const zTEXT& text) override
        {
            std::string line = text.c_str();
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            current->debugLines.push_back(line);
        }
    };
    void RecordDebugLines()
    {
        zdebugViews.create = [](int, int, int, int, int) -> zCDebugView* { return new zCDebugLineRecorder; };
        ResetDebugWindow();
        camDebug = 1;
    }
    void UseRating(std::function<int(zTCamSearchState&)> fn)
    {
        rating = std::move(fn);
        zCAICamera::evaluateCandidateHook = [](zCAICamera&, zTCamSearchState& st) { return current->rating(st); };
    }

    zCCameraTest()
    {
        current = this;
        zCAICamera::ResetStatics();
        zCAICamera::printWindowHook = [](const zTEXT& line) { current->printed.push_back(line.c_str()); };
        cam = new zCAICamera;
    }
    ~zCCameraTest() override
    {
        delete cam;
        if (zCRenderCamera::activeCam == &renderCamera)            // it goes with the test
            zCRenderCamera::activeCam = nullptr;
        DestroyDebugWindow();
        zdebugViews = zTDebugViewHooks{};
        zCAICamera::ResetStatics();
        zCAICamera::printWindowHook = nullptr;
        zCAICamera::evaluateCandidateHook = nullptr;
        zCAICamera::aiMeleeHook = nullptr;
        zCAICamera::resetFallbackHook = nullptr;
    }

    static std::string ReadData(const std::string& rel)
    {
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The shipped camera script.
    void UseShippedScript()
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(std::string(SKARBEL_DATA_DIR) + "/scripts");
        camScriptParser = new zCScriptParser(100);
        camScriptParser->EnableTreeSave(0);                     // nothing is written into data/
        camScriptParser->EnableImageSave(0);
        camScriptParser->Parse("camera.src");
        camScriptParser->Link();
        std::filesystem::current_path(previous);
    }
    // The shipped class and prototype, then `instances`.
    void UseScript(const std::string& instances)
    {
        camScriptParser = new zCScriptParser(100);
        camScriptParser->ParseText((ReadData("CAMERA/CAMERA_CLASSES.D") + "\n" + instances).c_str(), "CAMTEST.D");
        camScriptParser->Link();
    }

    // What the game session does: target, camera vob 150 behind it, world.
    void Attach(const zVEC3& targetPos = zVEC3(0.0f, 100.0f, 0.0f))
    {
        targetVob = new zCVob;
        targetVob->SetVisual(new zCTestVisual(zVISUAL_KIND_MODEL, zAABB3D{ zVEC3(-20, -90, -20), zVEC3(20, 90, 20) }));
        world.InsertVob(targetVob);
        targetVob->SetWorldPosition(targetPos);
        camVob = new zCVob;
        world.InsertVob(camVob);
        camVob->SetWorldPosition(targetPos - zVEC3(0.0f, 0.0f, 150.0f));
        renderCamera.SetVob(camVob);
        cam->renderCamera = &renderCamera;
        cam->SetWorld(&world);
        cam->SwitchCamera(camVob, 1);
        cam->prevCamVob = camVob;
        cam->SetTarget(targetVob);
    }

    zCArray<zCVob*> None() { return zCArray<zCVob*>(); }

    // ---- levels ----
    void OpenField()
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder(mesh).Ground(-2000.0f, -2000.0f, 4000.0f, 4, 0.0f, Mat("GRASS"));
        AddCompo(mesh);
        world.CompileWorld(1, 0.5f, 1, 1, nullptr);
    }
    // A closed room seen from inside, compiled indoors.
    void Room(const zVEC3& lo, const zVEC3& hi)
    {
        AddRoom(lo, hi, Mat("STONE"));
        world.CompileWorld(0, 0.5f, 1, 1, nullptr);
    }
    // Ground, and a wall facing -z across x -500..500 at z, up to 400.
    void OutdoorWall(float z, const char* material = "STONE", int group = 2)
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Ground(-2000.0f, -2000.0f, 4000.0f, 4, 0.0f, Mat("GRASS"));
        zCMaterial* mat = Mat(material);
        mat->matGroup = group;
        b.Quad(zVEC3(-500, 0, z), zVEC3(500, 0, z), zVEC3(500, 400, z), zVEC3(-500, 400, z), zVEC3(0, 0, 1), mat);
        AddCompo(mesh);
        world.CompileWorld(1, 0.5f, 1, 1, nullptr);
    }
};
