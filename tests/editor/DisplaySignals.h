#pragma once

// Stereo signals at 48 kHz that the display is checked and timed with. Each is a pure function of
// the frame index (and a fixed seed), so a view is the same in every run.

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace displaysignals
{
constexpr double sampleRate = 48000.0;

enum class Signal
{
    fullScaleNoise,   // uniform +-1: every history point a new extreme, the costliest zig-zag
    loudProgramme,    // mastered-like: about -9 LUFS with peaks near 0 dBFS
    quietProgramme,   // 2 s each of noise at -12, -30, -50 dBFS and silence, in turn
    toneBursts,       // a decaying 110 Hz burst every second over quiet noise
    clicks,           // now and then one sample at +-1 in one channel or both, silence between
    clicksOverNoise,  // the same clicks over noise at -40 dBFS
    mono,             // the loud programme's left channel in both: one line in LISSA
    antiPhase,        // the same with the right channel inverted: the other diagonal
    oneSided,         // the left channel silent, the right full-scale noise: a vertical line
    fullScaleDc,      // both channels at +1 throughout: a flat trace on the top edge
    sine,             // a 997 Hz test tone at -6 dBFS in both channels
    quadrature,       // a 1 kHz tone at -3 dBFS, the right channel 90 degrees later: every
                      // third history point the same again, a figure drawn over itself exactly
};

constexpr int numSignals = (int) Signal::quadrature + 1;

/** The block size the display is fed with, and the frame within a block whose sample becomes the
    waveform's history point. */
constexpr int blockSize = 64;
constexpr int pointFrame = blockSize / 2;

inline const char* nameOf (Signal s)
{
    switch (s)
    {
        case Signal::fullScaleNoise: return "noise";
        case Signal::loudProgramme: return "loud";
        case Signal::quietProgramme: return "quiet";
        case Signal::toneBursts: return "bursts";
        case Signal::clicks: return "clicks";
        case Signal::clicksOverNoise: return "clicks-noise";
        case Signal::mono: return "mono";
        case Signal::antiPhase: return "antiphase";
        case Signal::oneSided: return "onesided";
        case Signal::fullScaleDc: return "dc";
        case Signal::sine: return "sine";
        case Signal::quadrature: return "quadrature";
    }
    return "?";
}

/** Generates one signal frame by frame; next() must be called for frames 0, 1, 2, ... in order,
    left then right within a frame. */
class Generator
{
public:
    explicit Generator (Signal s) : signal (s) {}

    void next (float& left, float& right)
    {
        const auto t = (double) frame / sampleRate;

        switch (signal)
        {
            case Signal::fullScaleNoise:
                left = uniform();
                right = uniform();
                break;

            case Signal::quietProgramme:
            {
                static constexpr float gains[] = { 0.251f, 0.0316f, 0.00316f, 0.0f };
                const auto gain = gains[(frame / (int64_t) (2 * sampleRate)) % 4];
                left = gain * uniform();
                right = gain * uniform();
                break;
            }

            case Signal::toneBursts:
            {
                const auto burst = std::exp (-4.0 * std::fmod (t, 1.0));
                const auto phase = juce::MathConstants<double>::twoPi * 110.0 * t;
                left = (float) (0.7 * burst * std::sin (phase) + 0.05 * uniform());
                right = (float) (0.7 * burst * std::sin (phase + 0.7) + 0.05 * uniform());
                break;
            }

            case Signal::clicks:
            case Signal::clicksOverNoise:
            {
                // Only on the points that every window draws when 20000 blocks have been fed (a
                // 30 s window draws every 16th point from the newest), one such point in nine.
                const auto block = frame / blockSize;
                const auto draw = uniform();
                const auto quiet = signal == Signal::clicksOverNoise ? 0.01f : 0.0f;
                left = quiet * uniform();
                right = quiet * uniform();
                if (frame % blockSize == pointFrame && block % 16 == 15 && draw < -7.0f / 9.0f)
                {
                    const auto which = uniform();
                    const auto sign = uniform() < 0.0f ? -1.0f : 1.0f;
                    if (which < 0.3f)
                        left = sign;
                    if (which > -0.3f)
                        right = which < 0.6f ? sign : -sign;
                }
                break;
            }

            case Signal::mono:
            case Signal::antiPhase:
            {
                lowL += 0.12 * ((double) uniform() - lowL);
                left = mastered (lowL, uniform(), t);
                right = signal == Signal::mono ? left : -left;
                break;
            }

            case Signal::oneSided:
                left = 0.0f;
                right = uniform();
                break;

            case Signal::fullScaleDc:
                left = right = 1.0f;
                break;

            case Signal::sine:
                left = right = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 997.0 * t));
                break;

            case Signal::quadrature:
            {
                // The phase from the frame within one period, so that each period is the same
                // to the last bit.
                const auto phase = juce::MathConstants<double>::twoPi * (double) (frame % 48) / 48.0;
                left = (float) (0.7071 * std::sin (phase));
                right = (float) (0.7071 * std::sin (phase - juce::MathConstants<double>::halfPi));
                break;
            }

            case Signal::loudProgramme:
            {
                lowL += 0.12 * ((double) uniform() - lowL);
                lowR += 0.12 * ((double) uniform() - lowR);
                left = mastered (lowL, uniform(), t);
                right = mastered (lowR, uniform(), t);
                break;
            }
        }

        ++frame;
    }

private:
    // Low-passed noise (a dense mix) with a kick on every beat at 120 BPM, driven into a soft
    // clipper as a loud master is: peaks just under full scale.
    static float mastered (double low, float noise, double t)
    {
        const auto beat = std::fmod (t, 0.5);
        const auto kick = std::exp (-14.0 * beat) * std::sin (juce::MathConstants<double>::twoPi * 55.0 * beat);
        const auto swell = 0.75 + 0.25 * std::sin (juce::MathConstants<double>::twoPi * 0.13 * t);
        return (float) (0.98 * std::tanh (2.4 * (0.32 * swell * (1.5 * low + 0.35 * (double) noise) + 0.6 * kick)));
    }

    // Uniform in [-1, 1) from a fixed xorshift seed.
    float uniform()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (float) ((double) (state >> 11) * 0x1.0p-52 - 1.0);
    }

    Signal signal;
    int64_t frame = 0;
    uint64_t state = 0x9e3779b97f4a7c15ull;
    double lowL = 0.0, lowR = 0.0;
};
} // namespace displaysignals
