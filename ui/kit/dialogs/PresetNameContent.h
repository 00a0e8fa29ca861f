#pragma once

#include "ui/kit/dialogs/TextInputContent.h"

#include <memory>

namespace TarvDialog
{
/** The card that asks for a preset's name: 480 by 192, a smaller message, "SAVE" and "CANCEL". */
class PresetNameContent : public TextInputContent
{
public:
    PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText);

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameContent)
};

/** A new preset-name card with the given texts. */
std::unique_ptr<TarvModalContent> makePresetNameContent (const juce::String& title, const juce::String& message,
                                                         const juce::String& initialText);
} // namespace TarvDialog
