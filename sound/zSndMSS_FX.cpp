// ============================================================================
//  zSndMSS_FX.cpp - sound effects: building them from wave files and script
//  instances (alternatives and voices), sharing them by name, their frames'
//  current values and their destruction
// ============================================================================
#include "zSndMSS.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zParser.h"
#include "zRandom.h"

#include <climits>
#include <cmath>

namespace {

constexpr int kChannel = 8000;
constexpr float kSemitoneUp = 1.0594631f;                       // 2^(1/12)
constexpr float kSemitoneDown = 0.9438743f;                     // 2^(-1/12)

void Info(const zTEXT& text) { zLOG::Report(zERR_INFO, kChannel, text); }
void Warn(const zTEXT& text) { zLOG::Report(zERR_WARN, kChannel, text); }

// Without a parser no name is a symbol, so the loops that probe for further voices and
// alternatives end at once.
bool IsSymbol(const zTEXT& name)
{
    zCScriptParser* parser = zCSndSys_MSS::s_parser;
    return parser && parser->GetSymbolByName(name) != nullptr;
}

// The instance's values into the frame's block. The frame is named after
// the instance whether or not it was one.
zTSfxFrame* BoundFrame(const zTEXT& instance)
{
    zTSfxFrame* frame = new zTSfxFrame;
    zTEXT name = instance;
    // The instance's values overwrite the class defaults set by the zTSfxFrame constructor;
    // without a parser those defaults stay.
    if (zCSndSys_MSS::s_parser)
        zCSndSys_MSS::s_parser->CreateInstanceByName(name, &frame->block);
    frame->instanceName = name;
    return frame;
}

zTEXT VoiceName(const zTEXT& base, int voice) { return base + "_V" + zTEXT(voice); }
// Alternative 0 is the plain name and has no suffix. For voice 1 of "STEP" the names run
// "STEP_V1", "STEP_V1_A1", "STEP_V1_A2", and so on.
zTEXT AlternativeName(const zTEXT& base, int alternative)
{
    return alternative == 0 ? base : base + "_A" + zTEXT(alternative);
}

} // namespace

// A rate from a float: truncated toward zero, within the int range.
static int TruncatedRate(double rate)
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(rate > 0.0))
        return 0;
    // Converting a double beyond the int range is undefined in C++, so large rates are capped
    // before the cast.
    return rate >= double(INT_MAX) ? INT_MAX : int(rate);
}

// ---- Frames ------------------------------------------------------------------------------------------------
zTSfxFrame::~zTSfxFrame()
{
    // Started sounds keep a pointer to their frame, so they have to go before the frame and while
    // its wave is still attached.
    zCSndSys_MSS::RemoveSoundsOfFrame(this);
    ReleaseWave();
}

void zTSfxFrame::ResetCurrent()
{
    actVolume = block.volume;
    actPan = 64;
}

int zTSfxFrame::WaveRate() const
{
    return wave && wave->info ? wave->info->rate : 0;
}

// Derives actRate from the wave's own rate, not from the previous actRate, so repeated calls do
// not add up. A shift of 12 semitones turns 22050 into about 44100, a shift of -12 into about
// 11025. Without a described wave the result is 0.
void zTSfxFrame::ApplyPitchShift()
{
    if (wave)
        wave->CacheIn();
    const int shift = block.pitchShift;
    const double rate = WaveRate();
    if (shift > 0)
        actRate = TruncatedRate(rate * std::pow(double(kSemitoneUp), shift));
    else if (shift < 0)
        actRate = TruncatedRate(rate * std::pow(double(kSemitoneDown), -double(shift)));
    else
        actRate = WaveRate();
}

