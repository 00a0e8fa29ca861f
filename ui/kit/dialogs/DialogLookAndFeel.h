#pragma once

#include "ui/kit/lookandfeel/TarvGlobalLNF.h"

namespace TarvDialog
{
//==============================================================================
/**
    The look that every dialog card brings along: a rounded text field with a white outline
    while it has the keyboard focus, and no window chrome. A card owns one; its host borrows it.
*/
class LookAndFeel : public TarvGlobalLNF
{
public:
    LookAndFeel() = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int, const juce::Image*, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace TarvDialog
