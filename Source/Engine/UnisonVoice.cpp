/*
 * Runs a stack of up to eight wavetable oscillators as one voice. The setters work out each
 * oscillator's frequency as the base frequency times a spread ratio, and its pan from its place
 * across the spread; startBlock then adds a per-block random drift of pitch and gain on top.
 * render picks one of three paths: scanning oscillators in lanes, Single and Morph oscillators
 * reading one shared frame that is mixed once per block, or each oscillator adding itself.
 * processAll puts lone scanning stacks that share a table and kernels into groups of up to four,
 * while processSynced and processModulated render the oscillators one at a time through
 * laneScratch.
 */
#include "UnisonVoice.h"

#include "WavetableBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if OSTREL_OSCILLATOR_LANES
 #include <emmintrin.h>
#endif

namespace
{
constexpr int frameSize = WavetableBank::frameSize;
// laneScratch holds maxVoices rows of this many samples until prepare grows it to the block size.
constexpr int defaultScratchCapacity = 512;

// Below this many oscillator-samples per block, mixing the shared frame costs more than it saves.
constexpr int sharedFrameMinWork = 96;

// The lane kernels add at most one increment before wrapping, so they get the increment modulo one cycle.
inline float incrementWithinCycle (float increment) { return increment - std::floor (increment); }

// Position of oscillator i across the spread, 0..1; a single oscillator sits in the middle.
float spreadPoint (int i, int count)
{
    // For example, three oscillators sit at 0, 0.5 and 1.
    return count >= 2 ? static_cast<float> (i) / static_cast<float> (count - 1) : 0.5f;
}
} // namespace

// sharedFrame gets four extra floats: one holds the repeated first sample at frameSize, and the
// rest take the four-wide writes of the mixing loop, which can run up to three floats past the
// stretch's end.
UnisonVoice::UnisonVoice()
    : sharedFrame (static_cast<size_t> (frameSize + 4), 0.0f),
      laneScratch (static_cast<size_t> (maxVoices * defaultScratchCapacity), 0.0f),
      scratchCapacity (defaultScratchCapacity),
      lanes (&OscillatorLanes::best())
{
    // With the default detune of 0 every ratio is 1.
    updateSpreadRatios();
    // The setters skip unchanged values, so the pans must match the default count and width from the start.
    applySpreadPans();
}

void UnisonVoice::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    for (auto& osc : oscillators)
        osc.prepare (newSampleRate, blockSize);

    // Blocks longer than the capacity are still rendered, only in several stretches, so this just
    // keeps the common case to a single stretch.
    scratchCapacity = std::max (blockSize, defaultScratchCapacity);
    // The scratch is reallocated here, so prepare must run outside the audio thread.
    laneScratch.assign (static_cast<size_t> (maxVoices * scratchCapacity), 0.0f);
    // Must follow the sampleRate assignment, because the drift increments are divided by the rate.
    initMicroMod();
}

void UnisonVoice::initMicroMod()
{
    const auto rate = static_cast<float> (sampleRate);
    for (auto& drift : microMod)
    {
        // The drift runs at 0.01 to 0.25 cycles per second, turned into cycles per sample; at
        // 44100 Hz, 0.25 Hz becomes about 5.7e-6 per sample.
        drift.increment = (random.nextFloat() * 0.24f + 0.01f) / rate;
        drift.phase = random.nextFloat();
        // Pitch drift depth is 0.4 to 2.5 cents, and level drift depth is 0.005 to 0.025.
        drift.pitchDepthCents = random.nextFloat() * 2.1f + 0.4f;
        drift.ampDepth = random.nextFloat() * 0.015f + 0.005f;
    }
}

void UnisonVoice::reset()
{
    for (auto& osc : oscillators)
        osc.reset();
}

void UnisonVoice::setFrequency (float hz)
{
    // Only the undrifted frequencies are stored here; the next startBlock applies drift on top of
    // them.
    baseFrequency = hz;
    applySpreadFrequencies();
}

