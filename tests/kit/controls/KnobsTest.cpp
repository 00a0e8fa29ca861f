/*
 * Tests knob drawing and behaviour: PhatLookAndFeel rotating and centring its knob image and
 * falling back when the image is missing, the small white vector knob look-and-feel placing its
 * dot and painting its colours, InteractiveSlider scaling drags and fading its value text, and
 * SmallKnobLabelControllerBase cross-fading a name label with a value label and formatting the
 * value text. markerKnobImage is a test picture whose red square makes the rotation visible in the
 * painted pixels. The time-based tests advance ManualKitClock and call timerCallback by hand.
 */
#include <gtest/gtest.h>

#include "kit/KitTestHelpers.h"
#include "ui/kit/controls/InteractiveSlider.h"
#include "ui/kit/lookandfeel/PhatLookAndFeel.h"
#include "ui/kit/controls/SmallKnobLabelControllerBase.h"
#include "ui/kit/lookandfeel/TarvioWhiteSmallKnobVectorLNF.h"

namespace
{
/** A 40 x 40 knob picture: grey disc, red marker at the top centre. */
juce::Image markerKnobImage()
{
    // The red square covers x 17 to 22 and y 1 to 6, centred horizontally near the top of a 40 px
    // grey disc.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::grey);
    g.fillEllipse (0.0f, 0.0f, 40.0f, 40.0f);
    g.setColour (juce::Colours::red);
    g.fillRect (17, 1, 6, 6);
    return image;
}

// A tolerant red test, since scaling and rotation blend the marker's edge pixels.
bool isRed (juce::Colour c)    { return c.getRed() > 200 && c.getGreen() < 60 && c.getAlpha() > 200; }
} // namespace

TEST (PhatLookAndFeel, LoadsTheEmbeddedKnobImages)
{
    PhatLookAndFeel lnf;
    EXPECT_TRUE (lnf.knobImage.isValid());
    EXPECT_TRUE (lnf.whiteKnobImage.isValid());
}

TEST (PhatLookAndFeel, ImageIsRotatedToTheValueAndCentredInANonSquareBox)
{
    PhatLookAndFeel lnf;
    // The test picture replaces the embedded image so the marker can be found after drawing.
    lnf.knobImage = markerKnobImage();
    juce::Slider slider;

    struct Case { float sliderPos; juce::Point<int> marker; };
    // Box 100 x 60 at (0, 0): the image is scaled to 60 and centred at (50, 30). Angle = the
    // start angle plus the position times the range; 0 points up, pi/2 to the right.
    const float start = -juce::MathConstants<float>::halfPi, end = juce::MathConstants<float>::halfPi;
    // The 40 px image is scaled by 1.5 to fill 60 px; the marker centre, 16 px above the image
    // centre, lands 24 px from (50, 30): straight up at position 0.5 (angle 0), to the right at
    // 1.0 (pi / 2) and to the left at 0.0 (-pi / 2).
    const std::vector<Case> cases { { 0.5f, { 50, 6 } }, { 1.0f, { 74, 30 } }, { 0.0f, { 26, 30 } } };

    for (const auto& c : cases)
    {
        juce::Image target (juce::Image::ARGB, 100, 60, true);
        {
            juce::Graphics g (target);
            lnf.drawRotarySlider (g, 0, 0, 100, 60, c.sliderPos, start, end, slider);
        }

        EXPECT_TRUE (isRed (target.getPixelAt (c.marker.x, c.marker.y))) << c.sliderPos;
        // The centred square spans x 20 to 80, so x 15 and x 85 stay transparent.
        EXPECT_EQ (target.getPixelAt (15, 30).getAlpha(), 0) << "outside the centred square";
        EXPECT_EQ (target.getPixelAt (85, 30).getAlpha(), 0);
        EXPECT_GT (target.getPixelAt (50, 30).getAlpha(), 200);
    }

    // For the box at (10, 20) sized 100 x 60, the image centre (20, 20) must map to the box centre
    // (60, 50).
    const auto t = PhatLookAndFeel::knobTransform (lnf.knobImage, { 10, 20, 100, 60 }, 1.0f);
    auto cx = 20.0f, cy = 20.0f;
    t.transformPoint (cx, cy);
    EXPECT_NEAR (cx, 60.0f, 1.0e-3f);
    EXPECT_NEAR (cy, 50.0f, 1.0e-3f);
}

