/*
 * Paints a slider's value text itself, since the slider has no text box. The text is centred over
 * the slider, and its alpha fades from full to zero over 500 ms whenever the timer runs;
 * showValueText restores it to full. closeValueEditor hides an inline label editor and discards
 * its text. It then moves the label into pendingDelete, which handleAsyncUpdate detaches and
 * deletes later, outside the call that closed it. The closing flag keeps a second close from
 * repeating this until then.
 */
#include "ui/kit/controls/InteractiveSlider.h"
#include "ui/kit/text/Fonts.h"
#include "ui/kit/controls/IOVerticalSlider.h"
#include "ui/kit/KitClock.h"

InteractiveSlider::InteractiveSlider()
{
    setTextBoxIsEditable (false);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

InteractiveSlider::~InteractiveSlider()
{
    stopTimer();
    // Drops any queued async update so handleAsyncUpdate cannot run on a destroyed slider, then
    // detaches both labels before deleting them.
    cancelPendingUpdate();

    for (auto* label : { inlineEditor.get(), pendingDelete.get() })
        if (label != nullptr)
            removeChildComponent (label);

    inlineEditor.reset();
    pendingDelete.reset();
}

//==============================================================================
void InteractiveSlider::closeValueEditor()
{
    if (inlineEditor != nullptr && ! closing)
    {
        // The hide callback is cleared first so hiding here does not call back into this slider;
        // hideEditor(true) discards what was typed.
        inlineEditor->onEditorHide = nullptr;
        inlineEditor->hideEditor (true);
        inlineEditor->setEditable (false);
        editorOpen = false;
        showValueText();

        // A label still waiting for deletion is detached; the move below then deletes it.
        if (pendingDelete != nullptr)
            removeChildComponent (pendingDelete.get());

        pendingDelete = std::move (inlineEditor);
        closing = true;
        triggerAsyncUpdate();
        return;
    }

    // Without an editor only the flags are reset and the value text shown.
    if (inlineEditor == nullptr && (editorOpen || closing))
    {
        editorOpen = false;
        showValueText();
    }
}

void InteractiveSlider::showValueText()
{
    stopTimer();
    fadeStarted = false;
    valueTextAlpha = 1.0f;
    repaint();
}

juce::Font InteractiveSlider::getValueTextFont() const
{
    const auto knobType = getProperties()["knob_type"].toString();

    if (knobType == "black" || knobType == "white")
        return makeRegularFont (valueTextHeight);

    return makeJostFont (valueTextHeight);
}

//==============================================================================
void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? fineDragDistance : dragDistance);
    juce::Slider::mouseDrag (e);
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    closeValueEditor();
    juce::Slider::mouseDoubleClick (e);
}

void InteractiveSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    if (editorOpen || valueTextAlpha <= 0.0f)
        return;

    auto colour = findColour (juce::Slider::textBoxTextColourId);
    // valueTextAlpha scales the colour's own alpha: at 0.5 an opaque colour gives 128.
    const auto alpha = juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * valueTextAlpha));

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getValueTextFont(), stripNegativeZero (getTextFromValue (getValue())), 0.0f, 0.0f);

    const auto box = glyphs.getBoundingBox (0, -1, false);

    // Empty text has no glyph box, so nothing is drawn.
    if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return;

    const auto centre = getLocalBounds().toFloat().getCentre();
    // Centres the bounding box of the ink itself on the component centre.
    glyphs.moveRangeOfGlyphs (0, -1, centre.x - box.getCentreX(), centre.y - box.getCentreY());

    g.setColour (colour.withAlpha ((juce::uint8) alpha));
    glyphs.draw (g);
}

void InteractiveSlider::timerCallback()
{
    const auto now = kirva::KitClock::wallClockMilliseconds();

    // The first callback only records the start time and sets a 33 ms interval.
    if (! fadeStarted)
    {
        fadeStartMs = now;
        fadeStarted = true;
        startTimer (33);
        return;
    }

    const auto elapsed = now - fadeStartMs;
    // Linear fade over 500 ms: 250 ms in, the alpha is 0.5.
    valueTextAlpha = juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / 500.0f);

    if (elapsed >= 500)
    {
        stopTimer();
        valueTextAlpha = 0.0f;
    }

    repaint();
}

void InteractiveSlider::handleAsyncUpdate()
{
    closing = false;

    if (pendingDelete != nullptr)
    {
        removeChildComponent (pendingDelete.get());
        pendingDelete.reset();
    }
}
