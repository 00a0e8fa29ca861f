#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TarvDialog
{
//==============================================================================
/**
    A list box that knows which row is under the mouse, so its model can paint a hover
    highlight. It listens to the mouse on its scrolled content (rows included) as well as on
    itself.
*/
class HoverListBox : public juce::ListBox
{
public:
    HoverListBox (const juce::String& listName, juce::ListBoxModel* listModel);
    ~HoverListBox() override;

    /** The row under the mouse, or -1. */
    int getHoverRow() const noexcept     { return hoverRow; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override;

private:
    void updateHoverRow (const juce::MouseEvent&);
    void setHoverRow (int newRow);
    void listenToScrolledContent();

    juce::WeakReference<juce::Component> listenedComponent;
    int hoverRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverListBox)
};
} // namespace TarvDialog
