/*
 * Draws a button that toggles itself on click as the image for its current state, scaled to fill
 * its bounds and centred, with an optional white caption in a font shared by all instances.
 */
#include "ui/kit/controls/ToggleImageButton.h"
#include "ui/kit/text/Fonts.h"

namespace
{
const juce::Font& getToggleTextFont()
{
    // Built once, on the first call, and shared by every button afterwards.
    static const juce::Font font = makeRegularFont (12.0f);
    return font;
}
} // namespace

ToggleImageButton::ToggleImageButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

ToggleImageButton::~ToggleImageButton()
{
    onText = {};
    offText = {};
    onImage = {};
    offImage = {};
}

void ToggleImageButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (drawOnlyWhileDown && ! shouldDrawButtonAsDown)
        return;

    const auto on = getToggleState();
    auto* image = on ? &onImage : &offImage;

    // A state without an image borrows the other state's image unless noImageFallback is set; if
    // neither image exists, nothing is drawn.
    if (! image->isValid())
    {
        if (noImageFallback)
            return;

        image = on ? &offImage : &onImage;

        if (! image->isValid())
            return;
    }

    const auto bounds = getLocalBounds().toFloat();

    // A held-down button draws its image slightly dimmed.
    g.setOpacity (shouldDrawButtonAsDown ? 0.85f : 1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (*image, bounds, juce::RectanglePlacement (juce::RectanglePlacement::centred
                                                           | juce::RectanglePlacement::fillDestination));

    const auto& caption = on ? onText : offText;

    if (caption.isNotEmpty())
    {
        // Opacity is reset so the caption stays fully opaque even while the button is pressed.
        g.setOpacity (1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (getToggleTextFont());
        g.drawText (caption, bounds, juce::Justification::centred, false);
    }
}
