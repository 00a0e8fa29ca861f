/*
 * Turns key presses into editor commands and carries them out. InfoKeyListener::keyPressed ignores
 * a press while the editor is gone or shutting down, while a text field has focus, or while the
 * processor's shortcut flag is off. Otherwise it maps a letter, or Shift with the left or right
 * arrow, to a command id and passes it to handleCommandMessage, which acts through the processor,
 * the parameters and the editor's own buttons. The flag lives in the processor, so
 * toggleShortcutsEnabled flips it there and updateShortcutsButton keeps the button in step. A
 * click on the background pulls keyboard focus to the editor so the keys reach it.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

#include "ui/kit/Palette.h"

namespace
{
    /** The commands the shortcut keys map to (handleCommandMessage). */
    enum ShortcutCommand
    {
        // The values are distinct and nonzero, so 0 can mean a key that is no shortcut;
        // handleCommandMessage ignores any id not listed here.
        toggleAdvancedPanelCommand = 65233,   // I
        switchSlotCommand          = 65234,   // A
        toggleBypassCommand        = 65235,   // B
        copySlotToOtherCommand     = 65236,   // C
        toggleModeCommand          = 65237,   // M
        togglePresetMenuCommand    = 65242,   // P
        nextPresetCommand          = 65243,   // Shift + right arrow
        previousPresetCommand      = 65244    // Shift + left arrow
    };

    // The character is lowercased first, so 'B' and 'b' both give toggleBypassCommand; any
    // character not listed gives 0.
    int commandForLetter (juce::juce_wchar character)
    {
        switch (juce::CharacterFunctions::toLowerCase (character))
        {
            case 'i':   return toggleAdvancedPanelCommand;
            case 'a':   return switchSlotCommand;
            case 'b':   return toggleBypassCommand;
            case 'c':   return copySlotToOtherCommand;
            case 'm':   return toggleModeCommand;
            case 'p':   return togglePresetMenuCommand;
            default:    return 0;
        }
    }

    /** Whether the focused component is a text field or lies inside one. */
    bool isTypingIntoTextField()
    {
        // Walks from the focused component up through its parents, so a focused child inside a
        // TextEditor also counts; with nothing focused the loop never runs and the result is
        // false.
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
            if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
                return true;

        return false;
    }

    /** Flips a two-state parameter inside one host gesture: on when it was below the threshold. */
    void flipParameter (juce::RangedAudioParameter* parameter, bool turnOn)
    {
        // A null parameter changes nothing and opens no gesture.
        if (parameter == nullptr)
            return;

        // Begin and end bracket the single change so the host records it as one gesture.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (turnOn ? 1.0f : 0.0f);
        parameter->endChangeGesture();
    }
}

//==============================================================================
VelkasKirvaAudioProcessorEditor::InfoKeyListener::InfoKeyListener (VelkasKirvaAudioProcessorEditor& e)
    : editor (&e)
{
}

