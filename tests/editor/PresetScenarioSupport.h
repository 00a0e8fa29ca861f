#pragma once

#include "EditorHarness.h"
#include "EditorTestSupport.h"
#include "ui/kit/dialogs/ConfirmContent.h"
#include "ui/kit/dialogs/EmbeddedDialogHost.h"
#include "ui/kit/presetlist/PresetCalloutContent.h"
#include "ui/kit/dialogs/PresetNameContent.h"

/** Helpers of the preset browser and preset dialog scenarios: the real editor, driven by mouse
    and keys, in a temporary home. */
namespace kirva::test::presets
{
using namespace kirva::test::editor;

//==============================================================================
/** An editor on screen whose window has received the window system's first focus report. */
struct PresetScene
{
    PresetScene()
    {
        h.openEditor();

        // The window system's first focus report hands the focus to the editor itself; let it
        // arrive before a test gives the focus to a dialog.
        pumpMessagesUntil ([this]
        {
            auto* peer = h.editor->getPeer();

            if (peer != nullptr && ! peer->isFocused())
                peer->grabFocus();

            return peer != nullptr && peer->isFocused();
        });

        pumpMessagesFor (150);
        settle();
    }

    ~PresetScene()
    {
        // Let the editor's short delayed calls (hover releases, re-pins) run out before it goes:
        // a delayed call still pending when the process ends is never freed.
        pumpMessagesFor (200);
    }

    VelkasKirvaAudioProcessorEditor& editor()    { return *h.editor; }
    VelkasKirvaAudioProcessor& processor()       { return *h.processor; }
    PresetStore& store()                         { return *h.processor->presetStore; }

    /** Writes a user preset with the current parameters. */
    void saveUserPreset (const juce::String& name)
    {
        juce::String savedName;
        store().saveUserPreset (name, savedName);
    }

    juce::String currentName()     { return editor().slotPresetNames[editor().activeSlot.load()]; }

    //==============================================================================
    TarvDialog::PresetCalloutContent* popup()
    {
        auto* box = dynamic_cast<juce::CallOutBox*> (editor().presetCallout.getComponent());

        if (box == nullptr)
            return nullptr;

        for (auto* child : box->getChildren())
            if (auto* content = dynamic_cast<TarvDialog::PresetCalloutContent*> (child))
                return content;

        return nullptr;
    }

    /** Clicks the preset-name button and waits for the pop-up to have faded in. */
    TarvDialog::PresetCalloutContent* openPopup()
    {
        h.click (h.centreOf (editor().presetNameButton));
        pumpMessagesUntil ([this] { return popup() != nullptr; });
        pumpMessagesFor (200);
        return popup();
    }

    int rowIndexOf (const juce::String& keyOrLabel)
    {
        if (auto* content = popup())
            for (size_t i = 0; i < content->visibleRows.size(); ++i)
                if (content->visibleRows[i].key == keyOrLabel || content->visibleRows[i].label == keyOrLabel)
                    return (int) i;

        return -1;
    }

    /** Scrolls a row of the open pop-up into view and clicks it. */
    void clickRow (int row)
    {
        auto* content = popup();
        ASSERT_NE (content, nullptr);
        ASSERT_GE (row, 0);
        content->listBox.scrollToEnsureRowIsOnscreen (row);
        const auto area = content->listBox.getRowPosition (row, true);
        h.click (editor().getLocalPoint (&content->listBox, area.getCentre()));
    }

    void clickRow (const juce::String& keyOrLabel)     { clickRow (rowIndexOf (keyOrLabel)); }

    //==============================================================================
    TarvDialog::TarvModalContent* currentCard()
    {
        auto* host = dynamic_cast<TarvDialog::EmbeddedDialogHost*> (editor().currentDialogHost.getComponent());
        return host != nullptr ? host->getContent() : nullptr;
    }

    TarvDialog::ConfirmContent* confirmCard()          { return dynamic_cast<TarvDialog::ConfirmContent*> (currentCard()); }
    TarvDialog::PresetNameContent* nameCard()          { return dynamic_cast<TarvDialog::PresetNameContent*> (currentCard()); }

    bool waitForCard()     { return pumpMessagesUntil ([this] { return currentCard() != nullptr; }); }
    bool waitForNoCard()   { return pumpMessagesUntil ([this] { return currentCard() == nullptr && editor().dialogHosts.empty(); }); }

    void clickButton (juce::Button& button)     { h.click (h.centreOf (button)); pumpMessagesFor (20); }

    bool press (const juce::KeyPress& key)      { return pressKey (h, key); }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

    /** Saves a picture of the whole editor (pop-up and dialogs included) when asked to. */
    void screenshot (const juce::String& name)
    {
        saveScreenshotIfRequested (editor().createComponentSnapshot (editor().getLocalBounds(), true, 2.0f), name);
    }

    EditorHarness h;
};
} // namespace kirva::test::presets
