// ============================================================================
//  oEditors_test.cpp - the magic editor's commands, consoles and script
//  files, and the particle editor's test vob and instance file, on a scratch
//  copy of the shipped scripts
// ============================================================================
#include "oGameConsole.h"
#include "oParticleEditor.h"
#include "oVisFX.h"
#include "oVisFXEditor.h"

#include "zConsole.h"
#include "zParser.h"
#include "zParticleFXTestKit.h"
#include "zVobLight.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps line ends as they were written, so the expected strings compare byte for byte.
// A file that can't be opened gives an empty string, so a missing file reads the same as an empty
// one; a test that must tell them apart has to ask the file system.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Kept at file level so that the lambda given to oVisFXEditorPlayer can reach it without a
// capture. It points at a vob in the test's world and is set back to null once that world is
// deleted.
zCVob* s_player = nullptr;

// The shipped scripts in the scratch root (the scripts directory of a program
// without configured directories), both effect sets read, a world with the
// player at the origin looking along +z.
class EditorTest : public zCParticleFXTest {
protected:
    // As a member it is built before SetUp runs and destroyed after TearDown has ended, so it
    // outlasts the effects a test makes.
    zCClassRegistration vfxClasses{ zGetVisualFXClassList() };
    zCWorld*            level = nullptr;
    zCLogRecorder       log;

    void SetUp() override
    {
        zCParticleFXTest::SetUp();
        // The scripts must be in place before the two init calls below read the effect sets from
        // them. The edits of a test then land in this copy, and a failed copy throws and ends the
        // test here.
        std::filesystem::copy(std::string(SKARBEL_DATA_DIR) + "/scripts", root.root,
                              std::filesystem::copy_options::recursive);
        zCParticleFX::InitSystem();
        CFXVis_Base::InitVisualFXParser();
        level = new zCWorld;
        // Kind 0 keeps the player from being taken for a target: with no other vob placed, an
        // effect ends up with a null target.
        s_player = Place(zVEC3(0.0f), 0);
        oVisFXEditorPlayer = [] { return s_player; };
    }
    // The order matters: both editors let go of their effects and vobs while the world still
    // exists, then the world goes, and only then the parser from which the effects were read. The
    // player hook is cleared so that nothing later is handed a vob of the deleted world.
    void TearDown() override
    {
        ResetVisFXEditor();
        ResetParticleEditor();
        delete level;
        oVisFXEditorPlayer = nullptr;
        s_player = nullptr;
        CFXVis_Base::FreeVisualFXParser();
        zCParticleFXTest::TearDown();
    }
    // Type and both transforms are set before InsertVob, so the vob enters the world complete and
    // at its place. The matrix is a pure translation, which leaves the vob unturned and looking
    // along +z.
    zCVob* Place(const zVEC3& at, int kind)
    {
        zCVob* v = new zCVob;
        v->vobType = zTVobType(kind);
        v->trafo = v->trafoOSToWS = zMAT4::MakeTranslation(at);
        level->InsertVob(v);
        return v;
    }
    // The whole instance file. Tests compare it as a whole, so it must read as "" until an editor
    // command appends to it, and each appended block shows up exactly.
    std::string Instances() const { return ReadFile(root.root + "/CONFIG/visualfxinst.d"); }
    // A line as the effect console evaluates it (the key console when asked).
    static zTEXT Console(const zTEXT& line, bool keyConsole = false)
    {
        // The console is looked up anew on each call, because commands open, replace and close it.
        // A missing console counts as a failure but doesn't end the test; the text returned then
        // matches no expected reply.
        zCCommandConsole* console = keyConsole ? GetFXKeyConsole() : GetFXConsole();
        EXPECT_NE(console, nullptr) << line;
        if (!console)
            return "(no console)";
        console->Evaluate(line);
        return console->GetReply();
    }
    // Offers the line to the effect commands first and to the key commands only if the first
    // return 0, and hands back whatever reply was left. Pass 0 as expectHandled for a line that
    // neither may take, such as "KEY 99" on an effect with three keys.
    static zTEXT Eval(const zTEXT& line, int expectHandled = 1)
    {
        zTEXT reply;
        int handled = EvalFXCommand(line, reply);
        if (!handled)
            handled = EvalFXKeyCommand(line, reply);
        EXPECT_EQ(handled, expectHandled) << line;
        return reply;
    }
};

