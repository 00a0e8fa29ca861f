#pragma once

#include "TestHelpers.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "ui/editor/VelkasKirvaAudioProcessorEditor.h"

#include <memory>

namespace kirva::test
{
//==============================================================================
/**
    A processor in a temporary home with its real editor on the (Xvfb) desktop, the way a host
    shows it. Tests drive it with mouse and key events and read the widgets directly.
*/
class EditorHarness
{
public:
    EditorHarness()
    {
        processor = std::make_unique<VelkasKirvaAudioProcessor>();
    }

    ~EditorHarness()
    {
        closeEditor();
        processor.reset();
    }

    /** Creates the editor for the processor and puts it on screen, as a host does. */
    VelkasKirvaAudioProcessorEditor& openEditor (bool onDesktop = true)
    {
        closeEditor();
        editor = std::make_unique<VelkasKirvaAudioProcessorEditor> (*processor);

        if (onDesktop)
        {
            editor->setVisible (true);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            pumpMessagesFor (20);
        }

        return *editor;
    }

    void closeEditor()
    {
        editor.reset();
    }

    juce::RangedAudioParameter& parameter (const char* parameterId)
    {
        auto* p = processor->parameters.getParameter (parameterId);
        jassert (p != nullptr);
        return *p;
    }

    /** Real mouse events through the editor's window (the framework's own dispatch, so mouse
        listeners, click counts and drags behave as with a real mouse). Positions are in the
        editor's coordinates; the modifiers name the buttons held and the keys.
    */
    void mouseMove (juce::Point<int> position, juce::ModifierKeys keys = {});
    void mousePress (juce::Point<int> position, juce::ModifierKeys keys = {}, bool rightButton = false);
    void mouseDrag (juce::Point<int> position, juce::ModifierKeys keys = {}, bool rightButton = false);
    void mouseRelease (juce::Point<int> position, juce::ModifierKeys keys = {});
    void click (juce::Point<int> position, juce::ModifierKeys keys = {}, bool rightButton = false);

    /** The centre of a component, in the editor's coordinates. */
    juce::Point<int> centreOf (juce::Component& component) const;

private:
    void sendMouse (juce::Point<int> position, juce::ModifierKeys modifiers);
    juce::int64 eventTime = 0;

public:
    TemporaryHome home;
    std::unique_ptr<VelkasKirvaAudioProcessor> processor;
    std::unique_ptr<VelkasKirvaAudioProcessorEditor> editor;
};

/** Counts the host gestures of one processor's parameters. */
class GestureCounter  : public juce::AudioProcessorListener
{
public:
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)    { processor.addListener (this); }
    ~GestureCounter() override                                            { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override   { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override     { ++ended; }

    std::atomic<int> begun { 0 }, ended { 0 };

private:
    juce::AudioProcessor& processor;
};
} // namespace kirva::test
