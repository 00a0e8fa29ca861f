#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The interface's one text button: a flat look on grey with dark or light text, or a
    colour-fill look on a background of the owner's choice, with a 150 ms hover fade, per-corner
    rounding and a preset-display mode. The owner sets the public members before the button is
    shown, or calls the setters (which repaint). It never consumes a key.

    Component properties it reads: "role" ("shortcut"), "isPresetDisplay", "presetName",
    "presetDirty" and "menuHoverLock".
*/
class BarButton : public juce::Button,
                  public juce::Timer
{
public:
    BarButton (const juce::String& name, const juce::Font& font);
    ~BarButton() override;

    void setActive (bool shouldBeActive);

    /** Corner flags in clockwise order. */
    void setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft);

    void disableHoverRing();
    void setAutoContrastText();
    void setAccentHoverRing (bool shouldUseAccent);
    void setCustomColours (juce::Colour background, juce::Colour textColour);

    /** Fades the hover towards the target (0..1) over 150 ms. */
    void setHoverTarget (float target);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override     { return false; }
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void timerCallback() override;

    //==============================================================================
    /** Perceived brightness above 0.65. */
    static bool isBright (juce::Colour colour) noexcept;

    /** The colour the button is filled with now. */
    juce::Colour getFillColour() const;

    /** The colour of its text now. */
    juce::Colour getTextColour() const;

    /** The text a preset display shows for its name and dirty marker, e.g. " Default *". */
    juce::String getPresetDisplayText() const;

    //==============================================================================
    std::function<void (const juce::MouseEvent&)> onRightClick;
    juce::Font font;
    bool active = false;
    bool lightText = false;
    float cornerRadius = 12.0f;
    bool curveTopLeft = true, curveTopRight = true, curveBottomRight = true, curveBottomLeft = true;
    bool colourFill = false;
    bool accentHover = false;
    bool useCustomColours = false;
    juce::Colour customBackground { 0x00000000 };
    juce::Colour customText { 0x00000000 };
    bool accentHoverRing = false;
    bool autoContrastText = false;
    bool rightClickPending = false;
    bool hoverFill = false;
    bool hoverRing = true;
    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;
    int textJustification = juce::Justification::centred;
    int textMargin = 0;

    static constexpr int hoverFadeMs = 150;

private:
    juce::Path makeShape (juce::Rectangle<float> area, float radius) const;
    bool isShortcutCase() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};

/** Width of the text in the button's font as one line, white space included, rounded up. */
int measureTextWidth (const BarButton& button, const juce::String& text);

/** The text, or its longest prefix plus "..." that fits the width. */
juce::String fitTextWithEllipsis (const BarButton& button, const juce::String& text, int maxWidth);