TEST_F(EditorTest, EditFxWithoutAnIdentifierIsInvalidAndWritesNothing)
{
    // No name at all, two names with characters that would break the script text of an instance,
    // and the name of a key instead of an effect. All four count as handled and get the same
    // reply.
    for (const char* line : { "EDIT FX", "edit fx A;B", "EDIT FX A}B", "EDIT FX FX_TEST_TARGET_KEY_INIT" })
        EXPECT_EQ(Eval(line), "fx id invalid") << line;
    EXPECT_EQ(Instances(), "");
    EXPECT_EQ(GetEditorFX(), nullptr);
    zTEXT reply;
    // A return of 0 leaves the line to other evaluators. EDIT COMBAT belongs to another console,
    // and EDITFX without the blank is not this command.
    EXPECT_EQ(EvalFXCommand("EDIT COMBAT", reply), 0);
    EXPECT_EQ(EvalFXCommand("EDITFX X", reply), 0);
}

TEST_F(EditorTest, AKnownEffectFliesAtTheNearestCharacterAndReopens)
{
    Place(zVEC3(3000.0f, 0.0f, 0.0f), zVOB_TYPE_NSC);           // out of reach
    // The character in reach is placed second, so a search that simply took the first one it met
    // would return the far one and fail.
    zCVob* npc = Place(zVEC3(0.0f, 0.0f, 900.0f), zVOB_TYPE_NSC);
    EXPECT_EQ(FindFXTarget(), npc);
    EXPECT_EQ(Eval("edit fx FX_TEST_TARGET"), "");
    CFXVis_Base* fx = GetEditorFX();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetName(), "FX_TEST_TARGET");
    EXPECT_EQ(fx->GetTarget(), npc);
    // Other tests build on these three keys: their indices 0 to 2 are the valid ones there.
    EXPECT_EQ(fx->keys.GetNumInArray(), 3);
    ASSERT_NE(fx->GetVob(), nullptr);
    EXPECT_EQ(fx->GetVob()->homeWorld, level);
    ASSERT_NE(GetFXConsole(), nullptr);
    EXPECT_EQ(GetFXConsole()->GetTitle(), "FX_TEST_TARGET(CFX_BASE)");
    ASSERT_NE(GetFXKeyConsole(), nullptr) << "the first key is opened";
    EXPECT_EQ(fx->activeKey, fx->keys[0]);
    // Two consoles are open now, and the effect's own one has the focus, not that of the key.
    EXPECT_EQ(zCCommandConsole::s_focused, GetFXConsole());

    zCCommandConsole* before = GetFXConsole();
    // The name is given in lower case and still matches the running effect, so the effect is not
    // made a second time and nothing is appended to the file.
    EXPECT_EQ(Console("EDIT FX fx_test_target"), "");
    EXPECT_EQ(GetEditorFX(), fx) << "the effect keeps running";
    EXPECT_NE(GetFXConsole(), before) << "its console is opened anew";
    EXPECT_EQ(Instances(), "");
}

TEST_F(EditorTest, WithoutACharacterTheEffectAimsAheadOfThePlayer)
{
    EXPECT_EQ(Eval("EDIT FX FX_TEST_TARGET"), "");
    ASSERT_NE(GetEditorFX(), nullptr);
    EXPECT_EQ(GetEditorFX()->GetTarget(), nullptr);
    // The player stands at the origin and looks along +z, so a point 400 units ahead is z = 400
    // with x = 0. The height is left unchecked.
    const zVEC3 aim = GetEditorFX()->targetPos;
    EXPECT_NEAR(aim.z, 400.0f, 1e-3f);
    EXPECT_NEAR(aim.x, 0.0f, 1e-3f);
}