void UnisonVoice::setNumVoices (int n)
{
    // The count is clamped to 1..8, and the early return means an unchanged count recomputes
    // nothing.
    const int count = std::clamp (n, 1, maxVoices);
    if (count == numVoices)
        return;
    numVoices = count;
    // A new count moves every spread point, so ratios, frequencies and pans are all recomputed.
    applyDetuneAndPan();
}

void UnisonVoice::setDetune (float d)
{
    const float amount = std::clamp (d, 0.0f, 1.0f);
    // An exact comparison is enough here, because only a repeated identical value should skip the
    // work.
    if (amount == detune)
        return;
    detune = amount;
    updateSpreadRatios();
    applySpreadFrequencies();
}

void UnisonVoice::setWidth (float w)
{
    const float amount = std::clamp (w, 0.0f, 1.0f);
    if (amount == width)
        return;
    width = amount;
    applySpreadPans();
}

void UnisonVoice::applyDetuneAndPan()
{
    updateSpreadRatios();
    applySpreadFrequencies();
    applySpreadPans();
}

void UnisonVoice::updateSpreadRatios()
{
    // Full detune spreads the stack over 200 cents, which is ±100 cents around the base. For
    // example, three oscillators at detune 0.5 get spreadCents 100, giving ratios 2^(-50/1200) ≈
    // 0.9715, 1 and 1.0293.
    const float spreadCents = detune * 200.0f;
    for (int i = 0; i < numVoices; ++i)
        spreadRatios[static_cast<size_t> (i)] = std::exp2 ((spreadPoint (i, numVoices) - 0.5f) * spreadCents / 1200.0f);
}

void UnisonVoice::applySpreadFrequencies()
{
    for (int i = 0; i < numVoices; ++i)
    {
        const auto k = static_cast<size_t> (i);
        voiceFrequencies[k] = spreadRatios[k] * baseFrequency;
        oscillators[k].setFrequency (voiceFrequencies[k]);
    }
}

void UnisonVoice::applySpreadPans()
{
    for (int i = 0; i < numVoices; ++i)
    {
        // The spread point is mapped to -1..1 and scaled by width; four oscillators at width 1 pan
        // to -1, -1/3, 1/3 and 1, and a lone oscillator stays centred.
        const float pan = numVoices >= 2 ? (2.0f * spreadPoint (i, numVoices) - 1.0f) * width : 0.0f;
        oscillators[static_cast<size_t> (i)].setPan (pan);
    }
}

// The stack's oscillators always get the same table, position, level and modes.
void UnisonVoice::setTableIndex (int index)
{
    for (auto& osc : oscillators)
        osc.setTableIndex (index);
}

void UnisonVoice::setTableData (const float* data, bool rewrittenWhilePlaying)
{
    tableRewrittenWhilePlaying = rewrittenWhilePlaying;
    // sharedFrameHolds points into the old table, so a different table drops the cached frame
    // before it could be mistaken for current data.
    if (data != oscillators[0].tableData)
        sharedFrameHolds = nullptr;
    for (auto& osc : oscillators)
        osc.setTableData (data);
}

void UnisonVoice::setPosition (float p)
{
    for (auto& osc : oscillators)
        osc.setPosition (p);
}

void UnisonVoice::setLevel (float g)
{
    for (auto& osc : oscillators)
        osc.setLevel (g);
}

void UnisonVoice::setPhaseMode (PhaseMode m)
{
    for (auto& osc : oscillators)
        osc.setPhaseMode (m);
}

void UnisonVoice::setWTMode (WTMode m)
{
    for (auto& osc : oscillators)
        osc.setWTMode (m);
}

void UnisonVoice::triggerNote()
{
    // Each note draws a fresh drift for every oscillator and starts the FM modulators from phase
    // 0.
    initMicroMod();
    modulatorPhases.fill (0.0f);
    for (auto& osc : oscillators)
        osc.triggerNote();
}

