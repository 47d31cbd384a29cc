// ============================================================================
//  zMusicSystem.cpp - the music start-up, its shut-down and the option
//  handlers
// ============================================================================
#include "zMusicSystem.h"

#include "zCamera.h"
#include "zConfig.h"
#include "zConstants.h"
#include "zError.h"
#include "zMusic_DM.h"
#include "zRenderer.h"
#include "zSndMSS.h"
#include "zView.h"
#include "zoption.h"

namespace {

// The option's float; an option of another type (a bad options file) changes nothing.
bool FloatOf(zCOptionValue* value, float& v)
{
    if (value->GetType() == zOPT_TYPE_FLOAT && value->GetFloat(v, 0.0f))
        return true;
    zLOG::Warn("C: Options: " + value->GetName() + " holds no number; nothing changes");
    return false;
}

// The value read (the default when the option has none) is set again.
void ReadAndSet(const zTEXT& name, float defaultValue)
{
    float value = defaultValue;
    zoptions->GetFloat(name, value, defaultValue);
    zoptions->SetFloat(name, value);
}

} // namespace

void CreateMusicSystem()
{
    if (zconfig.HasParam("ZNOMUSIC"))
        zmusic = new zCMusicSys_Dummy;
    else
        zmusic = new zCMusicSys_DirectMusic;
    if (!zoptions)
        return;
    zoptions->AddChangeHandler(zOPT_LANGUAGE, OnLanguageChanged);
    zoptions->AddChangeHandler(zOPT_SND_SFX_VOL, OnSfxVolumeChanged);
    zoptions->AddChangeHandler(zOPT_SND_MUSIC_VOL, OnMusicVolumeChanged);
    zoptions->AddChangeHandler(zOPT_VID_GAMMA, OnGammaChanged);
    zoptions->AddChangeHandler(zOPT_VID_RES, OnVideoResChanged);
    ReadAndSet(zOPT_SND_SFX_VOL, 1.0f);
    ReadAndSet(zOPT_SND_MUSIC_VOL, 0.75f);
}

void ReleaseMusicSystem()
{
    delete zmusic;
    zmusic = nullptr;
}

int OnLanguageChanged(zCOptionValue* value)
{
    zTEXT language;
    value->GetString(language, "");
    zLOG::Info("C: Options: Language set to" + language);
    return 0;
}

int OnSfxVolumeChanged(zCOptionValue* value)
{
    if (zconfig.HasParam("ZNOSOUND"))
        return 1;
    float v;
    if (!FloatOf(value, v))
        return 1;
    if (v == -1.0f)
        v = float(AIL_get_preference(AIL_PREF_DEFAULT_VOLUME)) / 127.0f;
    zCSndSys_MSS::s_config.masterVolume = v;
    AIL_set_digital_master_volume(zCSndSys_MSS::s_driver, zFloatToIntTrunc(v * 127.0f));
    return 1;
}

int OnMusicVolumeChanged(zCOptionValue* value)
{
    float v;
    if (zmusic && FloatOf(value, v))
        zmusic->SetVolume(v);
    return 1;
}

int OnGammaChanged(zCOptionValue* value)
{
    float v;
    if (zrenderer && FloatOf(value, v))
        zrenderer->Vid_SetGammaCorrection(v);
    return 1;
}

// The system runs in its one mode, as the engine's start-up sets it.
int OnVideoResChanged(zCOptionValue* /*value*/)
{
    zCView::SetVideoMode(640, 480, 16);
    return 1;
}
