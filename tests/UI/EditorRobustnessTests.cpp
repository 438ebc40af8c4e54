#include "UI/EditorFixture.h"

#include <cmath>
#include <limits>

// A host may automate anything to anything. Values that are not numbers reach every panel through its
// attachments and raw values; the window must settle, keep drawing, and recover once the values are sane again.
using EditorRobustnessTests = EditorFixture;

TEST_F (EditorRobustnessTests, NonNumbersFromTheHostNeitherHangNorBreakTheWindow)
{
    showOnDesktop();
    const float unusable[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };
    for (float value : unusable)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (value);
        ui_test::waitForTimers();
        const auto image = snapshot();
        EXPECT_EQ (image.getWidth(), 1280);
    }

    setParam ("master_volume", 0.4f);
    ui_test::waitUntil ([this] {
        return std::abs (dynamic_cast<juce::Slider&> (byId ("master_volume")).getValue() - 0.4) <= 1.0e-6;
    });
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (byId ("master_volume")).getValue(), 0.4, 1.0e-6);
    ui_test::writePng (snapshot(), "editor-after-non-numbers.png");
}
