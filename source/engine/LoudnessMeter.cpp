/*
 * Measures BS.1770 loudness and true peak on the audio thread and publishes the results as relaxed
 * atomics. process splits each call at 10 ms block boundaries, K-weights the samples and adds up
 * their energy, while a four-phase interpolating filter tracks the true peak. finishBlock stores
 * each block's energy in a ring. From that ring it derives the momentary and short-term readings,
 * their maxima and, every gating step, the histograms behind integrated loudness and loudness
 * range. Resets and pauses arrive through the atomic flags resetRequested and running, which
 * process checks at the start of each call. prepare, which the constructor also calls, returns
 * every filter, ring and result to its initial state.
 */
#include "engine/LoudnessMeter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
// ITU-R BS.1770 Annex 2 interpolation filter, 4 phases of 12 taps: coefficient t of a phase
// multiplies x[n - t].
constexpr double truePeakCoefficients[4][12] = {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
      0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
      0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
      0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
      0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 }
};

// Blocks quieter than this stay out of both histograms; it is also the lower edge of bin 0.
constexpr double absoluteGateLufs = -70.0;
// Each bin spans 0.01 LU, so bin i covers -70 + 0.01 i up to -70 + 0.01 (i + 1) LUFS.
constexpr double binWidthLu = 0.01;

// Mean square to LUFS with the standard's offset: a mean square of 0.01 gives 10 log10(0.01) -
// 0.691 = -20.691. A mean square of 0 would give minus infinity, so callers first check that the
// energy is positive.
double loudnessOf (double meanSquare) noexcept
{
    return 10.0 * std::log10 (meanSquare) - 0.691;
}

double binLowerEdge (int bin) noexcept
{
    return (double) bin * binWidthLu + absoluteGateLufs;
}

double binCentre (int bin) noexcept
{
    // Midpoint of a bin, which stands as the loudness of every short-term window the bin holds:
    // bin 4700 has centre -22.995.
    return (double) bin * binWidthLu + absoluteGateLufs + 0.005;
}

// Maps a loudness to its bin by truncation: -23.004 LUFS gives scaled 4699.6 and bin 4699, whose
// lower edge is -23.01.
int binIndexFor (double loudness, int lastBin) noexcept
{
    // Clamped before the conversion, so that even an infinite loudness lands in the top bin.
    const auto scaled = (loudness - absoluteGateLufs) * 100.0;

    // The negated comparison also sends a NaN loudness to lastBin.
    if (! (scaled < (double) lastBin))
        return lastBin;

    // Loudness at or below the absolute gate maps to bin 0.
    return scaled > 0.0 ? (int) scaled : 0;
}

//==============================================================================
// Two doubles processed as one: the left and right sample of a frame. Every operation is
// element-wise IEEE arithmetic, so a pair gives bit for bit what two scalar passes give.
#if defined (__GNUC__)
typedef double Pair __attribute__ ((vector_size (16)));
// Integer view of the same 16 bytes, used to clear the sign bits.
typedef long long PairBits __attribute__ ((vector_size (16)));

inline Pair makePair (double a, double b) noexcept  { return Pair { a, b }; }
inline Pair splat (double v) noexcept               { return Pair { v, v }; }
inline double first (Pair p) noexcept               { return p[0]; }
inline double second (Pair p) noexcept              { return p[1]; }
// Element-wise select: each lane keeps the larger value, and where the comparison is false, as
// with a NaN, the lane takes b.
inline Pair larger (Pair a, Pair b) noexcept        { return a > b ? a : b; }

inline Pair magnitude (Pair p) noexcept
{
    // Clearing bit 63 of each double gives its absolute value, as std::fabs does in the scalar
    // fallback.
    const PairBits mask { 0x7fffffffffffffffLL, 0x7fffffffffffffffLL };
    return (Pair) ((PairBits) p & mask);
}
#else
// Scalar fallback with the same operations written out lane by lane, so both builds compute the
// same values.
struct Pair
{
    double l, r;
};

