/*
 * Tests the editor's keyboard shortcuts on a processor that starts with "Grindy Pedal" in slot A
 * and its editor open. ShortcutScene builds that setup fresh where a test needs it. Snapshot
 * records the processor and editor state that a shortcut could touch. makeShortcutCases pairs each
 * key with a check after one press and, for keys that toggle back, a check after a second press.
 * The tests run that table with shortcuts on and then off, and send unclaimed keys straight to the
 * editor's key listener. They also carry the on/off choice through a host state save and restore,
 * and make sure letters typed into the preset name field stay text.
 */
#include <gtest/gtest.h>

#include "EditorHarness.h"
#include "EditorTestSupport.h"
#include "JuceCompat.h"

#include <functional>

using kirva::test::EditorHarness;
using kirva::test::exactlyEqual;
using kirva::test::pumpMessagesFor;
using kirva::test::pumpMessagesUntil;
using namespace kirva::test::editor;

namespace
{
    /** A processor with "Grindy Pedal" in slot A and its editor open. */
    struct ShortcutScene
    {
        // Loads the preset before opening the editor, so the editor's first view already shows it;
        // settle then lets pending asynchronous updates land before any test reads the editor.
        ShortcutScene()
        {
            loadPreset (*h.processor, "Factory/Grindy Pedal");
            h.openEditor();
            settle();
        }

        // Closes the editor before the harness member is destroyed, so each scene ends with no
        // editor left open for the next one.
        ~ShortcutScene()
        {
            h.closeEditor();
        }

        // Both accessors dereference the harness pointers, so editor() is only usable while the
        // editor opened by the constructor is still open.
        VelkasKirvaAudioProcessorEditor& editor()   { return *h.editor; }
        VelkasKirvaAudioProcessor& processor()      { return *h.processor; }

        EditorHarness h;
    };

    /** What the shortcuts can change, to show that a key changed nothing. */
    struct Snapshot
    {
        // Reads every field once at construction; comparing it with == against a later Snapshot of
        // the same scene shows whether anything changed in between. Index 0 of slotPresetNames is
        // slot A and index 1 is slot B.
        explicit Snapshot (ShortcutScene& s)
            : isStateA (s.processor().isStateA.load()),
              bypass (plainValue (s.processor(), kirva::ids::bypassOn)),
              mode (plainValue (s.processor(), kirva::ids::kirvaSwitch)),
              advancedShown (s.editor().advancedPanel.isVisible()),
              presetMenuOpen (s.editor().presetCallout != nullptr),
              name (s.editor().slotPresetNames[0]),
              otherName (s.editor().slotPresetNames[1])
        {
        }

        // The floats are compared with exactlyEqual rather than a tolerance, so even a tiny
        // parameter movement caused by a key counts as a change.
        bool operator== (const Snapshot& o) const
        {
            return isStateA == o.isStateA && exactlyEqual (bypass, o.bypass) && exactlyEqual (mode, o.mode)
                && advancedShown == o.advancedShown && presetMenuOpen == o.presetMenuOpen
                && name == o.name && otherName == o.otherName;
        }

        bool isStateA;
        float bypass, mode;
        bool advancedShown, presetMenuOpen;
        juce::String name, otherName;
    };

    // One row of the shortcut table. checkUndone is nullptr for the keys whose second press is not
    // tested, and the first test then skips the second press entirely.
    struct ShortcutCase
    {
        using Check = std::function<void (ShortcutScene&, const Snapshot& before)>;

        const char* what;
        juce::KeyPress key;
        Check checkDone;     // after one press
        Check checkUndone;   // after a second press, for the keys that toggle back
    };

