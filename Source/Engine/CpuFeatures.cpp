#include "CpuFeatures.h"

namespace cpu_features
{
bool runsAvx2()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The compiler's check also asks the system whether it saves the wide registers.
    static const bool avx2 = __builtin_cpu_supports ("avx2") != 0;
    return avx2;
#else
    return false;
#endif
}
} // namespace cpu_features
