// ============================================================================
//  sound_script_fuzz.cpp - sound scripts made from any bytes, then loads,
//  starts, stops, updates and collision sounds in any order
//
//  The first part of the input makes the script's symbols: C_SFX instances
//  (plain, alternatives, voices, collision and break names of any length)
//  and string constants (code lists), names from a small alphabet so that
//  the "CS_", "DS_", "SS_", "_A" and "_V" forms turn up, values from the
//  bytes. The sound system reads it on the sample library's null output,
//  the collision-sound manager takes its names, and the rest of the input
//  is a list of operations on both. Nothing may crash or read past a table.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "zConfig.h"
#include "zFrameClock.h"
#include "zSndMSS.h"
#include "zSoundMan.h"
#include "zVisual.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Turns a byte string into a sound script and then into a run of calls on a sound system and a
// collision-sound manager. One reader feeds the script, the vob boxes and the small lambdas that
// pick arguments, so each draw shifts the meaning of the bytes after it. Names flow from the
// script into loads, loaded effects into plays, and the handles of plays into stops and updates.
// The hooks and wave files are set up once per process, while the sound system, manager, world and
// lists are built and torn down for each input.
const char kClasses[] =
    "class C_SFX { var string waveFile; var int pitchShift; var int pitchSpread; var int volume;\n"
    "  var int looped; var float reverbAmount; var string extraName; };\n"
    "class C_SNDSYS_CFG { var float masterVolume; var int bitsPerSample; var int outputRate; var int stereoOutput;\n"
    "  var int maxSamples; var int mssPreference40; var float reverbReflectTime; var float reverbDecayTime; };\n"
    "instance sndSysConfig (C_SNDSYS_CFG) { maxSamples = 4; };\n";

const char kAlphabet[] = "CSDVAMIOLH_0123456789XW";
// Only the first two names are written at start-up; the others bring in an absent file and a
// lower-case spelling.
const char* const kWaves[] = {"TONE.WAV", "DEFAULT.WAV", "MISSING.WAV", "tone.wav"};

// Past the end of the input each read gives 0 instead of failing, so a step that runs out of bytes
// still completes with zero choices. Loops must therefore test More() to stop.
class zCByteReader {
public:
    zCByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool        More() const { return at < size; }
    uint8_t     Byte() { return at < size ? data[at++] : 0; }
    // The range must be above 0. One byte is used, so the result never exceeds 255 even for a
    // larger range.
    int         Small(int range) { return Byte() % range; }
    int         Signed() { return int(int8_t(Byte())); }

private:
    const uint8_t* data;
    size_t      size;
    size_t      at = 0;
};

// A mono 16-bit tone of 2000 frames.
std::string ToneWave()
{
    std::string b(44 + 4000, '\0');
    // Stores the value low byte first, as RIFF needs, whatever the byte order of the host.
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i)); };
    b.replace(0, 4, "RIFF");
    put32(4, uint32_t(b.size() - 8));
    b.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    // Two 16-bit fields in one write: format 1 (PCM) in the low half, one channel in the high
    // half. The block size of 2 and the 16 bits per sample are packed the same way below.
    put32(20, 1 | 1 << 16);
    put32(24, 22050);
    // Bytes per second: 22050 frames of 2 bytes each.
    put32(28, 44100);
    put32(32, 2 | 16 << 16);
    b.replace(36, 4, "data");
    put32(40, 4000);
    // Only the high byte of each sample is set, giving a square wave between -8192 and 8192. The
    // sign changes every 25 frames, so a period is 50 frames, or 441 Hz at 22050 frames per
    // second.
    for (size_t i = 0; i < 2000; ++i)
        b[44 + 2 * i + 1] = char((i / 25) % 2 ? 0x20 : 0xE0);
    return b;
}

// A name of 1..14 characters of the alphabet, starting with a letter.
std::string Name(zCByteReader& in)
{
    const int length = 1 + in.Small(14);
    std::string name(1, "CSDVAMIOLHXW"[in.Small(12)]);
    for (int i = 1; i < length; ++i)
        name += kAlphabet[in.Small(int(sizeof(kAlphabet) - 1))];
    return name;
}

// The script's symbols, each name once; names without an underscore or a
// digit get one, so that no name is a word of the script language.
std::string Script(zCByteReader& in, std::vector<std::string>& names)
{
    std::string text = kClasses;
    std::set<std::string> seen = {"SNDSYSCONFIG", "C_SFX", "C_SNDSYS_CFG"};
    const int count = in.Small(40);
    for (int i = 0; i < count && in.More(); ++i) {
        std::string name = Name(in);
        if (name.find_first_of("_0123456789") == std::string::npos)
            name += "_";
        // A repeated name has already used up its bytes and counts towards the limit, but adds no
        // symbol.
        if (!seen.insert(name).second)
            continue;
        // Recorded before the kind is chosen, so later loads may also name a string constant and
        // not just an instance.
        names.push_back(name);
        if (in.Small(4) == 0) {
            std::string list;
            for (int j = in.Small(12); j > 0; --j)
                list += char('A' + in.Small(26));
            text += "const string " + name + " = \"" + list + "\";\n";
            continue;
        }
        text += "instance " + name + " (C_SFX) { waveFile = \"" + kWaves[in.Small(4)] + "\"; pitchShift = " +
                std::to_string(in.Signed()) + "; pitchSpread = " + std::to_string(in.Signed() % 13) +
                "; volume = " + std::to_string(in.Byte()) + "; looped = " + std::to_string(in.Small(2)) +
                "; extraName = \"" + (in.Small(2) ? "FLAKES" : "") + "\"; };\n";
    }
    return text;
}

