// ============================================================================
//  zSound_test.cpp - the silent sound system (ZNOSOUND)
// ============================================================================
#include "zSound.h"

#include <gtest/gtest.h>

// Checks the sound system that makes no noise and the effect objects that go with it. Loading by
// file name yields a fresh heap object on each call, while starting, stopping and querying sounds
// give fixed neutral answers. The tests free their effects through Release, and the sound systems
// themselves live on the stack.
TEST(zSoundSystemDummy, EveryLoadIsANewUnsharedEffectThatItsReleaseDeletes)
{
    zCSoundSystemDummy silent;
    zCSoundFX* a = silent.LoadSoundFX("DOOR.WAV");
    zCSoundFX* b = silent.LoadSoundFX("DOOR.WAV");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->name, "");
    // A reference is added first, so that the 0 from Release cannot be an ordinary countdown
    // reaching its end.
    a->AddRef();
    EXPECT_EQ(a->Release(), 0);                                 // deleted whatever the count
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(silent.LoadSoundFXByIdentifier("MENU_SELECT"), nullptr);
    EXPECT_EQ(silent.GetSFXParser(), nullptr);
}

TEST(zSoundSystemDummy, EveryStartGivesHandleZeroAndNothingIsActive)
{
    zCSoundSystemDummy silent;
    zCSoundFX* sfx = silent.LoadSoundFX("DOOR.WAV");
    EXPECT_EQ(silent.PlaySound(sfx, 0), 0);
    EXPECT_EQ(silent.PlaySound(sfx, 1, 22050, 0.5f, -1.0f), 0);
    EXPECT_EQ(silent.PlaySound3D("DOOR.WAV", nullptr, 0), 0);
    EXPECT_EQ(silent.PlaySound3D(sfx, nullptr, 2), 0);
    EXPECT_EQ(silent.PlaySound3D(sfx, nullptr, 2, 800.0f, -1), 0);
    zTSoundHandle handle = 0;
    EXPECT_EQ(silent.IsSoundActive(handle), 0);
    // No start returned this handle; stopping and updating it must do nothing and leave it
    // inactive.
    handle = 7;
    silent.StopSound(handle);
    silent.UpdateSound3D(handle);
    EXPECT_EQ(silent.IsSoundActive(handle), 0);
    sfx->Release();
}

TEST(zSoundSystemDummy, SoundPropsLeaveTheOutputsAloneAndTheRadiusStartsAt1500)
{
    zCSoundSystemDummy silent;
    zTSoundHandle handle = 3;
    // The three outputs start at values unlike 0 or 1, so an overwrite with a neutral default
    // would show.
    int freq = 11;
    float vol = 0.25f, pan = 0.75f;
    silent.GetSoundProps(handle, freq, vol, pan);
    EXPECT_EQ(freq, 11);
    EXPECT_EQ(vol, 0.25f);
    EXPECT_EQ(pan, 0.75f);
    EXPECT_EQ(silent.GetDefaultRadius(), 1500.0f);
    silent.SetDefaultRadius(400.0f);
    EXPECT_EQ(silent.GetDefaultRadius(), 400.0f);
}

TEST(zSoundFX, TheBaseEffectAnswersItsBaseResults)
{
    zCSoundFXDummy* sfx = new zCSoundFXDummy;
    EXPECT_EQ(sfx->GetNumChannels(), 0);
    EXPECT_EQ(sfx->GetNumChannelFrames(0), 0);
    // The base setters store nothing: 0.5 goes in and 0 comes back, and the looping flag behaves
    // the same.
    sfx->SetVolume(0.5f);
    EXPECT_EQ(sfx->GetVolume(), 0.0f);
    sfx->SetLooping(1);
    EXPECT_EQ(sfx->IsLooping(), 0);
    EXPECT_EQ(sfx->GetFrequency(), 0);
    EXPECT_EQ(sfx->AddRef(), sfx);
    // One AddRef gives 2, so a new effect starts with one reference, which its creator must
    // release.
    EXPECT_EQ(sfx->refCtr, 2);
    sfx->Release();
}
