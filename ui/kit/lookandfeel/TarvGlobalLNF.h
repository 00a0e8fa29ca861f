#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The base of the kit's shared look-and-feels: the framework's dark V4 scheme whose fonts
    resolve to the embedded typefaces.
*/
class TarvGlobalLNF : public juce::LookAndFeel_V4
{
public:
    TarvGlobalLNF() = default;

    /** The embedded face for the font's family, Montserrat Medium when none fits. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvGlobalLNF)
};
