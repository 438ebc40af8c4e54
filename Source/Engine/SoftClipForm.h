#pragma once

// The voice's output curve for one register of samples, written once for every register width: below the knee a
// sample passes, above it it bends towards knee + 1. Each file that includes it instantiates it for its own
// instruction set inside an unnamed namespace, so no copy is shared between files built for different
// processors. Ops gives the width's set, magnitude, withSignOf (a magnitude given x's sign), lessOrEqual and
// select (mask ? a : b).
// out[i] += the curve of signal[i] gain[i] for the samples [0, n) in whole wide registers; returns the samples
// done, the caller takes the rest.
using WideSoftClipKernel = int (*) (const float* signal, const float* gain, float* out, int n, float knee) noexcept;

// The AVX2 form where the build and the processor have it, else null. Call it first outside the audio thread.
WideSoftClipKernel wideSoftClipKernel();

namespace
{
template <typename Ops, typename Floats>
inline Floats softClipForm (Floats x, float knee)
{
    const Floats k = Ops::set (knee);
    const Floats magnitude = Ops::magnitude (x);
    const Floats excess = magnitude - k;
    const Floats bent = Ops::withSignOf (k + excess / (excess + Ops::set (1.0f)), x);
    return Ops::select (Ops::lessOrEqual (magnitude, k), x, bent);
}
} // namespace
