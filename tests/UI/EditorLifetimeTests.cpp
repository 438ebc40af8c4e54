#include "UI/EditorFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// Hosts open and close the window many times over one processor's life. Anything an editor left registered on
// the processor (a parameter listener, an attachment, a timer) would be called on a dead component below.
using EditorLifetimeTests = EditorFixture;

TEST_F (EditorLifetimeTests, FiftyOpeningsLeaveNothingBehindThatParameterChangesCouldReach)
{
    for (int i = 0; i < 50; ++i)
    {
        openEditor();
        if (i % 10 == 0)
            ui_test::waitForTimers();
    }
    closeEditor();

    juce::Random random (7);
    for (int round = 0; round < 3; ++round)
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        ui_test::waitForTimers();
    }

    // A new window still follows the parameters it shows.
    openEditor();
    setParam ("master_volume", 0.3f);
    ui_test::waitUntil ([this] {
        return std::abs (dynamic_cast<juce::Slider&> (byId ("master_volume")).getValue() - 0.3) <= 1.0e-6;
    });
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (byId ("master_volume")).getValue(), 0.3, 1.0e-6);
}

TEST_F (EditorLifetimeTests, AutomationFromTheAudioThreadWhileTheWindowOpensAndClosesIsSafe)
{
    std::atomic<bool> running { true };
    std::thread automation ([this, &running] {
        juce::Random random (11);
        const auto& parameters = processor.getParameters();
        while (running.load())
        {
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });
    for (int i = 0; i < 10; ++i)
    {
        openEditor();
        ui_test::waitForTimers();
    }
    running.store (false);
    automation.join();
    closeEditor();
    ui_test::waitForTimers();
    SUCCEED();
}