TEST (PhatLookAndFeel, KnobImagePropertyIsCaseSensitiveAndInvalidImageFallsBack)
{
    PhatLookAndFeel lnf;
    lnf.knobImage = markerKnobImage();
    lnf.whiteKnobImage = juce::Image (juce::Image::ARGB, 40, 40, true);
    lnf.whiteKnobImage.clear (lnf.whiteKnobImage.getBounds(), juce::Colours::blue);

    juce::Slider slider;
    auto paintCentre = [&]
    {
        juce::Image target (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (target);
        lnf.drawRotarySlider (g, 0, 0, 40, 40, 0.5f, -1.0f, 1.0f, slider);
        return target.getPixelAt (20, 20);
    };

    // The lowercase property value selects the white image (blue here), while the same name in
    // capitals is ignored and the default grey image is drawn.
    slider.getProperties().set ("knob_image", "velkas_white");
    EXPECT_EQ (paintCentre().getARGB(), juce::Colours::blue.getARGB());

    slider.getProperties().set ("knob_image", "VELKAS_WHITE");
    EXPECT_EQ (paintCentre().getARGB(), juce::Colours::grey.getARGB());

    // With no valid knob image, drawing falls back to the framework's own rotary slider, detected
    // by counting more than 100 painted pixels.
    lnf.knobImage = {};
    slider.getProperties().remove ("knob_image");
    juce::Image target (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (target);
        lnf.drawRotarySlider (g, 0, 0, 60, 60, 0.5f, -2.0f, 2.0f, slider);
    }
    int painted = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            painted += target.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (painted, 100) << "the framework's own rotary knob is drawn";
}

TEST (TarvioWhiteSmallKnobVectorLNF, DotPointsUpAtTheMiddleAndMirrorsAtTheEnds)
{
    // The radius comes from the shorter side, so the disc is centred in the 80 x 40 box.
    const juce::Rectangle<float> box (0.0f, 0.0f, 80.0f, 40.0f);   // not square: r = 20, centre (40, 20)
    // The start and end angles lie symmetric about 2 pi, so position 0.5 points the dot straight
    // up and the two ends mirror each other about the vertical.
    const float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;

    const auto middle = TarvioWhiteSmallKnobVectorLNF::dotCentre (box, 0.5f, start, end);
    EXPECT_NEAR (middle.x, 40.0f, 1.0e-4f);
    EXPECT_NEAR (middle.y, 20.0f - 12.5f, 1.0e-4f);

    const auto low = TarvioWhiteSmallKnobVectorLNF::dotCentre (box, 0.0f, start, end);
    const auto high = TarvioWhiteSmallKnobVectorLNF::dotCentre (box, 1.0f, start, end);
    EXPECT_NEAR (low.x - 40.0f, -(high.x - 40.0f), 1.0e-4f);
    EXPECT_NEAR (low.y, high.y, 1.0e-4f);
    EXPECT_LT (low.x, 40.0f);

    juce::Slider slider;
    juce::Image target (juce::Image::ARGB, 80, 40, true);
    {
        juce::Graphics g (target);
        smallKnobLookAndFeel().drawRotarySlider (g, 0, 0, 80, 40, 0.5f, start, end, slider);
    }
    // The dot sits just above the centre, the face colour fills the disc below it, and x 10 lies
    // outside the radius-20 disc.
    EXPECT_EQ (target.getPixelAt (40, 8).getARGB(), 0xff2d2d2du);    // the dot
    EXPECT_EQ (target.getPixelAt (40, 30).getARGB(), 0xffe6e7e8u);   // the face
    EXPECT_EQ (target.getPixelAt (10, 20).getAlpha(), 0);            // outside the disc
}

//==============================================================================
TEST (InteractiveSlider, HasNoTextBoxAndScalesDragWithShift)
{
    InteractiveSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 80, 80);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    using namespace kirva::test;
    // Dragging 400 px up with Shift moves a tenth of the range, 0.1.
    knob.mouseDown (mouseEventAt (knob, { 40, 40 }, leftButton, { 40, 40 }));
    knob.mouseDrag (mouseEventAt (knob, { 40, 40 - 400 }, shiftLeftButton, { 40, 40 }, 1, true));
    EXPECT_NEAR (knob.getValue(), 0.1, 0.01);

    // Releasing Shift measures the whole 400 px drag at the plain rate, giving 0.8.
    knob.mouseDrag (mouseEventAt (knob, { 40, 40 - 400 }, leftButton, { 40, 40 }, 1, true));
    EXPECT_NEAR (knob.getValue(), 0.8, 0.01) << "releasing Shift rescales the whole drag";
    knob.mouseUp (mouseEventAt (knob, { 40, 40 - 400 }, leftButton, { 40, 40 }, 1, true));
}

