// ============================================================================
//  sampleLibWaveCheck.h - what tests and tools ask of a wave the wave back end
//  wrote: where a sound is loud, and how closely a stretch of it follows a
//  given wave (header only, over libsndfile)
// ============================================================================
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace waveCheck {

// A wave as one channel (the channels' mean) of floats in -1..1.
struct Wave {
    int                 rate = 0;
    std::vector<float>  samples;
    bool                Empty() const { return rate <= 0 || samples.empty(); }
    double              Seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

inline Wave Read(const std::string& path)
{
    Wave wave;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return wave;
    if (info.channels > 0 && info.frames > 0 && info.frames < (sf_count_t(1) << 31)) {
        std::vector<float> all(size_t(info.frames) * size_t(info.channels));
        const sf_count_t read = sf_readf_float(file, all.data(), info.frames);
        wave.rate = info.samplerate;
        wave.samples.resize(size_t(std::max<sf_count_t>(read, 0)));
        for (size_t i = 0; i < wave.samples.size(); ++i) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c)
                sum += all[i * size_t(info.channels) + size_t(c)];
            wave.samples[i] = sum / float(info.channels);
        }
    }
    sf_close(file);
    return wave;
}

// The first and last sample above `share` of the wave's own peak within
// [from, to) ({-1, -1} when it is silent there).
struct Span {
    long first = -1, last = -1;
    long Length() const { return first < 0 ? 0 : last - first + 1; }
};

inline Span Loud(const Wave& wave, double share = 0.05, long from = 0, long to = -1)
{
    Span span;
    const long end = to < 0 ? long(wave.samples.size()) : std::min(to, long(wave.samples.size()));
    float peak = 0.0f;
    for (long i = std::max(from, 0L); i < end; ++i)
        peak = std::max(peak, std::fabs(wave.samples[size_t(i)]));
    if (peak <= 0.0f)
        return span;
    const float limit = float(share) * peak;
    for (long i = std::max(from, 0L); i < end; ++i)
        if (std::fabs(wave.samples[size_t(i)]) > limit) {
            if (span.first < 0)
                span.first = i;
            span.last = i;
        }
    return span;
}

// `wave` at another rate (linear between its samples).
inline Wave Resampled(const Wave& wave, int rate)
{
    Wave out;
    out.rate = rate;
    if (wave.Empty() || rate <= 0)
        return out;
    const size_t n = size_t(double(wave.samples.size()) * rate / wave.rate);
    out.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double at = double(i) * wave.rate / rate;
        const size_t k = size_t(at);
        const double f = at - double(k);
        const float a = wave.samples[std::min(k, wave.samples.size() - 1)];
        const float b = wave.samples[std::min(k + 1, wave.samples.size() - 1)];
        out.samples[i] = float(a + (b - a) * f);
    }
    return out;
}

// The correlation of `heard` from sample `start` on with `source` resampled
// to its rate, over the source's length; the best within `slack` samples of
// `start` either way (a mixer's resampler may delay a little).
inline double Correlation(const Wave& heard, long start, const Wave& source, long slack = 64)
{
    const Wave s = Resampled(source, heard.rate);
    const long n = long(s.samples.size());
    double best = -1.0;
    for (long lag = -slack; lag <= slack; ++lag) {
        const long at = start + lag;
        if (at < 0 || n == 0 || at + n > long(heard.samples.size()))
            continue;
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        for (long i = 0; i < n; ++i) {
            const double a = heard.samples[size_t(at + i)], b = s.samples[size_t(i)];
            sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        }
        const double va = saa - sa * sa / double(n), vb = sbb - sb * sb / double(n);
        if (va > 0 && vb > 0)
            best = std::max(best, (sab - sa * sb / double(n)) / std::sqrt(va * vb));
    }
    return best;
}

// A source wave found in what was heard: the sample where it starts (its
// loud part's start less the source's own lead-in), the loud part's length
// there and the source's, both in the heard wave's samples, and the
// correlation from that start.
struct Found {
    long   start = -1;
    long   heardLength = 0, sourceLength = 0;
    double correlation = -1.0;
};

inline Found Find(const Wave& heard, const Wave& source, long from = 0, long to = -1)
{
    Found found;
    if (heard.Empty() || source.Empty())
        return found;
    const Wave s = Resampled(source, heard.rate);
    const Span own = Loud(s), loud = Loud(heard, 0.05, from, to);
    if (own.first < 0 || loud.first < 0)
        return found;
    found.start = loud.first - own.first;
    found.heardLength = loud.Length();
    found.sourceLength = own.Length();
    found.correlation = Correlation(heard, found.start, source);
    return found;
}

} // namespace waveCheck
