/*
 * Builds the preset pop-up's list. allRows keeps every row, and rebuildVisibleRows filters it into
 * visibleRows, which the list box reads through this model; presets under a closed folder are left
 * out. Open and closed state lives in the caller's map when one is given, otherwise in
 * ownFolderState. Each rebuild refreshes the list, resizes the content and the enclosing call-out
 * box while keeping its top-left corner fixed, sets the scroll position and reselects the first
 * visible current preset. A click runs the matching callback and then dismisses the pop-up, with
 * the content reached afterwards only through a safe pointer.
 */
#include "ui/kit/presetlist/PresetCalloutContent.h"

#include "ui/kit/text/Fonts.h"
#include "ui/kit/Palette.h"
#include "ui/kit/panels/RaisedPanel.h"

#include <utility>

namespace TarvDialog
{
namespace
{
    const juce::Colour rowTextColour   { 0xffffffff };
    const juce::Colour currentRowFill  { 0xff1c1c1c };
    // This colour is partly transparent, so the panel shows faintly through a hovered pill.
    const juce::Colour hoverRowFill    { 0xd98e8e8e };
    constexpr float rowPillCornerSize = 12.0f;
    constexpr float presetFontHeight = 17.0f;
    constexpr float folderFontHeight = 18.0f;

    /** One line of a row in the current font, left-aligned, with an ellipsis when it is too long. */
    void drawRowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
    {
        g.drawText (text, area, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
PresetCalloutContent::PresetCalloutContent (std::vector<PresetListEntry> rows,
                                            std::function<void (const juce::String&)> presetChosen,
                                            std::function<void()> save,
                                            std::function<void()> deleteCurrent,
                                            bool deleteEnabled,
                                            std::map<juce::String, bool>* folderStateMap,
                                            std::function<void()> dismiss)
    : visibleRows (std::move (rows)),
      allRows (visibleRows),
      folderState (folderStateMap),
      onPresetChosen (std::move (presetChosen)),
      onSave (std::move (save)),
      onDelete (std::move (deleteCurrent)),
      onDismiss (std::move (dismiss)),
      canDelete (deleteEnabled),
      listBox ("PresetList", this)
{
    // The panel is clipped to rounded corners, so the pixels outside them must show whatever lies
    // behind.
    setOpaque (false);
    addAndMakeVisible (listBox);
    listBox.setMultipleSelectionEnabled (false);
    // heightForRowCount and the scroll offsets in rebuildVisibleRows assume this same row height.
    listBox.setRowHeight (rowHeight);

    // The list is transparent so the raised panel painted in paint() shows through it.
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    listBox.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80ffffff));
    listBox.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));

    // emplace leaves existing entries alone. A folder the map already records keeps its state, and
    // only folders new to the map start open.
    auto& states = activeFolderState();

    for (const auto& row : allRows)
        if (row.kind == PresetListEntry::folder)
            states.emplace (row.folderKey(), true);

    // The component has no parent yet, so this sets only its own height. For example, 5 visible
    // rows give 28 × 5 + 8 = 148.
    rebuildVisibleRows();

    const auto current = findFirstCurrentPresetRow();

    if (current >= 0)
    {
        listBox.selectRow (current, true, true);
        // The list box gets its bounds only in resized(), so the flag repeats the selection and
        // the scroll there, once.
        pendingScrollToCurrent = true;
    }

    setWantsKeyboardFocus (true);
}

PresetCalloutContent::~PresetCalloutContent() = default;

//==============================================================================
void PresetCalloutContent::paint (juce::Graphics& g)
{
    auto style = tintedPanelStyle (Palette::surfaceLight);
    style.cornerRadius = 12.0f;
    drawRaisedPanel (g, getLocalBounds().toFloat(), style);
}

void PresetCalloutContent::resized()
{
    // Each side is inset by 4 px, and extraHeight (8) pays for the top and bottom insets. jmax
    // keeps the size at zero or more when the component is narrower or shorter than 8 px.
    listBox.setBounds (4, 4, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8));

    if (pendingScrollToCurrent)
    {
        pendingScrollToCurrent = false;

        const auto current = findFirstCurrentPresetRow();

        if (current >= 0)
        {
            listBox.selectRow (current, true, true);
            scrollRowNearTop (current);
        }
    }
}

//==============================================================================
int PresetCalloutContent::getNumRows()
{
    return (int) visibleRows.size();
}

void PresetCalloutContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // The list box can ask for rows outside the current count, for example just after a folder has
    // closed.
    if (! juce::isPositiveAndBelow (row, (int) visibleRows.size()))
        return;

    const auto& entry = visibleRows[(size_t) row];
    const auto hovered = (row == listBox.getHoverRow());
    // The right 20 px are kept free. For a 300 px row the text area is 280 px wide.
    const auto textWidth = juce::jmax (0, width - 20);
    const auto rowAreaHeight = juce::jmax (0, height);

    // Background pill.
    juce::Colour fill;

    // A current preset stays dark whatever the hover. Action rows turn dark when selected, and the
    // delete row only when it is enabled. Folders and separators get no pill, because the default
    // Colour is transparent and is skipped below.
    switch (entry.kind)
    {
        case PresetListEntry::preset:
            fill = entry.isCurrent ? currentRowFill : (hovered ? hoverRowFill : juce::Colour());
            break;
        case PresetListEntry::saveAction:
            fill = rowIsSelected ? currentRowFill : (hovered ? hoverRowFill : juce::Colour());
            break;
        case PresetListEntry::deleteAction:
            fill = (rowIsSelected && canDelete) ? currentRowFill : (hovered ? hoverRowFill : juce::Colour());
            break;
        default:
            break;
    }

    if (! fill.isTransparent())
    {
        g.setColour (fill);
        // For a 300 × 28 row the pill sits at (4, 2) and is 292 × 24.
        g.fillRoundedRectangle (4.0f, 2.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 4), rowPillCornerSize);
    }

    // Content.
    g.setColour (rowTextColour);

    switch (entry.kind)
    {
        case PresetListEntry::folder:
        {
            g.setFont (makeBoldFont (folderFontHeight));
            // The last 26 px of the text area are kept for the icon. For a 300 px row the name
            // runs from x 10 for 254 px, and the icon is 20 × 16 at x 270.
            g.drawText (entry.label, 10, 0, textWidth - juce::jmin (textWidth, 26), rowAreaHeight,
                        juce::Justification::centredLeft, true);
            drawFolderIcon (g, (float) (textWidth - 10), 6.0f, 20.0f, (float) juce::jmax (0, height - 12),
                            isFolderExpanded (entry) ? 0.9f : 0.45f);
            break;
        }

        case PresetListEntry::preset:
        {
            g.setFont (makeRegularFontWithFallback (presetFontHeight));

            if (entry.isCurrent)
            {
                const auto tickWidth = juce::jmin (textWidth, 16);
                // The tick gets at most 16 px, and the label starts just after it.
                drawTickIcon (g, 12.0f, 6.0f, (float) juce::jmax (0, tickWidth - 4), (float) juce::jmax (0, height - 12));
                // drawTickIcon leaves the colour at white, so the row colour is set again before
                // the text.
                g.setColour (rowTextColour);
                drawRowText (g, "  " + entry.label, { tickWidth + 10, 0, textWidth - tickWidth, rowAreaHeight });
            }
            else
            {
                // The leading spaces indent a label that has no tick within the text itself,
                // rather than by moving its area.
                drawRowText (g, "       " + entry.label, { 10, 0, textWidth, rowAreaHeight });
            }
            break;
        }

        case PresetListEntry::separator:
        {
            // Integer halving: a 28 px row puts the line at y 14.
            const auto y = (float) (height / 2);
            g.setColour (juce::Colours::black);
            g.drawLine (8.0f, y, (float) width - 8.0f, y, 1.0f);
            break;
        }

        case PresetListEntry::saveAction:
        {
            g.setFont (makeRegularFontWithFallback (presetFontHeight));
            drawRowText (g, "Save Preset", { 10, 0, textWidth, rowAreaHeight });
            break;
        }

        case PresetListEntry::deleteAction:
        {
            g.setFont (makeRegularFontWithFallback (presetFontHeight));
            // A disabled delete row is drawn in Palette::ink, and its pill never turns dark.
            g.setColour (canDelete ? rowTextColour : Palette::ink);
            drawRowText (g, "Delete Current Preset", { 10, 0, textWidth, rowAreaHeight });
            break;
        }

        default:
            break;
    }
}