void UnisonVoice::process (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;
    // startBlock must run first: it clears the outputs that every render path adds into, and it
    // sets this block's drifted frequencies.
    const auto gains = startBlock (left, right, numSamples);
    render (left, right, numSamples, gains.data());
}

// Clears the outputs and moves each oscillator's drift on by the block: its pitch and its gain for the block.
std::array<float, UnisonVoice::maxVoices> UnisonVoice::startBlock (float* left, float* right, int numSamples)
{
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);

    // Drift is block-rate: each oscillator's pitch and gain change once per block, from its undrifted frequency.
    std::array<float, maxVoices> gains {};
    // Each oscillator is scaled by 1/count, so a larger stack is not louder than a lone
    // oscillator.
    const float norm = 1.0f / static_cast<float> (numVoices);
    for (int i = 0; i < numVoices; ++i)
    {
        const auto k = static_cast<size_t> (i);
        auto& drift = microMod[k];
        drift.phase += drift.increment * static_cast<float> (numSamples);
        if (drift.phase >= 1.0f)
            drift.phase -= std::floor (drift.phase);

        const float s = std::sin (6.2831855f * drift.phase);
        // Drift is applied to the stored undrifted frequency each block, so it never builds up. A
        // frequency of 0 (none set yet) is left untouched. For example, a 2-cent depth at s = 1
        // multiplies the frequency by about 1.00116.
        if (voiceFrequencies[k] > 0.0f)
            oscillators[k].setFrequency (std::exp2 (drift.pitchDepthCents * s / 1200.0f) * voiceFrequencies[k]);
        // For example, ampDepth 0.01 at s = -1 in a four-oscillator stack gives 0.99 × 0.25 =
        // 0.2475.
        gains[k] = (1.0f + s * drift.ampDepth) * norm;
    }
    return gains;
}

void UnisonVoice::render (float* left, float* right, int numSamples, const float* gains)
{
    if (oscillators[0].tableData == nullptr)
        return; // silence; like a lone oscillator without a table, no phase moves

    // Path order: Scan mode on a table nobody rewrites uses lanes; other modes with enough work
    // use the shared frame; everything else renders each oscillator alone.
    if (usesScanLanes())
    {
        renderScanLanes (left, right, numSamples, gains);
        return;
    }

    if (usesSharedFrame (numSamples))
    {
        buildSharedFrame (numSamples);
        renderFromSharedFrame (left, right, numSamples, gains);
        return;
    }

    for (int i = 0; i < numVoices; ++i)
        oscillators[static_cast<size_t> (i)].processAdding (left, right, numSamples, gains[static_cast<size_t> (i)]);
}

void UnisonVoice::processAll (const Target* targets, int count, int numSamples)
{
    if (numSamples <= 0)
        return;

    // Holds at most four pending lone scanning stacks, each with the drift gains its startBlock
    // returned.
    std::array<Target, 4> group {};
    std::array<std::array<float, maxVoices>, 4> groupGains {};
    int grouped = 0;
    const auto flush = [&] {
        renderScanningTogether (group.data(), groupGains.data(), grouped, numSamples);
        grouped = 0;
    };

    for (int t = 0; t < count; ++t)
    {
        const auto& target = targets[t];
        auto& stack = *target.stack;
        // startBlock runs for every target in order, whichever path it later takes.
        const auto gains = stack.startBlock (target.left, target.right, numSamples);
        // Stacks that cannot join a group render at once. They do not flush the pending group, so
        // scanning stacks separated by other stacks can still be grouped.
        if (! stack.scansAlone())
        {
            stack.render (target.left, target.right, numSamples, gains.data());
            continue;
        }
        // A stack on another table or with other kernels first sends the pending group off. For
        // example, A and B on table T are flushed when C on table U arrives, and C later renders
        // alone through the count-of-one path.
        if (grouped > 0 && ! stack.scansLike (*group[0].stack))
            flush();
        group[static_cast<size_t> (grouped)] = target;
        groupGains[static_cast<size_t> (grouped++)] = gains;
        if (grouped == 4)
            flush();
    }
    if (grouped > 0)
        flush();
}

