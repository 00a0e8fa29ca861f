/*
 * Tests BarButton's hover fade, mouse and key handling, colour choice, hover ring, text fitting
 * and preset display text. The fixture places a 120 x 28 button in a 200 x 60 window on the
 * desktop, counts onClick calls, and steps the hover animation by advancing ManualKitClock and
 * calling timerCallback directly. The other tests set public fields such as hoverAmount,
 * colourFill and accentHover, or component properties such as "role", "menuHoverLock" and the
 * preset keys, and then read getFillColour, getTextColour, the painted pixels or the fitted text.
 */
#include <gtest/gtest.h>

#include "kit/KitTestHelpers.h"
#include "ui/kit/controls/BarButton.h"
#include "ui/kit/text/Fonts.h"
#include "ui/kit/Palette.h"

using namespace kirva::test;

namespace
{
struct BarButtonFixture : public ::testing::Test
{
    // Declared first, so the manual clock is built before the window and button and destroyed
    // after them.
    ManualKitClock clock;
    juce::Component window;
    BarButton button { "Test", makeRegularFont (14.0f) };
    int clicks = 0;

    void SetUp() override
    {
        window.setBounds (0, 0, 200, 60);
        button.setBounds (10, 10, 120, 28);
        window.addAndMakeVisible (button);
        // Put on the desktop so the button is really showing while the fade tests run.
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        button.onClick = [this] { ++clicks; };
    }

    void TearDown() override     { window.removeFromDesktop(); }

    // One animation step: moves the hand clock on, then runs the button's timer once.
    void tick (double milliseconds)
    {
        clock.advance (milliseconds);
        button.timerCallback();
    }
};
} // namespace

TEST_F (BarButtonFixture, HoverFadesLinearlyOver150Milliseconds)
{
    // The fade is linear over 150 ms: 75 ms gives 75 / 150 = 0.5, and the second 75 ms reaches 1
    // and stops the timer.
    button.setHoverTarget (1.0f);
    tick (75.0);
    EXPECT_NEAR (button.hoverAmount, 0.5f, 1.0e-5f);
    tick (75.0);
    EXPECT_EQ (button.hoverAmount, 1.0f);
    EXPECT_FALSE (button.isTimerRunning());

    // Fading down from 1: 30 ms of 150 removes 0.2, leaving 0.8.
    button.setHoverTarget (0.0f);
    tick (30.0);
    EXPECT_NEAR (button.hoverAmount, 0.8f, 1.0e-5f);

    // Hidden mid-fade: the next tick stops the timer and keeps the value.
    button.setVisible (false);
    tick (30.0);
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_NEAR (button.hoverAmount, 0.8f, 1.0e-5f);
}

TEST_F (BarButtonFixture, RightClickCallsBackOnceAndNeverClicks)
{
    int rightClicks = 0;
    button.onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };

    // A right press and release calls onRightClick once and never onClick; hoverTo stays 1 because
    // the pointer is still over the button, and rightClickPending is cleared by the release.
    button.mouseDown (mouseEventAt (button, { 20, 10 }, rightButton, { 20, 10 }));
    button.mouseUp (mouseEventAt (button, { 20, 10 }, rightButton, { 20, 10 }));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (button.hoverTo, 1.0f);
    EXPECT_FALSE (button.rightClickPending);

    // With no right-click handler, a right click still must not fall through to onClick.
    button.onRightClick = nullptr;
    button.mouseDown (mouseEventAt (button, { 20, 10 }, rightButton, { 20, 10 }));
    button.mouseUp (mouseEventAt (button, { 20, 10 }, rightButton, { 20, 10 }));
    EXPECT_EQ (clicks, 0);
}

TEST_F (BarButtonFixture, NeverConsumesAKey)
{
    // Return, space and a letter key are all passed on unconsumed, and none of them triggers a
    // click.
    for (auto key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('a') })
        EXPECT_FALSE (button.keyPressed (key));
    EXPECT_EQ (clicks, 0);
}