// Picks a rate between spread semitones below and above actRate and leaves actRate itself alone.
// With actRate 22050 and spread 1 the bounds are about 20812 and 23361; a zRand() of 0 gives the
// lower one, 32767 the upper. The added 0.5 makes the truncation round to the nearest rate.
int zTSfxFrame::GetPlayRate() const
{
    const int spread = block.pitchSpread;
    if (spread == 0)
        return actRate;
    const float low = float(actRate) * std::pow(kSemitoneDown, float(spread));
    const float high = float(actRate) * std::pow(kSemitoneUp, float(spread));
    return TruncatedRate(double(low + (high - low) * float(zRand()) / 32767.0f + 0.5f));
}

zTSfxChannel::~zTSfxChannel()
{
    for (int i = 0; i < frames.GetNumInArray(); ++i)
        delete frames[i];
    frames.FreeArray();
}

// ---- Effects ----------------------------------------------------------------------------------------------------
zCSndFX_MSS::~zCSndFX_MSS()
{
    auto& effects = zCSndSys_MSS::s_effects;
    // An effect is named only when it is listed, so an empty name means there is nothing to take
    // out. The pointer comparison keeps another effect found under the same name in the list.
    if (!name.empty()) {
        const int index = effects.Search(this);
        if (index >= 0 && effects[index] == this)
            effects.RemoveIndex(index);
    }
    for (int i = 0; i < channels.GetNumInArray(); ++i)
        delete channels[i];
    channels.FreeArray();
    // Release deletes at a count of 0, so any other count here means the effect was deleted while
    // references were still counted.
    if (refCtr != 0)
        zLOG::Report(zERR_FATAL, kChannel, "C: zSndMSS(zCSndFX_MSS:Destructor): Reference Counter not zero !");
}

int zCSndFX_MSS::Release()
{
    // The count is copied first because the member no longer exists after the delete.
    const int count = --refCtr;
    if (count == 0)
        delete this;
    return count;
}

int zCSndFX_MSS::GetNumChannelFrames(int channel) const
{
    if (channel < 0 || channel >= channels.GetNumInArray())
        return 0;
    return channels[channel]->frames.GetNumInArray();
}

// The result runs from 0 to frames - 1 for zRand() values of 0 to 32767. Rounding gives the first
// and last frame half the share of an inner one: with three frames, index 1 comes up about half
// the time and 0 and 2 about a quarter each.
int zCSndFX_MSS::RandomFrame(int frames)
{
    return int(float(zRand()) * float(frames - 1) / 32767.0f + 0.5f);
}

// Channel and frame are stored unchecked; ChooseFrame tests them when a sound is to start. With -1
// a frame is drawn here, and ChooseFrame draws again.
void zCSndFX_MSS::SetChannelFrame(int channel, int frame)
{
    fixedFrame = frame;
    actChannel = channel;
    const int count = GetNumChannelFrames(channel);
    if (count < 2)
        actFrame = 0;
    else
        actFrame = frame == -1 ? RandomFrame(count) : frame;
}

// Every frame of every channel.
template <class F>
static void ForEachFrame(zCArray<zTSfxChannel*>& channels, F f)
{
    for (int c = 0; c < channels.GetNumInArray(); ++c)
        for (int i = 0; i < channels[c]->frames.GetNumInArray(); ++i)
            f(*channels[c]->frames[i]);
}

void zCSndFX_MSS::SetPan(float newPan)
{
    // Maps -1..1 to 0..127 by truncation: -1 gives 0, 0 gives 63 and 1 gives 127. The unset value
    // -2 gives the centre, 64.
    const int value = newPan != -2.0f ? int((newPan + 1.0f) / 2.0f * 127.0f) : 64;
    ForEachFrame(channels, [&](zTSfxFrame& f) { f.actPan = value; });
    pan = newPan;
}

void zCSndFX_MSS::SetVolume(float newVolume)
{
    // The unset value -1 restores each frame's own volume. Otherwise the factor scales the block's
    // volume, not the current one, so calls do not accumulate: 0.5 on a block volume of 100 gives
    // 50 every time.
    const float factor = newVolume == -1.0f ? 1.0f : newVolume;
    ForEachFrame(channels, [&](zTSfxFrame& f) { f.actVolume = int(factor * float(f.block.volume)); });
    volume = newVolume;
}

