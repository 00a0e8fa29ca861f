#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A toggle drawn from one image per state, scaled to cover the button and centred, with an
    optional text over it (the mode switch and the bypass footswitch).
*/
class ToggleImageButton : public juce::Button
{
public:
    explicit ToggleImageButton (const juce::String& name);
    ~ToggleImageButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image onImage;
    juce::Image offImage;
    juce::String onText;
    juce::String offText;
    bool drawOnlyWhileDown = false;   ///< draw nothing unless the button is held down
    bool noImageFallback = false;     ///< a state without an image draws nothing

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleImageButton)
};
