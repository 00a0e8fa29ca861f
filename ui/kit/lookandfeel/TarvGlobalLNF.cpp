#include "ui/kit/lookandfeel/TarvGlobalLNF.h"
#include "ui/kit/text/Fonts.h"

juce::Typeface::Ptr TarvGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = typefaceForFont (font))
        return typeface;

    if (auto typeface = getMontserratMediumTypeface())
        return typeface;

    // No embedded face could be made: the system's own keeps text visible.
    return LookAndFeel_V4::getTypefaceForFont (font);
}
