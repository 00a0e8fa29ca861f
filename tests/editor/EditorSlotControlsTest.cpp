/*
 * Tests the slot A and B buttons and their right-click state menu with copy, paste and reset. It
 * also covers the limiter mode button, the manual and website buttons, and the web page opener.
 * The EditorSlotControls fixture loads "Grindy Pedal" into slot A with bypass on and opens the
 * editor before each test. Tests then read both the live parameters and the per-slot names, dirty
 * flags and baselines the processor keeps. Copy and paste go through the process-wide clipboard
 * returned by stateClipboard, so one test copies in one instance and pastes in a second, and
 * another fills the clipboard directly under its lock.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "EditorTestSupport.h"
#include "ui/editor/StateClipboard.h"
#include "ui/editor/TarvStateMenu.h"
#include "ui/editor/WebPageOpener.h"

#include <thread>

using kirva::test::EditorHarness;
using kirva::test::pumpMessagesFor;
using kirva::test::pumpMessagesUntil;
using namespace kirva::test::editor;

namespace
{
    using Clipboard = VelkasKirvaAudioProcessorEditor::StateClipboard;

    /** A fresh processor with "Grindy Pedal" loaded into slot A, bypassed, and its editor open. */
    class EditorSlotControls  : public ::testing::Test
    {
    protected:
        // Bypass is set on before the editor opens, so tests can check that switching, copying,
        // resetting and pasting leave it as it was.
        void SetUp() override
        {
            loadPreset (*h.processor, "Factory/Grindy Pedal");
            setPlain (*h.processor, kirva::ids::bypassOn, 1.0f);
            h.openEditor();
            settle();
        }

        void TearDown() override
        {
            h.closeEditor();
        }

        VelkasKirvaAudioProcessorEditor& editor()   { return *h.editor; }
        VelkasKirvaAudioProcessor& processor()      { return *h.processor; }

        // Bypass counts as on when its plain value is above 0.5.
        bool isBypassed()                            { return plainValue (processor(), kirva::ids::bypassOn) > 0.5f; }

        EditorHarness h;
    };
}

//==============================================================================
TEST_F (EditorSlotControls, PressingBSwitchesLightsBAndShowsItsOwnCleanPreset)
{
    // Moving drive away from the preset's value marks the shown preset dirty, which the asserts
    // confirm before the switch.
    setPlain (processor(), kirva::ids::kirvaDrive, 7.5f);
    settle();
    ASSERT_TRUE (shownPresetDirty (editor()));
    ASSERT_EQ (shownPresetName (editor()), "Grindy Pedal");

    h.click (h.centreOf (editor().slotBButton));

    EXPECT_FALSE (processor().isStateA.load());
    EXPECT_TRUE (editor().slotBButton.active);
    EXPECT_FALSE (editor().slotAButton.active);
    EXPECT_EQ (editor().activeSlot.load(), 1);
    // The flash is read straight after the click, before settle.
    EXPECT_TRUE (isFlashingOver (editor(), editor().slotBButton, 1));

    settle();

    // B was empty: it starts as a copy of A's live sound, under its own name, clean.
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), 7.5f);
    // Drive is 7.5 as on A, yet the name is "Default" and nothing is marked dirty.
    EXPECT_EQ (shownPresetName (editor()), "Default");
    EXPECT_FALSE (shownPresetDirty (editor()));
    EXPECT_FALSE (processor().isSlotDirty (1));
    EXPECT_TRUE (isBypassed());

    // B now has a sound of its own; A comes back as it was left, clean again.
    setPlain (processor(), kirva::ids::kirvaDrive, 3.0f);
    // B now holds drive 3.0, while A was left at 7.5.
    settle();
    h.click (h.centreOf (editor().slotAButton));
    settle();

    EXPECT_TRUE (processor().isStateA.load());
    EXPECT_TRUE (editor().slotAButton.active);
    EXPECT_FALSE (editor().slotBButton.active);
    // A comes back with its 7.5, not B's 3.0, and without its dirty marker.
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), 7.5f);
    EXPECT_EQ (shownPresetName (editor()), "Grindy Pedal");
    EXPECT_FALSE (shownPresetDirty (editor()));
    EXPECT_TRUE (isBypassed());

    h.click (h.centreOf (editor().slotBButton));
    settle();
    // Back on B the drive is 3.0, so each slot kept its own value, and bypass stayed on across all
    // three switches.
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), 3.0f);
    EXPECT_TRUE (isBypassed());
}

