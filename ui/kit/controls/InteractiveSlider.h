#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's knob: a rotary slider without a text box, 500 pixels of drag for the full range
    (4000 with Shift), with an optional value-text overlay that fades out after a hold.
*/
class InteractiveSlider : public juce::Slider,
                          public juce::Timer,
                          public juce::AsyncUpdater
{
public:
    InteractiveSlider();
    ~InteractiveSlider() override;

    //==============================================================================
    /** Closes an inline value editor if one is open and shows the value text. */
    void closeValueEditor();

    /** Shows the value text at full strength (a running fade stops). */
    void showValueText();

    /** The value text's font: regular for the "black" and "white" knob types, Jost otherwise. */
    juce::Font getValueTextFont() const;

    float getValueTextAlpha() const noexcept      { return valueTextAlpha; }

    //==============================================================================
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    //==============================================================================
    int dragDistance = 500;
    int fineDragDistance = 4000;
    float valueTextHeight = 18.0f;

private:
    std::unique_ptr<juce::Label> inlineEditor;
    std::unique_ptr<juce::Label> pendingDelete;
    bool closing = false;
    bool fadeStarted = false;
    juce::int64 fadeStartMs = 0;
    float valueTextAlpha = 0.0f;
    bool editorOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
