// ============================================================================
//  soundKitSdl.cpp - the kit's output through SDL2 audio
//
//  The SDL2 library is loaded at run time (as the window back end does), and
//  only when a display is used, so that headless runs never need it. Nothing
//  in this system plays through the kit's mixer, so the device is fed
//  silence: what counts is that the output opens, runs and closes like a
//  real one.
// ============================================================================
#include "soundKitDevice.h"

#include "hWin32.h"

#if defined(HOST_HAVE_SDL2)

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace kit {
namespace {

#define SDL_ENTRY(name) decltype(&::name) name = nullptr;
struct SdlAudioApi {
    SDL_ENTRY(SDL_InitSubSystem)
    SDL_ENTRY(SDL_GetNumAudioDevices)
    SDL_ENTRY(SDL_OpenAudioDevice)
    SDL_ENTRY(SDL_PauseAudioDevice)
    SDL_ENTRY(SDL_CloseAudioDevice)
};
#undef SDL_ENTRY

std::mutex s_mutex;
SdlAudioApi s_sdl;
bool s_loaded = false, s_tried = false;
SDL_AudioDeviceID s_device = 0;

bool Load()
{
    if (s_tried)
        return s_loaded;
    s_tried = true;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        return false;
#define SDL_LOAD(name)                                                              \
    s_sdl.name = reinterpret_cast<decltype(s_sdl.name)>(dlsym(library, #name));   \
    if (!s_sdl.name)                                                                \
        return false;
    SDL_LOAD(SDL_InitSubSystem)
    SDL_LOAD(SDL_GetNumAudioDevices)
    SDL_LOAD(SDL_OpenAudioDevice)
    SDL_LOAD(SDL_PauseAudioDevice)
    SDL_LOAD(SDL_CloseAudioDevice)
#undef SDL_LOAD
    s_loaded = s_sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return s_loaded;
}

void FillSilence(void*, Uint8* stream, int length) { memset(stream, 0, size_t(length)); }

} // namespace

bool SdlAudioPresent()
{
    if (hostBackend() != HOST_BACKEND_SDL)
        return false;
    std::lock_guard<std::mutex> lock(s_mutex);
    return Load() && s_sdl.SDL_GetNumAudioDevices(0) > 0;
}

bool SdlAudioOpen(DWORD rate, DWORD latencyMs)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!Load())
        return false;
    if (s_device)
        return true;
    SDL_AudioSpec want = {};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // A power of two near the latency's worth of frames.
    Uint16 samples = 256;
    while (samples < 8192 && DWORD(samples) * 1000 < rate * latencyMs)
        samples = Uint16(samples * 2);
    want.samples = samples;
    want.callback = FillSilence;
    SDL_AudioSpec have;
    s_device = s_sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!s_device)
        return false;
    s_sdl.SDL_PauseAudioDevice(s_device, 0);
    return true;
}

void SdlAudioClose()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_device) {
        s_sdl.SDL_CloseAudioDevice(s_device);
        s_device = 0;
    }
}

} // namespace kit

#else

namespace kit {
bool SdlAudioPresent() { return false; }
bool SdlAudioOpen(DWORD, DWORD) { return false; }
void SdlAudioClose() {}
} // namespace kit

#endif