TEST (InteractiveSlider, ValueTextFontFollowsTheKnobType)
{
    InteractiveSlider knob;
    knob.valueTextHeight = 14.0f;

    // The value-text typeface depends on the "knob_type" property, and its height comes from
    // valueTextHeight.
    knob.getProperties().set ("knob_type", "white");
    EXPECT_TRUE (knob.getValueTextFont().getTypefaceName().containsIgnoreCase ("montserrat"));
    EXPECT_FLOAT_EQ (knob.getValueTextFont().getHeight(), 14.0f);

    knob.getProperties().set ("knob_type", "od");
    EXPECT_TRUE (knob.getValueTextFont().getTypefaceName().containsIgnoreCase ("jost"));

    // Nothing shows the value text until an inline editor has been closed.
    knob.closeValueEditor();
    EXPECT_EQ (knob.getValueTextAlpha(), 0.0f);
}

TEST (InteractiveSlider, ValueTextHoldsThenFadesOnTheWallClock)
{
    kirva::test::ManualKitClock clock;
    InteractiveSlider knob;
    knob.showValueText();
    EXPECT_EQ (knob.getValueTextAlpha(), 1.0f);

    knob.timerCallback();                  // first tick: the fade starts now
    clock.advance (250.0);
    knob.timerCallback();
    // The fade lasts 500 ms from the first tick, so 250 ms later the alpha is 0.5, and at 500 ms
    // it is 0 and the timer stops.
    EXPECT_NEAR (knob.getValueTextAlpha(), 0.5f, 1.0e-4f);
    clock.advance (250.0);
    knob.timerCallback();
    EXPECT_EQ (knob.getValueTextAlpha(), 0.0f);
    EXPECT_FALSE (knob.isTimerRunning());
}

//==============================================================================
namespace
{
struct LabelControllerFixture : public ::testing::Test
{
    kirva::test::ManualKitClock clock;
    juce::Slider knob;
    juce::Label nameLabel, valueLabel;
    // Held by pointer so it is built in SetUp after the knob's range and value are set, and shut
    // down in TearDown.
    std::unique_ptr<SmallKnobLabelControllerBase> controller;

    void SetUp() override
    {
        knob.setRange (0.0, 100.0);
        knob.setValue (50.0);
        // Style 1 shows the value as a percentage, as the "50%" check below relies on.
        controller = std::make_unique<SmallKnobLabelControllerBase> (knob, nameLabel, valueLabel, "MIX", 1);
    }

    void TearDown() override     { controller->shutdown(); }

    // Imitates a 16 ms timer: time always moves on, but the callback runs only while the
    // controller keeps its timer running.
    void run (double milliseconds)
    {
        for (double t = 0.0; t < milliseconds; t += 16.0)
        {
            clock.advance (16.0);
            if (controller->isTimerRunning())
                controller->timerCallback();
        }
    }
};
} // namespace

TEST_F (LabelControllerFixture, StartsOnTheNameAndCrossFadesWithSmoothstep)
{
    EXPECT_EQ (nameLabel.getText(), "MIX");
    EXPECT_EQ (nameLabel.getAlpha(), 1.0f);
    EXPECT_EQ (valueLabel.getAlpha(), 0.0f);

    // A gesture sets the value text at once and starts the 150 ms cross-fade.
    controller->gestureStarted();
    EXPECT_EQ (valueLabel.getText(), "50%");

    clock.advance (75.0);                  // half way: smoothstep (0.5) = 0.5
    controller->timerCallback();
    EXPECT_NEAR (nameLabel.getAlpha(), 0.5f, 0.003f);
    EXPECT_NEAR (valueLabel.getAlpha(), 0.5f, 0.003f);

    clock.advance (75.0);
    controller->timerCallback();
    // At 150 ms the fade ends exactly on 0 and 1 and the timer stops.
    EXPECT_EQ (nameLabel.getAlpha(), 0.0f);
    EXPECT_EQ (valueLabel.getAlpha(), 1.0f);
    EXPECT_FALSE (controller->isTimerRunning());
}