TEST_F(EditorTest, AnUnknownEffectIsAppendedAndItsKeysToo)
{
    // One command does several things here: it appends an empty instance to the file, reads the
    // set again so that the parser knows the name, and starts the effect with its console.
    EXPECT_EQ(Eval("EDIT FX NEWFX"), "unknown fx identifier: NEWFX creating new");
    EXPECT_EQ(Instances(), "\nINSTANCE NEWFX(CFx_Base)\n{\n};\n");
    ASSERT_NE(GetEditorFX(), nullptr);
    EXPECT_GE(CFXVis_Base::GetParser()->GetIndex("NEWFX"), 0) << "the set is parsed again";
    EXPECT_EQ(GetFXConsole()->GetTitle(), "NEWFX(CFX_BASE)");

    // The key's instance name is put together from the effect's name, _KEY_ and the words of the
    // command: KEY INVEST 2 on NEWFX gives NEWFX_KEY_INVEST_2.
    EXPECT_EQ(Console("KEY INVEST 2"), "key not found... creating");
    EXPECT_EQ(Instances(), "\nINSTANCE NEWFX(CFx_Base)\n{\n};\n\nINSTANCE NEWFX_KEY_INVEST_2(C_ParticleFXEmitKey)\n{\n};\n");
    ASSERT_NE(GetFXKeyConsole(), nullptr);
    EXPECT_EQ(GetFXKeyConsole()->GetTitle(), "NEWFX_KEY_INVEST_2(C_PARTICLEFXEMITKEY)");
    EXPECT_EQ(GetEditorFX()->activeKey->GetName(), "NEWFX_KEY_INVEST_2");

    // The same line, now through the key console. An empty reply means that the key was found, and
    // the count of 1 shows that no second key was added beside it.
    EXPECT_EQ(Console("KEY INVEST 2", true), "") << "found the second time";
    EXPECT_EQ(GetEditorFX()->keys.GetNumInArray(), 1);

    // Another known effect replaces it.
    EXPECT_EQ(Console("EDIT FX FX_TEST_TARGET"), "deleted old fx");
    EXPECT_EQ(GetEditorFX()->GetName(), "FX_TEST_TARGET");
}

TEST_F(EditorTest, SwitchesFlipAndTheEffectsReadThem)
{
    // Each command flips its switch, so the rows depend on their order: every switch goes on and
    // off again, and the SETDRAWBBOX after the loop starts from off.
    const std::pair<const char*, const char*> lines[] = {
        { "SETDRAWBBOX", "enabled drawing fx bounding boxes" }, { "setdrawbbox", "disabled drawing fx bounding boxes" },
        { "DRAWTRJ", "enabled drawing fx trajectory" },         { "DRAWTRJ", "disabled drawing fx trajectory" },
    };
    for (const auto& [line, reply] : lines)
        EXPECT_EQ(Eval(line), reply) << line;
    EXPECT_EQ(Eval("SETDRAWBBOX"), "enabled drawing fx bounding boxes");
    Eval("EDIT FX FX_TEST_TARGET");
    zCVob* vob = GetEditorFX()->GetVob();
    // The box switch was set before the effect existed, so the vob is given one frame, with a
    // fixed length of 40, before its flag is read.
    zframeClock.SetFrameTime(40.0f);
    vob->DoFrameActivity();
    EXPECT_EQ(vob->drawBBox3D, 1);
}

