// ============================================================================
//  fx_editor_fuzz.cpp - the magic editor driven by any lines and field values
//
//  Each case starts from the shipped effect classes and FX_TEST_TARGET with
//  an empty instance file, a player and a character ahead of it. Every input
//  byte pair is one step: a command line of the editor's vocabulary with an
//  arbitrary word or number (both evaluators see it), or an assignment of
//  an arbitrary value to a field of the effect's or of its key's console
//  (which runs the change callbacks), or a frame of the effects. Afterwards
//  the effect script set, with everything the editor appended, must still
//  parse, and every effect vob must have stayed finite.
// ============================================================================
#include "zFXFuzz.h"

#include "oVisFXEditor.h"
#include "zConsole.h"

namespace {

zCVob* s_player = nullptr;

const char* const kLines[] = {
    "EDIT FX FX_TEST_TARGET", "EDIT FX ", "EDIT FX", "edit fx newfx", "SETDRAWBBOX", "DRAWTRJ", "RESET", "RESETALL",
    "STOP", "PLAY", "KEY OPEN", "KEY INIT", "KEY CAST", "KEY STOP", "KEY COLLIDE", "KEY INVEST ", "KEY ", "EDIT ",
};
constexpr int kNumLines = int(sizeof kLines / sizeof kLines[0]);

const char* const kEffectFields[] = {
    "VISNAME", "VISSIZE_S", "EMTRJMODE_S", "EMTRJNUMKEYS", "EMTRJEASEVEL", "EMTRJLOOPMODE_S", "EMKEYMODE_S",
    "EMFXCREATE_S", "EMCHECKCOLLISION", "EMACTIONCOLLDYN_S", "LIGHTPRESETNAME", "SFXID", "EMVELOCITY_S",
    "EMTRJDYNUPDATEDELAY", "VISALPHA",
};
const char* const kKeyFields[] = {
    "VISNAME_S", "VISSIZESCALE", "PFX_EMITRATE", "PFX_ACCEL_S", "PFX_SHPDIM_S", "PFX_DIRMODE_S", "LIGHTPRESETNAME",
    "LIGHTRANGE", "SFXID", "EMCREATEFXID", "EMTRJMODE_S", "EMCHECKCOLLISION", "EMTRJEASEVEL",
};
const char* const kWords[] = {
    "FX_EMBER.PFX", "FX_TEST_TARGET", "", "2", "-1", "70", "1000000", "TARGET LINE", "FIXED", "POS", "TIME",
    "FX_EMBER_LIGHT", "A;B", "X}Y", "1 2 3", "nan", "1e39", "NEWFX",
};

template <size_t N>
const char* Pick(const char* const (&list)[N], uint8_t b) { return list[b % N]; }

void Assign(zCCommandConsole* console, const char* field, zCFXFuzzInput& in)
{
    if (!console)
        return;
    const std::string value = in.Text(kWords, int(sizeof kWords / sizeof kWords[0]));
    console->Evaluate(std::string(field) + " = " + value);
    console->Evaluate(std::string(field) + " = " + in.FloatText());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFXFuzzInit("fx-editor-fuzz");
    std::filesystem::create_directory("config");
    zFXFuzzWrite("visualfx.src", "VFXCLASSES.D\nVFX.D\nconfig\\visualfxinst.d\n");
    oVisFXEditorPlayer = [] { return s_player; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFXFuzzWrite("config/visualfxinst.d", "");
    if (!zFXFuzzLoadEffects(zFXFuzzShipped("VISUALFX/VISUALFX.D")))
        return 0;
    zCVob* npc = nullptr;
    zCWorld* world = zFXFuzzWorld(s_player, npc);
    npc->vobType = zVOB_TYPE_NSC;
    zCFXFuzzInput in(data, size);
    try {
        for (int step = 0; step < 64 && in.More(); step++) {
            const uint8_t op = in.Byte();
            zTEXT reply;
            switch (op & 3) {
            case 0: {
                std::string line = Pick(kLines, in.Byte());
                if (line.back() == ' ')
                    line += in.Text(kWords, int(sizeof kWords / sizeof kWords[0]));
                if (!EvalFXCommand(line, reply))
                    EvalFXKeyCommand(line, reply);
                break;
            }
            case 1:
                Assign(GetFXConsole(), Pick(kEffectFields, in.Byte()), in);
                break;
            case 2:
                Assign(GetFXKeyConsole(), Pick(kKeyFields, in.Byte()), in);
                break;
            default:
                zFXFuzzFrame(world);
                break;
            }
        }
    } catch (const zTFuzzFatalEnd&) {
    }
    ResetVisFXEditor();
    delete world;
    s_player = nullptr;
    CFXVis_Base::InitVisualFXParser();
    if (!CFXVis_Base::ScriptBlocksFit())
        abort();                                                // the editor broke the script set
    return 0;
}
