#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws the information-panel hit-box as a rounded dark tint whose strength follows the
    button's hover (at most CC1C1C1C), and no text.
*/
class TarvioHitboxLNF : public juce::LookAndFeel_V4
{
public:
    TarvioHitboxLNF() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvioHitboxLNF)
};
