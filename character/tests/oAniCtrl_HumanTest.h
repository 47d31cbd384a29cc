// ============================================================================
//  oAniCtrl_HumanTest.h - what the animation controller's tests share: a
//  recording character, models made of named animations, the classes
// ============================================================================
#pragma once

#include "oAniCtrl_Human.h"
#include "oMission.h"
#include "oVob.h"
#include "zModel.h"
#include "zParser.h"
#include "zSimNpc.h"
#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// The runner's character, registered so that savegames can hold it.
class oCTestNpc : public zCSimNpc {
    zCLASS_DECLARATION(oCTestNpc)
public:
    void            Unarchive(zCArchiver& arc) override
    {
        oCVob::Unarchive(arc);
        model = modelForReading;
    }
    static inline zCModel* modelForReading = nullptr;           // what a character read back shows
};

// A model whose prototype has exactly these animations (10 frames each).
zCModel*            oMakeTestModel(const std::vector<std::string>& names);
// A handle's animation name, "" for null.
std::string         oAniName(const zCModelAniInst* ani);
// The name of the newest animation the model plays that is not fading out.
std::string         oNewestAniName(const zCModel* model);

// The classes, the statics, the game parser and a character with a model.
class oCAniCtrlTest : public ::testing::Test {
protected:
    oCAniCtrlTest();
    ~oCAniCtrlTest() override;

    // Replaces the character's model; the controller is not bound.
    void            UseModel(const std::vector<std::string>& names);
    // The model, then the controller bound to the character.
    void            Bind(const std::vector<std::string>& names);
    // Compiles the script text into the game parser (class and instance).
    void            CompileGameScript(const std::string& text);

    zCWorldTestClasses classes;
    zCClassRegistration gameBase;
    zCClassRegistration character;
    zCClassRegistration testClasses;
    oCTestNpc*      npc = nullptr;
    zCModel*        model = nullptr;
    oCAniCtrl_Human* ctrl = nullptr;
    zCScriptParser* parser = nullptr;
    zCLogRecorder   log;
};
