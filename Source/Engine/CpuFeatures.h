#pragma once

// What the processor running this build offers beyond the x86-64 baseline, for the kernels chosen at run time.
namespace cpu_features
{
// AVX2, with the system saving the wide registers. Call it first outside the audio thread.
bool runsAvx2();
} // namespace cpu_features