bool UnisonVoice::scansAlone() const
{
    // Only a single oscillator in Scan mode, with a table and lane kernels, can share lanes with
    // other stacks.
    return numVoices == 1 && oscillators[0].tableData != nullptr && usesScanLanes() && lanes != nullptr;
}

bool UnisonVoice::scansLike (const UnisonVoice& other) const
{
    // Only the table pointer and the kernels have to match; each stack's own scan step goes into
    // scanSteps separately.
    return oscillators[0].tableData == other.oscillators[0].tableData && lanes == other.lanes;
}

// Lone scanning oscillators of several stacks in the lanes of one stack; each lane is added into its own stack's
// outputs with a lone oscillator's arithmetic.
void UnisonVoice::renderScanningTogether (const Target* targets, const std::array<float, maxVoices>* gains,
                                          int count, int numSamples)
{
    auto& first = *targets[0].stack;
    if (count == 1)
    {
        // A group of one gains nothing from the lanes, so it takes the stack's ordinary render.
        first.render (targets[0].left, targets[0].right, numSamples, gains[0].data());
        return;
    }

    // All grouped stacks share the first stack's table by scansLike, and they also use the first
    // stack's scratch and stretch length.
    const float* table = first.oscillators[0].tableData;
    float* scratch = first.laneScratch.data();
    // Each stack's scan step is read once per block, before any stretch is rendered.
    alignas (32) float scanSteps[maxVoices] = {};
    for (int k = 0; k < count; ++k)
        scanSteps[k] = targets[k].stack->oscillators[0].scanIncrement();
    for (int offset = 0; offset < numSamples; offset += first.scratchCapacity)
    {
        const int samples = std::min (first.scratchCapacity, numSamples - offset);
        alignas (32) float phases[maxVoices] = {}, increments[maxVoices] = {}, scanPositions[maxVoices] = {};
        for (int k = 0; k < count; ++k)
        {
            const auto& osc = targets[k].stack->oscillators[0];
            phases[k] = osc.phase;
            increments[k] = incrementWithinCycle (osc.phaseIncrement);
            scanPositions[k] = osc.scanPosition;
        }

        // renderScan advances phases and scanPositions in place, so they are copied back into each
        // stack's oscillator before the next stretch.
        first.lanes->renderScan (table, phases, increments, scanPositions, scanSteps, count, scratch, samples);
        for (int k = 0; k < count; ++k)
        {
            auto& stack = *targets[k].stack;
            auto& osc = stack.oscillators[0];
            osc.phase = phases[k];
            osc.scanPosition = scanPositions[k];
            const auto laneGains = stack.oscillatorGains (0, 1, gains[k].data());
            // The lanes are interleaved in scratch: lane k starts at scratch + k and steps by the
            // stride for count lanes.
            OscillatorLanes::addLaneAsOscillator (scratch + k, OscillatorLanes::stride (count), laneGains,
                                                  targets[k].left + offset, targets[k].right + offset, samples);
        }
    }
}

bool UnisonVoice::usesSharedFrame (int numSamples) const
{
    // For example, 2 oscillators × 48 samples = 96 uses the shared frame, while a lone oscillator
    // over a 64-sample block renders alone.
    return OSTREL_OSCILLATOR_LANES && oscillators[0].wtMode != WTMode::Scan
           && numVoices * numSamples >= sharedFrameMinWork;
}

// Scanning oscillators read the table itself, which an import may be rewriting only in a user slot: those keep
// the lone oscillators' single atomic reads.
bool UnisonVoice::usesScanLanes() const
{
    return OSTREL_OSCILLATOR_LANES && oscillators[0].wtMode == WTMode::Scan && ! tableRewrittenWhilePlaying;
}