void zCSndFX_MSS::SetFrequency(int newFrequency)
{
    // -1 selects each wave's own rate, without the pitch shift. ChooseFrame computes actRate
    // afresh through ApplyPitchShift.
    ForEachFrame(channels, [&](zTSfxFrame& f) { f.actRate = newFrequency == -1 ? f.WaveRate() : newFrequency; });
    frequency = newFrequency;
}

void zCSndFX_MSS::SetLooping(int looping)
{
    // This changes the block itself, unlike volume and pan, so the script's own looping value is
    // not kept.
    ForEachFrame(channels, [&](zTSfxFrame& f) { f.block.looped = looping; });
}

int zCSndFX_MSS::IsLooping() const
{
    // The first frame of the first channel answers for the whole effect; an effect without one
    // counts as not looping.
    if (channels.GetNumInArray() == 0 || channels[0]->frames.GetNumInArray() == 0)
        return 0;
    return channels[0]->frames[0]->block.looped;
}

void zCSndFX_MSS::CacheIn()
{
    // Frames of voices that were not loaded yet have no wave and are passed over.
    ForEachFrame(channels, [](zTSfxFrame& f) { if (f.wave) f.wave->CacheIn(); });
}

void zCSndFX_MSS::CacheOut()
{
    // Waves are shared by name, so this also takes the bytes from other effects that use the same
    // wave file.
    ForEachFrame(channels, [](zTSfxFrame& f) { if (f.wave) f.wave->CacheOut(); });
}

void zCSndFX_MSS::ResetFrames()
{
    ForEachFrame(channels, [](zTSfxFrame& f) { f.ResetCurrent(); });
}

// The channel, frame and pitch of the next start. A channel the effect does
// not have, a frame past its channel's last and a frame whose voice was
// never loaded play nothing.
zTSfxFrame* zCSndFX_MSS::ChooseFrame()
{
    if (actChannel < 0 || actChannel >= channels.GetNumInArray()) {
        Warn("C: zSndMSS(zCSndFX_MSS::ChooseFrame): " + name + " has no channel " + zTEXT(actChannel));
        return nullptr;
    }
    const zCArray<zTSfxFrame*>& frames = channels[actChannel]->frames;
    const int count = frames.GetNumInArray();
    // An empty channel also gets frame 0 here and is then turned away by the range check below.
    if (count < 2)
        actFrame = 0;
    else
        actFrame = fixedFrame == -1 ? RandomFrame(count) : fixedFrame;
    if (actFrame < 0 || actFrame >= count) {
        Warn("C: zSndMSS(zCSndFX_MSS::ChooseFrame): " + name + " has no frame " + zTEXT(actFrame) + " in channel " +
             zTEXT(actChannel));
        return nullptr;
    }
    zTSfxFrame* frame = frames[actFrame];
    if (!frame->wave) {
        Warn("C: zSndMSS(zCSndFX_MSS::ChooseFrame): " + name + ", channel " + zTEXT(actChannel) + " is not loaded");
        return nullptr;
    }
    // The rate is worked out again for every start, so a changed pitchShift in the block counts
    // from the next start on.
    frame->ApplyPitchShift();
    return frame;
}