    // Modifier sets used to build the key presses below; the Shift+Ctrl case adds ctrl to shift
    // with withFlags.
    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };

    // Builds a new table on each call. The A and M rows send an upper-case character with shift,
    // while the Ctrl+A row sends a lower-case one with ctrl, and all three are expected to act.
    std::vector<ShortcutCase> makeShortcutCases()
    {
        // Each row runs against a fresh scene in the first test, so no row depends on what an
        // earlier row left behind.
        return {
            { "I opens and closes the advanced panel", juce::KeyPress ('i', {}, 'i'),
              [] (ShortcutScene& s, const Snapshot&)
              {
                  // The first press shows the panel, and the button must agree in both its text
                  // and its toggle state.
                  EXPECT_TRUE (s.editor().advancedPanel.isVisible());
                  EXPECT_EQ (s.editor().advancedButton.getButtonText(), "-");
                  EXPECT_TRUE (s.editor().advancedButton.getToggleState());
              },
              [] (ShortcutScene& s, const Snapshot&)
              {
                  EXPECT_FALSE (s.editor().advancedPanel.isVisible());
                  EXPECT_EQ (s.editor().advancedButton.getButtonText(), "+");
                  EXPECT_FALSE (s.editor().advancedButton.getToggleState());
              } },

            { "A switches to the other slot without a flash", juce::KeyPress ('A', shift, 'A'),
              [] (ShortcutScene& s, const Snapshot&)
              {
                  // Switching slots by key must leave the flash overlay hidden, whereas a click on
                  // a slot button flashes it.
                  EXPECT_FALSE (s.processor().isStateA.load());
                  EXPECT_TRUE (s.editor().slotBButton.active);
                  EXPECT_FALSE (s.editor().slotAButton.active);
                  EXPECT_FALSE (s.editor().buttonFlashOverlay.isVisible());
              },
              [] (ShortcutScene& s, const Snapshot&)
              {
                  // The second press returns to A, and the shown name is the one loaded by the
                  // scene's constructor.
                  EXPECT_TRUE (s.processor().isStateA.load());
                  EXPECT_TRUE (s.editor().slotAButton.active);
                  EXPECT_EQ (shownPresetName (s.editor()), "Grindy Pedal");
              } },

            { "Ctrl+A is A", juce::KeyPress ('a', ctrl, 'a'),
              [] (ShortcutScene& s, const Snapshot&) { EXPECT_FALSE (s.processor().isStateA.load()); },
              [] (ShortcutScene& s, const Snapshot&) { EXPECT_TRUE (s.processor().isStateA.load()); } },

            { "B toggles bypass", juce::KeyPress ('b', {}, 'b'),
              [] (ShortcutScene& s, const Snapshot&) { EXPECT_GT (plainValue (s.processor(), kirva::ids::bypassOn), 0.5f); },
              [] (ShortcutScene& s, const Snapshot&) { EXPECT_LT (plainValue (s.processor(), kirva::ids::bypassOn), 0.5f); } },

            { "C copies the active slot into the other one", juce::KeyPress ('c', {}, 'c'),
              [] (ShortcutScene& s, const Snapshot&)
              {
                  // C copies without switching. Both the processor's stored name for B and the
                  // editor's cached name take A's full path "Factory/Grindy Pedal", while
                  // shownPresetName elsewhere gives just "Grindy Pedal".
                  juce::String nameA, nameB;
                  s.processor().getSlotPresetNames (nameA, nameB);
                  EXPECT_EQ (nameB, "Factory/Grindy Pedal");
                  EXPECT_EQ (s.editor().slotPresetNames[1], "Factory/Grindy Pedal");
                  EXPECT_TRUE (isFlashingOver (s.editor(), s.editor().slotBButton, 2));
                  EXPECT_TRUE (s.processor().isStateA.load());
              },
              nullptr },

            { "M toggles the pedal mode", juce::KeyPress ('M', shift, 'M'),
              [] (ShortcutScene& s, const Snapshot& before)
              {
                  // Compares which side of 0.5 the mode value lies on before and after the press,
                  // so the check holds whichever mode the preset started in.
                  EXPECT_NE (plainValue (s.processor(), kirva::ids::kirvaSwitch) > 0.5f, before.mode > 0.5f);
              },
              nullptr },

            { "P opens and closes the preset pop-up", juce::KeyPress ('p', {}, 'p'),
              [] (ShortcutScene& s, const Snapshot&) { EXPECT_TRUE (pumpMessagesUntil ([&s] { return s.editor().presetCallout != nullptr; })); },
              [] (ShortcutScene& s, const Snapshot&) { EXPECT_TRUE (pumpMessagesUntil ([&s] { return s.editor().presetCallout == nullptr; })); } },

            { "Shift+Right loads the next preset and flashes >", juce::KeyPress (juce::KeyPress::rightKey, shift, 0),
              [] (ShortcutScene& s, const Snapshot&)
              {
                  // The flash is checked straight after the key, before settle; only after settle
                  // is the shown name expected to differ from "Grindy Pedal".
                  EXPECT_TRUE (isFlashingOver (s.editor(), s.editor().nextPresetButton, 1));
                  settle();
                  EXPECT_NE (shownPresetName (s.editor()), "Grindy Pedal");
              },
              nullptr },

            { "Shift+Ctrl+Left loads the previous preset", juce::KeyPress (juce::KeyPress::leftKey, shift.withFlags (juce::ModifierKeys::ctrlModifier), 0),
              [] (ShortcutScene& s, const Snapshot&)
              {
                  // Adding ctrl to shift still steps the preset, here backwards, and the flash
                  // goes over prevPresetButton.
                  EXPECT_TRUE (isFlashingOver (s.editor(), s.editor().prevPresetButton, 1));
                  settle();
                  EXPECT_NE (shownPresetName (s.editor()), "Grindy Pedal");
              },
              nullptr },
        };
    }

}