void UnisonVoice::buildSharedFrame (int numSamples)
{
#if OSTREL_OSCILLATOR_LANES
    const auto& lead = oscillators[0];
    // The position is scaled by 255 and split into a frame index and a fraction; for example,
    // position 0.5 gives 127.5, so f0 is 127, f1 is 128 and ff is 0.5.
    const float framePos = lead.position * 255.0f;
    const auto whole = static_cast<int> (framePos);
    const float ff = framePos - static_cast<float> (whole);
    const int f0 = whole & (WavetableBank::numFrames - 1);
    const int f1 = (f0 + 1) & (WavetableBank::numFrames - 1);
    const float* a = lead.tableData + f0 * frameSize;
    const float* b = lead.tableData + f1 * frameSize;
    float* mixed = sharedFrame.data();

    // A table that may be rewritten is read one loadSample at a time instead of as one unaligned
    // four-float load.
    const bool atomicReads = tableRewrittenWhilePlaying;
    const auto load4 = [atomicReads] (const float* p) {
        if (! atomicReads)
            return _mm_loadu_ps (p);
        return _mm_setr_ps (WavetableBank::loadSample (p), WavetableBank::loadSample (p + 1),
                            WavetableBank::loadSample (p + 2), WavetableBank::loadSample (p + 3));
    };

    // Samples [first, end) of the cycle, in whole groups of four.
    const auto mixSamples = [&] (int first, int end) {
        // The start is rounded down to a multiple of four, and the copy length is rounded up. For
        // example, first 10 and end 21 become first 8, and 16 floats (8..23) are copied.
        first &= ~3;
        if (end <= first)
            return;
        // A fraction of 0 means the position sits exactly on a frame, so frame a is copied with no
        // mixing.
        if (ff == 0.0f && ! atomicReads)
        {
            std::memcpy (mixed + first, a + first, sizeof (float) * static_cast<size_t> ((end - first + 3) & ~3));
            return;
        }
        if (ff == 0.0f)
        {
            for (int s = first; s < end; s += 4)
                _mm_storeu_ps (mixed + s, load4 (a + s));
            return;
        }
        // Otherwise each sample is a + (b - a) × ff.
        const __m128 weight = _mm_set1_ps (ff);
        for (int s = first; s < end; s += 4)
        {
            const __m128 va = load4 (a + s);
            _mm_storeu_ps (mixed + s, _mm_add_ps (va, _mm_mul_ps (_mm_sub_ps (load4 (b + s), va), weight)));
        }
    };

    // The whole cycle, or for a lone oscillator only the stretch this block reads. A whole frame copied unmixed
    // from a table that never changes is still there from the block before (a position held at either end).
    const auto [first, count] = samplesRead (numSamples);
    const bool wholeCopy = ff == 0.0f && ! atomicReads && first == 0 && count >= frameSize;
    // The frame that is already cached whole and unmixed needs no new copy.
    if (wholeCopy && sharedFrameHolds == a)
        return;
    // A partial or mixed fill leaves sharedFrame matching no single table frame, so the cache is
    // cleared.
    sharedFrameHolds = wholeCopy ? a : nullptr;
    // A stretch that runs past the cycle's end is split in two. For example, first = frameSize - 8
    // with count 20 mixes [frameSize - 8, frameSize) and then [0, 12).
    mixSamples (first, std::min (frameSize, first + count));
    if (first + count > frameSize)
        mixSamples (0, first + count - frameSize);

    // The pair read at the last sample ends on the first one.
    const float start = WavetableBank::loadSample (a);
    // The repeated first sample lets an interpolation at the last index read its pair without
    // wrapping.
    mixed[frameSize] = ff == 0.0f ? start : start + (WavetableBank::loadSample (b) - start) * ff;
#else
    juce::ignoreUnused (numSamples);
#endif
}