TEST_F (EditorSlotControls, ClickingTheActiveSlotKeepsTheSoundButClearsItsMarker)
{
    setPlain (processor(), kirva::ids::kirvaDrive, 7.5f);
    settle();
    ASSERT_TRUE (shownPresetDirty (editor()));
    // Clicking the active slot must not bump stateChangeCounter. The sound is not reloaded even
    // though the dirty marker clears.
    const auto counter = processor().stateChangeCounter.load();

    h.click (h.centreOf (editor().slotAButton));

    EXPECT_TRUE (isFlashingOver (editor(), editor().slotAButton, 1));
    settle();

    EXPECT_TRUE (processor().isStateA.load());
    EXPECT_EQ (processor().stateChangeCounter.load(), counter);
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), 7.5f);
    EXPECT_FALSE (shownPresetDirty (editor()));
    EXPECT_FALSE (processor().isSlotDirty (0));
}

TEST_F (EditorSlotControls, RightClickOpensTheSlotMenuWithoutSwitchingOrFlashing)
{
    // The third argument makes this a right click.
    h.click (h.centreOf (editor().slotBButton), {}, true);

    auto* menu = openStateMenu (editor());
    ASSERT_NE (menu, nullptr);
    // Row 0 names the copy from the clicked slot to the other one, so its text depends on the
    // slot, as the second menu below shows.
    EXPECT_EQ (menu->getRow (0).getButtonText(), "Copy B to A");
    EXPECT_EQ (menu->getRow (1).getButtonText(), "Copy state");
    EXPECT_EQ (menu->getRow (2).getButtonText(), "Paste state");
    EXPECT_EQ (menu->getRow (3).getButtonText(), "Reset to default");
    EXPECT_TRUE (processor().isStateA.load());
    EXPECT_FALSE (editor().buttonFlashOverlay.isVisible());

    // The menu opens next to its button, inside the editor.
    const auto menuArea = editor().getLocalArea (menu, menu->getLocalBounds());
    EXPECT_TRUE (editor().getLocalBounds().contains (menuArea));
    EXPECT_EQ (menuArea.getWidth(), 160);
    EXPECT_EQ (menuArea.getHeight(), 128);

    // Opening it for the other slot replaces it.
    h.click (h.centreOf (editor().slotAButton), {}, true);
    menu = openStateMenu (editor());
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getRow (0).getButtonText(), "Copy A to B");
    // Right-clicking A while B's menu is open must leave exactly one call-out once the old one is
    // gone.
    EXPECT_TRUE (waitUntilOneCallOutIsLeft (editor()));
    EXPECT_TRUE (processor().isStateA.load());
}

TEST_F (EditorSlotControls, DismissingFromAnotherThreadIsLeftToTheMessageThread)
{
    h.click (h.centreOf (editor().slotBButton), {}, true);
    ASSERT_NE (openStateMenu (editor()), nullptr);

    // dismissStateMenu runs on a plain std::thread that is joined at once. Right afterwards
    // stateCallout is still set, and it goes away only once the message loop runs.
    std::thread ([this] { editor().dismissStateMenu(); }).join();
    EXPECT_NE (editor().stateCallout, nullptr);

    EXPECT_TRUE (waitUntilStateMenuIsGone (editor()));
}

TEST_F (EditorSlotControls, ClosingTheEditorClosesAnOpenMenu)
{
    h.click (h.centreOf (editor().slotAButton), {}, true);
    ASSERT_NE (openStateMenu (editor()), nullptr);
    // The open menu counts as one modal component, and that count must reach zero once the editor
    // closes.
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    h.closeEditor();

    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_TRUE (processor().isStateA.load());
}