//==============================================================================
TEST (EditorShortcuts, EachKeyRunsItsCommandWhileShortcutsAreOn)
{
    // The scene is constructed and destroyed inside the loop, so a key that changes slots, presets
    // or panels cannot leak into the next case.
    for (auto& c : makeShortcutCases())
    {
        SCOPED_TRACE (c.what);
        ShortcutScene scene;
        // Shortcuts must be on by default; ASSERT stops at the first case otherwise, because every
        // later check would fail for the same reason.
        ASSERT_TRUE (scene.processor().uiShortcutsEnabled.load());

        // Only the M row reads before; the others check fixed expectations.
        const Snapshot before (scene);

        // pressKey is expected to return true for each key in the table here, and the
        // shortcuts-off test expects false for the same keys.
        EXPECT_TRUE (pressKey (scene.h, c.key));
        c.checkDone (scene, before);

        if (c.checkUndone != nullptr)
        {
            // Waits for any fade from the first press to finish before pressing again, and again
            // afterwards, so the undone check never reads a panel mid-fade.
            EXPECT_TRUE (waitForPanelFades (scene.editor()));
            EXPECT_TRUE (pressKey (scene.h, c.key));
            EXPECT_TRUE (waitForPanelFades (scene.editor()));
            c.checkUndone (scene, before);
        }

        // Lets pending asynchronous work from this case run before the scene is destroyed at the
        // end of the iteration.
        settle();
    }
}