TEST_F (BarButtonFixture, MenuHoverLockKeepsTheHoverOnExit)
{
    // While "menuHoverLock" is true, leaving the button keeps the hover target at 1; once it is
    // false, the same exit drops the target to 0.
    button.getProperties().set ("menuHoverLock", true);
    button.setHoverTarget (1.0f);
    tick (200.0);
    button.mouseExit (mouseEventAt (button, { 300, 10 }));
    EXPECT_EQ (button.hoverTo, 1.0f);

    button.getProperties().set ("menuHoverLock", false);
    button.mouseExit (mouseEventAt (button, { 300, 10 }));
    EXPECT_EQ (button.hoverTo, 0.0f);
}

TEST (BarButton, Brightness)
{
    // The two colour comments give the brightness measure: pure green comes to 0.83 and counts as
    // bright, pure red 0.49 and the accent 0.56 do not, so the threshold lies between 0.56 and
    // 0.83.
    EXPECT_TRUE (BarButton::isBright (juce::Colours::white));
    EXPECT_TRUE (BarButton::isBright (Palette::knobFace));
    EXPECT_FALSE (BarButton::isBright (Palette::accent));       // 0.56
    EXPECT_FALSE (BarButton::isBright (Palette::surfaceLight));
    EXPECT_TRUE (BarButton::isBright (juce::Colour (0xff00ff00)));   // sqrt (0.691) = 0.83
    EXPECT_FALSE (BarButton::isBright (juce::Colour (0xffff0000)));  // sqrt (0.241) = 0.49
}

TEST (BarButton, ColourFillLookAndTheShortcutCase)
{
    BarButton button ("S", makeRegularFont (14.0f));
    button.colourFill = true;
    button.accentHover = true;
    button.setCustomColours (Palette::accent, juce::Colours::black);
    button.setAutoContrastText();
    button.hoverAmount = 1.0f;

    // With the "SHORTCUT" role a full hover shows the lighter accent fill, and the custom black
    // text wins over auto-contrast.
    button.getProperties().set ("role", "SHORTCUT");
    EXPECT_EQ (button.getFillColour(), Palette::accentLight);
    EXPECT_EQ (button.getTextColour(), juce::Colours::black) << "custom text kept despite auto-contrast";

    // Any other role fills with the plain accent, and auto-contrast picks white text on it.
    button.getProperties().set ("role", "limiter");
    EXPECT_EQ (button.getFillColour(), Palette::accent);
    EXPECT_EQ (button.getTextColour(), juce::Colours::white) << "auto-contrast on a dark fill";

    // Bright background without accent hover tints towards white; auto-contrast gives black.
    BarButton light ("L", makeRegularFont (14.0f));
    light.colourFill = true;
    light.setCustomColours (Palette::knobFace, juce::Colours::red);
    light.setAutoContrastText();
    light.hoverAmount = 0.5f;
    // A bright fill without accent hover tints towards white by hoverAmount, here half way.
    EXPECT_EQ (light.getFillColour(), Palette::knobFace.interpolatedWith (juce::Colours::white, 0.5f));
    EXPECT_EQ (light.getTextColour(), juce::Colours::black);
    // lightText forces white text even where auto-contrast would choose black.
    light.lightText = true;
    EXPECT_EQ (light.getTextColour(), juce::Colours::white);
}

TEST (BarButton, FlatLookColours)
{
    BarButton button ("F", makeRegularFont (14.0f));
    // With no custom colours the flat look fills with surfaceLight and writes in ink, switching to
    // textLight when active.
    EXPECT_EQ (button.getFillColour(), Palette::surfaceLight);
    EXPECT_EQ (button.getTextColour(), Palette::ink);
    button.setActive (true);
    EXPECT_EQ (button.getTextColour(), Palette::textLight);

    // hoverFill with hoverAmount 0 gives surfaceMid.
    button.hoverFill = true;
    button.hoverAmount = 0.0f;
    EXPECT_EQ (button.getFillColour(), Palette::surfaceMid);

    // Disabled, even a full hover keeps surfaceMid and ink, so hover has no effect.
    button.setEnabled (false);
    button.hoverAmount = 1.0f;
    EXPECT_EQ (button.getFillColour(), Palette::surfaceMid);
    EXPECT_EQ (button.getTextColour(), Palette::ink);
}

