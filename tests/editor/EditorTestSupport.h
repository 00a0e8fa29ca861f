#pragma once

#include "EditorHarness.h"
#include "TestHelpers.h"
#include "ui/editor/TarvStateMenu.h"

#include <cstdlib>
#include <limits>

/** Small helpers of the A/B, panel and shortcut scenario tests. */
namespace kirva::test::editor
{
//==============================================================================
inline float plainValue (VelkasKirvaAudioProcessor& processor, const char* parameterId)
{
    auto* parameter = processor.parameters.getParameter (parameterId);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlain (VelkasKirvaAudioProcessor& processor, const char* parameterId, float value)
{
    auto* parameter = processor.parameters.getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void loadPreset (VelkasKirvaAudioProcessor& processor, const juce::String& name)
{
    processor.presetStore->loadPreset (processor.presetStore->getPresetFile (name));
}

/** Lets the editor's timer and the processor's change messages run a few times. */
inline void settle()
{
    pumpMessagesFor (80);
}

//==============================================================================
inline juce::String shownPresetName (VelkasKirvaAudioProcessorEditor& editor)
{
    return editor.presetNameButton.getProperties()["presetName"].toString();
}

inline bool shownPresetDirty (VelkasKirvaAudioProcessorEditor& editor)
{
    return (bool) editor.presetNameButton.getProperties()["presetDirty"];
}

/** The button flash overlay has just started a flash of the given number of pulses over the button. */
inline bool isFlashingOver (VelkasKirvaAudioProcessorEditor& editor, juce::Button& button, int pulses)
{
    const auto& overlay = editor.buttonFlashOverlay;
    return overlay.isVisible()
        && overlay.getParentComponent() == button.getParentComponent()
        && overlay.getBounds() == button.getBounds()
        && overlay.pulsesLeft == pulses
        && overlay.colour == juce::Colours::white;
}

//==============================================================================
inline int countCallOuts (VelkasKirvaAudioProcessorEditor& editor)
{
    int count = 0;

    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::CallOutBox*> (child) != nullptr)
            ++count;

    return count;
}

/** The state menu inside the editor's open state call-out, or null. */
inline TarvStateMenu* openStateMenu (VelkasKirvaAudioProcessorEditor& editor)
{
    auto* box = editor.stateCallout.getComponent();

    if (box == nullptr)
        return nullptr;

    for (auto* child : box->getChildren())
        if (auto* menu = dynamic_cast<TarvStateMenu*> (child))
            return menu;

    return nullptr;
}

/** Waits until the state call-out has faded out and been deleted. */
inline bool waitUntilStateMenuIsGone (VelkasKirvaAudioProcessorEditor& editor)
{
    return pumpMessagesUntil ([&editor] { return editor.stateCallout == nullptr && countCallOuts (editor) == 0; });
}

/** Waits until a replaced call-out has gone and only the current one is left. */
inline bool waitUntilOneCallOutIsLeft (VelkasKirvaAudioProcessorEditor& editor)
{
    return pumpMessagesUntil ([&editor] { return countCallOuts (editor) == 1; });
}

/** Waits until both panels' fades have ended. */
inline bool waitForPanelFades (VelkasKirvaAudioProcessorEditor& editor)
{
    return pumpMessagesUntil ([&editor] { return ! editor.panelAnimator.isAnimating(); });
}

//==============================================================================
/** A parameter's plain value inside a slot's stored state (NaN when it is not there). */
inline float slotStateValue (VelkasKirvaAudioProcessor& processor, int slot, const char* parameterId)
{
    juce::MemoryBlock state;

    if (! processor.getSlotState (slot, state))
        return std::numeric_limits<float>::quiet_NaN();

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr)
        return std::numeric_limits<float>::quiet_NaN();

    const auto tree = juce::ValueTree::fromXml (*xml);
    const auto param = tree.getChildWithProperty ("id", parameterId);
    return param.isValid() ? (float) param["value"] : std::numeric_limits<float>::quiet_NaN();
}

/** The framework's binary XML of an empty tree of the given type, padded to exactly the size. */
inline juce::MemoryBlock binaryXmlOfSize (const juce::Identifier& type, size_t size)
{
    juce::MemoryBlock block;
    size_t padding = 0;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        juce::XmlElement xml (type);
        xml.setAttribute ("padding", juce::String::repeatedString ("x", (int) padding));
        block.reset();
        juce::AudioProcessor::copyXmlToBinary (xml, block);

        if (block.getSize() == size)
            break;

        padding = (size_t) juce::jmax ((juce::int64) 0, (juce::int64) padding + (juce::int64) size - (juce::int64) block.getSize());
    }

    return block;
}

//==============================================================================
/** A key press as the window system delivers it; returns whether something used it. */
inline bool pressKey (EditorHarness& harness, const juce::KeyPress& key)
{
    auto* peer = harness.editor->getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

using kirva::test::saveScreenshotIfRequested;
} // namespace kirva::test::editor
