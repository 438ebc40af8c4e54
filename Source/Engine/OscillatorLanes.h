#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define OSTREL_OSCILLATOR_LANES 1
#else
 #define OSTREL_OSCILLATOR_LANES 0 // no lane kernels: oscillators render one by one
#endif

// Kernels that render several wavetable oscillators side by side in vector lanes, one oscillator to a lane. Each
// writes, for output sample j and lane k, out[stride * j + k]: the sum of the oscillator's four sub-samples (the
// level, pan and drift gain are applied by the caller). Lanes beyond `lanes` are padding: they read sample 0 and
// their results are ignored. The stride is 4 for up to four lanes and 8 above. Phases and scan positions advance
// exactly as a lone oscillator's do.
//
// One set of kernels is built for every x86-64 processor (SSE2); two wider sets are there where the processor and
// the system support AVX2, and the quickest set on the processor is used. All give the same results bit for bit.
//
// This header holds declarations only: the wider kernels are compiled with other instruction-set flags, and an
// inline function shared with that file could be emitted with instructions this processor lacks.
struct OscillatorLanes
{
    // Oscillators reading one prepared cycle of frameSize + 1 samples (its first sample repeated at the end).
    using SharedFrameKernel = void (*) (const float* frame, float* phases, const float* increments, int lanes,
                                        float* out, int numSamples);

    // Oscillators scanning a whole table: every output sample each lane moves its scan position by its scan step
    // and mixes the two frames around it, as a Scan-mode oscillator does.
    using ScanKernel = void (*) (const float* table, float* phases, const float* increments, float* scanPositions,
                                 const float* scanSteps, int lanes, float* out, int numSamples);

    // left[j] and right[j] += the lanes of out (as a kernel wrote them) weighted by each lane's gains. Lanes past
    // `lanes` up to the stride must have gains of 0.
    using AddKernel = void (*) (const float* out, int lanes, const float* gainsL, const float* gainsR, float* left,
                                float* right, int numSamples);

    const char* name;
    int width; // most lanes per call
    SharedFrameKernel renderSharedFrame;
    ScanKernel renderScan;
    AddKernel addLanes;

    static int stride (int lanes) { return lanes <= 4 ? 4 : 8; }

    // One oscillator on a prepared cycle with its four sub-samples in the lanes; out[j] is the sum of the four.
    // Returns the advanced phase.
    static float renderOneOscillator (const float* frame, float phase, float increment, float* out, int numSamples);

    // One scanning oscillator reading the table itself; moves scanPosition on and returns the advanced phase.
    static float renderOneScanning (const float* table, float phase, float increment, float& scanPosition,
                                    float scanStep, float* out, int numSamples);

    static void addOneLane (const float* mono, float gainL, float gainR, float* left, float* right, int numSamples);

    // Each lane's level, pan gains and drift gain.
    struct Gains
    {
        float level[8], left[8], right[8], drift[8];
    };

    // Adds the lanes of `sums` oscillator by oscillator with each oscillator's own arithmetic, so the result is
    // bit for bit that of the oscillators rendering alone.
    static void addLanesAsOscillators (const float* sums, int laneStride, int lanes, const Gains& gains, float* left,
                                       float* right, int numSamples);

    // The same for one lane, sums[laneStride * j], with gains' first lane.
    static void addLaneAsOscillator (const float* sums, int laneStride, const Gains& gains, float* left, float* right,
                                     int numSamples);

    static const OscillatorLanes& sse2();
    // The AVX2 sets, reading their sample pairs with gathers or with a load per pair. Null where the build or the
    // processor lacks AVX2.
    static const OscillatorLanes* avx2Gathers();
    static const OscillatorLanes* avx2Loads();
    // The quickest set on this processor, timed once on a short typical workload. Call it first outside the
    // audio thread (construction does).
    static const OscillatorLanes& best();
};
