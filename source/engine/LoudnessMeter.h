#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

/** Loudness after ITU-R BS.1770 and EBU R 128 for up to two channels.

    The audio thread calls process() with every block. The results are single atomics that the
    message thread reads without a lock (relaxed ordering, no consistency between them); it asks
    for a reset through resetRequested and pauses or resumes through running.

    Depends on the standard library only. Nothing on the per-sample path allocates or locks:
    every buffer gets its size in prepare().
*/
class LoudnessMeter
{
public:
    /** One biquad section, feedback normalised so that a0 = 1. */
    struct BiquadCoefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** State of one transposed-direct-form-II section. */
    struct BiquadState
    {
        double z1 = 0.0, z2 = 0.0;
    };

    LoudnessMeter();
    ~LoudnessMeter();

    /** Designs the K-weighting for the rate and clears the whole measurement and its results.
        A paused meter stays paused. Not to be called while process() runs. */
    void prepare (double newSampleRate, int newNumChannels);

    /** Measures one block. The array holds at least numChannelsIn pointers to numSamples
        samples each; channels beyond the prepared count are ignored. */
    void process (const float* const* channelData, int numChannelsIn, int numSamples);

private:
    static constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    static constexpr int ringSize = 300;
    static constexpr int momentaryBlocks = 40;
    static constexpr int shortTermBlocks = 300;
    static constexpr int gatingStepBlocks = 10;
    static constexpr int numBins = 8001;
    static constexpr int historyLength = 12;

    double sampleRate = 48000.0;
    int numChannels = 0;

    BiquadCoefficients shelf;
    BiquadCoefficients highPass;
    BiquadState shelfState[2] {};
    BiquadState highPassState[2] {};

    int blockSize = 480;
    int samplesInBlock = 0;
    double blockEnergy = 0.0;

    std::vector<double> blockEnergies;
    int blockWriteIndex = 0;
    int blocksFilled = 0;
    int blocksSinceStart = 0;

    std::vector<uint32_t> gatingHistogram;
    std::vector<double> gatingEnergySums;
    std::vector<uint32_t> rangeHistogram;
    std::vector<double> binEnergies;

    // Lowest and highest bin holding a count (lowest > highest while empty). Bins outside
    // hold zeros, so the histogram sums skip them without changing a single bit.
    int gatingLowestBin = numBins, gatingHighestBin = -1;
    int rangeLowestBin = numBins, rangeHighestBin = -1;

    // A doubled ring: every sample is written to slot p and p + 12, so the 12 newest samples
    // of a channel always lie contiguously in slots p + 1 .. p + 12 and nothing is shifted.
    // The two channels sit side by side (slot s of channel c at 2 s + c) so that a stereo
    // frame is filtered as one pair.
    alignas (16) double truePeakHistory[2 * 2 * historyLength] {};
    int truePeakWritePos[2] {};
    double truePeakMaxLinear = 0.0;

public:
    /** Set to true from any thread; the next process() call with samples takes it. */
    std::atomic<bool> resetRequested { false };

    /** False while paused: integrated loudness, range, maxima, true peak and time freeze,
        momentary and short-term loudness keep following the input. */
    std::atomic<bool> running { true };

private:
    bool wasRunning = true;

public:
    // Results, minus infinity while undefined.
    std::atomic<float> momentaryLufs { minusInfinity };
    std::atomic<float> shortTermLufs { minusInfinity };
    std::atomic<float> integratedLufs { minusInfinity };
    std::atomic<float> loudnessRangeLu { minusInfinity };
    std::atomic<float> maxMomentaryLufs { minusInfinity };
    std::atomic<float> maxShortTermLufs { minusInfinity };
    std::atomic<float> truePeakMaxDb { minusInfinity };
    std::atomic<double> measuredSeconds { 0.0 };

private:
    int64_t measuredSamples = 0;

    bool handleResetRequest();
    void restartHistories();
    void alignTruePeakChannels();
    void processStereo (const float* left, const float* right, int numFrames, bool run);
    void processMono (const float* samples, int numFrames, bool run);
    void skipFrames (int numFrames);
    void recoverFilterStates();
    void raiseTruePeak (double peak);

    void finishBlock (bool run);
    static double meanOfLastBlocks (const std::vector<double>& ring, int endIndex,
                                    int numBlocks, int samplesPerBlock);
    void feedHistograms();
    void updateIntegratedAndRange();
    void clearHistograms();

    // Lets the exactness tests compare the double-precision internals that the float results
    // round away, and place exact block energies at the gate edges.
    friend struct LoudnessMeterTestAccess;

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;
};
