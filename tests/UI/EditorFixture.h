#pragma once

// The editor bench: a processor with its editor, driven as a user drives it. Clicks, drags, hovers and key
// presses enter through the window's peer, the way the operating system's events do, so mouse listeners,
// focus and the component tree all take part; this needs an X display (the suite runs under xvfb-run).
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "UI/EditorDialogs.h"
#include "common/XDisplaySupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace juce
{
// The framework's own message dispatch on Linux, as its plug-in wrappers call it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ui_test
{
// Delivers every message in the queue now and those they post in turn (a posted click, a callAsync, an async
// update). Messages posted on this thread are in the queue at once, so this waits for nothing.
inline void dispatchQueuedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

// Runs the message loop for the given time. A time is no signal that anything happened: new code waits with
// waitUntil for what it checks, or with waitForTimers for the timers.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    do
    {
        dispatchQueuedMessages();
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

// Runs the message loop until the condition holds or the deadline passes; true when it holds. The deadline is
// generous: a busy machine only makes the wait longer, never the test red.
inline bool waitUntil (const std::function<bool()>& condition, int deadlineMilliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMilliseconds;
    for (;;)
    {
        dispatchQueuedMessages();
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
        {
            std::fprintf (stderr, "waitUntil: the condition did not hold within %d ms\n", deadlineMilliseconds);
            return false;
        }
        juce::Thread::sleep (1);
    }
}

// Runs work on a thread of its own, as a host's audio thread runs processBlock, while this (the message) thread
// runs the message loop, so timers and repaints go on beside it as in a host. Returns once the work is done.
inline void runOnAudioThread (const std::function<void()>& work)
{
    std::atomic<bool> finished { false };
    std::thread audio ([&] {
        work();
        finished.store (true);
    });
    EXPECT_TRUE (waitUntil ([&] { return finished.load(); }, 120000));
    audio.join();
}

// Runs the message loop until every timer running now, of a period up to `slowestPeriodMilliseconds`, has fired
// at least `times` more times: the signal that the panels' timers (all 30 Hz) have looked at what a test changed, for
// checks that something does not happen. The framework calls due timers in the order they fall due, so a probe
// started now with a period no shorter than theirs falls due after each of them has; its second call comes
// after their first, and so on.
// Runs the message loop until everything posted before this call has been delivered (a menu tells its listeners
// so): the sign that work a key or a click set going has run, for tests that check it changed nothing.
inline bool deliverPostedMessages()
{
    auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    return waitUntil ([arrived] { return *arrived; });
}

inline bool waitForTimers (int times = 1, int slowestPeriodMilliseconds = 40)
{
    struct Probe : juce::Timer
    {
        void timerCallback() override { ++calls; }
        int calls = 0;
    } probe;
    probe.startTimer (slowestPeriodMilliseconds);
    return waitUntil ([&probe, times] { return probe.calls > times; }, 10000 + times * slowestPeriodMilliseconds);
}

// Every timer has fired once more. Kept for tests written with it; new code waits with waitUntil for what it
// checks, or with waitForTimers.
inline void tick() { waitForTimers(); }

// Button::triggerClick only posts the click; this delivers it.
inline void trigger (juce::Button& button)
{
    button.triggerClick();
    deliverPostedMessages();
}

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

// Colours within a few steps per channel: anti-aliasing and gradients move the last bits.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Where snapshots go: $OSTREL_SNAPSHOT_DIR, else build/ui-snapshots beside the test binary's build folder.
inline juce::File snapshotFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("OSTREL_SNAPSHOT_DIR", {});
    if (fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("ui-snapshots");
}

inline bool writePng (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = snapshotFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

inline void forEachDescendant (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : root.getChildren())
    {
        visit (*child);
        forEachDescendant (*child, visit);
    }
}

template <typename ComponentType>
ComponentType* findFirst (juce::Component& root, const std::function<bool (ComponentType&)>& matches = {})
{
    ComponentType* found = nullptr;
    forEachDescendant (root, [&] (juce::Component& c) {
        if (found == nullptr)
            if (auto* typed = dynamic_cast<ComponentType*> (&c))
                if (! matches || matches (*typed))
                    found = typed;
    });
    return found;
}

inline juce::Component* findById (juce::Component& root, const juce::String& componentId)
{
    return findFirst<juce::Component> (root, [&] (juce::Component& c) { return c.getComponentID() == componentId; });
}

inline juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    return findFirst<juce::Button> (root, [&] (juce::Button& b) { return b.getButtonText() == text; });
}

// A component's bounds in the coordinates of an ancestor (the editor, usually).
inline juce::Rectangle<int> boundsIn (const juce::Component& ancestor, const juce::Component& component)
{
    return ancestor.getLocalArea (&component, component.getLocalBounds());
}

// A click through a window's own peer (a dialog's, say), as the user meets it; `keys` held down (Ctrl, Shift).
inline void clickInWindow (juce::Component& window, juce::Component& target, juce::ModifierKeys keys = {})
{
    const auto where = boundsIn (window, target).getCentre().toFloat();
    auto& peer = *window.getPeer();
    // The platform's layer records the keys and buttons held before it passes an event on; menus and lists read them.
    const auto before = juce::ModifierKeys::currentModifiers;
    for (const auto buttons : { keys, keys.withFlags (juce::ModifierKeys::leftButtonModifier), keys })
    {
        juce::ModifierKeys::currentModifiers = before.withoutMouseButtons().withFlags (buttons.getRawFlags());
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttons,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }
    juce::ModifierKeys::currentModifiers = before;
}

// Catches every chooser and message box the editor opens while it lives, for the test to read and answer.
class DialogCatcher
{
public:
    struct Chooser
    {
        EditorDialogs::ChooserRequest request;
        EditorDialogs::ChooserResult answer;
    };

    DialogCatcher()
    {
        EditorDialogs::chooserHook = [this] (const EditorDialogs::ChooserRequest& request,
                                             EditorDialogs::ChooserResult answer) {
            choosers.push_back ({ request, std::move (answer) });
        };
        EditorDialogs::messageHook = [this] (const juce::String& title, const juce::String& text) {
            messages.emplace_back (title, text);
        };
        EditorDialogs::questionHook = [this] (const EditorDialogs::Question& question, EditorDialogs::Answer answer) {
            questions.push_back ({ question, std::move (answer) });
        };
    }

    ~DialogCatcher()
    {
        EditorDialogs::chooserHook = nullptr;
        EditorDialogs::messageHook = nullptr;
        EditorDialogs::questionHook = nullptr;
    }

    struct Asked
    {
        EditorDialogs::Question question;
        EditorDialogs::Answer answer;
    };

    // Answers the newest question with its first button (true) or its second.
    void answerQuestion (bool firstButton)
    {
        ASSERT_FALSE (questions.empty()) << "no question was asked";
        auto pending = std::move (questions.back().answer);
        ASSERT_TRUE (pending != nullptr) << "the question was already answered";
        pending (firstButton);
    }

    // Answers the newest chooser with these items (none: cancelled).
    void answer (const juce::Array<juce::File>& chosen)
    {
        ASSERT_FALSE (choosers.empty()) << "no chooser was opened";
        auto pending = std::move (choosers.back().answer);
        ASSERT_TRUE (pending != nullptr) << "the chooser was already answered";
        pending (chosen);
    }

    std::vector<Chooser> choosers;
    std::vector<std::pair<juce::String, juce::String>> messages;
    std::vector<Asked> questions;

    JUCE_DECLARE_NON_COPYABLE (DialogCatcher)
};

// Mouse and keys through a window's peer; `where` is in the window component's coordinates.
class Desktop
{
public:
    // A component that is not yet in a window gets a bare one of its own.
    explicit Desktop (juce::Component& window) : windowComponent (window)
    {
        if (window.getPeer() == nullptr)
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        // The server maps the window when it gets to it; until then it cannot take the keys. Any question on the
        // framework's own connection (here: who has the focus) also sends the requests it holds back, the map
        // among them.
        auto* peer = window.getPeer();
        const auto handle = reinterpret_cast<unsigned long> (peer->getNativeHandle());
        waitUntil ([peer, handle] {
            static_cast<void> (peer->isFocused());
            return isViewableOnServer (handle);
        });
        // What the window would paint at its next frame, painted now: it has been drawn once, as the user sees it.
        window.getPeer()->performAnyPendingRepaintsNow();
    }

    // The window may have been deleted while on screen, as a host deletes an editor.
    ~Desktop()
    {
        if (stillThere != nullptr && windowComponent.isOnDesktop())
            windowComponent.removeFromDesktop();
    }

    juce::ComponentPeer& peer() const { return *windowComponent.getPeer(); }

    void move (juce::Point<int> where) { send (where, {}); }
    void press (juce::Point<int> where, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier) { send (where, buttons); }
    void release (juce::Point<int> where) { send (where, {}); }

    void click (juce::Point<int> where, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        move (where);
        press (where, buttons);
        release (where);
        deliverPostedMessages();
    }

    void click (juce::Component& component) { click (boundsIn (windowComponent, component).getCentre()); }

    // A vertical drag from `from`, `pixels` upwards (negative: downwards), in a few steps.
    void dragUp (juce::Point<int> from, int pixels)
    {
        move (from);
        press (from);
        for (int step = 1; step <= 4; ++step)
            press (from.translated (0, -pixels * step / 4));
        release (from.translated (0, -pixels));
        deliverPostedMessages();
    }

    void wheel (juce::Point<int> where, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer (where), now(), details);
        deliverPostedMessages();
    }

    // Delivered to whichever component has the keyboard focus, as a real key press is.
    bool key (const juce::KeyPress& keyPress) { return peer().handleKeyPress (keyPress); }

private:
    static juce::int64 now() { return juce::Time::currentTimeMillis(); }

    void send (juce::Point<int> where, juce::ModifierKeys buttons)
    {
        const auto onScreen = windowComponent.localPointToGlobal (where);
        movePointerTo (onScreen.x, onScreen.y);
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer (where), buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 now());
    }

    juce::Point<float> inPeer (juce::Point<int> where) const
    {
        return peer().getComponent().getLocalPoint (&windowComponent, where).toFloat();
    }

    juce::Component& windowComponent;
    juce::Component::SafePointer<juce::Component> stillThere { &windowComponent };
};
} // namespace ui_test

