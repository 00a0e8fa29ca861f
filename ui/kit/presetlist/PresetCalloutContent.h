#pragma once

#include "ui/kit/presetlist/HoverListBox.h"
#include "ui/kit/presetlist/PresetListEntry.h"

#include <functional>
#include <map>
#include <vector>

namespace TarvDialog
{
//==============================================================================
/**
    The preset pop-up that hangs under the preset-name button: a rounded grey panel holding a
    scrolling list of at most 14 visible rows, with folder headers that fold their presets in and
    out, a tick on the current preset, a separator and the "Save Preset" and "Delete Current
    Preset" rows.

    It knows nothing of files or of the editor: it gets its rows, four callbacks, whether the
    delete row is enabled and the editor's folder-state map (which must outlive it), and it
    reports clicks through the callbacks. Placed in a call-out box, it keeps the box's top-left
    corner where the browser pinned it while its height changes, so it only grows and shrinks
    downwards. Message thread only.
*/
class PresetCalloutContent : public juce::Component,
                             public juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 28;
    static constexpr int maxVisibleRows = 14;
    static constexpr int extraHeight = 8;

    PresetCalloutContent (std::vector<PresetListEntry> rows,
                          std::function<void (const juce::String&)> presetChosen,
                          std::function<void()> save,
                          std::function<void()> deleteCurrent,
                          bool deleteEnabled,
                          std::map<juce::String, bool>* folderStateMap,
                          std::function<void()> dismiss);
    ~PresetCalloutContent() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    //==============================================================================
    /** Where the enclosing call-out box's top-left corner is to stay, in its parent's space. */
    void setCalloutPosition (juce::Point<int> position);

    /** Whether the folder of a folder row is open (a folder not yet in the map is). */
    bool isFolderExpanded (const PresetListEntry& row) const;

    void toggleFolder (const PresetListEntry& row);
    void rebuildVisibleRows();
    void updateHeightAndCallout();
    void scrollRowNearTop (int row);
    void dismissCallout();

    /** The height for a number of visible rows: 28 per row, at most 14 rows, plus 8. */
    static int heightForRowCount (int numRows) noexcept;

    //==============================================================================
    std::vector<PresetListEntry> visibleRows;
    std::vector<PresetListEntry> allRows;
    std::map<juce::String, bool>* folderState = nullptr;
    std::map<juce::String, bool> ownFolderState;
    std::function<void (const juce::String&)> onPresetChosen;
    std::function<void()> onSave;
    std::function<void()> onDelete;
    std::function<void()> onDismiss;
    bool canDelete = false;
    juce::Point<int> calloutPosition;
    bool hasCalloutPosition = false;
    bool pendingScrollToCurrent = false;
    juce::String lastToggledFolder;
    bool scrollToToggledFolder = false;
    HoverListBox listBox;

private:
    std::map<juce::String, bool>& activeFolderState();
    const std::map<juce::String, bool>& activeFolderState() const;
    int findFirstCurrentPresetRow() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCalloutContent)
};

/** A white tick in the area (the current preset's mark). */
void drawTickIcon (juce::Graphics&, float x, float y, float w, float h);

/** A folder outline in white with the given alpha, in a square centred in the area. */
void drawFolderIcon (juce::Graphics&, float x, float y, float w, float h, float alpha);
} // namespace TarvDialog
