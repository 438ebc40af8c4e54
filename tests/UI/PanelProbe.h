#pragma once

// Small probes for the panel tests: a panel's own controls of one kind, and choosing a menu item the way
// the popup menu does it (so onChange and the attachments run as they do for a user).
#include "UI/EditorFixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace ui_test
{
// The panel's own controls of one kind (not the labels inside its combo boxes), in the order it added them.
template <typename ComponentType>
std::vector<ComponentType*> childrenOf (juce::Component& panel)
{
    std::vector<ComponentType*> found;
    for (auto* child : panel.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            found.push_back (typed);
    return found;
}

// The popup menus showing on the desktop: the framework names their windows "menu".
inline int openMenus()
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            ++count;
    return count;
}

inline void choose (juce::ComboBox& combo, int itemId)
{
    combo.setSelectedId (itemId, juce::sendNotificationSync);
    deliverPostedMessages();
}

// Every component below root that carries a component ID, by ID.
inline juce::StringArray componentIds (juce::Component& root)
{
    juce::StringArray ids;
    forEachDescendant (root, [&] (juce::Component& c) {
        if (c.getComponentID().isNotEmpty())
            ids.add (c.getComponentID());
    });
    return ids;
}
// Runs posted messages until none is left; false if they never stop coming (a component re-posting to itself).
// The framework may run such a chain inside one dispatch that never returns, so a watchdog ends the test process
// with a message rather than letting it hang.
inline bool drainMessages (int maxMessages = 10000)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog ([&] {
        std::unique_lock<std::mutex> lock (mutex);
        if (! finished.wait_for (lock, std::chrono::seconds (10), [&] { return done; }))
        {
            std::fputs ("the message thread spins: posted messages never stop coming\n", stderr);
            std::_Exit (1);
        }
    });

    bool drained = false;
    for (int n = 0; n < maxMessages && ! drained; ++n)
        drained = ! juce::dispatchNextMessageOnSystemQueue (true);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return drained;
}

// What a host can send: every parameter automated to a normalised NaN. True when the editor side came to rest.
inline bool automateEveryParameterToNaN (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    return drainMessages();
}
} // namespace ui_test
