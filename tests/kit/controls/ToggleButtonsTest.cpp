/*
 * Tests ToggleImageButton's click handling and image painting, then
 * TarvioPanelToggleHitboxButton's hover fade and TarvioHitboxLNF's tint. Painting tests call
 * paintButton or drawButtonBackground straight into a transparent image and probe single pixels.
 * The click test instead sends raw mouse events through a desktop window's peer, so focus handling
 * runs as it would for a user. Hover timing is stepped with ManualKitClock and explicit
 * timerCallback calls.
 */
#include <gtest/gtest.h>

#include "kit/KitTestHelpers.h"
#include "TestHelpers.h"
#include "ui/kit/lookandfeel/TarvioHitboxLNF.h"
#include "ui/kit/controls/TarvioPanelToggleHitboxButton.h"
#include "ui/kit/controls/ToggleImageButton.h"

using namespace kirva::test;

namespace
{
/** The hit-box tint at full hover: ink at alpha CC (colour bytes may be off by one after premultiplication). */
void expectFullTint (juce::Colour pixel)
{
    EXPECT_EQ (pixel.getAlpha(), 0xcc);
    EXPECT_NEAR (pixel.getRed(), 0x1c, 1);
    EXPECT_NEAR (pixel.getBlue(), 0x1c, 1);
}

// Opaque image of one colour; the per-pixel colour checks below rely on it filling every pixel.
juce::Image solid (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A square image: blue top third, green middle, red bottom third. */
juce::Image stripes()
{
    juce::Image image (juce::Image::ARGB, 30, 30, false);
    image.clear ({ 0, 0, 30, 10 }, juce::Colours::blue);
    image.clear ({ 0, 10, 30, 10 }, juce::Colour (0xff00ff00));
    image.clear ({ 0, 20, 30, 10 }, juce::Colours::red);
    return image;
}

// Paints the button unhighlighted, pressed or not, into a cleared image the size of the button.
juce::Image paintButton (ToggleImageButton& button, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, false, down);
    return image;
}
} // namespace

TEST (ToggleImageButton, AClickTogglesItAndLeavesTheKeyboardFocusWhereItWas)
{
    // A window whose text field has the keyboard focus, as a dialog's name field has it.
    juce::Component window;
    juce::TextEditor field;
    ToggleImageButton button ("Mode");
    window.setBounds (0, 0, 200, 60);
    field.setBounds (10, 10, 80, 24);
    button.setBounds (120, 10, 40, 40);
    window.addAndMakeVisible (field);
    window.addAndMakeVisible (button);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // Keeps asking the window system for focus until the peer reports it, since the report can
    // arrive later.
    ASSERT_TRUE (pumpMessagesUntil ([peer]
    {
        if (! peer->isFocused())
            peer->grabFocus();

        return peer->isFocused();
    }));

    field.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&field] { return field.hasKeyboardFocus (false); }));

    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // Each event gets a time one millisecond later than the one before, starting from now.
    juce::int64 eventTime = juce::Time::currentTimeMillis();
    const auto centre = button.getBounds().getCentre().toFloat();

    auto click = [&]
    {
        // A move, a press and a release at the button's centre, sent the way the window system
        // would deliver them.
        for (const auto mods : { juce::ModifierKeys(), leftButton, juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    ++eventTime);
    };

    click();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (field.hasKeyboardFocus (false)) << "the click took the keyboard focus";

    click();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (field.hasKeyboardFocus (false));

    window.removeFromDesktop();
}

