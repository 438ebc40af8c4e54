/*
 * Maps unison choice indices to voice counts; out-of-range indices give one.
 */
#include "SynthParamSnapshot.h"

int unisonChoiceToCount (int choiceIndex) noexcept
{
    static constexpr int counts[] = { 1, 2, 3, 4, 6, 8 };
    const auto index = static_cast<unsigned int> (choiceIndex);
    return index < 6u ? counts[index] : 1;
}