// Every successful request adds a reference, so that the holders' releases
// match however often a voice was asked for.
int zCSndFX_MSS::LoadChannel(int index)
{
    if (index < 0 || index >= channels.GetNumInArray()) {
        Warn("C: zSndMSS(zCSndFX_MSS::LoadChannel) voice " + zTEXT(index) + " of " + name + " unknown");
        return 0;
    }
    zTSfxChannel* channel = channels[index];
    const zTEXT voice = VoiceName(name, index);
    // LoadSoundFXVoice binds the frames of all voices but attaches waves only to the one asked
    // for; the others get theirs here at their first request.
    if (!channel->loaded) {
        if (!IsSymbol(voice)) {
            zLOG::Report(zERR_FATAL, kChannel, "C: zSndMSS(zCSndFX_MSS::LoadChannel) channel not known. INSTANCE " + voice);
            return 0;
        }
        for (int i = 0; i < channel->frames.GetNumInArray(); ++i) {
            Info("C: Loading Sound Instance " + name + "   (voice: " + zTEXT(index) + " alternative:" + zTEXT(i) + ")");
            channel->frames[i]->AttachWave();
            // Stops as soon as the script has no next alternative, in step with how
            // LoadSoundFXVoice built the frames.
            if (!IsSymbol(AlternativeName(voice, i + 1)))
                break;
        }
        channel->loaded = 1;
    }
    // Reached only on success, so a failed request leaves both counts unchanged and the caller has
    // nothing to release.
    ++channel->users;
    AddRef();
    return 1;
}

// ---- Building effects ----------------------------------------------------------------------------------------------
zCSndFX_MSS* zCSndSys_MSS::FindEffect(const zTEXT& key)
{
    // The list is searched by comparing effects, so the system's own key object is lent the name
    // for the search. Without a constructed system nothing is found.
    zCSndFX_MSS* search = s_system ? s_system->searchKey : nullptr;
    if (!search)
        return nullptr;
    search->name = key;
    const int index = s_effects.Search(search);
    // An emptied name keeps the key object from looking for itself in the list when it is
    // destroyed.
    search->name.clear();
    return index >= 0 ? s_effects[index] : nullptr;
}

// The name must be set before the sorted insert, since the list is searched by it. The list takes
// no reference of its own; the effect's destructor removes the entry.
static void List(zCSndFX_MSS* fx, const zTEXT& key)
{
    fx->ResetFrames();
    fx->name = key;
    zCSndSys_MSS::s_effects.InsertSort(fx);
}

zCSoundFX* zCSndSys_MSS::LoadSoundFX(const zTEXT& requested)
{
    zTEXT name = requested;
    name.ToUpper();
    if (name.Search(".WAV") < 0)
        return LoadSoundFXByIdentifier(name);
    // The prefix keeps plain files apart from script instances in the one list: "door.wav" is
    // listed as "%DOOR.WAV".
    const zTEXT key = "%" + name;
    if (zCSndFX_MSS* listed = FindEffect(key))
        return listed->AddRef();

    zconfig.ChangeDir(zDIR_SOUND);
    {
        zCFilePath path(name);
        if (path.SearchFile(name) == 5003) {
            Warn("zSndMSS(zSndSys_MSS::LoadSoundFX): Error opening sample: " + name);
            return nullptr;
        }
    }
    zCSndFX_MSS* fx = new zCSndFX_MSS;
    zTSfxChannel* channel = new zTSfxChannel;
    zTSfxFrame* frame = new zTSfxFrame;
    frame->instanceName = "Internal";
    // AttachWave finds the wave by the block's file name, so this has to be set first.
    frame->block.waveFile.Set(name);
    frame->block.volume = 127;
    Info("C: Loading Sound " + name + "   (single) ");
    frame->AttachWave();
    channel->frames.Append(frame);
    channel->loaded = 1;
    fx->channels.Append(channel);
    List(fx, key);
    return fx;
}

