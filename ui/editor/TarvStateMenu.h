#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class BarButton;

//==============================================================================
/**
    The small menu that a right click on the "A" or "B" button opens in a call-out box: four
    rows, top to bottom: copy the slot to the other one (its title names the direction),
    "Copy state", "Paste state" and "Reset to default".

    A click on a row runs that row's callback and then onDismiss, which closes the call-out.
    "Paste state" is enabled only when the clipboard held a state that may be pasted when the
    menu opened. The menu paints nothing itself: the rows fill it.
*/
class TarvStateMenu  : public juce::Component
{
public:
    using Callback = std::function<void()>;

    TarvStateMenu (const juce::String& copyToOtherTitle, bool canPaste,
                   Callback onCopyToOther, Callback onCopyState, Callback onPaste, Callback onReset,
                   Callback onDismiss);
    ~TarvStateMenu() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The rows, top to bottom (copy to the other slot, copy, paste, reset). */
    BarButton& getRow (int index) const;

    static constexpr int numRows = 4;
    static constexpr int rowHeight = 32;

    /** Closes the menu; called after every row's own action. */
    Callback onDismiss;

private:
    void addRow (int index, const juce::String& text, Callback action);

    std::array<std::unique_ptr<BarButton>, numRows> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvStateMenu)
};
