// ============================================================================
//  oAniCtrl_HumanTest.cpp - the shared fixture of the controller's tests
// ============================================================================
#include "oAniCtrl_HumanTest.h"

#include "zAIPlayer.h"
#include "zModelProto.h"
#include "zSimAniTable.h"
#include "zParser_Symbol.h"

zCLASS_DEFINITION(oCTestNpc)

namespace {

const zTClassEntry kTestClasses[] = {
    zCLASS_ENTRY(oCTestNpc, oCVob, 0),
};

} // namespace

zCModel* oMakeTestModel(const std::vector<std::string>& names)
{
    return zSimMakeAniModel(names);
}

std::string oAniName(const zCModelAniInst* ani)
{
    return ani && ani->protoAni ? std::string(ani->protoAni->aniName) : std::string();
}

// Searches the channels from the last down. With S_RUN on channel 0 and a fading animation on
// channel 1 it answers S_RUN; with every channel fading, or none in use, it answers "".
std::string oNewestAniName(const zCModel* model)
{
    for (int i = model->numActiveAnis - 1; i >= 0; i--)
        if (!model->aniChannels[i]->IsFadingOut())
            return oAniName(model->aniChannels[i]);
    return "";
}

oCAniCtrlTest::oCAniCtrlTest()
    : gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), testClasses(kTestClasses)
{
    oCAniCtrl_Human::ResetStatics();
    npc = new oCTestNpc;
    ctrl = new oCAniCtrl_Human;
}

// The controller goes before the character and model it points to. The game parser pointer is
// cleared only if it is this fixture's own, and modelForReading is merely forgotten: the test that
// set it deletes it.
oCAniCtrlTest::~oCAniCtrlTest()
{
    delete ctrl;
    delete npc;
    delete model;
    if (ogameParser == parser)
        ogameParser = nullptr;
    delete parser;
    zCScriptSymbol::SetInstance(nullptr);
    oCTestNpc::modelForReading = nullptr;
    oCAniCtrl_Human::ResetStatics();
}

// The former model is deleted here, so a controller bound earlier must be bound again before it is
// used.
void oCAniCtrlTest::UseModel(const std::vector<std::string>& names)
{
    delete model;
    model = oMakeTestModel(names);
    npc->model = model;
}

void oCAniCtrlTest::Bind(const std::vector<std::string>& names)
{
    UseModel(names);
    ctrl->SetVob(npc);
}

void oCAniCtrlTest::CompileGameScript(const std::string& text)
{
    if (ogameParser == parser)
        ogameParser = nullptr;
    delete parser;
    parser = new zCScriptParser;
    parser->EnableImageSave(0);
    // A failed parse leaves this function at once with ogameParser still null; the destructor then
    // frees the parser.
    ASSERT_EQ(parser->ParseText(text, "GAME.D"), 0) << text;
    parser->Link();
    ogameParser = parser;
    // An index found in the former parser's symbols must not be used with the new one.
    oCAniCtrl_Human::gilValuesIndex = -1;
}