// A visual that draws nothing, handed out by the CreateParticleFX hook so that no real particle
// effect is needed.
struct zCFuzzEffect : public zCVisual {
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return zAABB3D{}; }
    zTEXT           GetVisualName() override { return "FLAKES.PFX"; }
};

float s_emitter[3];                                             // rate and extents of the one prototype

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    zFuzzScratchDir("soundscriptfuzz");
    const std::string tone = ToneWave();
    zFuzzWriteFile("TONE.WAV", reinterpret_cast<const uint8_t*>(tone.data()), tone.size());
    zFuzzWriteFile("DEFAULT.WAV", reinterpret_cast<const uint8_t*>(tone.data()), tone.size());
    // Knows just the name FLAKES, the same word Script may write as extraName; any other name gets
    // null.
    zsoundManPFXCalls.FindEmitterProto = [](const zTEXT& name) {
        return name == "FLAKES" ? reinterpret_cast<zCPFXEmitter*>(s_emitter) : nullptr;
    };
    zsoundManPFXCalls.CreateParticleFX = []() -> zCVisual* { return new zCFuzzEffect; };
    // Hands back the shared prototype itself, so nothing is allocated for an effect here.
    zsoundManPFXCalls.AssignEmitter = [](zCVisual*, zCPFXEmitter* proto, int) { return proto; };
    zsoundManPFXCalls.SetEmitterBox = [](zCPFXEmitter*, float rate, float x, float z) {
        // The negated range test also catches a NaN rate, since comparisons with NaN are false.
        // The extents are tested for NaN alone, by comparing each with itself.
        if (!(rate >= 8.0f && rate <= 64.0f) || !(x == x) || !(z == z))
            abort();
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCByteReader in(data, size);
    std::vector<std::string> names;
    const std::string script = Script(in, names);
    // Both files must exist before the sound system is built, as it reads the script. The list
    // file holds one line of 6 bytes naming SFX.D.
    zFuzzWriteFile("sfx.src", reinterpret_cast<const uint8_t*>("SFX.D\n"), 6);
    zFuzzWriteFile("SFX.D", reinterpret_cast<const uint8_t*>(script.data()), script.size());

    hostSampleLibUseScript(nullptr);
    auto* sys = new zCSndSys_MSS;
    zsound = sys;
    auto* man = new zCSoundManager;
    man->Init();
    man->SetDebug(1);
    auto* world = new zCWorld;
    std::vector<zCVob*> vobs;
    for (int i = 0; i < 3; ++i) {
        zCVob* vob = new zCVob;
        world->InsertVob(vob);
        vob->SetWorldPosition(zVEC3(float(i * 300), 0, 0));
        // Set after the move, so that these values are the ones that stay. The box does not follow
        // the position: vob 2 stands at x 600, but its box starts at -20 and ends anywhere from 0
        // to 5100.
        vob->bbox3DWS.mins = zVEC3(-10.0f * float(i), 0, 0);
        vob->bbox3DWS.maxs = zVEC3(float(in.Byte()) * 20.0f, 5, float(in.Byte()) * 20.0f);
        vobs.push_back(vob);
    }
    sys->SetListener(vobs[0]);

    std::vector<zCSoundFX*> effects;
    // Starts with handles that no play returned, so stops and updates have something to act on
    // from the first step.
    std::vector<zTSoundHandle> handles = {0, 1, 999};
    auto anyName = [&]() -> zTEXT {
        // With 3 names the pick runs from 0 to 4: 0 to 2 take a script name, 3 makes a fresh one,
        // 4 takes a wave file name.
        const int pick = in.Small(int(names.size()) + 2);
        if (pick == int(names.size()))
            return Name(in) + (in.Small(2) ? ".WAV" : "");
        if (pick > int(names.size()))
            return kWaves[in.Small(4)];
        return names[size_t(pick)];
    };
    // Null while nothing is loaded, so the play calls are tried with a null effect too.
    auto anyEffect = [&]() -> zCSoundFX* { return effects.empty() ? nullptr : effects[size_t(in.Small(int(effects.size())))]; };
    // Returns a reference into the vector, so nothing may be appended to handles while the caller
    // holds it.
    auto anyHandle = [&]() -> zTSoundHandle& { return handles[size_t(in.Small(int(handles.size())))]; };
    auto anyVob = [&]() -> zCVob* { return vobs[size_t(in.Small(3))]; };

    // The cap of 400 steps bounds the time a long input can take.
    for (int steps = 0; in.More() && steps < 400; ++steps) {
        switch (in.Small(12)) {
        case 0:
        case 1:
            // Caps the effects held at once; a load that returns null is not kept.
            if (effects.size() < 24)
                if (zCSoundFX* fx = in.Small(2) ? sys->LoadSoundFX(anyName()) : sys->LoadSoundFXByIdentifier(anyName()))
                    effects.push_back(fx);
            break;
        case 2:
            handles.push_back(sys->PlaySound(anyEffect(), in.Small(4)));
            break;
        case 3:
            // Fixed values of -1, -1.0 and -2.0 alternate with ones from the input, which reach
            // beyond ordinary levels: volume from -2.56 to 2.54, pan from about -2.13 to 2.12.
            handles.push_back(sys->PlaySound(anyEffect(), 0, in.Small(3) ? -1 : in.Byte() * 200, in.Small(2) ? -1.0f : float(in.Signed()) / 50.0f,
                                             in.Small(2) ? -2.0f : float(in.Signed()) / 60.0f));
            break;
        case 4:
            handles.push_back(in.Small(2) ? sys->PlaySound3D(anyEffect(), anyVob(), in.Small(4))
                                          : sys->PlaySound3D(anyEffect(), anyVob(), in.Small(4), float(in.Byte()) * 10.0f,
                                                             in.Small(2) ? -1 : in.Byte() * 100));
            break;
        case 5:
            // The handle stays in the list, so later steps can use it again after the stop.
            sys->StopSound(anyHandle());
            break;
        case 6: {
            zTSoundHandle& h = anyHandle();
            int freq = 0;
            float vol = 0, pan = 0;
            if (in.Small(2))
                sys->UpdateSound3D(h);
            else
                sys->UpdateSoundProps(h, in.Small(2) ? -1 : in.Byte() * 150, float(in.Signed()) / 60.0f, float(in.Signed()) / 60.0f);
            sys->GetSoundProps(h, freq, vol, pan);
            sys->IsSoundActive(h);
            break;
        }
        case 7:
            // Sets a step of 0 to 100 for the update that follows, zero included.
            zframeClock.frameTime = uint32_t(in.Small(101));
            sys->DoSoundUpdate();
            break;
        case 8:
            if (zCSoundFX* fx = anyEffect()) {
                // The remainder keeps its sign, so both arguments run from -3 to 3.
                fx->SetChannelFrame(in.Signed() % 4, in.Signed() % 4);
                fx->SetVolume(in.Small(2) ? -1.0f : float(in.Byte()) / 100.0f);
                fx->SetPan(in.Small(2) ? -2.0f : float(in.Signed()) / 100.0f);
                fx->SetFrequency(in.Small(2) ? -1 : in.Byte() * 100);
                fx->SetLooping(in.Small(2));
            }
            break;
        case 9:
            if (!effects.empty()) {
                const size_t i = size_t(in.Small(int(effects.size())));
                effects[i]->Release();
                // Dropped from the list at once, so that neither a later step nor the final loop
                // releases it again.
                effects.erase(effects.begin() + std::ptrdiff_t(i));
            }
            break;
        case 10: {
            zTCollisionReport report;
            report.kind = in.Small(2);
            // Drawn separately from the vob below, so a vob may collide with itself.
            report.otherVob = anyVob();
            zCVob* vob = anyVob();
            vob->physicsEnabled = in.Small(2);
            vob->rigidBody->SetVelocity(zVEC3(float(in.Signed()), 0, 0));
            const int kind = in.Small(3);
            if (kind == 0)
                man->StartHitSound(vob, in.Signed() % 5, in.Signed() % 5, in.Signed(), in.Signed() * 1000000, in.Small(2) ? &report : nullptr);
            else if (kind == 1)
                man->StartAttackSound(vob, in.Signed() % 4, in.Signed() % 5, in.Signed(), in.Signed());
            else
                man->StartDestroySound(vob, in.Signed());
            break;
        }
        case 11: {
            zTEXT reply;
            // The frame is tested as well as the reply of the command, because the lines below
            // write through it. Its block is changed first, then the edit is reported.
            if (zCSndSys_MSS::EvalConsoleCommand("EDIT SOUND " + anyName(), reply) && zCSndSys_MSS::s_editFrame) {
                zCSndSys_MSS::s_editFrame->block.waveFile.Set(kWaves[in.Small(4)]);
                zCSndSys_MSS::s_editFrame->block.pitchShift = in.Signed();
                zCSndSys_MSS::OnSoundEdited("WAVEFILE");
            }
            break;
        }
        }
    }

    // Effects go first, while the sound system still exists; the global is cleared before that
    // system is deleted, so it never points at freed memory.
    for (zCSoundFX* fx : effects)
        fx->Release();
    delete man;
    delete world;
    zsound = nullptr;
    delete sys;
    return 0;
}
