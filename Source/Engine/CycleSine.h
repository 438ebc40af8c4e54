#pragma once

// sin (2 pi phase) for runs of phases, four lanes at a time: the sub oscillator asks for one per sample on every
// voice, which a library call per sample made one of the engine's dearer steps.
namespace cycle_sine
{
// Replaces each phase (0..1) in values[0, count) by sin (6.2831855f * phase). The argument is rounded to float
// exactly as that expression rounds it; its sine is within one and a half float steps of the exact value (a library
// sine is within one). `values` must have room for count rounded up to a multiple of four.
void sinesOfPhasesInPlace (float* values, int count) noexcept;
} // namespace cycle_sine
