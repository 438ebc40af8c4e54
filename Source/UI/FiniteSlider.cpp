#include "FiniteSlider.h"

#include <cmath>

// Called inside every notifying setValue, the attachment's included, before the slider's listeners hear of it;
// the attachment ignores its own echo, so the default shown here never reaches the parameter.
void FiniteSlider::valueChanged()
{
    if (! std::isfinite (getValue()))
        setValue (getDoubleClickReturnValue(), juce::dontSendNotification);
}