inline Pair makePair (double a, double b) noexcept  { return { a, b }; }
inline Pair splat (double v) noexcept               { return { v, v }; }
inline double first (Pair p) noexcept               { return p.l; }
inline double second (Pair p) noexcept              { return p.r; }
inline Pair operator+ (Pair a, Pair b) noexcept     { return { a.l + b.l, a.r + b.r }; }
inline Pair operator- (Pair a, Pair b) noexcept     { return { a.l - b.l, a.r - b.r }; }
inline Pair operator* (Pair a, Pair b) noexcept     { return { a.l * b.l, a.r * b.r }; }
inline Pair larger (Pair a, Pair b) noexcept        { return { a.l > b.l ? a.l : b.l, a.r > b.r ? a.r : b.r }; }
inline Pair magnitude (Pair p) noexcept             { return { std::fabs (p.l), std::fabs (p.r) }; }
#endif

// Copies rather than casting a pointer, so the source needs no 16-byte alignment and any frame of
// the interleaved history can be read.
inline Pair loadPair (const double* source) noexcept
{
    Pair p;
    std::memcpy (&p, source, sizeof (p));
    return p;
}

inline void storePair (double* destination, Pair p) noexcept
{
    std::memcpy (destination, &p, sizeof (p));
}

// One coefficient broadcast to both lanes, so a single multiply applies it to left and right.
inline Pair tap (int phase, int t) noexcept
{
    return splat (truePeakCoefficients[phase][t]);
}

inline double largestOf (double a, double b) noexcept
{
    return a > b ? a : b;
}
} // namespace

