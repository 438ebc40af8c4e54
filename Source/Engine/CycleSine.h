#pragma once

// sin (2 pi phase) for runs of phases, four lanes at a time: the sub oscillator asks for one per sample on every
// voice, which a library call per sample made one of the engine's dearer steps.
namespace cycle_sine
{
// Replaces each phase (0..1) in values[0, count) by sin (6.2831855f * phase). The argument is rounded to float
// exactly as that expression rounds it; its sine is within one and a half float steps of the exact value (a library
// sine is within one). `values` must have room for count rounded up to a multiple of four.
void sinesOfPhasesInPlace (float* values, int count) noexcept;

// The same, eight lanes at a time where the processor runs AVX2 (the same operations, so the same values), else
// the form above. Call it first outside the audio thread.
using Kernel = void (*) (float* values, int count) noexcept;
Kernel fastest();

// pi / 2 in three parts: k x the first is exact for the quadrants reached here, so the reduced argument keeps
// its precision near the zero crossings.
constexpr float halfPi1 = 1.5703125f, halfPi2 = 4.837512969970703125e-4f, halfPi3 = 7.549789948768648e-8f;

// Minimax polynomials for sin and cos on -pi/4..pi/4 in float.
constexpr float sin1 = -1.9515295891e-4f, sin2 = 8.3321608736e-3f, sin3 = -1.6666654611e-1f;
constexpr float cos1 = 2.443315711809948e-5f, cos2 = -1.388731625493765e-3f, cos3 = 4.166664568298827e-2f;
} // namespace cycle_sine
