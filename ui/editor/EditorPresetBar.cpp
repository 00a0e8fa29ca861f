/*
 * Keeps the preset bar's name button in step with the active slot. A slot's stored name is checked
 * against the preset files on disk and, when it names no file, replaced by a fallback that is
 * written back into the slot. The name is then shown with a trailing asterisk when the slot is
 * dirty. The bar's three buttons also get a hover lock while a menu is open, and their hover is
 * released afterwards.
 */
#include "VelkasKirvaAudioProcessorEditor.h"

namespace
{
    const juce::String factoryDefaultName { "Factory/Default" };
    const juce::String bareDefaultName { "Default" };
}

// Tries the factory default, then the bare default, then the first listed id whose file exists.
// When none of them exists it still returns the bare default name, so a caller cannot assume there
// is a file behind the result.
juce::String VelkasKirvaAudioProcessorEditor::fallbackPresetName()
{
    if (! presetListLoaded)
        refreshPresetList();

    if (presetFileExists (factoryDefaultName))
        return factoryDefaultName;

    if (presetFileExists (bareDefaultName))
        return bareDefaultName;

    for (const auto& record : presetList)
        if (presetFileExists (record.id))
            return record.id;

    return bareDefaultName;
}

// Returns false for a null store or a blank name. Otherwise it is true only when the store maps
// the name to a non-empty path that is an existing file.
bool VelkasKirvaAudioProcessorEditor::presetFileExists (const juce::String& name) const
{
    if (presetStore == nullptr || name.trim().isEmpty())
        return false;

    const auto file = presetStore->getPresetFile (name);
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

void VelkasKirvaAudioProcessorEditor::updatePresetDisplay()
{
    if (! presetListLoaded)
        refreshPresetList();

    // The slot arrays are two wide, so the index is clamped to 0..1; for example, a stored 3 reads
    // slot 1.
    const auto slot = juce::jlimit (0, 1, activeSlot.load());
    auto name = slotPresetNames[slot].trim();

    // An empty list shows the bare default without touching disk. Otherwise a blank or missing
    // name is swapped for the fallback, and the swapped name is stored back so the slot and the
    // display agree.
    if (presetList.empty())
        name = bareDefaultName;
    else if (name.isEmpty() || ! presetFileExists (name))
        name = fallbackPresetName();

    slotPresetNames[slot] = name;

    juce::String folder, shown;

    // Only the part after the last slash is shown, so "Factory/Default" shows "Default"; a name
    // without a folder is shown whole.
    if (! splitPresetPath (name, folder, shown))
        shown = name;

    if (shown.isEmpty())
        shown = bareDefaultName;

    const auto dirty = cachedSlotDirty[slot];
    auto& buttonProperties = presetNameButton.getProperties();
    buttonProperties.set ("presetName", shown);
    buttonProperties.set ("presetDirty", dirty);
    // The bare name and the dirty flag are also stored as button properties beside the text; for
    // example, a dirty "Warm" gets the text " Warm *".
    presetNameButton.setButtonText (" " + shown + " " + (dirty ? "*" : ""));
    presetNameButton.repaint();
}

void VelkasKirvaAudioProcessorEditor::setMenuHoverLock (bool locked)
{
    for (auto* button : { &prevPresetButton, &presetNameButton, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", locked);
}

void VelkasKirvaAudioProcessorEditor::releasePresetBarHover()
{
    // The mouse position is in screen coordinates, and getLocalPoint with a null source converts
    // it for each button. Only the buttons the pointer is not over lose their hover; the one under
    // the cursor keeps its highlight.
    const auto mouse = juce::Desktop::getMousePosition();

    for (auto* button : { &prevPresetButton, &presetNameButton, &nextPresetButton })
        if (! button->getLocalBounds().contains (button->getLocalPoint (nullptr, mouse)))
            button->setHoverTarget (0.0f);
}