//==============================================================================
LoudnessMeter::LoudnessMeter()
{
    // Gives a usable meter before the host prepares it; prepare may be called again with the real
    // rate and channel count.
    prepare (48000.0, 2);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    // At most two channels are measured: a request for 0 becomes 1 and one for more than two
    // becomes 2.
    numChannels = std::clamp (newNumChannels, 1, 2);

    // Stage 1: the high shelf of the K-weighting, bilinear transform with pre-warping.
    {
        const double k = std::tan (5284.078578647628 / sampleRate);
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;

        // Divided by a0 so that the difference equations in processStereo and processMono can
        // assume a0 = 1.
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }

    // Stage 2: the RLB high pass.
    {
        const double k = std::tan (119.8061151453059 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;

        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }

    // Rounded in double and bounded before the conversion, so no rate can overflow the int.
    const double samplesPer10ms = std::round (sampleRate * 0.01);
    // At 48000 Hz a block is 480 samples and at 44100 Hz 441. A rate under 50 Hz, zero or NaN
    // gives a block of 1.
    blockSize = samplesPer10ms >= 1.0 ? (int) std::min (samplesPer10ms, 1.0e8) : 1;

    samplesInBlock = 0;
    blockEnergy = 0.0;
    // The energy ring starts at zero and blocksFilled at 0, so no window reports a loudness until
    // it holds enough real blocks.
    blockEnergies.assign ((size_t) ringSize, 0.0);
    blockWriteIndex = 0;
    blocksFilled = 0;
    blocksSinceStart = 0;
    // Taking the current running flag means the first process call does not mistake an already
    // running meter for a resume.
    wasRunning = running.load (std::memory_order_relaxed);

    gatingHistogram.assign ((size_t) numBins, 0u);
    gatingEnergySums.assign ((size_t) numBins, 0.0);
    rangeHistogram.assign ((size_t) numBins, 0u);
    binEnergies.resize ((size_t) numBins);

    // Linear energy of each bin centre, 10^(L/10), so the loudness-range gate can average bins
    // without re-deriving energies.
    for (int i = 0; i < numBins; ++i)
        binEnergies[(size_t) i] = std::pow (10.0, binCentre (i) / 10.0);

    // Empty markers, with lowest above highest, so the loops over occupied bins do nothing until a
    // block arrives.
    gatingLowestBin = rangeLowestBin = numBins;
    gatingHighestBin = rangeHighestBin = -1;

    for (int c = 0; c < 2; ++c)
    {
        shelfState[c] = {};
        highPassState[c] = {};
        truePeakWritePos[c] = 0;
    }

    std::fill (std::begin (truePeakHistory), std::end (truePeakHistory), 0.0);

    truePeakMaxLinear = 0.0;
    resetRequested.store (false, std::memory_order_relaxed);

    // Every published result starts at minus infinity, meaning nothing has been measured yet.
    for (auto* result : { &momentaryLufs, &shortTermLufs, &integratedLufs, &loudnessRangeLu,
                          &maxMomentaryLufs, &maxShortTermLufs, &truePeakMaxDb })
        result->store (minusInfinity, std::memory_order_relaxed);

    measuredSeconds.store (0.0, std::memory_order_relaxed);
    measuredSamples = 0;
}

//==============================================================================
void LoudnessMeter::process (const float* const* channelData, int numChannelsIn, int numSamples)
{
    // An empty call changes nothing, not even a pending reset or resume.
    if (numSamples <= 0)
        return;

    // A reset, or a change from paused to running, restarts the filters and the true-peak history
    // so that earlier samples do not carry into the new measurement.
    const bool resetTaken = handleResetRequest();
    const bool run = running.load (std::memory_order_relaxed);
    const bool resumed = run && ! wasRunning;
    wasRunning = run;

    if (resetTaken || resumed)
        restartHistories();

    // Channels actually filtered: the smaller of the prepared and supplied counts, or 0 without
    // data. A meter prepared for stereo and fed one channel measures 1.
    const int measured = channelData != nullptr ? std::clamp (std::min (numChannels, numChannelsIn), 0, 2) : 0;

    // processMono moves only channel 0's write position, so after mono calls the second ring is
    // realigned before stereo filtering resumes.
    if (measured == 2 && truePeakWritePos[0] != truePeakWritePos[1])
        alignTruePeakChannels();

    for (int done = 0; done < numSamples;)
    {
        // Each chunk stops at the next block boundary. With blockSize 480, samplesInBlock 300 and
        // 512 samples, the chunks are 180, closing a block, then 332.
        const int count = std::min (numSamples - done, blockSize - samplesInBlock);

        if (measured == 2)
            processStereo (channelData[0] + done, channelData[1] + done, count, run);
        else if (measured == 1)
            processMono (channelData[0] + done, count, run);

        // With no channel measured every sample adds an energy of exactly 0.
        samplesInBlock += count;
        done += count;

        if (samplesInBlock >= blockSize)
            finishBlock (run);
    }

    // Runs once per call, after all chunks, over both channels' filter states.
    recoverFilterStates();

    // Measured time counts only samples processed while running. During a pause the filters and
    // block ring still advance.
    if (run)
    {
        measuredSamples += numSamples;
        measuredSeconds.store ((double) measuredSamples / sampleRate, std::memory_order_relaxed);
    }
}

// Takes a pending request in one atomic exchange, so each request acts once. It clears the
// histograms, maxima, true peak and measured time but keeps the block ring and the momentary and
// short-term readings; the restart that follows keeps those older blocks out of maxima and gating.
bool LoudnessMeter::handleResetRequest()
{
    if (! resetRequested.exchange (false, std::memory_order_relaxed))
        return false;

    clearHistograms();

    for (auto* result : { &integratedLufs, &loudnessRangeLu, &maxMomentaryLufs, &maxShortTermLufs, &truePeakMaxDb })
        result->store (minusInfinity, std::memory_order_relaxed);

    truePeakMaxLinear = 0.0;
    measuredSamples = 0;
    measuredSeconds.store (0.0, std::memory_order_relaxed);
    return true;
}

void LoudnessMeter::restartHistories()
{
    // A block that began before the restart completes as block 0 and is not counted.
    blocksSinceStart = samplesInBlock > 0 ? -1 : 0;

    // Filter and interpolator memory start again from silence, as after prepare.
    for (int c = 0; c < 2; ++c)
    {
        shelfState[c] = {};
        highPassState[c] = {};
        truePeakWritePos[c] = 0;
    }

    std::fill (std::begin (truePeakHistory), std::end (truePeakHistory), 0.0);
}

void LoudnessMeter::alignTruePeakChannels()
{
    // Calls that measured only the first channel moved its ring on alone. Rewrite the second
    // channel's ring at the first one's position, keeping the order of its samples.
    double oldestFirst[historyLength];
    const int from = truePeakWritePos[1];

    // Reads the second channel from its own write position on, oldest first; the second copy in
    // the doubled ring makes from + j valid without a modulo.
    for (int j = 0; j < historyLength; ++j)
        oldestFirst[j] = truePeakHistory[2 * (from + j) + 1];

    const int to = truePeakWritePos[0];

    for (int j = 0; j < historyLength; ++j)
    {
        const int slot = (to + j) % historyLength;
        // Both copies of each slot are written, so the doubled layout still holds.
        truePeakHistory[2 * slot + 1] = truePeakHistory[2 * (slot + historyLength) + 1] = oldestFirst[j];
    }

    truePeakWritePos[1] = to;
}

// Filters left and right together in Pair lanes, adds the K-weighted energy of both channels to
// blockEnergy and, while running, finds the largest interpolated magnitude. Filter states live in
// locals during the loop and are written back at the end.
void LoudnessMeter::processStereo (const float* left, const float* right, int numFrames, bool run)
{
    const Pair sb0 = splat (shelf.b0), sb1 = splat (shelf.b1), sb2 = splat (shelf.b2);
    const Pair sa1 = splat (shelf.a1), sa2 = splat (shelf.a2);
    const Pair hb0 = splat (highPass.b0), hb1 = splat (highPass.b1), hb2 = splat (highPass.b2);
    const Pair ha1 = splat (highPass.a1), ha2 = splat (highPass.a2);

    Pair s1 = makePair (shelfState[0].z1, shelfState[1].z1);
    Pair s2 = makePair (shelfState[0].z2, shelfState[1].z2);
    Pair h1 = makePair (highPassState[0].z1, highPassState[1].z1);
    Pair h2 = makePair (highPassState[0].z2, highPassState[1].z2);

    double energy = blockEnergy;
    Pair peak = splat (0.0);
    // One write position serves both channels; alignTruePeakChannels makes the two equal before a
    // stereo call.
    int pos = truePeakWritePos[0];

    for (int i = 0; i < numFrames; ++i)
    {
        const Pair x = makePair ((double) left[i], (double) right[i]);
        // Each frame is stored twice, at pos and at pos + historyLength, so the newest frames
        // always lie contiguously, ending at the second copy.
        storePair (truePeakHistory + 2 * pos, x);
        storePair (truePeakHistory + 2 * (pos + historyLength), x);

        if (run)
        {
            // Slot pos + 12 - t holds x[n - t]. Each phase sums its taps in the standard's order.
            const double* newest = truePeakHistory + 2 * (pos + historyLength);
            Pair p0 = tap (0, 0) * x, p1 = tap (1, 0) * x, p2 = tap (2, 0) * x, p3 = tap (3, 0) * x;

           #if defined (__GNUC__)
            #pragma GCC unroll 11
           #endif
            for (int t = 1; t < historyLength; ++t)
            {
                const Pair older = loadPair (newest - 2 * t);
                p0 = p0 + tap (0, t) * older;
                p1 = p1 + tap (1, t) * older;
                p2 = p2 + tap (2, t) * older;
                p3 = p3 + tap (3, t) * older;
            }

            // Per channel, the largest magnitude over the four interpolated phases of this frame.
            const Pair v = larger (larger (magnitude (p0), magnitude (p1)), larger (magnitude (p2), magnitude (p3)));
            peak = larger (v, peak);
        }

        // Advanced once the taps are read; the filters below do not use the history.
        pos = pos == historyLength - 1 ? 0 : pos + 1;

        // K-weighting, transposed direct form II, both channels at once.
        const Pair y1 = sb0 * x + s1;
        s1 = sb1 * x - sa1 * y1 + s2;
        s2 = sb2 * x - sa2 * y1;

        const Pair y = hb0 * y1 + h1;
        h1 = hb1 * y1 - ha1 * y + h2;
        h2 = hb2 * y1 - ha2 * y;

        // Left and right are added with weight 1 each into a single block energy.
        const Pair squares = y * y;
        energy += first (squares) + second (squares);
    }

    shelfState[0] = { first (s1), first (s2) };
    shelfState[1] = { second (s1), second (s2) };
    highPassState[0] = { first (h1), first (h2) };
    highPassState[1] = { second (h1), second (h2) };

    blockEnergy = energy;
    truePeakWritePos[0] = truePeakWritePos[1] = pos;

    // The true peak is the larger of the two channels. While paused, no peak is computed or
    // published.
    if (run)
        raiseTruePeak (largestOf (first (peak), second (peak)));
}

// Scalar counterpart of processStereo for channel 0 only; the second lane of the history and
// channel 1's filter state stay untouched.
void LoudnessMeter::processMono (const float* samples, int numFrames, bool run)
{
    const auto& s = shelf;
    const auto& h = highPass;
    double s1 = shelfState[0].z1, s2 = shelfState[0].z2;
    double h1 = highPassState[0].z1, h2 = highPassState[0].z2;

    double energy = blockEnergy;
    double peak = 0.0;
    int pos = truePeakWritePos[0];

    for (int i = 0; i < numFrames; ++i)
    {
        const double x = (double) samples[i];
        truePeakHistory[2 * pos] = truePeakHistory[2 * (pos + historyLength)] = x;

        if (run)
        {
            const double* newest = truePeakHistory + 2 * (pos + historyLength);
            double p[4];

            for (int k = 0; k < 4; ++k)
                p[k] = truePeakCoefficients[k][0] * x;

            // Taps are summed in the same order as in processStereo, so a mono channel gives the
            // same values as the first stereo lane.
            for (int t = 1; t < historyLength; ++t)
                for (int k = 0; k < 4; ++k)
                    p[k] = p[k] + truePeakCoefficients[k][t] * newest[-2 * t];

            const double v = largestOf (largestOf (std::fabs (p[0]), std::fabs (p[1])),
                                        largestOf (std::fabs (p[2]), std::fabs (p[3])));
            peak = largestOf (v, peak);
        }

        pos = pos == historyLength - 1 ? 0 : pos + 1;

        const double y1 = s.b0 * x + s1;
        s1 = s.b1 * x - s.a1 * y1 + s2;
        s2 = s.b2 * x - s.a2 * y1;

        const double y = h.b0 * y1 + h1;
        h1 = h.b1 * y1 - h.a1 * y + h2;
        h2 = h.b2 * y1 - h.a2 * y;

        energy += y * y;
    }

    shelfState[0] = { s1, s2 };
    highPassState[0] = { h1, h2 };
    blockEnergy = energy;
    truePeakWritePos[0] = pos;

    if (run)
        raiseTruePeak (peak);
}

// Publishes only a new maximum, which also keeps log10 away from 0: a peak of 1.122 is published
// as about +1.0 dBTP.
void LoudnessMeter::raiseTruePeak (double peak)
{
    if (peak > truePeakMaxLinear)
    {
        truePeakMaxLinear = peak;
        truePeakMaxDb.store ((float) (20.0 * std::log10 (peak)), std::memory_order_relaxed);
    }
}

void LoudnessMeter::recoverFilterStates()
{
    // A non-finite input sample would otherwise stay in the recursion for good, and a state
    // decaying into subnormals would slow the audio thread down; neither can arise from
    // finite audio at normal levels, so the measurement itself is unchanged.
    for (int c = 0; c < 2; ++c)
    {
        double* values[] = { &shelfState[c].z1, &shelfState[c].z2, &highPassState[c].z1, &highPassState[c].z2 };

        // One non-finite state clears all four states of that channel; otherwise only subnormal
        // values are flushed to zero.
        const bool allFinite = std::all_of (std::begin (values), std::end (values),
                                            [] (const double* v) { return std::isfinite (*v); });

        for (auto* v : values)
            if (! allFinite || std::fabs (*v) < DBL_MIN)
                *v = 0.0;
    }
}

//==============================================================================
void LoudnessMeter::finishBlock (bool run)
{
    // Closes a block: its summed energy enters the ring, and the window readings are refreshed
    // from the ring.
    blockEnergies[(size_t) blockWriteIndex] = blockEnergy;
    blockWriteIndex = (blockWriteIndex + 1) % ringSize;
    ++blocksSinceStart;
    // blocksFilled counts ring entries since prepare, capped at ringSize. blocksSinceStart counts
    // blocks since the last reset or resume and decides what enters maxima and gating.
    blocksFilled = std::min (blocksFilled + 1, ringSize);

    const auto windowLoudness = [this] (int numBlocks) -> float
    {
        // Until the ring holds a whole window the reading is minus infinity, as it is for a silent
        // window.
        if (blocksFilled < numBlocks)
            return minusInfinity;

        const double meanSquare = meanOfLastBlocks (blockEnergies, blockWriteIndex, numBlocks, blockSize);
        return meanSquare > 0.0 ? (float) loudnessOf (meanSquare) : minusInfinity;
    };

    const float momentary = windowLoudness (momentaryBlocks);
    const float shortTerm = windowLoudness (shortTermBlocks);
    momentaryLufs.store (momentary, std::memory_order_relaxed);
    shortTermLufs.store (shortTerm, std::memory_order_relaxed);

    if (run)
    {
        // Only windows lying wholly after the last reset or resume count.
        const auto raiseMaximum = [this] (std::atomic<float>& maximum, float value, int windowBlocks)
        {
            if (value > minusInfinity && blocksSinceStart >= windowBlocks)
            {
                const float current = maximum.load (std::memory_order_relaxed);

                // The second test lets any real value replace a minus-infinity or NaN start value.
                if (value > current || ! (current > minusInfinity))
                    maximum.store (value, std::memory_order_relaxed);
            }
        };

        raiseMaximum (maxMomentaryLufs, momentary, momentaryBlocks);
        raiseMaximum (maxShortTermLufs, shortTerm, shortTermBlocks);

        // Gating starts once a whole momentary window follows the restart, then recurs every
        // gatingStepBlocks blocks counted from that first one. Histograms and integrated and range
        // results update only at these points.
        if (blocksSinceStart >= momentaryBlocks && (blocksSinceStart - momentaryBlocks) % gatingStepBlocks == 0)
        {
            feedHistograms();
            updateIntegratedAndRange();
        }
    }

    // Cleared whether or not the meter runs, so a paused meter still advances block by block.
    samplesInBlock = 0;
    blockEnergy = 0.0;
}

double LoudnessMeter::meanOfLastBlocks (const std::vector<double>& ring, int endIndex,
                                        int numBlocks, int samplesPerBlock)
{
    if (numBlocks < 1 || samplesPerBlock < 1)
        return 0.0;

    const int size = (int) ring.size();
    // The double modulo wraps a negative index, so endIndex 0 starts at size - 1.
    int index = ((endIndex - 1) % size + size) % size;
    double sum = 0.0;

    // Newest first, as (endIndex - 1 - k) mod size for k = 0 .. numBlocks - 1.
    for (int k = 0; k < numBlocks; ++k)
    {
        sum += ring[(size_t) index];
        index = index == 0 ? size - 1 : index - 1;
    }

    // Dividing by blocks times samples per block gives the mean square per sample.
    return sum / ((double) numBlocks * (double) samplesPerBlock);
}

void LoudnessMeter::feedHistograms()
{
    // Momentary energy of the window ending at this gating step; the integrated histogram keeps
    // exact energy sums per bin as well as counts.
    const double energy = meanOfLastBlocks (blockEnergies, blockWriteIndex, momentaryBlocks, blockSize);

    if (energy > 0.0)
    {
        const double loudness = loudnessOf (energy);

        // Strictly above the absolute gate, whereas the short-term test below also admits a window
        // exactly at the gate.
        if (loudness > absoluteGateLufs)
        {
            const int bin = binIndexFor (loudness, numBins - 1);
            gatingHistogram[(size_t) bin] += 1;
            gatingEnergySums[(size_t) bin] += energy;
            gatingLowestBin = std::min (gatingLowestBin, bin);
            gatingHighestBin = std::max (gatingHighestBin, bin);
        }
    }

    // Loudness-range entries need a whole short-term window after the restart, and their bins keep
    // only counts.
    if (blocksSinceStart >= shortTermBlocks)
    {
        const double shortTermEnergy = meanOfLastBlocks (blockEnergies, blockWriteIndex, shortTermBlocks, blockSize);

        if (shortTermEnergy > 0.0)
        {
            const double loudness = loudnessOf (shortTermEnergy);

            if (loudness >= absoluteGateLufs)
            {
                const int bin = binIndexFor (loudness, numBins - 1);
                rangeHistogram[(size_t) bin] += 1;
                rangeLowestBin = std::min (rangeLowestBin, bin);
                rangeHighestBin = std::max (rangeHighestBin, bin);
            }
        }
    }
}

void LoudnessMeter::updateIntegratedAndRange()
{
    // The sums run upward over the occupied bins only: the bins outside hold zeros, and adding
    // zero changes nothing, so this equals the walk over all 8001 bins at a fraction of the cost.
    {
        uint64_t count = 0;
        double energy = 0.0;

        for (int i = gatingLowestBin; i <= gatingHighestBin; ++i)
        {
            count += gatingHistogram[(size_t) i];
            energy += gatingEnergySums[(size_t) i];
        }

        float integrated = minusInfinity;

        if (count > 0)
        {
            // The relative gate sits 10 LU below the loudness of the mean energy of all
            // absolute-gated blocks: a mean of -20 LUFS puts it at -30.
            const double relativeGate = 10.0 * std::log10 (energy / (double) count) - 0.691 - 10.0;
            uint64_t gatedCount = 0;
            double gatedEnergy = 0.0;

            // Decided per bin by its lower edge, so the bin holding the gate stays out. The top
            // bin has no upper edge: it is judged by the mean of its blocks, otherwise a
            // programme louder than +20 LUFS would gate itself away entirely.
            const int topBin = numBins - 1;

            for (int i = gatingLowestBin; i <= gatingHighestBin; ++i)
            {
                // With a gate of -30, bin 4000 (lower edge -30.00) is excluded and bin 4001
                // (-29.99) admitted.
                const bool aboveGate = i < topBin
                    ? binLowerEdge (i) > relativeGate
                    : loudnessOf (gatingEnergySums[(size_t) i] / (double) gatingHistogram[(size_t) i]) > relativeGate;

                if (aboveGate)
                {
                    gatedCount += gatingHistogram[(size_t) i];
                    gatedEnergy += gatingEnergySums[(size_t) i];
                }
            }

            // Integrated loudness comes from the exact mean energy of the admitted blocks, not
            // from bin centres. If no bin passes, it stays minus infinity.
            if (gatedCount > 0)
                integrated = (float) loudnessOf (gatedEnergy / (double) gatedCount);
        }

        integratedLufs.store (integrated, std::memory_order_relaxed);
    }

    {
        uint64_t count = 0;
        double power = 0.0;

        for (int i = rangeLowestBin; i <= rangeHighestBin; ++i)
        {
            count += rangeHistogram[(size_t) i];
            // Summed from bin-centre energies, so the logarithm of the mean is already a loudness.
            power += (double) rangeHistogram[(size_t) i] * binEnergies[(size_t) i];
        }

        float range = minusInfinity;

        if (count > 0)
        {
            // The bin energies carry the 0.691 offset already.
            const double relativeGate = 10.0 * std::log10 (power / (double) count) - 20.0;
            uint64_t gatedCount = 0;

            // A bin counts when its centre reaches the gate, 20 LU below the mean.
            for (int i = rangeLowestBin; i <= rangeHighestBin; ++i)
                if (binCentre (i) >= relativeGate)
                    gatedCount += rangeHistogram[(size_t) i];

            if (gatedCount > 0)
            {
                // Nearest-rank percentiles over the gated count: 101 windows give ranks 10 and 95,
                // and a single window gives 0 and 0, so a range of 0.
                const auto lowRank = (uint64_t) std::round ((double) (gatedCount - 1) * 0.1);
                const auto highRank = (uint64_t) std::round ((double) (gatedCount - 1) * 0.95);

                bool lowFound = false, highFound = false;
                float low = 0.0f, high = 0.0f;
                uint64_t before = 0;

                for (int i = rangeLowestBin; i <= rangeHighestBin && ! highFound; ++i)
                {
                    const uint64_t binCount = rangeHistogram[(size_t) i];

                    if (binCount == 0 || ! (binCentre (i) >= relativeGate))
                        continue;

                    // A bin holds a rank once its running count passes that rank. The loop stops
                    // as soon as the 95th-percentile bin is found.
                    if (! lowFound && before + binCount > lowRank)
                    {
                        low = (float) binCentre (i);
                        lowFound = true;
                    }

                    if (before + binCount > highRank)
                    {
                        high = (float) binCentre (i);
                        highFound = true;
                    }

                    before += binCount;
                }

                if (lowFound && highFound)
                    range = high - low;
            }
        }

        loudnessRangeLu.store (range, std::memory_order_relaxed);
    }
}

void LoudnessMeter::clearHistograms()
{
    // Clears counts, energy sums and occupied-bin markers. binEnergies depends only on the bin
    // index and is kept.
    std::fill (gatingHistogram.begin(), gatingHistogram.end(), 0u);
    std::fill (gatingEnergySums.begin(), gatingEnergySums.end(), 0.0);
    std::fill (rangeHistogram.begin(), rangeHistogram.end(), 0u);
    gatingLowestBin = rangeLowestBin = numBins;
    gatingHighestBin = rangeHighestBin = -1;
}