bool VelkasKirvaAudioProcessorEditor::InfoKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The editor is held through a SafePointer; once the editor is deleted this is null and the
    // key is passed on.
    auto* target = editor.getComponent();

    if (target == nullptr || target->shuttingDown)
        return false;

    // Typing into a dialog's text field is never a shortcut.
    if (isTypingIntoTextField())
        return false;

    // With shortcuts switched off, every key is returned unused so other listeners can take it.
    if (! target->audioProcessor.uiShortcutsEnabled.load (std::memory_order_relaxed))
        return false;

    // Letters match in either case, whatever modifier keys are held.
    auto command = commandForLetter (key.getTextCharacter());

    // Arrows are checked only when no letter matched and Shift is held; an arrow without Shift, or
    // Shift with any other key, gives no command.
    if (command == 0 && key.getModifiers().isShiftDown())
    {
        if (key.getKeyCode() == juce::KeyPress::rightKey)
            command = nextPresetCommand;
        else if (key.getKeyCode() == juce::KeyPress::leftKey)
            command = previousPresetCommand;
    }

    if (command == 0)
        return false;

    // Returning true marks the key as used so it goes no further.
    target->handleCommandMessage (command);
    return true;
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::handleCommandMessage (int commandId)
{
    // Commands that arrive during shutdown are dropped before any parameter or component is
    // touched.
    if (shuttingDown)
        return;

    auto& state = audioProcessor.parameters;

    switch (commandId)
    {
        case toggleAdvancedPanelCommand:
        {
            // The button is set without notification so its own click handling does not run as
            // well; toggleAdvancedPanel then shows or hides the panel to match.
            const auto show = ! advancedButton.getToggleState();
            advancedButton.setToggleState (show, juce::dontSendNotification);
            toggleAdvancedPanel (show);
            break;
        }

        case switchSlotCommand:
            // Selects the slot that is not active: with A active (isStateA true) this selects slot
            // 1, B, and with B active slot 0, A.
            selectSlot (audioProcessor.isStateA.load (std::memory_order_relaxed) ? 1 : 0);
            break;

        case toggleBypassCommand:
            // Bypass turns on when its normalised value is below 0.5, so a value of exactly 0.5
            // turns it off.
            if (auto* bypass = state.getParameter (kirva::ids::bypassOn))
                flipParameter (bypass, bypass->getValue() < 0.5f);
            break;

        case copySlotToOtherCommand:
        {
            // Slot 0 is A and 1 is B; the copy goes from the active slot to the other, e.g. with B
            // active from 1 to 0.
            const auto active = audioProcessor.isStateA.load (std::memory_order_relaxed) ? 0 : 1;
            const auto other = 1 - active;

            if (audioProcessor.copySlot (active, other))
            {
                // After a successful copy the target slot's controls are reloaded from the
                // processor, then its button flashes.
                refreshSlotFromProcessor (other);
                flashSlotButton (other);
            }
            else
            {
                // When copySlot refuses, -1 lets flashSlotButton pick the inactive slot itself.
                flashSlotButton (-1);
            }

            break;
        }

        case toggleModeCommand:
            // Mode turns on when its value is at most 0.5, so exactly 0.5 turns it on.
            if (auto* mode = state.getParameter (kirva::ids::kirvaSwitch))
                flipParameter (mode, mode->getValue() <= 0.5f);
            break;

        case togglePresetMenuCommand:
            togglePresetCallout();
            break;

        case nextPresetCommand:
            // The key takes the same path as a click on the arrow button.
            buttonClicked (&nextPresetButton);
            break;

        case previousPresetCommand:
            buttonClicked (&prevPresetButton);
            break;

        default:
            break;
    }
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::toggleShortcutsEnabled()
{
    // Flips the flag held by the processor, then brings the button in line with the new value.
    const auto enabled = ! audioProcessor.uiShortcutsEnabled.load (std::memory_order_relaxed);
    audioProcessor.uiShortcutsEnabled.store (enabled, std::memory_order_relaxed);
    updateShortcutsButton();
}

void VelkasKirvaAudioProcessorEditor::updateShortcutsButton()
{
    const auto enabled = audioProcessor.uiShortcutsEnabled.load (std::memory_order_relaxed);

    shortcutsButton.setToggleState (enabled, juce::dontSendNotification);
    // Accent colour when on and dark surface when off; the toggle state is set without
    // notification so this does not call back into buttonClicked.
    shortcutsButton.setCustomColours (enabled ? Palette::accent : Palette::surfaceDark, juce::Colours::white);
    shortcutsButton.setAccentHoverRing (false);
}

//==============================================================================
void VelkasKirvaAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    // A click on the background makes the shortcuts work without taking focus from a child
    // (such as a dialog's text field).
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Focus is taken only when neither the editor nor any child holds it; isParentOf returns false
    // for null, so with nothing focused the editor takes focus.
    if (focused != this && ! isParentOf (focused))
        grabKeyboardFocus();
}