// First sample index and number of samples of the cycle (wrapping past its end) the oscillators read
// in the next numSamples samples.
std::pair<int, int> UnisonVoice::samplesRead (int numSamples) const
{
    const auto& lead = oscillators[0];
    const float phase = lead.phase;
    const auto wholeCycle = std::pair { 0, frameSize };
    // A phase outside [0, 1), or a NaN phase, fails this test and reads the whole cycle.
    if (numVoices > 1 || ! (phase >= 0.0f && phase < 1.0f))
        return wholeCycle; // each oscillator of a stack starts elsewhere

    // The phase moves by 4 numSamples increments; the margin covers their rounding and the pair's
    // second sample.
    constexpr double margin = 3.0;
    // Span is measured in table samples. For example, an increment of 0.05 table samples per
    // sub-sample over 64 samples gives 4 × 64 × 0.05 = 12.8; adding the margin gives 15.8, so 16
    // samples are read from phase × frameSize.
    const double span = 4.0 * numSamples * static_cast<double> (incrementWithinCycle (lead.phaseIncrement)) * frameSize;
    // Written negated so that a NaN span also falls back to the whole cycle.
    if (! (span + margin < frameSize))
        return wholeCycle;
    return { static_cast<int> (phase * static_cast<float> (frameSize)), static_cast<int> (span + margin) + 1 };
}

void UnisonVoice::outputGains (int first, int count, const float* gains, float* gainsL, float* gainsR) const
{
    for (int k = 0; k < count; ++k)
    {
        const auto& osc = oscillators[static_cast<size_t> (first + k)];
        // The factor 0.25 averages the four sub-samples summed per output sample; it is combined
        // with the level and drift gain, then split by the pan gains.
        const float scale = 0.25f * osc.level * gains[first + k];
        gainsL[k] = osc.gainL * scale;
        gainsR[k] = osc.gainR * scale;
    }
}

OscillatorLanes::Gains UnisonVoice::oscillatorGains (int first, int count, const float* gains) const
{
    // Unlike outputGains, the level, pan and drift factors are passed separately, so the kernels
    // can multiply them in a lone oscillator's order and match its output.
    OscillatorLanes::Gains laneGains {}; // lanes past count add nothing
    for (int k = 0; k < count; ++k)
    {
        const auto& osc = oscillators[static_cast<size_t> (first + k)];
        laneGains.level[k] = osc.level;
        laneGains.left[k] = osc.gainL;
        laneGains.right[k] = osc.gainR;
        laneGains.drift[k] = gains[first + k];
    }
    return laneGains;
}

void UnisonVoice::renderFromSharedFrame (float* left, float* right, int numSamples, const float* gains)
{
    const float* frame = sharedFrame.data();
    float* scratch = laneScratch.data();
    const int laneWidth = lanes->width;

    // Oscillators share the lanes a register at a time (a part-filled register still beats rendering its members
    // one by one); a single leftover oscillator runs its four sub-samples in the lanes instead.
    const int laneOscillators = numVoices - (numVoices % laneWidth == 1 ? 1 : 0);

    // Scratch holds at most scratchCapacity samples per lane, so longer blocks are rendered in
    // stretches.
    for (int offset = 0; offset < numSamples; offset += scratchCapacity)
    {
        const int count = std::min (scratchCapacity, numSamples - offset);
        float* l = left + offset;
        float* r = right + offset;

        for (int first = 0; first < laneOscillators; first += laneWidth)
        {
            alignas (32) float phases[maxVoices] = {}, increments[maxVoices] = {};
            alignas (32) float gainsL[maxVoices] = {}, gainsR[maxVoices] = {};
            const int used = std::min (laneWidth, laneOscillators - first);
            for (int k = 0; k < used; ++k)
            {
                const auto& osc = oscillators[static_cast<size_t> (first + k)];
                phases[k] = osc.phase;
                increments[k] = incrementWithinCycle (osc.phaseIncrement);
            }
            outputGains (first, used, gains, gainsL, gainsR);

            // The kernel advances the phases in place; they are written back so the next stretch
            // and the next block continue from them.
            lanes->renderSharedFrame (frame, phases, increments, used, scratch, count);
            for (int k = 0; k < used; ++k)
                oscillators[static_cast<size_t> (first + k)].phase = phases[k];
            lanes->addLanes (scratch, used, gainsL, gainsR, l, r, count);
        }

        for (int i = laneOscillators; i < numVoices; ++i)
        {
            auto& osc = oscillators[static_cast<size_t> (i)];
            // The new phase is returned and stored straight away.
            osc.phase = OscillatorLanes::renderOneOscillator (frame, osc.phase, incrementWithinCycle (osc.phaseIncrement),
                                                              scratch, count);
            float gl = 0.0f, gr = 0.0f;
            outputGains (i, 1, gains, &gl, &gr);
            OscillatorLanes::addOneLane (scratch, gl, gr, l, r, count);
        }
    }
}