TEST_F (EditorSlotControls, CopyToTheOtherSlotCarriesStateNameAndFlags)
{
    setPlain (processor(), kirva::ids::kirvaDrive, 7.5f);
    settle();

    h.click (h.centreOf (editor().slotAButton), {}, true);
    auto* menu = openStateMenu (editor());
    ASSERT_NE (menu, nullptr);
    // Clicked from A, so row 0 is "Copy A to B".
    h.click (h.centreOf (menu->getRow (0)));

    // The flash goes over B, the slot that received the copy.
    EXPECT_TRUE (isFlashingOver (editor(), editor().slotBButton, 2));
    EXPECT_TRUE (waitUntilStateMenuIsGone (editor()));

    juce::String nameA, nameB;
    processor().getSlotPresetNames (nameA, nameB);
    EXPECT_EQ (nameB, "Factory/Grindy Pedal");
    EXPECT_EQ (editor().slotPresetNames[1], "Factory/Grindy Pedal");
    // B is dirty because A was: the flag travels with the state and the name.
    EXPECT_TRUE (processor().isSlotDirty (1));
    EXPECT_TRUE (processor().isStateA.load());
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), 7.5f);

    // Changing A's drive to 2.0 after the copy must not reach B; switching to B gives the copied
    // 7.5.
    setPlain (processor(), kirva::ids::kirvaDrive, 2.0f);
    settle();
    h.click (h.centreOf (editor().slotBButton));
    settle();
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), 7.5f);
    EXPECT_EQ (shownPresetName (editor()), "Grindy Pedal");
    // After the switch the shown preset is clean, even though the copy left slot B flagged dirty.
    EXPECT_FALSE (shownPresetDirty (editor()));
    EXPECT_TRUE (isBypassed());
}

TEST_F (EditorSlotControls, ResetGivesTheSlotItsDefaultsAndKeepsBypass)
{
    setPlain (processor(), kirva::ids::kirvaDrive, 7.5f);
    settle();

    // The inactive slot: the live sound stays.
    h.click (h.centreOf (editor().slotBButton), {}, true);
    auto* menu = openStateMenu (editor());
    ASSERT_NE (menu, nullptr);
    // Row 3 is "Reset to default".
    h.click (h.centreOf (menu->getRow (3)));

    EXPECT_TRUE (isFlashingOver (editor(), editor().slotBButton, 1));
    // The reset flash aims for alpha 0.3, while the paste flash later aims for 0.35.
    EXPECT_NEAR (editor().buttonFlashOverlay.targetAlpha, 0.3f, 1.0e-6f);
    EXPECT_TRUE (waitUntilStateMenuIsGone (editor()));

    juce::String nameA, nameB;
    processor().getSlotPresetNames (nameA, nameB);
    // Resetting the inactive slot gives it the full path "Factory/Default" and a clear dirty flag,
    // while the live drive stays 7.5.
    EXPECT_EQ (nameB, "Factory/Default");
    EXPECT_FALSE (processor().isSlotDirty (1));
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), 7.5f);

    // The active slot: the live sound becomes the defaults, bypass stays on.
    h.click (h.centreOf (editor().slotAButton), {}, true);
    menu = openStateMenu (editor());
    ASSERT_NE (menu, nullptr);
    h.click (h.centreOf (menu->getRow (3)));
    EXPECT_TRUE (waitUntilStateMenuIsGone (editor()));
    settle();

    // The expected value is the parameter's normalised default converted to its plain range, so no
    // number is hard-coded.
    const auto* drive = processor().parameters.getParameter (kirva::ids::kirvaDrive);
    EXPECT_FLOAT_EQ (plainValue (processor(), kirva::ids::kirvaDrive), drive->convertFrom0to1 (drive->getDefaultValue()));
    EXPECT_EQ (shownPresetName (editor()), "Default");
    EXPECT_FALSE (shownPresetDirty (editor()));
    EXPECT_TRUE (isBypassed());
}