zCSoundFX* zCSndSys_MSS::LoadSoundFXByIdentifier(const zTEXT& requested)
{
    zTEXT id = requested;
    id.ToUpper();
    if (!IsSymbol(id)) {
        Warn("C: zSndMSS(zCSndSys_MSS::LoadSoundFXByIdentifier): Sound Identifier \"" + id + "\" unknown !");
        return nullptr;
    }
    // The words between underscores make the base name until a word "V" +
    // digit names a voice.
    zTEXT base;
    int voice = -1;
    size_t start = 0;
    // "DOOR_OPEN_V2_A1" gives base "DOOR_OPEN_" and voice 2, and the rest is ignored. The bound
    // includes id.size() so that a trailing underscore yields one last empty word; start then
    // passes the end.
    while (start <= id.size()) {
        size_t end = id.find('_', start);
        if (end == zTEXT::npos)
            end = id.size();
        const zTEXT word = id.substr(start, end - start);
        if (word.size() >= 2 && word[0] == 'V' && word[1] >= '0' && word[1] <= '9') {
            voice = word[1] - '0';
            break;
        }
        base += word;
        // An underscore is put back only where the identifier had one, so an identifier without a
        // voice word is rebuilt unchanged.
        if (end < id.size())
            base += "_";
        start = end + 1;
    }
    zconfig.ChangeDir(zDIR_SOUND);
    if (voice >= 0) {
        // The underscore before the voice word was already added to the base and would spoil the
        // names VoiceName builds.
        if (!base.empty() && base.back() == '_')
            base.pop_back();
        return LoadSoundFXVoice(base, voice);
    }
    const size_t dot = base.find('.');
    if (dot != zTEXT::npos)
        base = base.substr(0, dot);
    return LoadSoundFXFromInstance(base);
}

zCSoundFX* zCSndSys_MSS::LoadSoundFXFromInstance(const zTEXT& name)
{
    if (zCSndFX_MSS* listed = FindEffect(name))
        return listed->AddRef();
    zCSndFX_MSS* fx = new zCSndFX_MSS;
    zTSfxChannel* channel = new zTSfxChannel;
    // Frame 0 comes from the plain name, then "_A1", "_A2" and so on up to the first missing
    // symbol; alternatives after a gap in the numbering are not reached.
    for (int i = 0;; ++i) {
        zTSfxFrame* frame = BoundFrame(AlternativeName(name, i));
        Info("C: Loading Sound Instance " + name + "   (alternative: " + zTEXT(i) + ")");
        frame->AttachWave();
        channel->frames.Append(frame);
        if (!IsSymbol(AlternativeName(name, i + 1)))
            break;
    }
    channel->loaded = 1;
    fx->channels.Append(channel);
    List(fx, name);
    return fx;
}

zCSoundFX* zCSndSys_MSS::LoadSoundFXVoice(const zTEXT& name, int voice)
{
    if (zCSndFX_MSS* listed = FindEffect(name))
        return listed->LoadChannel(voice) ? listed : nullptr;
    zCSndFX_MSS* fx = new zCSndFX_MSS;
    // Voices are numbered from 0 without gaps. Every voice gets its channel and bound frames, so
    // that channel indexes match voice numbers and LoadChannel can load the others later.
    for (int n = 0; IsSymbol(VoiceName(name, n)); ++n) {
        zTSfxChannel* channel = new zTSfxChannel;
        channel->loaded = n == voice;
        const zTEXT voiceName = VoiceName(name, n);
        for (int a = 0;; ++a) {
            zTSfxFrame* frame = BoundFrame(AlternativeName(voiceName, a));
            if (n == voice) {
                Info("C: Loading Sound Instance " + name + "   (voice: " + zTEXT(n) + " alternative:" + zTEXT(a) + ")");
                frame->AttachWave();
            }
            channel->frames.Append(frame);
            if (!IsSymbol(AlternativeName(voiceName, a + 1)))
                break;
        }
        fx->channels.Append(channel);
    }
    // With voices 0 and 1 in the script there are two channels, so a request for voice 2 fails
    // here. The effect is not listed yet and has no name, so its destruction leaves the list
    // alone.
    if (voice >= fx->channels.GetNumInArray()) {
        Warn("C: zSndMSS(zCSndSys_MSS::LoadSoundFXVoice): voice " + zTEXT(voice) + " of " + name + " unknown");
        fx->Release();
        return nullptr;
    }
    List(fx, name);
    return fx;
}