// The whole stack in lanes, each oscillator with its own phase and scan position; all share the scan rate. A
// user slot renders its oscillators one by one instead, and both give the same output.
void UnisonVoice::renderScanLanes (float* left, float* right, int numSamples, const float* gains)
{
    const float* table = oscillators[0].tableData;
    const float scanStep = oscillators[0].scanIncrement();
    alignas (32) float scanSteps[maxVoices];
    // All eight slots are filled, so lanes beyond the used count still read a defined step.
    std::fill (std::begin (scanSteps), std::end (scanSteps), scanStep); // the oscillators of a stack share it
    float* scratch = laneScratch.data();
    const int laneWidth = lanes->width;

    for (int offset = 0; offset < numSamples; offset += scratchCapacity)
    {
        const int count = std::min (scratchCapacity, numSamples - offset);
        if (numVoices == 1)
        {
            auto& osc = oscillators[0];
            osc.phase = OscillatorLanes::renderOneScanning (table, osc.phase, incrementWithinCycle (osc.phaseIncrement),
                                                            osc.scanPosition, scanStep, scratch, count);
            // A lone oscillator writes one lane at stride 1.
            OscillatorLanes::addLanesAsOscillators (scratch, 1, 1, oscillatorGains (0, 1, gains), left + offset,
                                                    right + offset, count);
            continue;
        }

        for (int first = 0; first < numVoices; first += laneWidth)
        {
            alignas (32) float phases[maxVoices] = {}, increments[maxVoices] = {}, scanPositions[maxVoices] = {};
            const int used = std::min (laneWidth, numVoices - first);
            for (int k = 0; k < used; ++k)
            {
                const auto& osc = oscillators[static_cast<size_t> (first + k)];
                phases[k] = osc.phase;
                increments[k] = incrementWithinCycle (osc.phaseIncrement);
                scanPositions[k] = osc.scanPosition;
            }

            lanes->renderScan (table, phases, increments, scanPositions, scanSteps, used, scratch, count);
            for (int k = 0; k < used; ++k)
            {
                auto& osc = oscillators[static_cast<size_t> (first + k)];
                osc.phase = phases[k];
                osc.scanPosition = scanPositions[k];
            }
            // The stride follows the number of lanes in this register, matching how renderScan
            // laid them out.
            OscillatorLanes::addLanesAsOscillators (scratch, OscillatorLanes::stride (used), used,
                                                    oscillatorGains (first, used, gains), left + offset,
                                                    right + offset, count);
        }
    }
}

//==============================================================================
std::array<float, UnisonVoice::maxVoices> UnisonVoice::oscillatorPhases() const noexcept
{
    // All eight phases are copied, inactive oscillators included.
    std::array<float, maxVoices> phases {};
    for (size_t k = 0; k < phases.size(); ++k)
        phases[k] = oscillators[k].phase;
    return phases;
}

int UnisonVoice::followedVoice (int slave, int slaveCount, int masterCount) noexcept
{
    // A master with no spread has only oscillator 0 to follow.
    if (masterCount <= 1)
        return 0;
    // slave is clamped into the stack, and a count below one is treated as one. For example, slave
    // 1 of 3 sits at 0.5, and with 4 masters 0.5 × 3 = 1.5 rounds to oscillator 2.
    const float place = spreadPoint (std::clamp (slave, 0, std::max (slaveCount, 1) - 1), slaveCount);
    return std::clamp (static_cast<int> (std::lround (place * static_cast<float> (masterCount - 1))), 0, masterCount - 1);
}

