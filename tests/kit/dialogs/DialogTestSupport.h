#pragma once

#include "TestHelpers.h"
#include "ui/kit/dialogs/DialogHostOwner.h"
#include "ui/kit/dialogs/EmbeddedDialogHost.h"

#include <cstdlib>

/** A stand-in editor for the dialog layer's tests, and ways to drive it like a user. */
namespace kirva::test::dialogs
{
//==============================================================================
/**
    A window that owns dialog hosts the way the editor does: it keeps the list, removes a
    finished host, restores the stacking order by putting the current host on top with the
    keyboard focus, and counts the keys that reach it (the editor's shortcuts would).
*/
class FakeDialogOwner : public juce::Component,
                        public TarvDialog::DialogHostOwner
{
public:
    FakeDialogOwner()
    {
        setSize (512, 528);
    }

    ~FakeDialogOwner() override
    {
        for (auto& host : dialogHosts)
        {
            host->setLookAndFeel (nullptr);
            removeChildComponent (host.get());
        }

        dialogHosts.clear();
    }

    /** Puts the window on the (Xvfb) desktop and lets the window system make it the focused
        window. (The window's own component takes no focus, so the window system's late focus
        report cannot take the focus away from a dialog: the dialog layer alone moves it.)
    */
    void showOnDesktop()
    {
        setVisible (true);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        toFront (false);

        pumpMessagesUntil ([this]
        {
            if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
                peer->grabFocus();

            return getPeer() != nullptr && getPeer()->isFocused();
        });

        pumpMessagesFor (50);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff6a6f58));
        g.setColour (juce::Colour (0xffd8d2c0));
        g.fillEllipse (getLocalBounds().reduced (90).toFloat());
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keysReachingOwner.add (key);
        return true;
    }

    //==============================================================================
    juce::Component& getDialogParentComponent() override                                    { return *this; }
    std::vector<std::unique_ptr<TarvDialog::EmbeddedDialogHost>>& getDialogHosts() override   { return dialogHosts; }
    void setCurrentDialogHost (juce::Component* host) override                              { currentDialogHost = host; }
    std::atomic<int>& getOpenDialogCount() override                                         { return openDialogCount; }
    void closePresetCallout() override                                                      { ++presetCalloutCloses; }

    void updateZOrder() override
    {
        ++zOrderUpdates;

        if (auto* host = currentDialogHost.getComponent())
        {
            host->setBounds (getLocalBounds());
            host->toFront (true);
            host->grabKeyboardFocus();
        }
    }

    void removeDialogHost (juce::Component* host) override
    {
        const auto found = std::find_if (dialogHosts.begin(), dialogHosts.end(),
                                         [host] (const auto& h) { return h.get() == host; });

        if (host == nullptr || found == dialogHosts.end())
            return;

        host->setLookAndFeel (nullptr);
        removeChildComponent (host);
        dialogHosts.erase (found);

        const auto previous = openDialogCount.fetch_sub (1);

        if (previous <= 1)
            openDialogCount = 0;

        currentDialogHost = dialogHosts.empty() ? nullptr : dialogHosts.back().get();
        updateZOrder();
    }

    TarvDialog::EmbeddedDialogHost* currentHost() const
    {
        return dynamic_cast<TarvDialog::EmbeddedDialogHost*> (currentDialogHost.getComponent());
    }

    //==============================================================================
    /** A key press as the window system delivers it; returns whether something used it. */
    bool pressKey (const juce::KeyPress& key)
    {
        auto* peer = getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    /** A left click (press and release) at a point in the window's coordinates. */
    void click (juce::Point<int> position)
    {
        sendMouse (position, {});
        sendMouse (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        sendMouse (position, {});
    }

    void moveMouse (juce::Point<int> position)     { sendMouse (position, {}); }

    /** The centre of a component inside the window, in the window's coordinates. */
    juce::Point<int> centreOf (juce::Component& component) const
    {
        return getLocalPoint (&component, component.getLocalBounds().getCentre());
    }

    //==============================================================================
    std::vector<std::unique_ptr<TarvDialog::EmbeddedDialogHost>> dialogHosts;
    juce::Component::SafePointer<juce::Component> currentDialogHost;
    std::atomic<int> openDialogCount { 0 };
    int presetCalloutCloses = 0;
    int zOrderUpdates = 0;
    juce::Array<juce::KeyPress> keysReachingOwner;

private:
    void sendMouse (juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        if (auto* peer = getPeer())
        {
            eventTime = juce::jmax (eventTime + 1, juce::Time::currentTimeMillis());
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), modifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    eventTime);
        }
    }

    juce::int64 eventTime = 0;
};

//==============================================================================
/** Collects the results a dialog delivers. */
struct ResultLog
{
    juce::Array<int> results;
    juce::StringArray texts;
};

using kirva::test::saveScreenshotIfRequested;
} // namespace kirva::test::dialogs