TEST_F(EditorTest, KeyCommandsByIndexAndWithoutAnEffect)
{
    // Without an effect the commands still count as handled and only say so in the reply; no other
    // evaluator gets the line.
    EXPECT_EQ(Eval("KEY OPEN"), "no act fx!");
    EXPECT_EQ(Eval("RESET"), "no act fx!");
    EXPECT_EQ(Eval("RESETALL"), "no act fx!");
    Place(zVEC3(0.0f, 0.0f, 900.0f), zVOB_TYPE_NSC);
    Eval("EDIT FX FX_TEST_TARGET");
    CFXVis_Base* fx = GetEditorFX();
    ASSERT_EQ(fx->keys.GetNumInArray(), 3);
    // With three keys the indices run from 0 to 2, so 99 and -1 are refused, and so is 0 as the
    // number of an INVEST key. Refused means a return of 0, without a new key being made.
    Eval("KEY 99", 0);
    Eval("KEY -1", 0);
    Eval("KEY INVEST 0", 0);
    EXPECT_EQ(Eval("KEY 2"), "");
    EXPECT_EQ(fx->activeKey, fx->keys[2]);
    EXPECT_EQ(fx->lastKey, fx->keys[2]) << "an index is applied";
    // A named key that doesn't exist is made and becomes the active one, the one being edited.
    // lastKey, the one applied last, stays on another key.
    EXPECT_EQ(Eval("KEY OPEN"), "key not found... creating");
    EXPECT_EQ(fx->activeKey->GetName(), "FX_TEST_TARGET_KEY_OPEN");
    EXPECT_NE(fx->lastKey, fx->activeKey) << "OPEN is not applied";
    EXPECT_EQ(Eval("RESET"), "act key reseted");
    EXPECT_EQ(Eval("RESETALL"), "all keys reseted");
    Eval("PLAY", 0);

    // STOP deletes the effect from within the effect's own console. Afterwards the commands answer
    // as they did before any effect was opened.
    EXPECT_EQ(Console("STOP"), "deleted");
    EXPECT_EQ(GetEditorFX(), nullptr);
    EXPECT_EQ(GetFXConsole(), nullptr) << "the consoles went with the effect's memory";
    EXPECT_EQ(Eval("KEY OPEN"), "no act fx!");
}

TEST_F(EditorTest, FieldChangesReachTheRunningEffect)
{
    Eval("EDIT FX FX_TEST_TARGET");
    CFXVis_Base* fx = GetEditorFX();
    // The effect has to start with a light, or the null check after clearing the preset would
    // prove nothing.
    ASSERT_NE(fx->GetLight(), nullptr);
    // An empty value clears the preset and takes the light away at once. Naming a preset again
    // makes a new light in the same world, and the name is stored in upper case.
    Console("LIGHTPRESETNAME =");
    EXPECT_EQ(fx->GetLight(), nullptr);
    Console("LIGHTPRESETNAME = fx_ember_light");
    ASSERT_NE(fx->GetLight(), nullptr);
    EXPECT_EQ(fx->GetLight()->homeWorld, level);
    EXPECT_EQ(fx->block.lightPresetName.Get(), "FX_EMBER_LIGHT");

    Console("EMTRJNUMKEYS = 1");
    EXPECT_EQ(fx->keys.GetNumInArray(), 1) << "lowering deletes the keys beyond";
    EXPECT_NE(GetFXKeyConsole(), nullptr) << "the active first key stays";
    // Raising the count from 1 to 3 fills the gap with new keys. Their names count from one, so
    // keys[1] becomes _KEY_2 and keys[2] becomes _KEY_3. The first key was never deleted, so no
    // block for it is appended.
    Console("EMTRJNUMKEYS = 3");
    ASSERT_EQ(fx->keys.GetNumInArray(), 3);
    EXPECT_EQ(fx->keys[1]->GetName(), "FX_TEST_TARGET_KEY_2");
    EXPECT_EQ(fx->keys[2]->GetName(), "FX_TEST_TARGET_KEY_3");
    EXPECT_EQ(Instances(), "\nINSTANCE FX_TEST_TARGET_KEY_2(C_ParticleFXEmitKey)\n{\n};\n"
                           "\nINSTANCE FX_TEST_TARGET_KEY_3(C_ParticleFXEmitKey)\n{\n};\n");
    // The count is held between 0 and 64: 100000 ends at 64 and -5 at 0, which removes every key.
    Console("EMTRJNUMKEYS = 100000");
    EXPECT_EQ(fx->keys.GetNumInArray(), 64);
    Console("EMTRJNUMKEYS = -5");
    EXPECT_EQ(fx->keys.GetNumInArray(), 0);

    Console("VISNAME = fx_ember.pfx");
    EXPECT_EQ(fx->block.visName_S.Get(), "FX_EMBER.PFX");
    Console("EMCHECKCOLLISION = 1");
    // The mode is typed as text, while the effect works with flags derived from it. The flag has
    // to change without the effect being restarted.
    Console("EMTRJMODE_S = FIXED");
    EXPECT_NE(fx->trjFlags & zFXTRJ_FIXED, 0) << "the derived values follow";
}

