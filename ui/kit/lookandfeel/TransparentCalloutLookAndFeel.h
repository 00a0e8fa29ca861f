#pragma once

#include "ui/kit/lookandfeel/TarvGlobalLNF.h"

#include <memory>

/**
    Call-out boxes drawn with this look-and-feel show only their content: no bubble, no arrow,
    no shadow and no border. Their content paints its own background.
*/
class TransparentCalloutLookAndFeel : public TarvGlobalLNF
{
public:
    TransparentCalloutLookAndFeel() = default;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentCalloutLookAndFeel)
};

/**
    The one call-out look-and-feel that all open editors share. A new one is made when none is
    alive; it goes when the last holder releases its pointer. Safe to call from any thread.
*/
std::shared_ptr<TransparentCalloutLookAndFeel> getSharedTransparentCalloutLookAndFeel();