TEST_F (EditorSlotControls, CopyAndPasteCarryASlotToAnotherInstance)
{
    setPlain (processor(), kirva::ids::kirvaDrive, 7.5f);
    settle();

    h.click (h.centreOf (editor().slotAButton), {}, true);
    auto* menu = openStateMenu (editor());
    ASSERT_NE (menu, nullptr);
    // Row 1 is "Copy state", and the flash goes over A, the slot that was copied.
    h.click (h.centreOf (menu->getRow (1)));
    EXPECT_TRUE (isFlashingOver (editor(), editor().slotAButton, 2));
    EXPECT_TRUE (waitUntilStateMenuIsGone (editor()));

    // A second instance in the same process, with its own editor.
    EditorHarness other;
    // The second instance starts with bypass off, so the final check can show that pasting kept
    // this instance's own bypass.
    setPlain (*other.processor, kirva::ids::bypassOn, 0.0f);
    other.openEditor();
    settle();
    const auto otherDriveBefore = plainValue (*other.processor, kirva::ids::kirvaDrive);

    other.click (other.centreOf (other.editor->slotBButton), {}, true);
    auto* otherMenu = openStateMenu (*other.editor);
    ASSERT_NE (otherMenu, nullptr);
    // The paste row is enabled because the clipboard now holds a state from the first instance.
    ASSERT_TRUE (otherMenu->getRow (2).isEnabled());
    other.click (other.centreOf (otherMenu->getRow (2)));

    EXPECT_TRUE (isFlashingOver (*other.editor, other.editor->slotBButton, 1));
    EXPECT_NEAR (other.editor->buttonFlashOverlay.targetAlpha, 0.35f, 1.0e-6f);
    EXPECT_TRUE (waitUntilStateMenuIsGone (*other.editor));

    // Slot B took the state, name, flags and baseline; the live sound did not change.
    juce::String nameA, nameB;
    other.processor->getSlotPresetNames (nameA, nameB);
    EXPECT_EQ (nameB, "Factory/Grindy Pedal");
    EXPECT_TRUE (other.processor->isSlotDirty (1));

    // The baseline is compared value by value as a float vector between A in the first instance
    // and B in the second.
    std::vector<float> copiedBaseline, pastedBaseline;
    processor().getSlotBaseline (0, copiedBaseline);
    other.processor->getSlotBaseline (1, pastedBaseline);
    EXPECT_EQ (pastedBaseline, copiedBaseline);

    EXPECT_FLOAT_EQ (plainValue (*other.processor, kirva::ids::kirvaDrive), otherDriveBefore);
    // slotStateValue reads what slot B stores, which is the copied 7.5, while the live drive keeps
    // the value read before the paste.
    EXPECT_FLOAT_EQ (slotStateValue (*other.processor, 1, kirva::ids::kirvaDrive), 7.5f);

    // Pasting into the active slot applies it at once, keeps this instance's bypass and ends clean.
    other.click (other.centreOf (other.editor->slotAButton), {}, true);
    otherMenu = openStateMenu (*other.editor);
    ASSERT_NE (otherMenu, nullptr);
    other.click (other.centreOf (otherMenu->getRow (2)));
    // Pasting into the active slot changes the live drive at the click, before the menu is gone.
    EXPECT_FLOAT_EQ (plainValue (*other.processor, kirva::ids::kirvaDrive), 7.5f);
    EXPECT_TRUE (waitUntilStateMenuIsGone (*other.editor));
    settle();

    EXPECT_EQ (shownPresetName (*other.editor), "Grindy Pedal");
    EXPECT_FALSE (shownPresetDirty (*other.editor));
    EXPECT_LT (plainValue (*other.processor, kirva::ids::bypassOn), 0.5f);
}

TEST_F (EditorSlotControls, PasteIsOfferedOnlyForAStateOfThisPlugIn)
{
    // A pastable state must be binary XML whose root type matches this processor's parameter tree.
    const auto parameterStateType = processor().parameters.state.getType();

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        bool pastable;
    };

    // The last two cases put the limit exactly at maximumStateBytes: a state of that size is
    // pastable, one byte more is not.
    const Case cases[] {
        { "empty clipboard",              {},                                                                   false },
        { "not binary XML",               juce::MemoryBlock ("KIRVAParamsV1", 13),                              false },
        { "another plug-in's state",      binaryXmlOfSize (juce::Identifier ("OtherParams"), 4000),             false },
        { "exactly 1 MiB of a state",     binaryXmlOfSize (parameterStateType, Clipboard::maximumStateBytes),   true },
        { "1 MiB and one byte",           binaryXmlOfSize (parameterStateType, Clipboard::maximumStateBytes + 1), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        {
            // stateClipboard is shared by every editor in the process, so it is written under its
            // lock.
            auto& clipboard = VelkasKirvaAudioProcessorEditor::stateClipboard();
            const juce::ScopedLock lock (clipboard.lock);
            clipboard.stateData = juce::MemoryBlock (c.data);
            clipboard.stateName = "User/Pasted";
            clipboard.dirty = false;
            clipboard.hasBaseline = false;
            clipboard.baseline.clear();
        }

        h.click (h.centreOf (editor().slotBButton), {}, true);
        auto* menu = openStateMenu (editor());
        ASSERT_NE (menu, nullptr);
        // The menu enables its paste row only for a pastable clipboard.
        EXPECT_EQ (menu->getRow (2).isEnabled(), c.pastable);

        editor().dismissStateMenu();
        EXPECT_TRUE (waitUntilStateMenuIsGone (editor()));

        juce::String nameA, nameBBefore, nameBAfter;
        processor().getSlotPresetNames (nameA, nameBBefore);
        // pasteStateIntoSlot gives the same verdict as the menu, and B's name becomes the
        // clipboard's "User/Pasted" only when it succeeds.
        EXPECT_EQ (editor().pasteStateIntoSlot (1), c.pastable);
        processor().getSlotPresetNames (nameA, nameBAfter);
        EXPECT_EQ (nameBAfter, c.pastable ? juce::String ("User/Pasted") : nameBBefore);
    }
}