TEST_F(EditorTest, DeletingTheEditedKeyEmptiesItsConsole)
{
    Eval("EDIT FX FX_TEST_TARGET");
    CFXVis_Base* fx = GetEditorFX();
    // This opens the console on the last key. Applying keys[0] below then makes that the active
    // key, so active key and console differ when the last key is deleted. A check of the active
    // key alone would leave the console writing into a deleted key.
    Eval("KEY 2");
    ASSERT_NE(GetFXKeyConsole(), nullptr);
    fx->ApplyEmitterKey(fx->keys[0]);                           // the effect's own phase changes the active key
    Console("EMTRJNUMKEYS = 1");
    EXPECT_EQ(GetFXKeyConsole(), nullptr) << "the console on the deleted key goes with it";
    EXPECT_EQ(fx->activeKey, fx->keys[0]);
}

TEST_F(EditorTest, KeyFieldChangesApplyTheActiveKey)
{
    Eval("EDIT FX FX_TEST_TARGET");
    CFXVis_Base* fx = GetEditorFX();
    // This can go through the key console because EDIT FX has already opened one on the first key.
    Console("KEY CAST", true);
    ASSERT_EQ(fx->activeKey->GetName(), "FX_TEST_TARGET_KEY_CAST");
    // The value is typed as text with three numbers; the active key's accel vector must have taken
    // them over by the time Evaluate returns, with -5 as y.
    Console("PFX_ACCEL_S = 0 -5 0", true);
    EXPECT_FLOAT_EQ(fx->activeKey->accel.y, -5.0f);
    Console("SFXID =", true);
    EXPECT_EQ(fx->activeKey->sfx, nullptr);
}

TEST_F(EditorTest, AMissingInstanceFileIsReportedAndNothingIsMade)
{
    // The reply is the same as when the instance can be made, so the failure shows only in the
    // log. The append must not create the file, and the parser must not know the name: its index
    // stays below 0.
    std::filesystem::remove(root.root + "/CONFIG/visualfxinst.d");
    EXPECT_EQ(Eval("EDIT FX NEWFX"), "unknown fx identifier: NEWFX creating new");
    EXPECT_FALSE(std::filesystem::exists(root.root + "/CONFIG/visualfxinst.d"));
    EXPECT_TRUE(log.Contains("does not exist"));
    EXPECT_LT(CFXVis_Base::GetParser()->GetIndex("NEWFX"), 0);
}

// ---- The particle editor ------------------------------------------------------------------------
int CountTestVobs(zCWorld* world)
{
    // Counts by name in the world instead of asking the editor for its vob, so one left behind by
    // an earlier Recreate would show up as a count of 2.
    zCArray<zCVob*> found;
    world->SearchVobListByName(oCParticleEditor::kTestVobName, found);
    return found.GetNumInArray();
}