TEST (ToggleImageButton, DrawOnlyWhileDownShowsTheImageAtReducedOpacityWhenPressed)
{
    ToggleImageButton button ("Bypass");
    button.setBounds (0, 0, 20, 20);
    button.onImage = button.offImage = solid (20, 20, juce::Colours::white);
    button.drawOnlyWhileDown = true;

    // Released, drawOnlyWhileDown draws nothing; pressed, the image shows at 85 % opacity, 0.85 ×
    // 255 = 216.75, so an alpha of about 217.
    EXPECT_EQ (paintButton (button, false).getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_NEAR (paintButton (button, true).getPixelAt (10, 10).getAlpha(), juce::roundToInt (0.85f * 255.0f), 1);
}

TEST (ToggleImageButton, MissingImageFallsBackUnlessForbidden)
{
    ToggleImageButton button ("Mode");
    button.setBounds (0, 0, 20, 20);
    button.offImage = solid (20, 20, juce::Colours::red);
    button.offText = "X";
    // Toggled on with no onImage, so the painting has to fall back to offImage.
    button.setToggleState (true, juce::dontSendNotification);

    EXPECT_EQ (paintButton (button, false).getPixelAt (2, 2).getARGB(), 0xffff0000u);

    button.noImageFallback = true;
    // With noImageFallback the on state draws nothing at the probed corner.
    EXPECT_EQ (paintButton (button, false).getPixelAt (2, 2).getAlpha(), 0);

    button.setToggleState (false, juce::dontSendNotification);
    // When off, offImage is the button's own image, so the flag does not hide it.
    EXPECT_EQ (paintButton (button, false).getPixelAt (2, 2).getARGB(), 0xffff0000u);
}

TEST (ToggleImageButton, SquareImageInAWideButtonCoversItAndIsCroppedTopAndBottom)
{
    ToggleImageButton button ("Wide");
    button.setBounds (0, 0, 90, 30);
    button.offImage = stripes();

    const auto image = paintButton (button, false);
    // Scaled by 3 to 90 x 90 and centred: only the green middle band shows.
    EXPECT_EQ (image.getPixelAt (45, 1).getARGB(), 0xff00ff00u);
    EXPECT_EQ (image.getPixelAt (45, 28).getARGB(), 0xff00ff00u);
    // Horizontally the scaled image spans the full 90 pixels, so the left edge is green too.
    EXPECT_EQ (image.getPixelAt (1, 15).getARGB(), 0xff00ff00u);
}

//==============================================================================
TEST (TarvioPanelToggleHitboxButton, TintFadesInOver150MillisecondsAndOut)
{
    ManualKitClock clock;
    TarvioPanelToggleHitboxButton button;
    TarvioHitboxLNF lnf;
    // The look-and-feel is declared after the button and so destroyed first; the test clears it
    // from the button before either goes.
    button.setLookAndFeel (&lnf);
    button.setBounds (0, 0, 100, 40);

    auto centre = [&]
    {
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        juce::Graphics g (image);
        lnf.drawButtonBackground (g, button, juce::Colours::transparentBlack, false, false);
        return image.getPixelAt (50, 20);
    };

    EXPECT_EQ (centre().getAlpha(), 0) << "no tint at rest";

    // Entry starts the fade; 75 ms of the 150 ms puts hover at exactly 0.5.
    button.mouseEnter (mouseEventAt (button, { 50, 20 }));
    clock.advance (75.0);
    button.timerCallback();
    EXPECT_NEAR (button.hoverAmount, 0.5f, 1.0e-5f);
    clock.advance (75.0);
    button.timerCallback();
    EXPECT_EQ (button.hoverAmount, 1.0f);
    // Once full, the timer stops, so no more ticks are spent while hovering.
    EXPECT_FALSE (button.isTimerRunning());
    expectFullTint (centre());

    // A press after a finished fade-in does not change the tint.
    button.mouseDown (mouseEventAt (button, { 50, 20 }, leftButton, { 50, 20 }));
    clock.advance (16.0);
    button.timerCallback();
    EXPECT_EQ (button.hoverAmount, 1.0f);
    button.mouseUp (mouseEventAt (button, { 50, 20 }, leftButton, { 50, 20 }));

    // The exit point lies outside the 100-pixel-wide button; 150 ms later the tint is gone.
    button.mouseExit (mouseEventAt (button, { 150, 20 }));
    clock.advance (150.0);
    button.timerCallback();
    EXPECT_EQ (button.hoverAmount, 0.0f);
    EXPECT_EQ (centre().getAlpha(), 0);

    button.setLookAndFeel (nullptr);
}

TEST (TarvioHitboxLNF, OtherButtonsTintOnlyWhileHighlighted)
{
    TarvioHitboxLNF lnf;
    juce::TextButton other;
    other.setBounds (0, 0, 40, 40);

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // Not highlighted: no tint, and the red passed in as the background colour is not drawn at
        // the centre either.
        lnf.drawButtonBackground (g, other, juce::Colours::red, false, false);
    }
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);
    {
        juce::Graphics g (image);
        lnf.drawButtonBackground (g, other, juce::Colours::red, true, false);
    }
    expectFullTint (image.getPixelAt (20, 20));
}
