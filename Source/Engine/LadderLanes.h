#pragma once

// One pass of the ladder filters' lane kernel: a row of lane values per sample, one ladder per lane. Filter.cpp
// steps it with SSE2; where the processor runs AVX2 a kernel built for it alone steps eight lanes per register,
// with the same float operations in the same order, so the output is the same bit for bit.
//
// Declarations only: the wide kernel's file is compiled with other instruction-set flags (see OscillatorLanes.h).
struct LadderLaneBlock
{
    static constexpr int width = 32; // lanes
    static constexpr int chunk = 32; // samples per pass

    alignas (32) float input[chunk][width]; // the shaped input, overwritten by the output
    alignas (32) float gain[chunk][width];  // the coefficient for the sample's cutoff
    alignas (32) float stage[4][width];
    alignas (32) float feedback[width];
    alignas (32) float outputGain[width];
};

// Steps the first `lanes` lanes (a multiple of eight) for numSamples samples.
using WideLadderKernel = void (*) (LadderLaneBlock& block, int lanes, int numSamples);

// The AVX2 kernel where the build and the processor have it, else null. Call it first outside the audio thread.
WideLadderKernel wideLadderKernel();

// The filters' input shaping for the samples [0, n) in whole registers of eight: the bound (NaN to 0), the gentle
// curve and, when driven, the soft clip, with the SSE2 form's operations. Returns the samples done; the caller
// shapes the rest.
struct InputShape
{
    float limit, driveNumerator, driveFactor, pi;
    bool driven;
};
using WideShapeKernel = int (*) (const float* input, float* shaped, int numSamples, const InputShape& shape);

// The AVX2 shaping where the build and the processor have it, else null. Call it first outside the audio thread.
WideShapeKernel wideShapeKernel();

// Each sample's cutoff tangent, tan (min (clamped cutoff, limit) pi / rate), for the samples [0, n) in whole
// registers of eight, with the SSE2 form's operations (a NaN cutoff falls to the lowest). Returns the samples
// done; the caller works out the rest.
struct TangentScale
{
    float minCutoff, maxCutoff, limit, pi, rate;
};
using WideTangentKernel = int (*) (const float* cutoffs, float* tangents, int numSamples, const TangentScale& scale);

// The AVX2 form where the build and the processor have it, else null. Call it first outside the audio thread.
WideTangentKernel wideTangentKernel();
