#include "SineModulation.h"

#include <algorithm>
#include <cmath>

float SineModulation::at (double phase) noexcept
{
    const double argument = frequency * phase;
    // Covers the rounding of the difference and of both evaluations of the sine.
    const double slack = 1.0e-12 + std::abs (argument) * 1.0e-15;
    if (std::abs (argument - heldArgument) + slack <= heldRadius)
        return held;

    const double sine = std::sin (argument);
    held = valueFor (sine);
    heldArgument = argument;
    heldRadius = safeRadius (sine, allpass.readDistanceFor (held));
    return held;
}

// Half the estimated way to the next step of the read distance, confirmed at both ends by the allpass's own
// arithmetic; zero where no radius is confirmed, so the next sample evaluates again.
double SineModulation::safeRadius (double sine, int distance) const noexcept
{
    const double unitsPerSine = 0.5 * 0.0005 * allpass.getSampleRate(); // read-distance samples per unit of sine
    const double exact = allpass.getSampleRate() * (static_cast<double> (allpass.getDelaySeconds()) - valueFor (sine));
    const double toStep = std::min (distance - exact, exact - (distance - 1));
    double radius = 0.5 * std::max (toStep, 0.0) / unitsPerSine;

    for (int attempt = 0; attempt < 3 && radius > 0.0; ++attempt, radius *= 0.25)
        if (allpass.readDistanceFor (valueFor (sine - radius)) == distance
            && allpass.readDistanceFor (valueFor (sine + radius)) == distance)
            return radius;
    return 0.0;
}
