// ============================================================================
//  level_vob_archive_fuzz.cpp - the level vobs' archive readers on any bytes
//
//  The first byte picks the class (light, sound, time-window sound, trigger,
//  mover, teleport, jumper, earthquake), the archive mode (BINARY or ASCII)
//  and whether it is a savegame. A filled-in instance of that class is
//  written in that mode; the rest of the input then either edits the written
//  bytes (pairs of a 16-bit position and a byte; a zero position byte pair
//  cuts the file there) or, with the top bit of the first byte, replaces the
//  body after the header. What is read back enters a world, gets its
//  post-load call, a few frames and events, and is written out again.
// ============================================================================
#include "zWorldFuzz.h"

#include "zArchiver.h"
#include "zFrameClock.h"
#include "zMover.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zVobMisc.h"
#include "zVobSound.h"
#include "zWorld.h"

#include <string>
#include <vector>

namespace {

zCVob* MakeSample(int kind)
{
    switch (kind) {
    case 0: {
        auto* light = new zCVobLight;
        light->lightData.SetRange(300.0f, true);
        light->lightData.rangeAniScale.Append(0.5f);
        light->lightData.rangeAniScale.Append(1.0f);
        light->lightData.rangeAniFPS = 0.002f;
        light->lightData.colorAniList.Append(zTRGBA{255, 0, 0, 255});
        light->lightData.colorAniList.Append(zTRGBA{9, 9, 9, 255});
        light->lightData.colorAniFPS = 0.004f;
        return light;
    }
    case 1:
    case 2: {
        zCVobSound* vob = kind == 1 ? new zCVobSound : new zCVobSoundDaytime;
        vob->sndName = "SFX_FUZZ";
        vob->sndMode = zVOBSOUND_MODE_RANDOM;
        return vob;
    }
    case 3:
    case 5:
    case 6: {
        zCTrigger* trigger = kind == 3 ? new zCTrigger : kind == 5 ? static_cast<zCTrigger*>(new zCTriggerTeleport)
                                                                   : new zCTriggerJumper;
        trigger->triggerTarget = "TARGET";
        trigger->fireDelaySec = 0.5f;
        trigger->repeatTrigger = 1;
        return trigger;
    }
    case 4: {
        auto* mover = new zCMover;
        const zTMoverKeyframe keys[] = {{zVEC3(0.0f), zQUAT(0.0f, 0.0f, 0.0f, 1.0f)},
                                        {zVEC3(100.0f, 0.0f, 0.0f), zQUAT(0.0f, 0.7071f, 0.0f, 0.7071f)},
                                        {zVEC3(100.0f, 50.0f, 0.0f), zQUAT(0.0f, 0.0f, 0.0f, 1.0f)}};
        mover->SetKeyframes(keys, 3);
        mover->vobChainName = "TARGET0";
        mover->triggerTarget = "TARGET";
        return mover;
    }
    default:
        return new zCEarthquake;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zWorldFuzzInit("levelvobfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] & 7;
    const int mode = (data[0] & 8) ? zARC_MODE_ASCII : zARC_MODE_BINARY;
    const int saveGame = (data[0] >> 4) & 1;

    zCWorld* world = new zCWorld;
    zCVob* target = new zCVob;
    target->SetName("TARGET");
    world->InsertVob(target);
    zCVob* chain = new zCVob;
    chain->SetName("TARGET0");
    world->InsertVob(chain);

    {
        zCVob* sample = MakeSample(kind);
        zCArchiver out;
        if (!out.OpenWriteFile(zTEXT("FUZZ.ARC"), mode, saveGame))
            abort();
        out.WriteObject(sample);
        if (!out.Close())
            abort();
        delete sample;
    }
    std::string bytes = zWorldFuzzReadFile("FUZZ.ARC");
    if (data[0] & 0x80) {
        // The header stays (it names the mode); the body is the input.
        const size_t headerEnd = bytes.find("END\n");
        bytes.resize(headerEnd == std::string::npos ? 0 : headerEnd + 4);
        bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        zWorldFuzzEditBytes(bytes, data + 1, size - 1);
    }
    zWorldFuzzWriteFile("FUZZ.ARC", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    zCArchiver in;
    if (in.OpenFile(zTEXT("FUZZ.ARC"))) {
        zCObject* object = in.ReadObject(nullptr);
        in.Close();
        zCVob* vob = dynamic_cast<zCVob*>(object);
        if (object && !vob)
            object->Release();
        if (vob && !vob->homeWorld && world->InsertVob(vob)) {
            vob->PostLoadHook();
            for (int frame = 0; frame < 8; ++frame) {
                zframeClock.SetFrameTime(60.0f);
                if (frame == 2)
                    vob->GetEventManager()->OnTrigger(target);
                if (frame == 4)
                    vob->GetEventManager()->OnTouch(target);
                if (frame == 5)
                    vob->GetEventManager()->OnUntrigger(nullptr);
                if (auto* light = dynamic_cast<zCVobLight*>(vob))
                    light->DoAnimation();
                if (auto* sound = dynamic_cast<zCVobSound*>(vob))
                    sound->DoSoundUpdate();
                world->ProcessActiveVobs();
            }
            zCArchiver again;
            again.OpenWriteBuffer(mode);
            again.WriteObject(vob);
            again.Close();
        } else if (vob && !vob->homeWorld) {
            delete vob;
        }
    }
    zCVob::ReleaseObjectsReadAside();
    delete world;
    return 0;
}
