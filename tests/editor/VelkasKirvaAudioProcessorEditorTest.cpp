/*
 * Tests of the plugin editor, each driving its own EditorHarness: the layout right after opening,
 * how a tick of the editor's timer mirrors parameters, bypass, bus layout and restored state, how
 * mouse gestures reach parameters, what closing the editor ends, and the stacking order of panels,
 * overlays and dialogs. A test changes a parameter through a full host gesture, then either calls
 * timerCallback itself to get one refresh at once, or pumps the message loop when a fade, a
 * call-out or a delayed call has to run. Nothing is shared between tests.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "TestHelpers.h"
#include "ui/kit/dialogs/DialogLaunchers.h"
#include "ui/kit/dialogs/EmbeddedDialogHost.h"

#include <thread>

using kirva::test::EditorHarness;
using kirva::test::GestureCounter;
using kirva::test::pumpMessagesFor;
using kirva::test::pumpMessagesUntil;

namespace
{
    // Gives the expected-bounds table below a compact x, y, width, height form.
    juce::Rectangle<int> rect (int x, int y, int w, int h)    { return { x, y, w, h }; }

    // Wraps the change in a begin/end gesture, as a host or a control would; values are
    // normalised, so 1.0f turns a switch parameter fully on and 0.0f off.
    void setParameter (juce::RangedAudioParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }
}

//==============================================================================
TEST (EditorShell, OpensAtItsSizeWithEveryControlAtItsBounds)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();

    EXPECT_EQ (editor.getWidth(), 512);
    EXPECT_EQ (editor.getHeight(), 528);
    EXPECT_TRUE (editor.backgroundImage.isValid());

    // Each row names a control, the component it must be a direct child of, and its bounds in that
    // parent's coordinates, so controls inside a panel are checked relative to the panel: the
    // manual button at (56, 152) lies inside the information panel, which itself starts at (8, 72)
    // in the editor.
    const struct { juce::Component& component; juce::Component& parent; juce::Rectangle<int> bounds; } expected[] {
        { editor.prevPresetButton, editor, rect (134, 15, 34, 34) },
        { editor.presetNameButton, editor, rect (168, 15, 176, 34) },
        { editor.nextPresetButton, editor, rect (344, 15, 34, 34) },
        { editor.slotAButton, editor, rect (386, 15, 34, 34) },
        { editor.slotBButton, editor, rect (420, 15, 34, 34) },
        { editor.advancedButton, editor, rect (462, 15, 34, 34) },
        { editor.driveKnob, editor, rect (152, 128, 80, 80) },
        { editor.levelKnob, editor, rect (280, 128, 80, 80) },
        { editor.ledImageComponent, editor, rect (216, 288, 80, 80) },
        { editor.modeSwitch, editor, rect (232, 200, 48, 48) },
        { editor.bypassSwitch, editor, rect (232, 352, 48, 48) },
        { editor.inputMeter, editor, rect (64, 176, 8, 176) },
        { editor.outputMeter, editor, rect (440, 176, 8, 176) },
        { editor.inputFader, editor, rect (38, 162, 60, 266) },
        { editor.outputFader, editor, rect (414, 162, 60, 266) },
        { editor.panelToggleHitbox, editor, rect (16, 0, 112, 64) },
        { editor.tarvioPanel, editor, rect (8, 72, 240, 288) },
        { editor.manualButton, editor.tarvioPanel, rect (56, 152, 128, 32) },
        { editor.websiteButton, editor.tarvioPanel, rect (56, 192, 128, 32) },
        { editor.shortcutsButton, editor.tarvioPanel, rect (56, 232, 128, 32) },
        { editor.advancedPanel, editor, rect (256, 72, 240, 344) },
        { editor.channelModeButton, editor.advancedPanel, rect (56, 24, 128, 32) },
        { editor.limiterModeButton, editor.advancedPanel, rect (56, 64, 128, 32) },
        { editor.polarityButton, editor.advancedPanel, rect (56, 104, 60, 32) },
        { editor.phaseDelayBox, editor.advancedPanel, rect (124, 104, 60, 32) },
        { editor.filterPlacementButton, editor.advancedPanel, rect (56, 144, 128, 32) },
        { editor.hpfKnob, editor.advancedPanel, rect (16, 200, 64, 64) },
        { editor.mixKnob, editor.advancedPanel, rect (88, 200, 64, 64) },
        { editor.lpfKnob, editor.advancedPanel, rect (160, 200, 64, 64) },
        { editor.hpfNameLabel, editor.advancedPanel, rect (16, 272, 64, 16) },
        { editor.hpfValueLabel, editor.advancedPanel, rect (16, 272, 64, 16) },
        { editor.mixNameLabel, editor.advancedPanel, rect (88, 272, 64, 16) },
        { editor.mixValueLabel, editor.advancedPanel, rect (88, 272, 64, 16) },
        { editor.lpfNameLabel, editor.advancedPanel, rect (160, 272, 64, 16) },
        { editor.lpfValueLabel, editor.advancedPanel, rect (160, 272, 64, 16) },
        { editor.versionLabel, editor.advancedPanel, rect (16, 304, 208, 16) },
        { editor.bypassOverlay, editor, rect (0, 64, 512, 464) },
    };

    for (const auto& e : expected)
    {
        // Names the row being checked, so a failure inside the loop tells which control was wrong.
        SCOPED_TRACE (e.component.getName() + " " + e.bounds.toString());
        EXPECT_EQ (e.component.getParentComponent(), &e.parent);
        EXPECT_EQ (e.component.getBounds(), e.bounds);
    }

    // Each meter sits directly behind its fader, so the fader's track lies over it.
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.inputMeter) + 1, editor.getIndexOfChildComponent (&editor.inputFader));
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.outputMeter) + 1, editor.getIndexOfChildComponent (&editor.outputFader));

    // Both panels and both flash overlays start hidden; they appear only on user action.
    EXPECT_FALSE (editor.advancedPanel.isVisible());
    EXPECT_FALSE (editor.tarvioPanel.isVisible());
    EXPECT_FALSE (editor.presetFlashOverlay.isVisible());
    EXPECT_FALSE (editor.buttonFlashOverlay.isVisible());
}

TEST (EditorShell, AdvancedPanelAtDefaultsAndVersionLabel)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();

    EXPECT_EQ (editor.versionLabel.getText(), "KIRVA v1.3.23");
    EXPECT_EQ (editor.channelModeButton.getButtonText(), "STEREO");
    EXPECT_EQ (editor.limiterModeButton.getButtonText(), "OFF");
    EXPECT_EQ (editor.polarityButton.getButtonText(), "PH 0");
    EXPECT_EQ (editor.filterPlacementButton.getButtonText(), "FILTERS: PRE");
    EXPECT_EQ (editor.hpfNameLabel.getText(), "hpf");
    EXPECT_EQ (editor.mixNameLabel.getText(), "mix");
    EXPECT_EQ (editor.lpfNameLabel.getText(), "lpf");
    // Each value label shares its name label's bounds (see the table above) and starts fully
    // transparent, so only the name shows at rest.
    EXPECT_EQ (editor.hpfValueLabel.getAlpha(), 0.0f);
}

TEST (EditorShell, OpeningOnABypassedPluginDimsThePedalAtOnce)
{
    EditorHarness harness;
    // Bypass is on before the editor exists, so the editor's constructor has to read it rather
    // than wait for a change.
    setParameter (harness.parameter (kirva::ids::bypassOn), 1.0f);

    auto& editor = harness.openEditor();

    EXPECT_FALSE (editor.ledImageComponent.isVisible());
    EXPECT_TRUE (editor.bypassOverlay.isVisible());
    EXPECT_EQ (editor.bypassOverlay.getBounds(), rect (0, 64, 512, 464));

    // At once: one tick of the overlay's timer brings it to full strength (a fade would take many).
    editor.bypassOverlay.timerCallback();
    // The alpha after one tick must already be the overlay's full strength, proving it starts from
    // the top rather than fading in from zero.
    EXPECT_NEAR (editor.bypassOverlay.getAlpha(), 0.72f, 0.01f);
}

TEST (EditorShell, OpeningOnAnActivePluginShowsTheLedAndNoOverlay)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();

    EXPECT_TRUE (editor.ledImageComponent.isVisible());
    EXPECT_FALSE (editor.bypassOverlay.isVisible());
    EXPECT_EQ (editor.bypassOverlay.getAlpha(), 0.0f);
}

//==============================================================================
TEST (EditorRefresh, BypassFromTheHostFadesTheOverlayInAndOut)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();
    auto& bypass = harness.parameter (kirva::ids::bypassOn);

    setParameter (bypass, 1.0f);
    // A direct tick refreshes the LED at once; the overlay's fade still needs pumped timer ticks,
    // hence the wait below.
    editor.timerCallback();
    EXPECT_FALSE (editor.ledImageComponent.isVisible());
    // The overlay moves a fixed step per timer tick, so a slow (sanitized, loaded) machine needs
    // more wall time for the same fade: the waits are bounded only against a hang.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor.bypassOverlay.getAlpha() > 0.7f; }));

    setParameter (bypass, 0.0f);
    editor.timerCallback();
    EXPECT_TRUE (editor.ledImageComponent.isVisible());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! editor.bypassOverlay.isVisible(); }));
    // Once hidden, the overlay must also have faded to nearly zero rather than vanished mid-fade.
    EXPECT_LT (editor.bypassOverlay.getAlpha(), 0.01f);
}

TEST (EditorRefresh, AdvancedButtonsFollowTheirParameters)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();

    setParameter (harness.parameter (kirva::ids::filterButton), 1.0f);
    setParameter (harness.parameter (kirva::ids::wetPolarity), 1.0f);
    setParameter (harness.parameter (kirva::ids::channelMode), 1.0f);
    setParameter (harness.parameter (kirva::ids::limiterButton), 1.0f);
    // One tick must pick up all four changes, since these buttons take their text and colours from
    // the parameters during the editor's refresh.
    editor.timerCallback();

    EXPECT_EQ (editor.filterPlacementButton.getButtonText(), "FILTERS: POST");
    EXPECT_EQ (editor.polarityButton.getButtonText(), "PH 180");
    EXPECT_EQ (editor.channelModeButton.getButtonText(), "DUAL MONO");
    EXPECT_EQ (editor.limiterModeButton.getButtonText(), "AGGRO");
    // In the limiter's active state the button switches to its custom colours and an accent hover
    // ring.
    EXPECT_EQ (editor.limiterModeButton.customBackground, juce::Colour (0xffe6e7e8));
    EXPECT_EQ (editor.limiterModeButton.customText, juce::Colour (0xff2d2d2d));
    EXPECT_TRUE (editor.limiterModeButton.accentHoverRing);
}

TEST (EditorRefresh, MonoLayoutShowsMonoAndTheButtonIgnoresClicks)
{
    EditorHarness harness;
    auto layout = harness.processor->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    // The mono layout has to be accepted before the editor opens; if the processor rejects it the
    // test stops here.
    ASSERT_TRUE (harness.processor->setBusesLayout (layout));

    auto& editor = harness.openEditor();
    editor.timerCallback();

    EXPECT_EQ (editor.channelModeButton.getButtonText(), "MONO");
    EXPECT_EQ (editor.channelModeButton.customText, juce::Colour (0xff8e8e8e));
    // Both start true, so reading false proves the call wrote them.
    bool takesClicks = true, childrenTakeClicks = true;
    editor.channelModeButton.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_FALSE (childrenTakeClicks);
}

TEST (EditorRefresh, HostAutomationShowsTheDirtyMarkerWithinOneTick)
{
    // The processor's clock only moves when the test advances it, so the dirty tracking's hold-off
    // can be passed without waiting.
    kirva::test::ManualProcessorClock clock;
    EditorHarness harness;
    auto& editor = harness.openEditor();
    editor.timerCallback();
    EXPECT_FALSE (editor.presetNameButton.getProperties()["presetDirty"]);

    clock.advanceMilliseconds (5000);   // past any hold-off of the dirty tracking

    // Host automation arrives on another thread.
    std::thread automation ([&] { harness.parameter (kirva::ids::kirvaDrive).setValueNotifyingHost (0.9f); });
    // Joining first ensures the value is set before the tick on this thread reads it.
    automation.join();

    editor.timerCallback();
    EXPECT_TRUE (editor.cachedSlotDirty[editor.activeSlot.load()]);
    EXPECT_TRUE (editor.presetNameButton.getProperties()["presetDirty"]);
}

TEST (EditorRefresh, AStateRestoreResynchronisesSlotNamesAndClearsTheMarker)
{
    kirva::test::ManualProcessorClock clock;
    EditorHarness harness;

    // Another instance saves a state whose slots carry other presets.
    juce::MemoryBlock savedState;
    {
        // The other processor lives only in this scope; only its saved bytes, with its two slot
        // preset names, reach the test.
        VelkasKirvaAudioProcessor other;
        other.setSlotPresetNames ("Factory/Grindy Pedal", "Factory/Slight Push");
        other.getStateInformation (savedState);
    }

    auto& editor = harness.openEditor();
    clock.advanceMilliseconds (5000);
    harness.parameter (kirva::ids::kirvaDrive).setValueNotifyingHost (0.9f);
    editor.timerCallback();
    // The marker has to be set first, so clearing it below is the restore's doing.
    ASSERT_TRUE (editor.presetNameButton.getProperties()["presetDirty"]);

    harness.processor->setStateInformation (savedState.getData(), (int) savedState.getSize());
    clock.advanceMilliseconds (5000);
    // Lets the change messages the restore posts arrive before the tick reads the new slot names.
    pumpMessagesFor (50);
    editor.timerCallback();

    EXPECT_EQ (editor.slotPresetNames[0], "Factory/Grindy Pedal");
    EXPECT_EQ (editor.slotPresetNames[1], "Factory/Slight Push");
    EXPECT_FALSE (editor.cachedSlotDirty[editor.activeSlot.load()]);
    EXPECT_FALSE (editor.presetNameButton.getProperties()["presetDirty"]);
}

TEST (EditorRefresh, TheTimerRunsOnlyWhileTheEditorIsShowing)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();
    EXPECT_TRUE (editor.isTimerRunning());

    // Hiding the editor stops its timer, so a hidden editor does no refresh work.
    editor.setVisible (false);
    EXPECT_FALSE (editor.isTimerRunning());

    // Shown again, one tick runs at once: a bypass set while hidden shows immediately.
    setParameter (harness.parameter (kirva::ids::bypassOn), 1.0f);
    editor.setVisible (true);
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_FALSE (editor.ledImageComponent.isVisible());
}

TEST (EditorRefresh, ATickWhileShuttingDownTouchesNothing)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();
    setParameter (harness.parameter (kirva::ids::bypassOn), 1.0f);

    // Set by hand to simulate teardown, and reset afterwards so the harness can close the editor
    // normally.
    editor.shuttingDown = true;
    editor.timerCallback();
    EXPECT_TRUE (editor.ledImageComponent.isVisible());
    editor.shuttingDown = false;
}

//==============================================================================
TEST (EditorBindings, AltClickAndDoubleClickReturnAKnobToItsDefault)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();
    auto& drive = harness.parameter (kirva::ids::kirvaDrive);
    const auto defaultValue = drive.getDefaultValue();

    // Both gestures run on the same knob, each starting from a value away from the default.
    for (const bool useAlt : { true, false })
    {
        SCOPED_TRACE (useAlt ? "alt-click" : "double-click");
        setParameter (drive, 0.95f);
        // Lets the knob catch up with the new value before it is clicked.
        pumpMessagesFor (30);
        ASSERT_NEAR (drive.getValue(), 0.95f, 1.0e-3f);

        const auto centre = harness.centreOf (editor.driveKnob);

        if (useAlt)
        {
            harness.click (centre, juce::ModifierKeys::altModifier);
        }
        else
        {
            // Two clicks at the same point form the double-click; a single click must not change
            // the value.
            harness.click (centre);
            harness.click (centre);
        }

        pumpMessagesFor (30);
        EXPECT_NEAR (drive.getValue(), defaultValue, 1.0e-3f);
    }
}

TEST (EditorBindings, TheFootswitchTogglesBypassOnRelease)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();
    const auto centre = harness.centreOf (editor.bypassSwitch);

    harness.mousePress (centre);
    // The switch shows as pressed while held, but bypass changes only on release, checked after
    // the pump below.
    EXPECT_TRUE (editor.bypassSwitch.isDown());
    harness.mouseRelease (centre);
    pumpMessagesFor (20);

    // Above one half of the normalised range means bypass is on.
    EXPECT_GT (harness.parameter (kirva::ids::bypassOn).getValue(), 0.5f);
}

//==============================================================================
TEST (EditorLifeCycle, ClosingTheEditorMidDragEndsTheHostGesture)
{
    // A knob and the delay box, each held by the mouse while the host closes the window.
    for (const bool dragDelayBox : { false, true })
    {
        SCOPED_TRACE (dragDelayBox ? "delay box" : "drive knob");
        EditorHarness harness;
        auto& editor = harness.openEditor();
        // The advanced panel is made visible so the delay box inside it can take the mouse.
        editor.advancedPanel.setVisible (true);
        GestureCounter gestures (*harness.processor);

        // Both operands are cast to Component& so the conditional has one type.
        const auto start = harness.centreOf (dragDelayBox ? static_cast<juce::Component&> (editor.phaseDelayBox)
                                                          : static_cast<juce::Component&> (editor.driveKnob));
        harness.mousePress (start);
        harness.mouseDrag (start.translated (0, -5));
        harness.mouseDrag (start.translated (0, -40));
        // The drag has moved far enough to change the value, which must have opened exactly one
        // gesture and not yet closed it.
        ASSERT_EQ (gestures.begun.load(), 1);
        ASSERT_EQ (gestures.ended.load(), 0);

        harness.closeEditor();
        // Closing the editor while the mouse is still down must end the open gesture, or the host
        // would keep waiting for its end.
        EXPECT_EQ (gestures.ended.load(), 1);
    }
}

TEST (EditorLifeCycle, ClosingTheEditorWithBothCallOutsOpenClosesThem)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();

    // The state call-out opens directly, while the preset call-out opens through a click and
    // appears only after messages run.
    editor.showStateMenu (0, &editor.slotAButton);
    ASSERT_NE (editor.stateCallout.getComponent(), nullptr);
    // A SafePointer turns null once its component is deleted; the call-outs may go only after
    // their fades, so the check below pumps until both are null.
    juce::Component::SafePointer<juce::Component> stateMenu (editor.stateCallout.getComponent());

    harness.click (harness.centreOf (editor.presetNameButton));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.presetCallout.getComponent() != nullptr; }));
    juce::Component::SafePointer<juce::Component> presetMenu (editor.presetCallout.getComponent());

    harness.closeEditor();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stateMenu == nullptr && presetMenu == nullptr; }));
}

TEST (ThreadingEditor, OpeningAndClosingRepeatedlyWhileAudioRuns)
{
    EditorHarness harness;
    // The processor is prepared before the audio thread starts calling processBlock.
    harness.processor->prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (running)
        {
            kirva::test::fillWithSine (buffer, 48000.0, 440.0, 0.5f);
            harness.processor->processBlock (buffer, midi);
            // At 48 kHz a 256-sample block lasts about 5.3 ms, so the 1 ms pause keeps audio
            // running faster than real time while the editor opens and closes.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int i = 0; i < 50; ++i)
    {
        // The harness's open argument alternates between iterations, and each editor gets one tick
        // and a brief pump before it is closed again.
        auto& editor = harness.openEditor (i % 2 == 0);
        editor.timerCallback();
        pumpMessagesFor (2);
        harness.closeEditor();
    }

    running = false;
    audio.join();
    harness.processor->releaseResources();

    // After the last close the processor must hold no editor.
    EXPECT_EQ (harness.processor->getActiveEditor(), nullptr);
}

//==============================================================================
TEST (EditorZOrder, RestoresTheStackingOrderFromBottomToTop)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();

    editor.advancedPanel.setVisible (true);
    editor.tarvioPanel.setVisible (true);
    editor.bypassOverlay.setVisible (true);
    editor.driveKnob.toFront (false);
    // Raising the drive knob disturbs the order, which updateZOrder must then restore.
    editor.updateZOrder();

    const juce::Component* expectedTopOrder[] {
        &editor.advancedPanel, &editor.tarvioPanel, &editor.bypassOverlay, &editor.prevPresetButton,
        &editor.presetNameButton, &editor.nextPresetButton, &editor.slotAButton, &editor.slotBButton,
        &editor.advancedButton, &editor.panelToggleHitbox
    };

    const auto numChildren = editor.getNumChildComponents();
    // Only the top of the stack is checked: with N children, the ten listed components must fill
    // positions N - 10 up to N - 1, in the listed order.
    const auto firstIndex = numChildren - (int) std::size (expectedTopOrder);

    for (int i = 0; i < (int) std::size (expectedTopOrder); ++i)
        EXPECT_EQ (editor.getChildComponent (firstIndex + i), expectedTopOrder[i]) << "position " << i;
}

TEST (EditorZOrder, AnOpenDialogStaysOnTopAndIsRemovedOnce)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();

    // The result callback ignores its arguments; the test only looks at the host the dialog adds.
    TarvDialog::showPresetNameDialog (&editor, "Save Preset", "Enter a name for the new preset", "My Preset",
                                      [] (int, juce::String) {});
    ASSERT_EQ (editor.dialogHosts.size(), 1u);
    auto* host = editor.dialogHosts.back().get();

    editor.advancedPanel.setVisible (true);
    editor.updateZOrder();
    // Even after a panel is shown and the order rebuilt, the dialog host stays the topmost child.
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), host);

    // Removal clears the host list, the open-dialog count and the current-host pointer together.
    editor.removeDialogHost (host);
    EXPECT_TRUE (editor.dialogHosts.empty());
    EXPECT_EQ (editor.openDialogCount.load(), 0);
    EXPECT_EQ (editor.currentDialogHost.getComponent(), nullptr);

    editor.removeDialogHost (host);   // a second removal of the same host does nothing
    EXPECT_EQ (editor.openDialogCount.load(), 0);
}

TEST (EditorZOrder, ClosingTheEditorWithADialogOpenDeliversNoResult)
{
    EditorHarness harness;
    auto& editor = harness.openEditor();
    int results = 0;

    TarvDialog::showConfirmDialog (&editor, "Delete Preset", "Factory presets cannot be deleted.", "OK", {},
                                   [&results] (int) { ++results; });
    // The count of open dialogs is taken at once when the dialog is shown.
    ASSERT_EQ (editor.openDialogCount.load(), 1);

    harness.closeEditor();
    // Pumping gives any deferred result callback the chance to run; closing the editor must
    // deliver none.
    pumpMessagesFor (30);
    EXPECT_EQ (results, 0);
}
