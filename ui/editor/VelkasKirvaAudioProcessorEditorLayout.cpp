/*
 * Builds the editor's fixed-size window: each setup method creates and styles one group of
 * controls, binds it to its parameter where that parameter exists, and adds it to the editor or to
 * one of its two panels. A control whose parameter is missing gets no attachment and is still
 * shown. The advanced panel owns the small-knob flow: the knob's drag and value callbacks feed a
 * label controller that swaps the name label for the value label. resized() then places everything
 * at fixed pixel positions, with panel children in panel coordinates, and ends by restacking
 * through updateZOrder().
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "ui/kit/Palette.h"
#include "ui/kit/lookandfeel/TarvioWhiteSmallKnobVectorLNF.h"

/*
    The fixed layout of the window and the wiring of every control: which component sits where,
    with which texts, colours and properties, and how it is bound to its parameter.
*/

namespace
{
    constexpr int centredJustification = juce::Justification::centred;

    /** The delay box reaches its parameter through these, looked up at the time of each call. */
    juce::RangedAudioParameter* phaseDelayParameter (juce::AudioProcessorValueTreeState& state)
    {
        // The lookup happens on every call and is never cached, so each callback that uses it
        // checks the result for null itself.
        return state.getParameter (kirva::ids::msDelayForPhase);
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::setupLargeKnob (InteractiveSlider& knob, float valueTextHeight)
{
    // Only the large knobs are added to the editor here; small knobs are added to the advanced
    // panel by their caller.
    addAndMakeVisible (knob);
    knob.setWantsKeyboardFocus (false);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.getProperties().set ("knob_type", "od");
    knob.valueTextHeight = valueTextHeight;
    knob.repaint();
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
}

// Styles a knob without adding it to any parent, so the caller must call addAndMakeVisible itself,
// as setupAdvancedPanel does after attaching the knob.
void VelkasKirvaAudioProcessorEditor::setupSmallKnob (InteractiveSlider& knob, const juce::String& knobType,
                                                      float valueTextHeight)
{
    knob.setWantsKeyboardFocus (false);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.getProperties().set ("knob_type", knobType);
    knob.valueTextHeight = valueTextHeight;
    knob.repaint();
}

void VelkasKirvaAudioProcessorEditor::setupKnobLabel (juce::Label& label, const juce::String& text)
{
    // Every label set up here goes into the advanced panel, whichever knob it belongs to.
    advancedPanel.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);

    const auto font = defaultLabelFont();

    // The font is set only when it differs, so a label whose font is already right is not changed
    // again.
    if (label.getFont() != font)
        label.setFont (font);

    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType (centredJustification);
    label.setInterceptsMouseClicks (false, false);
}

void VelkasKirvaAudioProcessorEditor::setupBarButton (BarButton& button, bool togglesOnClick)
{
    addAndMakeVisible (button);
    button.addListener (this);

    if (togglesOnClick)
        button.setClickingTogglesState (true);
}

// Alt plus double-click resets the knob to the parameter's default, which is stored normalised and
// converted back to its real range here. If the ID has no parameter, the knob's current value is
// used, so the reset leaves the knob where it is.
void VelkasKirvaAudioProcessorEditor::setDoubleClickToDefault (InteractiveSlider& knob, const juce::String& parameterId)
{
    auto value = knob.getValue();

    if (auto* parameter = audioProcessor.parameters.getParameter (parameterId))
        value = (double) parameter->convertFrom0to1 (parameter->getDefaultValue());

    knob.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
}

// Returns 0 when the parameter is missing. A choice parameter gives its index; any other parameter
// gives its denormalised value, rounded and then clamped, so 1.6 gives 2 and 3 gives 2.
int VelkasKirvaAudioProcessorEditor::getLimiterModeIndex (juce::AudioProcessorValueTreeState& state,
                                                          const juce::String& parameterId)
{
    auto* parameter = state.getParameter (parameterId);

    if (parameter == nullptr)
        return 0;

    int index = 0;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        index = juce::roundToInt ((float) choice->getIndex());
    else
        index = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));

    return juce::jlimit (0, 2, index);
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::setupPanelToggleHitbox()
{
    // The hitbox is an invisible button: no text, and all four of its colours are transparent, so
    // only its own look-and-feel decides what it draws.
    panelToggleHitbox.setName ("tarvioPanelToggleHitbox");
    panelToggleHitbox.setButtonText ({});

    for (auto colourId : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                           juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        panelToggleHitbox.setColour (colourId, juce::Colours::transparentBlack);

    panelToggleHitbox.setWantsKeyboardFocus (false);
    hitboxLookAndFeel = std::make_unique<TarvioHitboxLNF>();
    panelToggleHitbox.setLookAndFeel (hitboxLookAndFeel.get());

    // The SafePointer plus the shuttingDown check keep a click that arrives while the editor is
    // being destroyed from reaching a dead or half-torn-down editor.
    panelToggleHitbox.onClick = [safeThis = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> (this)]
    {
        if (safeThis != nullptr && ! safeThis->shuttingDown)
            safeThis->toggleTarvioPanel();
    };

    addAndMakeVisible (panelToggleHitbox);
}

void VelkasKirvaAudioProcessorEditor::setupInformationPanel()
{
    // The three information buttons live in the Tarvio panel, not the editor, and report clicks to
    // the editor through its button listener.
    for (auto* button : { &manualButton, &websiteButton, &shortcutsButton })
    {
        tarvioPanel.addAndMakeVisible (*button);
        button->addListener (this);
        button->colourFill = true;
        button->accentHover = true;
        button->setAutoContrastText();
    }

    shortcutsButton.getProperties().set ("role", "shortcut");
    // Run once at setup so the shortcuts button shows its current text and colours before the
    // first refresh tick.
    updateShortcutsButton();
}

void VelkasKirvaAudioProcessorEditor::setupAdvancedPanel()
{
    auto& state = audioProcessor.parameters;

    // Returns an empty pointer when the parameter is missing, so the button stays usable but
    // unbound instead of attaching to nothing.
    const auto attach = [&state] (const char* parameterId, juce::Button& button)
    {
        return state.getParameter (parameterId) != nullptr
                 ? std::make_unique<ButtonAttachment> (state, parameterId, button)
                 : std::unique_ptr<ButtonAttachment>();
    };

    advancedPanel.addAndMakeVisible (channelModeButton);
    channelModeButton.addListener (this);
    channelModeButton.setClickingTogglesState (true);
    channelModeButton.colourFill = true;
    channelModeButton.disableHoverRing();
    channelModeAttachment = attach (kirva::ids::channelMode, channelModeButton);

    // The limiter button gets no attachment and does not toggle on click. Its three states come
    // from the parameter through updateLimiterButton.
    advancedPanel.addAndMakeVisible (limiterModeButton);
    limiterModeButton.addListener (this);
    limiterModeButton.colourFill = true;
    limiterModeButton.setAutoContrastText();
    limiterModeButton.getProperties().set ("role", "limiter");

    advancedPanel.addAndMakeVisible (polarityButton);
    polarityButton.addListener (this);
    polarityButton.setClickingTogglesState (true);
    polarityButton.colourFill = true;
    polarityButton.setAutoContrastText();
    polarityAttachment = attach (kirva::ids::wetPolarity, polarityButton);

    advancedPanel.addAndMakeVisible (phaseDelayBox);
    // The callbacks reach the parameter state (which outlives the editor), never the editor.
    phaseDelayBox.setCallbacks (
        [&state]
        {
            // The four callbacks are, in order: read the delay in milliseconds, write it, begin a
            // gesture and end a gesture. Each does nothing, or reads 0 ms, when the parameter is
            // missing.
            if (auto* parameter = phaseDelayParameter (state))
                return parameter->convertFrom0to1 (parameter->getValue());

            return 0.0f;
        },
        [&state] (float milliseconds)
        {
            if (auto* parameter = phaseDelayParameter (state))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (0.0f, 6.0f, milliseconds)));
        },
        [&state]
        {
            if (auto* parameter = phaseDelayParameter (state))
                parameter->beginChangeGesture();
        },
        [&state]
        {
            if (auto* parameter = phaseDelayParameter (state))
                parameter->endChangeGesture();
        });

    advancedPanel.addAndMakeVisible (filterPlacementButton);
    filterPlacementButton.addListener (this);
    filterPlacementButton.setClickingTogglesState (true);
    filterPlacementButton.colourFill = true;
    filterPlacementButton.setAutoContrastText();
    filterAttachment = attach (kirva::ids::filterButton, filterPlacementButton);

    // Holds references into the editor's members, so this table is only valid within this call.
    struct SmallKnob
    {
        InteractiveSlider& knob;
        const char* parameterId;
        const char* suffix;
        std::unique_ptr<SliderAttachment>& attachment;
        juce::Label& nameLabel;
        juce::Label& valueLabel;
        const char* name;
    };

    const SmallKnob smallKnobs[] {
        { hpfKnob, kirva::ids::hpfHz, "Hz", hpfAttachment, hpfNameLabel, hpfValueLabel, "hpf" },
        { mixKnob, kirva::ids::globalMix, "%", mixAttachment, mixNameLabel, mixValueLabel, "mix" },
        { lpfKnob, kirva::ids::lpfHz, "Hz", lpfAttachment, lpfNameLabel, lpfValueLabel, "lpf" }
    };

    for (const auto& small : smallKnobs)
    {
        // The value text is drawn 16 px high and the text colour below is black, unlike the white
        // text of the large knobs.
        setupSmallKnob (small.knob, "white", 16.0f);

        if (&small.knob.getLookAndFeel() != &smallKnobLookAndFeel())
            small.knob.setLookAndFeel (&smallKnobLookAndFeel());   // sends the look-and-feel change

        small.knob.setTextValueSuffix (small.suffix);
        small.knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);

        // The attachment is made before setDoubleClickToDefault, so the knob already holds the
        // parameter's value when that method uses it as its fallback.
        if (state.getParameter (small.parameterId) != nullptr)
            small.attachment = std::make_unique<SliderAttachment> (state, small.parameterId, small.knob);

        setDoubleClickToDefault (small.knob, small.parameterId);
        advancedPanel.addAndMakeVisible (small.knob);

        setupKnobLabel (small.nameLabel, small.name);
        setupKnobLabel (small.valueLabel, {});
        // The value label starts fully transparent over the name label, which resized() gives the
        // same bounds. The label controller later fades between the two.
        small.valueLabel.setAlpha (0.0f);
    }

    // Created after the knobs and labels are set up, because each controller is given references
    // to one knob and its two labels.
    hpfLabelController = std::make_unique<SmallKnobLabelController> (hpfKnob, hpfNameLabel, hpfValueLabel, "hpf", 0);
    mixLabelController = std::make_unique<SmallKnobLabelController> (mixKnob, mixNameLabel, mixValueLabel, "mix", 1);
    lpfLabelController = std::make_unique<SmallKnobLabelController> (lpfKnob, lpfNameLabel, lpfValueLabel, "lpf", 0);

    const std::pair<InteractiveSlider*, std::unique_ptr<SmallKnobLabelController>*> controllers[] {
        { &hpfKnob, &hpfLabelController }, { &mixKnob, &mixLabelController }, { &lpfKnob, &lpfLabelController }
    };

    for (const auto& [knob, controller] : controllers)
    {
        // Each lambda captures a pointer to the unique_ptr member, not to the controller itself,
        // so it finds whatever controller is there when it runs and skips the call once the
        // pointer has been reset.
        knob->onDragStart = [controller = controller]
        {
            if (*controller != nullptr)
                (*controller)->gestureStarted();
        };

        knob->onValueChange = [controller = controller]
        {
            if (*controller != nullptr)
                (*controller)->valueChanged();
        };

        knob->onDragEnd = [controller = controller]
        {
            if (*controller != nullptr)
                (*controller)->gestureEnded();
        };
    }

    advancedPanel.addAndMakeVisible (versionLabel);
    // The version text is read-only and ignores the mouse, like the knob labels.
    versionLabel.setText (juce::String ("KIRVA v") + KIRVA_VERSION_STRING, juce::dontSendNotification);
    versionLabel.setFont (makeBoldFont (16.0f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    versionLabel.setJustificationType (centredJustification);
    versionLabel.setInterceptsMouseClicks (false, false);
}

void VelkasKirvaAudioProcessorEditor::setupTopBar()
{
    for (auto* button : { &prevPresetButton, &nextPresetButton })
    {
        setupBarButton (*button, false);
        button->lightText = true;
        button->setWantsKeyboardFocus (false);
    }

    setupBarButton (presetNameButton, false);
    presetNameButton.textJustification = centredJustification;
    presetNameButton.lightText = true;
    // The preset name acts on mouse-down rather than on release.
    presetNameButton.setTriggeredOnMouseDown (true);
    presetNameButton.getProperties().set ("isPresetDisplay", true);

    setupBarButton (slotAButton, false);
    setupBarButton (slotBButton, false);

    using SafeEditor = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor>;

    // A right-click on A or B opens the state menu for slot 0 or slot 1, anchored to that button.
    slotAButton.onRightClick = [safeThis = SafeEditor (this)] (const juce::MouseEvent&)
    {
        if (safeThis != nullptr && ! safeThis->shuttingDown)
            safeThis->showStateMenu (0, &safeThis->slotAButton);
    };

    slotBButton.onRightClick = [safeThis = SafeEditor (this)] (const juce::MouseEvent&)
    {
        if (safeThis != nullptr && ! safeThis->shuttingDown)
            safeThis->showStateMenu (1, &safeThis->slotBButton);
    };
}

void VelkasKirvaAudioProcessorEditor::setupAdvancedButtonAndBarShapes()
{
    setupBarButton (advancedButton, true);

    // The advanced button toggles on click (see setupBarButton above), so by the time onClick runs
    // its toggle state already holds the new panel state.
    advancedButton.onClick = [safeThis = juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> (this)]
    {
        if (safeThis != nullptr && ! safeThis->shuttingDown)
            safeThis->toggleAdvancedPanel (safeThis->advancedButton.getToggleState());
    };

    // The row reads as two joined groups, "<" + name + ">" and "A" + "B", plus a round "+".
    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetNameButton, &slotAButton, &slotBButton,
                          &advancedButton })
    {
        // Every bar button starts with all corners rounded. The lines below square off the inner
        // corners so that neighbouring buttons meet flush, and the advanced button keeps all four
        // rounded.
        button->hoverFill = true;
        button->cornerRadius = 12.0f;
        button->setRoundedCorners (true, true, true, true);
    }

    presetNameButton.cornerRadius = 0.0f;
    presetNameButton.setRoundedCorners (false, false, false, false);

    for (auto* leftEnd : { &prevPresetButton, &slotAButton })
        leftEnd->setRoundedCorners (true, false, false, true);

    for (auto* rightEnd : { &nextPresetButton, &slotBButton })
        rightEnd->setRoundedCorners (false, true, true, false);
}