// A processor with an editor that a test opens and closes; the processor outlives every editor, as in a host.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override { openEditor(); }
    void TearDown() override { closeEditor(); }

    OstrelWaveAudioProcessorEditor& openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<OstrelWaveAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        return *editor;
    }

    void closeEditor()
    {
        desktop.reset();
        topLevelWindow.reset();
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    // Deletes the editor as a host does: while it is on the screen, whatever has the keys and whatever is open.
    void deleteEditorWhileShowing()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Puts the editor in a window of its own, so mouse and keys reach it. Needs an X display.
    ui_test::Desktop& showOnDesktop()
    {
        if (desktop == nullptr)
        {
            EXPECT_TRUE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
                << "the editor tests need an X display: run them under xvfb-run";
            desktop = std::make_unique<ui_test::Desktop> (*editor);
        }
        return *desktop;
    }

    // The editor in a document window of its own, as the standalone app shows it: a top-level window the X
    // server manages like any other, not a temporary one. Without a window manager the server alone then decides
    // which window gets the keys.
    ui_test::Desktop& showInTopLevelWindow()
    {
        if (desktop == nullptr)
        {
            topLevelWindow = std::make_unique<juce::DocumentWindow> ("Ostrel Wave", juce::Colours::black,
                                                                     juce::DocumentWindow::closeButton);
            topLevelWindow->setContentNonOwned (editor.get(), true);
            topLevelWindow->setTopLeftPosition (40, 40);
            topLevelWindow->setVisible (true);
            desktop = std::make_unique<ui_test::Desktop> (*editor);
        }
        return *desktop;
    }

    juce::Component& byId (const juce::String& componentId)
    {
        auto* found = ui_test::findById (*editor, componentId);
        EXPECT_NE (found, nullptr) << componentId;
        return found != nullptr ? *found : static_cast<juce::Component&> (*editor);
    }

    juce::Button& button (const juce::String& text)
    {
        auto* found = ui_test::findButton (*editor, text);
        EXPECT_NE (found, nullptr) << text;
        static juce::TextButton missing;
        return found != nullptr ? *found : missing;
    }

    void setParam (const juce::String& id, float realValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    float param (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    juce::Image snapshot() { return ui_test::snapshot (*editor); }

    OstrelWaveAudioProcessor processor;
    std::unique_ptr<OstrelWaveAudioProcessorEditor> editor;
    std::unique_ptr<ui_test::Desktop> desktop;
    std::unique_ptr<juce::DocumentWindow> topLevelWindow;
};