TEST_F (EditorSlotControls, LimiterButtonCyclesOffSafeAggroWithOneGestureEachStep)
{
    // The limiter mode button is on the advanced panel, so the panel is opened and its fade
    // awaited first.
    h.click (h.centreOf (editor().advancedButton));
    ASSERT_TRUE (waitForPanelFades (editor()));
    setPlain (processor(), kirva::ids::limiterButton, 0.0f);
    settle();

    // Counts begin and end gestures from here on, so the setup above is not counted.
    kirva::test::GestureCounter gestures (processor());
    const char* expectedTexts[] { "SAFE", "AGGRO", "OFF", "SAFE" };

    // Step k leaves index (k+1) mod 3, that is 1, 2, 0, 1, matching SAFE, AGGRO, OFF, SAFE, so the
    // fourth click shows the cycle wraps.
    for (int step = 0; step < 4; ++step)
    {
        h.click (h.centreOf (editor().limiterModeButton));
        EXPECT_EQ (VelkasKirvaAudioProcessorEditor::getLimiterModeIndex (processor().parameters, kirva::ids::limiterButton),
                   (step + 1) % 3);
        EXPECT_EQ (editor().limiterModeButton.getButtonText(), expectedTexts[step]);
        // Each click adds exactly one begun and one ended gesture, and the counts accumulate
        // across steps.
        EXPECT_EQ (gestures.begun.load(), step + 1);
        EXPECT_EQ (gestures.ended.load(), step + 1);
    }
}

TEST_F (EditorSlotControls, ManualAndWebsiteOpenTheMakersPagesAndFlash)
{
    juce::StringArray opened;
    // For the launcher's lifetime, each page passed to the launcher is recorded here and reported
    // as opened.
    const kirva::ScopedWebPageLauncher launcher ([&opened] (const juce::URL& page)
    {
        opened.add (page.toString (false));
        return true;
    });

    // The manual and website buttons are on tarvioPanel, which the toggle opens.
    h.click (h.centreOf (editor().panelToggleHitbox));
    ASSERT_TRUE (waitForPanelFades (editor()));
    ASSERT_TRUE (editor().tarvioPanel.isVisible());

    // Each click opens one secure web page and flashes the button that was clicked.
    for (auto* button : { &editor().manualButton, &editor().websiteButton, &editor().manualButton })
    {
        SCOPED_TRACE (button->getButtonText());
        const auto before = opened.size();
        h.click (h.centreOf (*button));

        EXPECT_TRUE (isFlashingOver (editor(), *button, 1));
        // ASSERT makes sure opened[before] exists before it is read.
        ASSERT_EQ (opened.size(), before + 1) << "one page per click";
        EXPECT_EQ (juce::URL (opened[before]).getScheme(), "https");
        EXPECT_TRUE (juce::URL (opened[before]).getDomain().isNotEmpty());
    }

    // The order clicked is manual, website, manual, so indexes 0 and 2 are the manual and index 1
    // is the website.
    EXPECT_NE (opened[0], opened[1]) << "the manual and the website are different pages";
    EXPECT_EQ (opened[0], opened[2]) << "the manual is the same page every time";
}

TEST_F (EditorSlotControls, ThePresetNameButtonNeverFlashes)
{
    // A click on the preset name button opens the preset pop-up, which is closed again so the
    // fixture tears down without it.
    h.click (h.centreOf (editor().presetNameButton));
    EXPECT_FALSE (editor().buttonFlashOverlay.isVisible());
    editor().closePresetCallout();
    settle();
}

TEST (WebPageOpener, OpensOnlyWebAddresses)
{
    int launches = 0;
    const kirva::ScopedWebPageLauncher launcher ([&launches] (const juce::URL&) { ++launches; return true; });

    // Only the manual address reaches the launcher; the file URL and the bare path are refused
    // before it, so launches ends at 1.
    EXPECT_TRUE (kirva::openWebPage (juce::URL (kirva::manualPageAddress)));
    EXPECT_FALSE (kirva::openWebPage (juce::URL ("file:///etc/passwd")));
    EXPECT_FALSE (kirva::openWebPage (juce::URL ("/usr/bin/xterm")));
    EXPECT_EQ (launches, 1);
}
