// ============================================================================
//  spell_data_fuzz.cpp - spell data of any numbers, invested and cast
//
//  The input writes the "Spell_" instance of the spell whose id byte 0 picks
//  (-1 to 19, so ids outside the table too): per C_SPELL member a flag bit
//  and a value (visual names from a few words, ints as four raw bytes, so
//  stepTime <= 0, negative levels and huge products come up). The game
//  parser holds the shipped classes and that instance; every "SpellFX_"
//  effect exists. The spell is set up from a caster with some mana at a
//  target, then each byte is a frame of investing (its time, and whether
//  the effect advances), a cast, or the caster's mana reset; after at most
//  300 frames it is cast and released. Steps never pass the spell's limit;
//  a Fatal report ends the case.
// ============================================================================
#include "zFXFuzz.h"

#include "oMission.h"
#include "oSpell.h"
#include "zParser.h"
#include "zSimCaster.h"

#include <climits>

namespace {

// A caster with 10 hit points, 50 mana and 50 will.
class zCFuzzCaster : public zCSimCaster {
public:
    zCFuzzCaster()
    {
        const int start[5] = { 10, 0, 50, 50, 50 };
        for (int i = 0; i < 5; i++)
            attributes[i] = start[i];
    }
};

const char* const kWords[] = { "FX_BOLT.TGA", "FX_EMBER.PFX", "", "NOTHING.3DS" };

zCScriptParser* s_game = nullptr;

std::string SpellData(zCFXFuzzInput& in, int id)
{
    std::string text = std::string("instance Spell_") + (id >= 0 && id < kSpellNumIDs ? CSpl_Spell::GetSpellName(id)
                                                                                       : "None") + " (C_SPELL) {\n";
    const uint8_t set = in.Byte();
    if (set & 1)
        text += "  visualName = \"" + in.Text(kWords, 4) + "\";\n";
    if (set & 2)
        text += "  visualNameB = \"" + in.Text(kWords, 4) + "\";\n";
    const char* const ints[] = { "investAttribute", "stepTime", "stepsPerLevel", "levels", "damagePerLevel",
                                 "spellCategory" };
    for (int i = 0; i < 6; i++)
        if (set & (4 << i)) {
            uint32_t v = 0;
            for (int b = 0; b < 4; b++)
                v = v << 8 | in.Byte();
            text += std::string("  ") + ints[i] + " = " + std::to_string(int64_t(int32_t(v))) + ";\n";
        }
    return text + "};\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFXFuzzInit("spellfuzz");
    static zCClassRegistration gameClasses{ zGetGameBaseClassList() };
    const std::string shipped = zFXFuzzShipped("VISUALFX/VISUALFX.D");
    std::string effects = shipped;
    for (int id = 0; id < kSpellNumIDs; id++) {
        zTEXT name = zTEXT("SPELLFX_") + CSpl_Spell::GetSpellName(id);
        name.ToUpper();
        if (shipped.find("instance " + std::string(name.c_str()) + " ") == std::string::npos)   // not shipped
            effects += "instance " + std::string(name.c_str()) +
                       " (CFX_BASE) { visName_S = \"FX_EMBER.PFX\"; emTrjMode_S = \"FIXED\"; };\n";
    }
    if (!zFXFuzzLoadEffects(effects))
        abort();
    atexit([] { delete s_game; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCFXFuzzInput in(data, size);
    const int id = int(in.Byte() % 21) - 1;
    delete s_game;
    s_game = new zCScriptParser;
    s_game->SetStopOnError(0);
    ogameParser = nullptr;
    if (s_game->ParseText(zFXFuzzShipped("GAME/GAME_CLASSES.D"), "CLASSES.D") != 0 ||
        s_game->ParseText(SpellData(in, id), "SPELL.D") != 0)
        return 0;
    s_game->Link();
    if (s_game->HasError())
        return 0;
    ogameParser = s_game;
    zSRand(1);
    zframeClock.Reset();

    zCWorld* world = new zCWorld;
    zCFuzzCaster* caster = new zCFuzzCaster;
    world->InsertVob(caster);
    zCFuzzCaster* target = new zCFuzzCaster;
    target->trafo = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, 500.0f));
    world->InsertVob(target);
    CSpl_Spell* spell = new CSpl_Spell;
    zCVob* vob = spell->GetVob();
    // Once its vob carries it, the spell goes with the vob.
    auto carried = [&] { return spell->joined && world->HoldsVob(vob) && vob->ai == spell; };
    try {
        spell->SetSpellID(id);
        spell->Setup(caster, target);
        spell->InitVisual(in.Byte() & 1);
        for (int frame = 0; frame < 300 && in.More(); frame++) {
            const uint8_t b = in.Byte();
            if (b == 0xFF) {
                spell->Cast(1);
                continue;
            }
            if (b == 0xFE)
                caster->attributes[2] = 50;
            zframeClock.SetFrameTime(float(b & 0x7F) * 8.0f);
            spell->Invest(b >> 7);
            if (spell->investSteps > std::max(spell->maxSteps, 0))
                abort();
            const bool joined = carried();
            const int vobID = vob->GetID();
            spell->released = 1;                                // the world may delete it now
            zFXFuzzFrame(world);
            if (joined && !(world->HoldsVob(vob) && vob->GetID() == vobID)) {
                spell = nullptr;                                // removed with its vob
                break;
            }
            spell->released = 0;
        }
        if (spell)
            spell->Cast(1);
    } catch (const zTFuzzFatalEnd&) {
    }
    if (spell) {
        spell->released = 1;
        if (!carried())
            delete spell;
    }
    ogameParser = nullptr;
    delete world;
    return 0;
}