void VelkasKirvaAudioProcessorEditor::setupOverlays()
{
    addChildComponent (bypassOverlay);
    // The bypass overlay passes every click through, so the controls beneath it still respond
    // while it darkens them.
    bypassOverlay.setInterceptsMouseClicks (false, false);
    bypassOverlay.colour = juce::Colours::black;
    bypassOverlay.cornerRadius = 0.0f;
    bypassOverlay.setVisible (false);

    // The flash overlays are added hidden and shown only when needed. updateZOrder brings them
    // forward only while they are visible.
    addChildComponent (presetFlashOverlay);
    presetFlashOverlay.colour = juce::Colours::white;
    presetFlashOverlay.cornerRadius = 0.0f;
    presetFlashOverlay.roundTopLeft = false;
    presetFlashOverlay.roundTopRight = false;
    presetFlashOverlay.roundBottomRight = false;
    presetFlashOverlay.roundBottomLeft = false;
    presetFlashOverlay.setVisible (false);

    addChildComponent (buttonFlashOverlay);
    buttonFlashOverlay.setVisible (false);
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::resized()
{
    // The bar runs left to right: prev 134–168, name 168–344, next 344–378, an 8 px gap, A
    // 386–420, B 420–454, another 8 px gap, then advanced 462–496.
    constexpr int barY = 15, barButtonSize = 34, groupGap = 8;

    prevPresetButton.setBounds (134, barY, barButtonSize, barButtonSize);
    presetNameButton.setBounds (prevPresetButton.getRight(), barY, 176, barButtonSize);
    nextPresetButton.setBounds (presetNameButton.getRight(), barY, barButtonSize, barButtonSize);
    slotAButton.setBounds (nextPresetButton.getRight() + groupGap, barY, barButtonSize, barButtonSize);
    slotBButton.setBounds (slotAButton.getRight(), barY, barButtonSize, barButtonSize);
    advancedButton.setBounds (slotBButton.getRight() + groupGap, barY, barButtonSize, barButtonSize);

    driveKnob.setBounds (152, 128, 80, 80);
    levelKnob.setBounds (280, 128, 80, 80);
    ledImageComponent.setBounds (216, 288, 80, 80);
    modeSwitch.setBounds (232, 200, 48, 48);
    bypassSwitch.setBounds (232, 352, 48, 48);

    inputMeter.setBounds (64, 176, 8, 176);
    outputMeter.setBounds (440, 176, 8, 176);

    // Each fader's value track lies exactly over its meter.
    constexpr int faderWidth = 60, thumbSize = 16, labelStripHeight = 60;
    constexpr int thumbRadius = 14;   // max (roundToInt (thumbSize * 0.75) + 2, 2)

    // For the input meter at (64, 176, 8, 176) this gives x = 64 − (60 − 8) / 2 = 38, y = 176 − 14
    // = 162, width 60 and height 176 + 14 + 16 + 60 = 266. The meter is centred under the fader,
    // with room above and below for the thumb and the label strip.
    const auto faderBoundsFor = [] (juce::Rectangle<int> meter)
    {
        return juce::Rectangle<int> (meter.getX() - (faderWidth - meter.getWidth()) / 2,
                                     meter.getY() - thumbRadius,
                                     faderWidth,
                                     meter.getHeight() + thumbRadius + juce::jmax (thumbRadius, thumbSize) + labelStripHeight);
    };

    inputFader.setBounds (faderBoundsFor (inputMeter.getBounds()));
    outputFader.setBounds (faderBoundsFor (outputMeter.getBounds()));
    // Each meter is placed directly behind its fader so the fader's transparent parts show the
    // meter.
    inputMeter.toBehind (&inputFader);
    outputMeter.toBehind (&outputFader);

    panelToggleHitbox.setBounds (16, 0, 112, 64);

    // The bounds of the panel children below are relative to their panel, not to the editor.
    tarvioPanel.setBounds (8, 72, 240, 288);
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutsButton.setBounds (56, 232, 128, 32);

    advancedPanel.setBounds (256, 72, 240, 344);
    channelModeButton.setBounds (56, 24, 128, 32);
    limiterModeButton.setBounds (56, 64, 128, 32);
    polarityButton.setBounds (56, 104, 60, 32);
    phaseDelayBox.setBounds (124, 104, 60, 32);
    filterPlacementButton.setBounds (56, 144, 128, 32);

    hpfKnob.setBounds (16, 200, 64, 64);
    mixKnob.setBounds (88, 200, 64, 64);
    lpfKnob.setBounds (160, 200, 64, 64);

    hpfNameLabel.setBounds (16, 272, 64, 16);
    hpfValueLabel.setBounds (hpfNameLabel.getBounds());
    mixNameLabel.setBounds (88, 272, 64, 16);
    mixValueLabel.setBounds (mixNameLabel.getBounds());
    lpfNameLabel.setBounds (160, 272, 64, 16);
    lpfValueLabel.setBounds (lpfNameLabel.getBounds());
    versionLabel.setBounds (16, 304, 208, 16);

    constexpr int topBarHeight = 64;
    // The overlay covers everything below the 64 px top bar, so the bar stays usable while
    // bypassed. The jmax keeps the height from going negative in a window shorter than the bar.
    bypassOverlay.setBounds (0, topBarHeight, getWidth(), juce::jmax (0, getHeight() - topBarHeight));

    // Called last so the stacking matches the visible panels and overlays after every layout pass.
    updateZOrder();
}