void PresetCalloutContent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (row, (int) visibleRows.size()))
        return;

    // The callbacks may close the call-out box and so destroy this content: each is copied
    // before it is called, and the content is reached afterwards only through a safe pointer.
    const auto entry = visibleRows[(size_t) row];
    juce::Component::SafePointer<PresetCalloutContent> safeThis (this);

    switch (entry.kind)
    {
        case PresetListEntry::folder:
            // toggleFolder rebuilds the rows and reselects the current preset. The deselect that
            // follows means a folder click, like a separator click, leaves no row selected.
            toggleFolder (entry);
            listBox.deselectAllRows();
            break;

        case PresetListEntry::separator:
            listBox.deselectAllRows();
            break;

        case PresetListEntry::preset:
        {
            listBox.selectRow (row, true, true);

            if (auto chosen = onPresetChosen)
                chosen (entry.key);

            if (safeThis != nullptr)
                safeThis->dismissCallout();
            break;
        }

        case PresetListEntry::saveAction:
        {
            if (auto save = onSave)
                save();

            if (safeThis != nullptr)
                safeThis->dismissCallout();
            break;
        }

        case PresetListEntry::deleteAction:
        {
            // When deleting is disabled the callback is skipped, but the pop-up still closes.
            if (canDelete)
                if (auto deleteCurrent = onDelete)
                    deleteCurrent();

            if (safeThis != nullptr)
                safeThis->dismissCallout();
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void PresetCalloutContent::setCalloutPosition (juce::Point<int> position)
{
    calloutPosition = position;
    // Once set, updateHeightAndCallout uses this position instead of the box's own.
    hasCalloutPosition = true;
}

bool PresetCalloutContent::isFolderExpanded (const PresetListEntry& row) const
{
    const auto& states = activeFolderState();
    const auto found = states.find (row.folderKey());
    // A missing key counts as open, which matches the default the constructor writes.
    return found == states.end() || found->second;
}

void PresetCalloutContent::toggleFolder (const PresetListEntry& row)
{
    const auto key = row.folderKey();
    // The effective state is flipped and written back. A folder missing from the map therefore
    // becomes false on its first toggle.
    activeFolderState()[key] = ! isFolderExpanded (row);
    lastToggledFolder = key;
    // These tell the next rebuild to scroll this folder's header to the top.
    scrollToToggledFolder = true;
    rebuildVisibleRows();
}

void PresetCalloutContent::rebuildVisibleRows()
{
    auto* viewport = listBox.getViewport();
    // The scroll offset is read before updateContent so it can be put back afterwards.
    const auto viewPosition = viewport != nullptr ? viewport->getViewPosition() : juce::Point<int>();
    // Reading and clearing the flag together means only the rebuild right after a toggle scrolls
    // to the folder.
    const auto scrollToFolder = std::exchange (scrollToToggledFolder, false);

    visibleRows.clear();
    visibleRows.reserve (allRows.size());

    // expanded follows the most recent folder header. Presets before any header are shown, and
    // separators and action rows always are. Example: [A closed, p1, p2, B open, p3, separator,
    // save] gives [A, B, p3, separator, save].
    auto expanded = true;

    for (const auto& row : allRows)
    {
        if (row.kind == PresetListEntry::folder)
        {
            visibleRows.push_back (row);
            expanded = isFolderExpanded (row);
        }
        else if (row.kind == PresetListEntry::preset)
        {
            if (expanded)
                visibleRows.push_back (row);
        }
        else
        {
            visibleRows.push_back (row);
        }
    }

    listBox.updateContent();
    updateHeightAndCallout();

    auto restorePosition = true;

    if (scrollToFolder)
    {
        for (size_t i = 0; i < visibleRows.size(); ++i)
        {
            if (visibleRows[i].kind == PresetListEntry::folder && visibleRows[i].folderKey() == lastToggledFolder)
            {
                if (viewport != nullptr)
                    viewport->setViewPosition (viewPosition.x, (int) i * rowHeight);
                else
                    listBox.scrollToEnsureRowIsOnscreen ((int) i);

                restorePosition = false;
                break;
            }
        }
    }

    // Without a folder toggle the scroll offset from before the rebuild is put back.
    if (restorePosition && viewport != nullptr)
        viewport->setViewPosition (viewPosition);

    const auto current = findFirstCurrentPresetRow();

    if (current >= 0)
    {
        listBox.selectRow (current, true, true);

        // This runs only when no folder was toggled. It replaces the restored offset with one that
        // puts the current preset near the top.
        if (! scrollToFolder)
            scrollRowNearTop (current);
    }
    else
    {
        // Nothing is selected when the current preset is hidden inside a closed folder or is
        // absent.
        listBox.deselectAllRows();
    }

    repaint();
}

void PresetCalloutContent::updateHeightAndCallout()
{
    // The height is capped at 14 rows. Twenty rows give 28 × 14 + 8 = 400.
    const auto newHeight = heightForRowCount ((int) visibleRows.size());
    auto* callout = findParentComponentOfClass<juce::CallOutBox>();

    // Outside a call-out box, as during construction, only the content's height changes.
    if (callout == nullptr)
    {
        if (newHeight != getHeight())
            setSize (getWidth(), newHeight);

        return;
    }

    const auto position = hasCalloutPosition ? calloutPosition : callout->getPosition();

    if (newHeight != getHeight())
    {
        setSize (getWidth(), newHeight);
        // The box is given the content's size, and its corner is then put back at the pinned
        // point.
        callout->setSize (getWidth(), newHeight);
    }

    callout->setTopLeftPosition (position);

    // The call-out box places itself anew when its content changes size; move it back once
    // that has happened too.
    juce::Component::SafePointer<juce::CallOutBox> safeCallout (callout);

    // The SafePointer turns the delayed move into nothing if the box has been deleted first.
    juce::Timer::callAfterDelay (1, [safeCallout, position]
    {
        if (auto* box = safeCallout.getComponent())
            box->setTopLeftPosition (position);
    });
}

void PresetCalloutContent::scrollRowNearTop (int row)
{
    if (auto* viewport = listBox.getViewport())
        viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, row - 1) * listBox.getRowHeight());
    else
        listBox.scrollToEnsureRowIsOnscreen (row);
}

