#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavrin::bench
{
// Every benchmark measures the same 60 s of stereo noise at 48 kHz in 512-frame blocks, so their
// real-time multiples compare directly.
constexpr double sampleRate = 48000.0;
constexpr int signalSeconds = 60;
constexpr int framesPerBlock = 512;
constexpr int numFrames = (int) sampleRate * signalSeconds;

struct StereoNoise
{
    std::vector<float> left, right, interleaved;
};

/** Uniform noise in [-0.5, 0.5) from a fixed xorshift seed, as planar and interleaved copies. */
inline const StereoNoise& noise()
{
    static const StereoNoise signal = []
    {
        StereoNoise s;
        s.left.resize ((size_t) numFrames);
        s.right.resize ((size_t) numFrames);
        s.interleaved.resize ((size_t) numFrames * 2);

        uint64_t state = 0x9e3779b97f4a7c15ull;
        const auto next = [&state]
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return (float) ((double) (state >> 11) * 0x1.0p-53 - 0.5);
        };

        for (size_t i = 0; i < (size_t) numFrames; ++i)
        {
            s.left[i] = s.interleaved[2 * i] = next();
            s.right[i] = s.interleaved[2 * i + 1] = next();
        }

        return s;
    }();

    return signal;
}
} // namespace kavrin::bench
