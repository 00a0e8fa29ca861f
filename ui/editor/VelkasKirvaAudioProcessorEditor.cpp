/*
 * Builds, tears down and paints the plug-in's editor window. The constructor loads the embedded
 * pictures and binds the knobs, faders and switches to the processor's parameter state through
 * attachments; a binding is skipped when its parameter ID is absent. It starts the refresh timer
 * and runs one tick at once, then reads the active slot, slot preset names, channel counts and
 * bypass from the processor so that the first view matches it. The destructor tears down in a
 * fixed order on the message thread; on any other thread it only drops pointers, ends gestures and
 * releases attachments. Helpers pick a default preset and settle each slot's name on a preset that
 * exists.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "TarvioPanelOutsideClickListener.h"
#include "ui/kit/dialogs/EmbeddedDialogHost.h"
#include "ui/kit/lookandfeel/TarvioWhiteSmallKnobVectorLNF.h"

#include "BinaryData.h"

namespace
{
    // Missing or empty data gives a default image, whose isValid is false; paint checks that and
    // draws nothing.
    juce::Image loadEmbeddedImage (const char* data, int size)
    {
        if (data == nullptr || size <= 0)
            return {};

        return juce::ImageCache::getFromMemory (data, size);
    }

    // A normalised value above 0.5 counts as on and a null parameter counts as off, so a bool
    // parameter at 1.0 is on and one at 0.0 is off.
    bool isParameterOn (const juce::RangedAudioParameter* parameter)
    {
        return parameter != nullptr && parameter->getValue() > 0.5f;
    }

    /** A slider attachment, or null when the parameter state has no parameter of that ID. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
        attachSlider (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Slider& slider)
    {
        // When the ID is absent, the caller's attachment member stays null and the widget is left
        // unbound instead of being bound to a missing parameter.
        if (state.getParameter (parameterId) == nullptr)
            return {};

        return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
    }

    /** A button attachment, or null when the parameter state has no parameter of that ID. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
        attachButton (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Button& button)
    {
        if (state.getParameter (parameterId) == nullptr)
            return {};

        return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterId, button);
    }
}

//==============================================================================
VelkasKirvaAudioProcessorEditor::VelkasKirvaAudioProcessorEditor (VelkasKirvaAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p),
      presetStore (p.presetStore.get()),
      calloutLookAndFeel (getSharedTransparentCalloutLookAndFeel())
{
    auto& state = audioProcessor.parameters;

    clearSlotBaselineCache();
    setLookAndFeel (&phatLookAndFeel);
    // The destructor removes this listener again.
    audioProcessor.addChangeListener (this);
    // This sets the pointers and the inverted "last" values before the timer starts, so they exist
    // by the first tick.
    cacheParameterPointers();

    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    // The listener is removed and reset in the destructor, and only the message thread removes it
    // from the component.
    infoKeyListener = std::make_unique<InfoKeyListener> (*this);
    addKeyListener (infoKeyListener.get());

    backgroundImage = loadEmbeddedImage (BinaryData::VELKAS_BG_png, BinaryData::VELKAS_BG_pngSize);
    ledImage = loadEmbeddedImage (BinaryData::ELE_VELKAS_OD_LED_png, BinaryData::ELE_VELKAS_OD_LED_pngSize);
    toggleImage = loadEmbeddedImage (BinaryData::KON_VELKAS_CMP_TOGGLE_png, BinaryData::KON_VELKAS_CMP_TOGGLE_pngSize);
    switchImage = loadEmbeddedImage (BinaryData::KON_VELKAS_OD_SWITCH_png, BinaryData::KON_VELKAS_OD_SWITCH_pngSize);

    // The two large knobs.
    setupLargeKnob (driveKnob, 18.0f);
    driveAttachment = attachSlider (state, kirva::ids::kirvaDrive, driveKnob);
    setDoubleClickToDefault (driveKnob, kirva::ids::kirvaDrive);

    setupLargeKnob (levelKnob, 18.0f);
    levelAttachment = attachSlider (state, kirva::ids::kirvaLevel, levelKnob);
    setDoubleClickToDefault (levelKnob, kirva::ids::kirvaLevel);

    // Faders, with their meters directly behind them.
    addAndMakeVisible (inputFader);
    inputFader.setThumbSize (16);
    inputGainAttachment = attachSlider (state, kirva::ids::inputGain, inputFader);

    addAndMakeVisible (outputFader);
    outputFader.setThumbSize (16);
    outputGainAttachment = attachSlider (state, kirva::ids::outputGain, outputFader);

    addAndMakeVisible (inputMeter);
    // The meter sits just below its fader in the stacking order, so the fader draws over it.
    inputMeter.toBehind (&inputFader);
    addAndMakeVisible (outputMeter);
    outputMeter.toBehind (&outputFader);

    // Each lambda captures this, so the destructor clears both meters' sources before the members
    // they read go away. A relaxed load is enough because each read only needs a recent position.
    inputMeter.setSources ([this] { return audioProcessor.inputMeterPosition.load (std::memory_order_relaxed); },
                           [this] { return meterHostPlaying; });
    outputMeter.setSources ([this] { return audioProcessor.outputMeterPosition.load (std::memory_order_relaxed); },
                            [this] { return meterHostPlaying; });

    // The first tick runs now, while the rest of the window is still being built.
    startTimer (refreshIntervalMs);
    // With refreshIntervalMs at 16, the timer fires at most 62.5 times a second (1000 / 16).
    timerCallback();

    // The pedal: LED, mode switch and footswitch.
    ledImageComponent.setImage (ledImage);
    // Clicks pass through the LED to whatever lies beneath it.
    ledImageComponent.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (ledImageComponent);

    modeSwitch.noImageFallback = true;
    modeSwitch.onImage = {};
    modeSwitch.offImage = switchImage;
    modeSwitch.onText = {};
    modeSwitch.offText = {};
    addAndMakeVisible (modeSwitch);
    switchAttachment = attachButton (state, kirva::ids::kirvaSwitch, modeSwitch);

    bypassSwitch.onImage = toggleImage;
    bypassSwitch.offImage = toggleImage;
    bypassSwitch.drawOnlyWhileDown = true;
    addAndMakeVisible (bypassSwitch);
    bypassAttachment = attachButton (state, kirva::ids::bypassOn, bypassSwitch);

    // Both panels start hidden.
    for (auto* panel : { static_cast<juce::Component*> (&advancedPanel), static_cast<juce::Component*> (&tarvioPanel) })
    {
        // Both panels get a parent and a place in the stacking order now, but stay unseen until
        // they are shown.
        addAndMakeVisible (*panel);
        // Non-opaque tells JUCE that the panel may not fill its bounds, so whatever lies behind it
        // is painted first.
        panel->setOpaque (false);
        panel->setVisible (false);
    }

    setupPanelToggleHitbox();
    setupInformationPanel();
    setupAdvancedPanel();
    setupTopBar();

    // Slot state from the processor.
    const auto isStateA = audioProcessor.isStateA.load (std::memory_order_relaxed);
    // Exactly one of A and B lights; activeSlot holds 0 for A and 1 for B.
    slotAButton.setActive (isStateA);
    slotBButton.setActive (! isStateA);
    activeSlot.store (isStateA ? 0 : 1, std::memory_order_relaxed);

    const auto processorNames = readProcessorSlotNames();

    // An empty processor name keeps the member's default name; initSlotPresetName checks both
    // names further down.
    for (int slot = 0; slot < 2; ++slot)
        if (processorNames[(size_t) slot].isNotEmpty())
            slotPresetNames[slot] = processorNames[(size_t) slot];

    // This records the processor's counter at opening, so a later comparison can tell whether it
    // has changed since.
    lastStateCounter = audioProcessor.stateChangeCounter.load (std::memory_order_relaxed);

    setupAdvancedButtonAndBarShapes();
    setupOverlays();

    updateLimiterButton();
    updateFilterAndPolarityButtons();

    // Opening the editor shows the active slot as not modified.
    for (int slot = 0; slot < 2; ++slot)
    {
        cachedSlotHasBaseline[slot] = false;
        cachedSlotDirty[slot] = false;
    }

    // The baselines are zeroed again right before the active slot is re-baselined.
    clearSlotBaselineCache();
    const auto slotToBaseline = activeSlot.load (std::memory_order_relaxed);
    rebaselineSlot (slotToBaseline);
    // Only the active slot has a baseline: with B active, slot 0's flag is false.
    cachedSlotHasBaseline[1 - slotToBaseline] = false;

    // These replace the initial -1 values with the current layout before the channel-mode button
    // is drawn.
    lastInputChannels = audioProcessor.getTotalNumInputChannels();
    lastOutputChannels = audioProcessor.getTotalNumOutputChannels();
    updateChannelModeButton();

    // An editor opened on a bypassed plug-in shows the dimmed pedal at once.
    const auto bypassed = isParameterOn (state.getParameter (kirva::ids::bypassOn));
    // A bypassed pedal hides its LED.
    ledImageComponent.setVisible (! bypassed);
    bypassOverlayShown = bypassed;

    if (bypassed)
    {
        // Passing false raises the overlay without taking keyboard focus.
        bypassOverlay.toFront (false);
        bypassOverlay.fadeIn (1, 0.72f);
    }
    else
    {
        // A hidden overlay neither draws nor receives mouse clicks.
        bypassOverlay.setAlpha (0.0f);
        bypassOverlay.setVisible (false);
    }

    refreshFromParameters();

    // defaultPresetChoice reads presetList, so the list must be loaded before the choice is made.
    if (! presetListLoaded)
        refreshPresetList();

    // One choice is computed and shared by both slots.
    const auto choice = defaultPresetChoice();
    initSlotPresetName (0, choice);
    initSlotPresetName (1, choice);
    updatePresetDisplay();

    outsideClickListener = std::make_unique<TarvioPanelOutsideClickListener> (*this);
    // Passing true makes the listener receive mouse events from every nested child as well as from
    // the editor.
    addMouseListener (outsideClickListener.get(), true);

    // setSize comes last, so the resized it triggers lays out widgets that all exist.
    setSize (editorWidth, editorHeight);
}

VelkasKirvaAudioProcessorEditor::~VelkasKirvaAudioProcessorEditor()
{
    // This flag is set before anything is torn down, so code running during teardown can see it.
    shuttingDown = true;

    // Using getInstanceWithoutCreating avoids creating a MessageManager during teardown; a null
    // instance counts as not being on the message thread.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const auto onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();

    if (outsideClickListener != nullptr)
    {
        if (onMessageThread)
            removeMouseListener (outsideClickListener.get());

        outsideClickListener.reset();
    }

    // The meters' lambdas capture this, so they are dropped before any member they read is
    // destroyed.
    inputMeter.clearSources();
    outputMeter.clearSources();

    if (onMessageThread)
    {
        // The timer and animations stop first, so no tick runs mid-teardown. endSliderGestures
        // then reads the sliders' drag state while the widgets are still intact.
        stopTimer();
        panelAnimator.cancelAllAnimations (true);
        endSliderGestures();
        detachWidgetCallbacks();
        releaseAttachments();
        dismissStateMenu();
        closePresetCallout();
        removeAllDialogHosts();
        detachWidgetsForShutdown();
    }
    else
    {
        // Off the message thread no component calls are made: only pointers, dialog hosts and the
        // dialog count are cleared, and gestures and attachments are still ended.
        presetCallout = nullptr;
        stateCallout = nullptr;
        dialogHosts.clear();
        currentDialogHost = nullptr;
        openDialogCount.store (0);
        endSliderGestures();
        releaseAttachments();
    }

    audioProcessor.removeChangeListener (this);

    if (infoKeyListener != nullptr)
    {
        if (onMessageThread)
            removeKeyListener (infoKeyListener.get());

        infoKeyListener.reset();
    }

    if (onMessageThread)
    {
        // Each look-and-feel is detached before its object is freed, because JUCE expects no
        // component to still use a LookAndFeel when it is deleted.
        panelToggleHitbox.setLookAndFeel (nullptr);
        hitboxLookAndFeel.reset();
        setLookAndFeel (nullptr);
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Without a valid background picture, nothing is painted.
    if (! backgroundImage.isValid())
        return;

    // The picture is drawn at twice the window's size. On a display with fewer pixels than the
    // picture, each repaint (the meters ask for 60 a second) would resample it; a copy made once
    // at the display's resolution is copied instead.
    const auto bounds = getLocalBounds();
    // The scale is 1.0 on a standard display and 2.0 on a doubled one.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = juce::roundToInt ((float) bounds.getWidth() * scale);
    const auto pixelHeight = juce::roundToInt ((float) bounds.getHeight() * scale);

    // With a 1024 x 1056 picture behind a 512 x 528 window, scale 1 gives 512 x 528, which uses
    // the cached copy, while scale 2 gives 1024 x 1056, which is not smaller, so the picture is
    // drawn straight.
    if (pixelWidth <= 0 || pixelHeight <= 0
        || pixelWidth >= backgroundImage.getWidth() || pixelHeight >= backgroundImage.getHeight())
    {
        g.drawImage (backgroundImage, bounds.toFloat(), juce::RectanglePlacement::fillDestination);
        return;
    }

    // The copy is rebuilt only when the pixel size changes, such as after moving to a display with
    // another scale.
    if (scaledBackground.getWidth() != pixelWidth || scaledBackground.getHeight() != pixelHeight)
    {
        scaledBackground = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true);
        juce::Graphics scaled (scaledBackground);
        scaled.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        scaled.drawImage (backgroundImage, scaledBackground.getBounds().toFloat(), juce::RectanglePlacement::fillDestination);
    }

    // At scale 1 the copy's pixels match the bounds and are drawn unscaled; at scale 1.5 the 768 x
    // 792 copy is fitted to the 512 x 528 bounds.
    if (pixelWidth == bounds.getWidth() && pixelHeight == bounds.getHeight())
        g.drawImageAt (scaledBackground, 0, 0);
    else
        g.drawImage (scaledBackground, bounds.toFloat(), juce::RectanglePlacement::fillDestination);
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::cacheParameterPointers()
{
    auto& state = audioProcessor.parameters;

    bypassParameter = state.getParameter (kirva::ids::bypassOn);
    filterButtonParameter = state.getParameter (kirva::ids::filterButton);
    wetPolarityParameter = state.getParameter (kirva::ids::wetPolarity);
    channelModeParameter = state.getParameter (kirva::ids::channelMode);
    limiterParameter = state.getParameter (kirva::ids::limiterButton);
    // The cast is null when the limiter parameter is not a choice parameter.
    limiterChoiceParameter = dynamic_cast<juce::AudioParameterChoice*> (limiterParameter);

    // Starting opposite to what the parameters hold makes the first comparison apply each of them.
    lastBypass = ! isParameterOn (bypassParameter);
    lastFilterPost = ! isParameterOn (filterButtonParameter);
    lastPolarityFlipped = ! isParameterOn (wetPolarityParameter);
    lastChannelModeDual = ! isParameterOn (channelModeParameter);
    // No index is -1, so the first comparison applies the limiter too.
    lastLimiterIndex = -1;
}

juce::String VelkasKirvaAudioProcessorEditor::defaultPresetChoice() const
{
    // With no presets listed, the choice is "Default".
    if (presetList.empty())
        return "Default";

    // The pointer points into presetList and is used only before the list can change.
    const auto findFirst = [this] (auto&& matches) -> const PresetRecord*
    {
        for (const auto& record : presetList)
            if (matches (record.id))
                return &record;

        return nullptr;
    };

    // The order is exact "Factory/Default", then "Default", then the first "Factory/" entry, then
    // the first entry; for {"User/X", "Factory/Warm"} the result is "Factory/Warm".
    if (auto* record = findFirst ([] (const juce::String& id) { return id.equalsIgnoreCase ("Factory/Default"); }))
        return record->id;

    if (auto* record = findFirst ([] (const juce::String& id) { return id.equalsIgnoreCase ("Default"); }))
        return record->id;

    if (auto* record = findFirst ([] (const juce::String& id) { return id.startsWithIgnoreCase ("Factory/"); }))
        return record->id;

    return presetList.front().id;
}

void VelkasKirvaAudioProcessorEditor::initSlotPresetName (int slot, const juce::String& choice)
{
    // Only slots 0 and 1 are valid; other values do nothing.
    if (slot < 0 || slot > 1)
        return;

    auto name = slotPresetNames[slot].trim();

    // An empty name or "Default" in any case becomes the shared choice.
    if (name.isEmpty() || name.equalsIgnoreCase ("Default"))
        name = choice;

    // Only with a store is the name checked; a missing "User/Gone" becomes "Factory/Default" when
    // that file exists. With a null store the name is kept unchecked.
    if (presetStore != nullptr && ! presetFileExists (name))
    {
        if (presetFileExists ("Factory/Default"))
            name = "Factory/Default";
        else if (presetFileExists ("Default"))
            name = "Default";
        else if (! presetList.empty())
            name = presetList.front().id;
        else
            name = "Default";
    }

    // This catches a fallback id that is itself blank.
    if (name.trim().isEmpty())
        name = "Default";

    slotPresetNames[slot] = name;
}

void VelkasKirvaAudioProcessorEditor::clearSlotBaselineCache()
{
    // All baselines of both slots become 0.0f; the has-baseline flags are left unchanged.
    for (auto& slotValues : cachedSlotBaselines)
        std::fill (std::begin (slotValues), std::end (slotValues), 0.0f);
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::endSliderGestures()
{
    // A knob or fader held by the mouse while the window closes would leave its parameter
    // "touched" in the host: end the gesture its attachment began.
    const std::pair<juce::Slider*, const char*> sliders[] {
        { &driveKnob, kirva::ids::kirvaDrive }, { &levelKnob, kirva::ids::kirvaLevel },
        { &inputFader, kirva::ids::inputGain }, { &outputFader, kirva::ids::outputGain },
        { &hpfKnob, kirva::ids::hpfHz }, { &lpfKnob, kirva::ids::lpfHz }, { &mixKnob, kirva::ids::globalMix }
    };

    // A dragged thumb has an index of 0 or more, and -1 means none. Only these seven controls are
    // checked.
    for (const auto& [slider, parameterId] : sliders)
        if (slider->getThumbBeingDragged() >= 0)
            if (auto* parameter = audioProcessor.parameters.getParameter (parameterId))
                parameter->endChangeGesture();
}

void VelkasKirvaAudioProcessorEditor::detachWidgetCallbacks()
{
    // Cleared callbacks cannot fire into an editor that is being destroyed.
    advancedButton.onClick = nullptr;
    slotAButton.onRightClick = nullptr;
    slotBButton.onRightClick = nullptr;
    panelToggleHitbox.onClick = nullptr;

    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
    {
        knob->onDragStart = nullptr;
        knob->onDragEnd = nullptr;
        knob->onValueChange = nullptr;
    }

    // The delay box ends a gesture it is running before it lets go of its callbacks, so the
    // host is never left with the delay "touched".
    phaseDelayBox.stopTimer();
    phaseDelayBox.setCallbacks ({}, {}, {}, {});

    // Removing the editor as a listener stops buttonClicked from reaching it.
    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetNameButton, &slotAButton, &slotBButton,
                          &advancedButton, &manualButton, &websiteButton, &shortcutsButton, &channelModeButton,
                          &limiterModeButton, &polarityButton, &filterPlacementButton })
    {
        button->onClick = nullptr;
        button->onRightClick = nullptr;
        button->removeListener (this);
    }
}

void VelkasKirvaAudioProcessorEditor::releaseAttachments()
{
    // JUCE attachments refer to their widgets and to the parameter state, so they are released
    // while both are still alive.
    driveAttachment.reset();
    levelAttachment.reset();
    inputGainAttachment.reset();
    outputGainAttachment.reset();
    hpfAttachment.reset();
    lpfAttachment.reset();
    mixAttachment.reset();
    switchAttachment.reset();
    bypassAttachment.reset();
    filterAttachment.reset();
    polarityAttachment.reset();
    channelModeAttachment.reset();
}

void VelkasKirvaAudioProcessorEditor::detachWidgetsForShutdown()
{
    // Stopping the timer again leaves this method correct when it is called on its own.
    stopTimer();
    inputMeter.clearSources();
    outputMeter.clearSources();

    // Each knob's value editor is closed before the window goes away.
    for (auto* knob : { &driveKnob, &levelKnob, &hpfKnob, &mixKnob, &lpfKnob })
        knob->closeValueEditor();

    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
    {
        knob->onDragStart = nullptr;
        knob->onDragEnd = nullptr;
        knob->onValueChange = nullptr;
        knob->setLookAndFeel (nullptr);
    }

    // Controllers that were never created are null and skipped.
    for (auto* controller : { hpfLabelController.get(), mixLabelController.get(), lpfLabelController.get() })
        if (controller != nullptr)
            controller->shutdown();
}