TEST (BarButton, HoverRingAndSquareCorners)
{
    BarButton button ("R", makeRegularFont (14.0f));
    button.setBounds (0, 0, 80, 24);
    // Empty text, so the sampled pixels see only the fill and the ring.
    button.setButtonText ({});
    button.setRoundedCorners (false, false, false, false);
    button.hoverAmount = 1.0f;

    auto image = paintToImage (button);
    // An opaque white pixel at x 0 shows the square-cornered ring reaching the very edge.
    EXPECT_EQ (image.getPixelAt (0, 2).getARGB(), 0xffffffffu) << "square ring at the corner";
    EXPECT_EQ (image.getPixelAt (40, 12).getARGB(), Palette::surfaceLight.getARGB());

    button.setRoundedCorners (true, true, true, true);
    button.setAccentHoverRing (true);
    image = paintToImage (button);
    // With rounded corners the same edge pixel is transparent, and the accent ring colour replaces
    // white along the top edge.
    EXPECT_EQ (image.getPixelAt (0, 2).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (40, 0).getARGB(), Palette::accent.getARGB());
}

TEST (BarButton, FitTextWithEllipsis)
{
    BarButton button ("E", makeRegularFont (14.0f));
    const juce::String text ("Classic Pedal Saturation");
    // The full text width, the reference for every fit below.
    const auto full = measureTextWidth (button, text);

    // Edge cases: exactly the full width keeps the text whole, zero width or empty text gives an
    // empty string, and a width that fits only the dots gives "..." alone.
    EXPECT_EQ (fitTextWithEllipsis (button, text, full), text);
    EXPECT_EQ (fitTextWithEllipsis (button, text, 0), juce::String());
    EXPECT_EQ (fitTextWithEllipsis (button, {}, 100), juce::String());
    EXPECT_EQ (fitTextWithEllipsis (button, text, measureTextWidth (button, "...")), "...");

    const auto cut = fitTextWithEllipsis (button, text, full / 2);
    EXPECT_TRUE (cut.endsWith ("..."));
    EXPECT_LE (measureTextWidth (button, cut), full / 2);
    const auto kept = cut.dropLastCharacters (3);
    EXPECT_TRUE (text.startsWith (kept));
    // One more character plus "..." no longer fits in half the width, proving the kept prefix is
    // the longest that does.
    EXPECT_GT (measureTextWidth (button, text.substring (0, kept.length() + 1) + "..."), full / 2) << "longest fitting prefix";

    EXPECT_EQ (measureTextWidth (button, {}), 0);
    EXPECT_GT (measureTextWidth (button, " "), 0);
}

TEST (BarButton, PresetDisplayText)
{
    BarButton button ("P", makeRegularFont (14.0f));
    button.setBounds (0, 0, 300, 28);
    button.getProperties().set ("isPresetDisplay", true);
    button.getProperties().set ("presetName", "Default");

    // The name is padded with a space on each side; a dirty preset puts "*" in place of the
    // trailing space.
    EXPECT_EQ (button.getPresetDisplayText(), " Default ");
    button.getProperties().set ("presetDirty", true);
    EXPECT_EQ (button.getPresetDisplayText(), " Default *");

    // Without a "presetName" property the button text is used instead.
    button.getProperties().remove ("presetName");
    button.setButtonText ("Fallback");
    EXPECT_EQ (button.getPresetDisplayText(), " Fallback *");

    button.getProperties().set ("presetName", "A Very Long User Preset Name That Will Not Fit");
    button.setSize (120, 28);
    const auto shown = button.getPresetDisplayText();
    // A name too long for 120 px is cut with "..." before the dirty marker, and the result must
    // measure no more than 117 px.
    EXPECT_TRUE (shown.endsWith ("... *"));
    EXPECT_LE (measureTextWidth (button, shown), 117);

    // No room at all: only the spaces and the marker remain.
    button.setSize (10, 28);
    EXPECT_EQ (button.getPresetDisplayText(), "  *");
}