TEST_F (LabelControllerFixture, FadesBack650MillisecondsAfterTheLastGesture)
{
    controller->gestureStarted();
    run (200.0);
    controller->gestureEnded();
    // The value is held for 650 ms after the gesture ends, so at 600 ms it is still fully shown.
    run (600.0);
    EXPECT_EQ (valueLabel.getAlpha(), 1.0f) << "still holding the value";
    // 824 ms in 16 ms steps covers the 650 ms hold plus the 150 ms fade back.
    run (64.0 + 160.0);
    EXPECT_EQ (nameLabel.getAlpha(), 1.0f);
    EXPECT_EQ (valueLabel.getAlpha(), 0.0f);
}

TEST_F (LabelControllerFixture, ANewerGestureCancelsTheFirstFadeBack)
{
    controller->gestureStarted();
    run (200.0);
    controller->gestureEnded();
    run (400.0);
    controller->gestureStarted();          // second gesture inside the 650 ms
    run (400.0);                           // the first fade-back came due here and is skipped
    EXPECT_EQ (valueLabel.getAlpha(), 1.0f);

    controller->gestureEnded();
    // The hold restarts from the second gesture's end: 600 ms still shows the value, and 850 ms in
    // all has faded it back.
    run (600.0);
    EXPECT_EQ (valueLabel.getAlpha(), 1.0f);
    run (250.0);
    EXPECT_EQ (valueLabel.getAlpha(), 0.0f);
}

TEST_F (LabelControllerFixture, NothingHappensAfterShutdown)
{
    controller->gestureStarted();
    run (200.0);
    controller->gestureEnded();
    // After shutdown the timer stops, the labels stay where they were, and a new gesture does not
    // restart anything.
    controller->shutdown();
    EXPECT_FALSE (controller->isTimerRunning());
    run (1000.0);
    EXPECT_EQ (valueLabel.getAlpha(), 1.0f);

    controller->gestureStarted();
    EXPECT_FALSE (controller->isTimerRunning());
}

TEST (SmallKnobLabelController, ValueTexts)
{
    juce::Slider knob;
    knob.setRange (0.0, 20001.0);
    juce::Label nameLabel, valueLabel;

    struct Case { int style; double value; std::function<juce::String (double)> text; const char* expected; };
    // Style 1 rounds to a whole percent, 49.5 and 50.5 both giving "50%"; style 0 without a text
    // function gives whole Hz, and with one it appends "Hz" to a bare "k", turns any padded "Off"
    // into "OFF", and leaves "250 HZ" as it is.
    const std::vector<Case> cases {
        { 1, 49.5, nullptr, "50%" },
        { 1, 50.5, nullptr, "50%" },
        { 0, 440.2, nullptr, "440Hz" },
        { 0, 1000.0, [] (double) { return juce::String ("1.00 kHz"); }, "1.00 kHz" },
        { 0, 1000.0, [] (double) { return juce::String ("1.00 k"); }, "1.00 kHz" },
        { 0, 0.0, [] (double) { return juce::String ("  Off "); }, "OFF" },
        { 0, 0.0, [] (double) { return juce::String ("OFF"); }, "OFF" },
        { 0, 250.0, [] (double) { return juce::String ("250 HZ"); }, "250 HZ" },
    };

    for (const auto& c : cases)
    {
        // The text function and value are set before each controller is built, and each controller
        // is shut down before the next case.
        knob.textFromValueFunction = c.text;
        knob.setValue (c.value, juce::dontSendNotification);
        SmallKnobLabelControllerBase controller (knob, nameLabel, valueLabel, "HPF", c.style);
        EXPECT_EQ (controller.makeValueText(), juce::String (c.expected)) << c.value;
        controller.shutdown();
    }
}