// Calls the editor's key listener directly and expects false, so the key is left for the host. The
// plain arrows are among them, unlike Shift+Right and Shift+Ctrl+Left in the table.
TEST (EditorShortcuts, OtherKeysAreLeftToTheHost)
{
    ShortcutScene scene;
    const Snapshot before (scene);

    for (const auto& key : { juce::KeyPress (juce::KeyPress::rightKey), juce::KeyPress (juce::KeyPress::leftKey),
                             juce::KeyPress ('x', {}, 'x'), juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ') })
    {
        SCOPED_TRACE (key.getTextDescription());
        EXPECT_FALSE (scene.editor().infoKeyListener->keyPressed (key, &scene.editor()));
    }

    settle();
    // One comparison covers every key at once: none may change the slot, bypass, mode, advanced
    // panel, preset pop-up or slot names.
    EXPECT_TRUE (Snapshot (scene) == before);
}

TEST (EditorShortcuts, NoKeyWorksWhileShortcutsAreOffAndTheButtonTurnsThemBackOn)
{
    ShortcutScene scene;
    auto& editor = scene.editor();

    // The shortcuts button sits on the panel that panelToggleHitbox opens, so the panel is opened
    // and its fade awaited before the button can be clicked.
    scene.h.click (scene.h.centreOf (editor.panelToggleHitbox));
    ASSERT_TRUE (waitForPanelFades (editor));
    scene.h.click (scene.h.centreOf (editor.shortcutsButton));

    EXPECT_FALSE (scene.processor().uiShortcutsEnabled.load());
    EXPECT_FALSE (editor.shortcutsButton.getToggleState());
    // The background colour is part of the off state; the on colour is checked at the end of the
    // test.
    EXPECT_EQ (editor.shortcutsButton.customBackground, juce::Colour (0xff2d2d2d));

    // Close the panel again, so that no key can be confused with the panel's own state.
    scene.h.click (scene.h.centreOf (editor.panelToggleHitbox));
    ASSERT_TRUE (waitForPanelFades (editor));
    // Taken after the panel has closed again, so the panel's own visibility is the same in before
    // and after.
    const Snapshot before (scene);

    // Every key that worked in the first test must now be refused.
    for (auto& c : makeShortcutCases())
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (pressKey (scene.h, c.key));
    }

    settle();
    EXPECT_TRUE (Snapshot (scene) == before);

    // Turns shortcuts back on through the same panel and button, then checks that one key from the
    // table works again.
    scene.h.click (scene.h.centreOf (editor.panelToggleHitbox));
    ASSERT_TRUE (waitForPanelFades (editor));
    scene.h.click (scene.h.centreOf (editor.shortcutsButton));

    EXPECT_TRUE (scene.processor().uiShortcutsEnabled.load());
    EXPECT_TRUE (editor.shortcutsButton.getToggleState());
    EXPECT_EQ (editor.shortcutsButton.customBackground, juce::Colour (0xffd368ac));
    EXPECT_TRUE (pressKey (scene.h, juce::KeyPress ('b', {}, 'b')));
    EXPECT_GT (plainValue (scene.processor(), kirva::ids::bypassOn), 0.5f);
}

// The choice is stored in the processor's state. It is turned off and saved with
// getStateInformation, and the scene is destroyed before a second harness restores it.
TEST (EditorShortcuts, TheChoiceSurvivesTheHostState)
{
    juce::MemoryBlock savedState;

    {
        ShortcutScene scene;
        scene.h.click (scene.h.centreOf (scene.editor().panelToggleHitbox));
        ASSERT_TRUE (waitForPanelFades (scene.editor()));
        scene.h.click (scene.h.centreOf (scene.editor().shortcutsButton));
        ASSERT_FALSE (scene.processor().uiShortcutsEnabled.load());
        scene.processor().getStateInformation (savedState);
    }

    EditorHarness restored;
    // A fresh processor starts with shortcuts on, so the false read after setStateInformation can
    // only come from the saved data.
    ASSERT_TRUE (restored.processor->uiShortcutsEnabled.load());
    restored.processor->setStateInformation (savedState.getData(), (int) savedState.getSize());
    EXPECT_FALSE (restored.processor->uiShortcutsEnabled.load());

    restored.openEditor();
    settle();
    // The editor opened after the restore must take its button state from the processor.
    EXPECT_FALSE (restored.editor->shortcutsButton.getToggleState());
    // The key is refused and slot A stays active.
    EXPECT_FALSE (pressKey (restored, juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (restored.processor->isStateA.load());

    // This harness is not wrapped in a ShortcutScene, so the editor has to be closed by hand.
    restored.closeEditor();
}

TEST (EditorShortcuts, TheButtonFollowsAHostRestoreWhileTheEditorIsOpen)
{
    juce::MemoryBlock shortcutsOff;

    {
        ShortcutScene scene;
        // Sets the atomic directly instead of clicking, only to produce saved state with shortcuts
        // off.
        scene.processor().uiShortcutsEnabled = false;
        scene.processor().getStateInformation (shortcutsOff);
    }

    ShortcutScene scene;
    auto& editor = scene.editor();
    ASSERT_TRUE (editor.shortcutsButton.getToggleState());

    // The restore happens while the editor is open, so the button has to follow a change it did
    // not cause.
    scene.processor().setStateInformation (shortcutsOff.getData(), (int) shortcutsOff.getSize());
    // The button updates asynchronously after the restore, so messages are pumped until its toggle
    // state drops.
    EXPECT_TRUE (pumpMessagesUntil ([&editor] { return ! editor.shortcutsButton.getToggleState(); }));
    // Compared only against the on colour, so any other background passes.
    EXPECT_NE (editor.shortcutsButton.customBackground, juce::Colour (0xffd368ac));
}

TEST (EditorShortcuts, LettersTypedIntoThePresetNameFieldAreNeverShortcuts)
{
    ShortcutScene scene;
    auto& editor = scene.editor();

    // openDialogCount rising above zero is taken as the sign that the dialog is up.
    editor.savePresetAs();
    ASSERT_TRUE (pumpMessagesUntil ([&editor] { return editor.openDialogCount.load() > 0; }));

    juce::TextEditor* field = nullptr;

    // Walks the editor's component tree depth first and keeps the last TextEditor found; it does
    // not descend into a TextEditor's own children.
    std::function<void (juce::Component&)> findField = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* textEditor = dynamic_cast<juce::TextEditor*> (child))
                field = textEditor;
            else
                findField (*child);
        }
    };

    findField (editor);
    ASSERT_NE (field, nullptr);
    // Emptied so that the field's text can be compared exactly with typed.
    field->setText ({}, juce::dontSendNotification);
    settle();     // the field passes a new text through its value asynchronously

    // The ways the focus comes to the field: the user gives it, the editor's refresh loop
    // restores the stacking order while the field has it, or the editor had taken it and the
    // restore hands it back to the dialog.
    struct Case
    {
        const char* what;
        std::function<void()> focusTheField;
    };

    // The third case pumps messages between grabbing focus and restoring the order, so the editor
    // really holds the focus before updateZOrder runs.
    const Case cases[] {
        { "the field takes the focus",   [&] { field->grabKeyboardFocus(); } },
        { "the stacking order restored", [&] { editor.updateZOrder(); } },
        { "the editor had the focus",    [&] { editor.grabKeyboardFocus(); pumpMessagesFor (20); editor.updateZOrder(); } },
    };

    // The letter keys from the shortcut table with the same modifiers; the arrow keys are left out
    // because their text character is 0.
    const juce::KeyPress letters[] { juce::KeyPress ('i', {}, 'i'), juce::KeyPress ('A', shift, 'A'), juce::KeyPress ('b', {}, 'b'),
                                     juce::KeyPress ('c', {}, 'c'), juce::KeyPress ('M', shift, 'M'), juce::KeyPress ('p', {}, 'p') };

    const Snapshot before (scene);
    // typed grows over all three cases and the field is never cleared between them. After the
    // first case the field must read "iAbcMp", and after the second "iAbcMpiAbcMp".
    juce::String typed;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.focusTheField();
        // Each case must end with the field focused, whichever way the focus got there.
        ASSERT_TRUE (pumpMessagesUntil ([field] { return field->hasKeyboardFocus (false); }));

        for (const auto& key : letters)
        {
            // The result of pressKey is ignored here; what matters is that the character reached
            // the field and nothing else changed.
            pressKey (scene.h, key);
            typed << juce::String::charToString (key.getTextCharacter());
        }

        settle();
        EXPECT_EQ (field->getText(), typed);
        // The snapshot also covers the preset pop-up, so a P that opened it would fail here as
        // well.
        EXPECT_TRUE (Snapshot (scene) == before) << "a letter acted as a shortcut";
    }

    // A key that reaches the editor while the field has the focus is refused as well.
    EXPECT_FALSE (editor.infoKeyListener->keyPressed (juce::KeyPress ('m', {}, 'm'), field));
}

TEST (EditorShortcuts, AClickOnTheBackgroundTakesKeyboardFocus)
{
    ShortcutScene scene;
    auto& editor = scene.editor();

    // A separate top-level text editor takes the focus first, so the plug-in editor starts without
    // it.
    juce::TextEditor outsider;
    outsider.setBounds (0, 0, 100, 24);
    outsider.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    outsider.setVisible (true);
    outsider.grabKeyboardFocus();
    // Gives the focus change time to take effect before the click.
    pumpMessagesFor (30);

    // A press on an empty part of the background.
    scene.h.click ({ 250, 470 });
    // hasKeyboardFocus (true) also counts focus held by a child, so focus landing on any child of
    // the editor passes.
    EXPECT_TRUE (pumpMessagesUntil ([&editor] { return editor.hasKeyboardFocus (true); }));

    // With the focus in the editor, the shortcut works and bypass turns on.
    EXPECT_TRUE (pressKey (scene.h, juce::KeyPress ('b', {}, 'b')));
    EXPECT_GT (plainValue (scene.processor(), kirva::ids::bypassOn), 0.5f);
}
