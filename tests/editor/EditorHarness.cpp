/*
 * Drives the editor with mouse events sent through its window's peer, so the framework's own
 * hit-testing and dispatch run as they would with a real mouse. Every public call ends in
 * sendMouse, which stamps a rising event time and sets the global modifier state before passing
 * the event on. Press, drag and release differ only in the button flags carried by the modifiers.
 * The editor needs a desktop window first, because without a peer every event is dropped.
 */
#include "EditorHarness.h"

namespace kirva::test
{
void EditorHarness::sendMouse (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    // An editor that was never added to the desktop has no peer, so the event is dropped without
    // effect.
    auto* peer = editor != nullptr ? editor->getPeer() : nullptr;

    if (peer == nullptr)
        return;

    // Event times only need to move forward; the framework measures double clicks with them.
    eventTime = juce::jmax (eventTime + 1, juce::Time::currentTimeMillis());

    // The framework takes the keys of an event from the global state, as the window system set it.
    juce::ModifierKeys::currentModifiers = modifiers;

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            eventTime);
}

void EditorHarness::mouseMove (juce::Point<int> position, juce::ModifierKeys keys)
{
    sendMouse (position, keys.withoutMouseButtons());
}

void EditorHarness::mousePress (juce::Point<int> position, juce::ModifierKeys keys, bool rightButton)
{
    // The move comes first so that the press arrives at a position the framework already tracks.
    mouseMove (position, keys);
    const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    // The framework tells a press from a drag by whether a button was already down in the previous
    // event; the flags are the same.
    sendMouse (position, keys.withoutMouseButtons().withFlags (button));
}

void EditorHarness::mouseDrag (juce::Point<int> position, juce::ModifierKeys keys, bool rightButton)
{
    const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    sendMouse (position, keys.withoutMouseButtons().withFlags (button));
}

void EditorHarness::mouseRelease (juce::Point<int> position, juce::ModifierKeys keys)
{
    // With no button flags set, this event ends the press or drag that came before it.
    sendMouse (position, keys.withoutMouseButtons());
}

void EditorHarness::click (juce::Point<int> position, juce::ModifierKeys keys, bool rightButton)
{
    mousePress (position, keys, rightButton);
    mouseRelease (position, keys);
}

juce::Point<int> EditorHarness::centreOf (juce::Component& component) const
{
    // This needs an open editor; the component's centre is converted from its own coordinates into
    // the editor's.
    return editor->getLocalPoint (&component, component.getLocalBounds().getCentre());
}
} // namespace kirva::test