// Each oscillator's four-read sums into both channels with its level, pan and drift gain, as it adds alone.
void UnisonVoice::addSums (int oscillator, const float* sums, const float* gains, float* left, float* right,
                           int numSamples) const noexcept
{
    const auto k = static_cast<size_t> (oscillator);
    const auto& osc = oscillators[k];
    const float gain = gains[k];
    for (int j = 0; j < numSamples; ++j)
    {
        const float out = sums[j] * 0.25f * osc.level;
        left[j] += osc.gainL * out * gain;
        right[j] += osc.gainR * out * gain;
    }
}

void UnisonVoice::processSynced (float* left, float* right, int numSamples, const UnisonVoice& master,
                                 const std::array<float, maxVoices>& masterPhases)
{
    if (numSamples <= 0)
        return;
    // Even without a table the outputs are cleared and the drift moves on, as in process.
    const auto gains = startBlock (left, right, numSamples);
    if (oscillators[0].tableData == nullptr)
        return;

    for (int offset = 0; offset < numSamples; offset += scratchCapacity)
    {
        const int count = std::min (scratchCapacity, numSamples - offset);
        for (int i = 0; i < numVoices; ++i)
        {
            const auto m = static_cast<size_t> (followedVoice (i, numVoices, master.numVoices));
            // The master's phase at this stretch's start: its block start moved on by the stretches before.
            float masterPhase = masterPhases[m];
            const float masterStep = master.oscillators[m].phaseIncrement;
            // Later stretches advance the master by 4 sub-samples × offset × the fractional step.
            // For example, phase 0.9 with offset 512 and step 0.0001 gives 1.1048, which wraps to
            // 0.1048.
            if (offset > 0)
                masterPhase = std::fmod (masterPhase + 4.0f * static_cast<float> (offset) * (masterStep - std::floor (masterStep)), 1.0f);
            // Each oscillator writes its sums into the same scratch, which addSums consumes before
            // the next oscillator overwrites it.
            oscillators[static_cast<size_t> (i)].renderSynced (laneScratch.data(), count, masterPhase, masterStep);
            addSums (i, laneScratch.data(), gains.data(), left + offset, right + offset, count);
        }
    }
}

void UnisonVoice::processModulated (float* left, float* right, int numSamples, const UnisonVoice& modulator,
                                    float ratio, float indexFrom, float indexTo)
{
    if (numSamples <= 0)
        return;
    const auto gains = startBlock (left, right, numSamples);
    if (oscillators[0].tableData == nullptr)
        return;

    // Every carrier's modulator uses the modulator stack's first oscillator's table and frames.
    const auto& source = modulator.oscillators[0];
    WavetableOscillator::PhaseModulator push;
    // A modulator with no table marks the push absent, and the frames are left unread.
    push.present = source.tableData != nullptr;
    if (push.present)
        push.frames = source.currentFrames();

    for (int offset = 0; offset < numSamples; offset += scratchCapacity)
    {
        const int count = std::min (scratchCapacity, numSamples - offset);
        const float across = static_cast<float> (numSamples);
        // The index ramps linearly across the whole block, and each stretch gets its own segment.
        // For example, 0→2 over 1024 samples in stretches of 512 gives 0→1 and then 1→2.
        const float from = indexFrom + (indexTo - indexFrom) * static_cast<float> (offset) / across;
        const float to = indexFrom + (indexTo - indexFrom) * static_cast<float> (offset + count) / across;
        for (int i = 0; i < numVoices; ++i)
        {
            const auto k = static_cast<size_t> (i);
            auto& carrier = oscillators[k];
            // Each carrier's modulator runs at that carrier's own increment times ratio.
            push.increment = carrier.phaseIncrement * ratio;
            // modulatorPhases[k] carries each oscillator's modulator phase across stretches and
            // blocks.
            carrier.renderPhaseModulated (laneScratch.data(), count, push, modulatorPhases[k], from, to);
            addSums (i, laneScratch.data(), gains.data(), left + offset, right + offset, count);
        }
    }
}
