/*
 * Tracks which list row is under the mouse. The box also listens to its viewport's viewed
 * component and that component's children, turns each move or drag into a row index, and repaints
 * only the row it left and the row it entered. The listened component is checked again on every
 * resize, because the viewport's content can change. The destructor detaches from that component
 * only if it still exists.
 */
#include "ui/kit/presetlist/HoverListBox.h"

namespace TarvDialog
{
HoverListBox::HoverListBox (const juce::String& listName, juce::ListBoxModel* listModel)
    : juce::ListBox (listName, listModel)
{
    listenToScrolledContent();
}

HoverListBox::~HoverListBox()
{
    if (auto* listened = listenedComponent.get())
        listened->removeMouseListener (this);
}

void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    updateHoverRow (e);
}

void HoverListBox::mouseDrag (const juce::MouseEvent& e)
{
    updateHoverRow (e);
}

void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    // Leaving a row for the next passes through "none": the next move lands on the new row.
    setHoverRow (-1);
}

void HoverListBox::resized()
{
    juce::ListBox::resized();
    listenToScrolledContent();
}

//==============================================================================
void HoverListBox::updateHoverRow (const juce::MouseEvent& e)
{
    // Events from the rows arrive in the rows' own coordinates. Mapping them into the box's space
    // first lets getRowContainingPosition find the row.
    const auto position = e.getEventRelativeTo (this).getPosition();
    setHoverRow (getRowContainingPosition (position.x, position.y));
}

void HoverListBox::setHoverRow (int newRow)
{
    if (newRow == hoverRow)
        return;

    const auto oldRow = hoverRow;
    hoverRow = newRow;

    if (oldRow >= 0)
        repaintRow (oldRow);

    if (newRow >= 0)
        repaintRow (newRow);
}

void HoverListBox::listenToScrolledContent()
{
    auto* listViewport = getViewport();
    auto* content = listViewport != nullptr ? listViewport->getViewedComponent() : nullptr;

    if (content == listenedComponent.get())
        return;

    if (auto* old = listenedComponent.get())
        old->removeMouseListener (this);

    if (content != nullptr)
        content->addMouseListener (this, true);

    listenedComponent = content;
}
} // namespace TarvDialog