TEST_F(EditorTest, ParticleTestVobShowsNothingUntilRecreated)
{
    // The editor is a local, so it is gone before TearDown deletes the world it works in. Its test
    // vob is in the world from the start, but has no visual until Recreate.
    oCParticleEditor editor(level);
    EXPECT_EQ(editor.GetEffectName(), "a.pfx");
    ASSERT_NE(editor.GetTestVob(), nullptr);
    EXPECT_EQ(editor.GetTestVob()->visual, nullptr);
    EXPECT_EQ(CountTestVobs(level), 1);

    editor.SetEmitter("fx_ember");
    editor.SetPosition(zVEC3(10.0f, 20.0f, 300.0f));
    // Twice in a row, to show that the second call replaces the test vob instead of adding another
    // one.
    editor.Recreate();
    editor.Recreate();
    EXPECT_EQ(CountTestVobs(level), 1);
    zCVob* vob = editor.GetTestVob();
    EXPECT_EQ(vob->visual, editor.GetEffect());
    EXPECT_EQ(editor.GetEffect()->GetEmitter(), zCParticleFX::FindEmitterProto("FX_EMBER")) << "shared, not copied";
    EXPECT_NEAR(vob->GetWorldPosition().z, 300.0f, 1e-3f);

    // Reset takes the vob out of the world and drops its visual, but the editor still has a vob
    // and its position. The next Recreate therefore puts it back at x = 10 without another
    // SetPosition.
    editor.Reset();
    EXPECT_EQ(CountTestVobs(level), 0);
    EXPECT_EQ(editor.GetTestVob()->homeWorld, nullptr);
    EXPECT_EQ(editor.GetTestVob()->visual, nullptr);
    editor.Recreate();
    EXPECT_EQ(CountTestVobs(level), 1);
    EXPECT_NEAR(editor.GetTestVob()->GetWorldPosition().x, 10.0f, 1e-3f);
}

TEST_F(EditorTest, ParticleInstanceIsEditedInPlace)
{
    oCParticleEditor editor(level);
    editor.SetEmitter("FX_EMBER");
    editor.Recreate();
    editor.EditInstance([](const zTEXT&) { return 1; });
    ASSERT_NE(editor.GetConsole(), nullptr);
    EXPECT_EQ(editor.GetConsole()->GetTitle(), "FX_EMBER(C_PARTICLEFX)");
    // The console edits the prototype that the effects share, so the new rate is read back through
    // FindEmitterProto and not from a copy held by the editor.
    editor.GetConsole()->Evaluate("EMITRATE = 77");
    EXPECT_FLOAT_EQ(zCParticleFX::FindEmitterProto("FX_EMBER")->emitRate, 77.0f);

    // An unknown name leaves the effect on the shared empty emitter, never on null. EditInstance
    // then only logs that there is no such effect.
    editor.SetEmitter("NO_SUCH_FX");
    EXPECT_EQ(editor.GetEffect()->GetEmitter(), &zCParticleFX::GetEmptyEmitter());
    editor.EditInstance(nullptr);
    EXPECT_TRUE(log.Contains("no particle effect NO_SUCH_FX"));
}

TEST_F(EditorTest, CreateParticleFxAppendsAnInstanceAndAPrototype)
{
    // Hooks the editor into the game console, so the lines below go through ConsoleEvalFunc like
    // any other game command.
    oInstallParticleEditor();
    zTEXT reply;
    EXPECT_EQ(ConsoleEvalFunc("create particlefx my_fx", reply), 1);
    EXPECT_EQ(reply, "MY_FX created.");
    EXPECT_EQ(ReadFile(root.root + "/CONFIG/particleFX.d"), "\nINSTANCE MY_FX(C_PARTICLEFX)\n{\n};\n");
    EXPECT_NE(zCParticleFX::FindEmitterProto("MY_FX"), nullptr);

    // A hyphen can't be part of a script identifier. The name is turned down before anything is
    // written, so the file still holds just the first block.
    ConsoleEvalFunc("create particlefx my-fx", reply);
    EXPECT_TRUE(log.Contains("is no instance name"));
    EXPECT_EQ(ReadFile(root.root + "/CONFIG/particleFX.d"), "\nINSTANCE MY_FX(C_PARTICLEFX)\n{\n};\n");
    // The console hooks are global and this fixture's TearDown doesn't touch them, so the test
    // clears them itself. Otherwise later tests would run with the particle editor still
    // installed.
    oconsoleCalls = oTConsoleCalls{};
    ResetGameConsole();
}

} // namespace