void PresetCalloutContent::dismissCallout()
{
    // The callback is copied first, because dismissing may destroy this content and its members.
    if (auto dismiss = onDismiss)
        dismiss();
}

int PresetCalloutContent::heightForRowCount (int numRows) noexcept
{
    // A negative count is treated as zero, so an empty list is 8 px tall.
    return rowHeight * juce::jmin (juce::jmax (0, numRows), maxVisibleRows) + extraHeight;
}

//==============================================================================
std::map<juce::String, bool>& PresetCalloutContent::activeFolderState()
{
    // The map pointer is fixed at construction. A caller's map replaces ownFolderState for the
    // whole lifetime and must outlive the content.
    return folderState != nullptr ? *folderState : ownFolderState;
}

const std::map<juce::String, bool>& PresetCalloutContent::activeFolderState() const
{
    return folderState != nullptr ? *folderState : ownFolderState;
}

int PresetCalloutContent::findFirstCurrentPresetRow() const
{
    // Only visible rows are searched, so a current preset inside a closed folder gives -1.
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].kind == PresetListEntry::preset && visibleRows[i].isCurrent)
            return (int) i;

    return -1;
}

//==============================================================================
void drawTickIcon (juce::Graphics& g, float x, float y, float w, float h)
{
    juce::Path tick;
    // The three points are fractions of the area: a short stroke down and a long stroke up, drawn
    // 2 px wide with round joins.
    tick.startNewSubPath (x + 0.15f * w, y + 0.55f * h);
    tick.lineTo (x + 0.4f * w, y + 0.8f * h);
    tick.lineTo (x + 0.85f * w, y + 0.2f * h);

    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawFolderIcon (juce::Graphics& g, float x, float y, float w, float h, float alpha)
{
    // The icon is drawn in a square of side min(w, h), centred in the area, with corner radius at
    // most 3. For a 20 × 16 area s is 16, r is 2.88 and x0 is x + 2.
    const auto s = juce::jmin (w, h);
    const auto r = juce::jmin (0.18f * s, 3.0f);
    const auto x0 = x + (w - s) / 2.0f;
    const auto y0 = y + (h - s) / 2.0f;
    // The body starts a third of the way down. The tab rises above it between 0.2 s and 0.65 s to
    // 0.18 s, and the path ends where it began.
    const auto tabY = y0 + 0.33f * s;

    juce::Path folder;
    folder.startNewSubPath (x0 + r, tabY);
    folder.lineTo (x0 + 0.1f * s, tabY);
    folder.lineTo (x0 + 0.2f * s, y0 + 0.18f * s);
    folder.lineTo (x0 + 0.65f * s, y0 + 0.18f * s);
    folder.lineTo (x0 + 0.75f * s, tabY);
    folder.lineTo (x0 + s - r, tabY);
    folder.quadraticTo (x0 + s, tabY, x0 + s, tabY + r);
    folder.lineTo (x0 + s, y0 + s - r);
    folder.quadraticTo (x0 + s, y0 + s, x0 + s - r, y0 + s);
    folder.lineTo (x0 + r, y0 + s);
    folder.quadraticTo (x0, y0 + s, x0, y0 + s - r);
    folder.lineTo (x0, tabY + r);
    folder.quadraticTo (x0, tabY, x0 + r, tabY);

    // Alpha is clamped to 0..1 before it is applied.
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.strokePath (folder, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace TarvDialog
