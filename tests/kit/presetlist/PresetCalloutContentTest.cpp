/*
 * Tests the preset pop-up content: how it builds visibleRows from a flat list of folder, preset,
 * separator and action rows, keeps the open state of folders in an optional map shared between
 * openings, sizes itself to the visible rows and reports choices through its callbacks. Unit tests
 * build the content directly, while the PresetPopup fixture places it in a shown window so that
 * real clicks and mouse moves go through the list box. The last test puts it in a JUCE CallOutBox
 * to check that folding keeps the box's top-left corner where it was pinned.
 */
#include <gtest/gtest.h>

#include "kit/dialogs/DialogTestSupport.h"
#include "kit/KitTestHelpers.h"
#include "kit/text/RowTextImages.h"
#include "ui/kit/text/Fonts.h"
#include "ui/kit/presetlist/PresetCalloutContent.h"

using namespace kirva::test;
using namespace kirva::test::dialogs;
using TarvDialog::PresetCalloutContent;

namespace
{
    PresetListEntry folderRow (const juce::String& name)
    {
        // The folder's key is its name and its label the upper-case name, which is what rowIndexOf
        // ("USER") finds.
        return { PresetListEntry::folder, name, name.toUpperCase(), false, false };
    }

    PresetListEntry presetRow (const juce::String& folder, const juce::String& name, bool current = false)
    {
        // Preset keys take the form "Folder/Name" and labels are the bare name; the last field is
        // true for every folder except User.
        return { PresetListEntry::preset, folder + "/" + name, name, current, folder != "User" };
    }

    void addActionRows (std::vector<PresetListEntry>& rows)
    {
        // The three rows every typical list ends with, in this order.
        rows.push_back ({ PresetListEntry::separator, {}, {}, false, false });
        rows.push_back ({ PresetListEntry::saveAction, {}, {}, false, false });
        rows.push_back ({ PresetListEntry::deleteAction, {}, {}, false, false });
    }

    /** FACTORY with ten presets, USER with three, then separator, save and delete: 18 rows. */
    std::vector<PresetListEntry> typicalRows (const juce::String& current = "Factory/Crunchy")
    {
        std::vector<PresetListEntry> rows;
        rows.push_back (folderRow ("Factory"));

        // The current flag is set on the single preset whose key equals current, or on none.
        for (auto name : { "Default", "Bright", "Crunchy", "Dark", "Edge", "Fat", "Glass", "Heavy", "Lead", "Warm" })
            rows.push_back (presetRow ("Factory", name, current == juce::String ("Factory/") + name));

        rows.push_back (folderRow ("User"));

        for (auto name : { "Mine", "Mine 2", "Mine 10" })
            rows.push_back (presetRow ("User", name, current == juce::String ("User/") + name));

        addActionRows (rows);
        return rows;
    }

    /** Records what the pop-up reports, in order. */
    struct Calls
    {
        // Each callback appends a line here, so a test compares the whole sequence, for example
        // "chosen Factory/Dark" followed by "dismiss".
        juce::StringArray log;

        std::unique_ptr<PresetCalloutContent> makeContent (std::vector<PresetListEntry> rows, bool canDelete,
                                                           std::map<juce::String, bool>* folders)
        {
            auto content = std::make_unique<PresetCalloutContent> (
                std::move (rows),
                [this] (const juce::String& key) { log.add ("chosen " + key); },
                [this] { log.add ("save"); },
                [this] { log.add ("delete"); },
                canDelete, folders,
                [this] { log.add ("dismiss"); });
            // The content is 406 wide and as tall as heightForRowCount gives for the rows that
            // remain visible after folding.
            content->setSize (406, PresetCalloutContent::heightForRowCount ((int) content->visibleRows.size()));
            return content;
        }
    };

    /** The content on screen in a window, as the user sees it inside the call-out box. */
    class PresetPopup : public ::testing::Test
    {
    protected:
        void show (std::vector<PresetListEntry> rows, bool canDelete = true)
        {
            content = calls.makeContent (std::move (rows), canDelete, &folders);
            // The content is placed at (20, 40) before the window is shown, so rowCentre can map
            // list rows to window coordinates.
            window.addAndMakeVisible (*content);
            content->setTopLeftPosition (20, 40);
            window.showOnDesktop();
        }

        /** A point in the middle of a visible row, in the window's coordinates. */
        juce::Point<int> rowCentre (int row)
        {
            auto& list = content->listBox;
            // Takes the row's area relative to the list box and converts its centre to window
            // coordinates.
            const auto area = list.getRowPosition (row, true);
            return window.getLocalPoint (&list, area.getCentre());
        }

        int rowIndexOf (const juce::String& labelOrKey) const
        {
            // Matches either the label or the key, so "Dark" and "Factory/Dark" find the same row;
            // returns -1 when nothing matches.
            for (size_t i = 0; i < content->visibleRows.size(); ++i)
                if (content->visibleRows[i].label == labelOrKey || content->visibleRows[i].key == labelOrKey)
                    return (int) i;

            return -1;
        }

        FakeDialogOwner window;
        Calls calls;
        std::map<juce::String, bool> folders;
        std::unique_ptr<PresetCalloutContent> content;
    };
}

//==============================================================================
TEST (PresetCalloutContent, HeightFollowsTheVisibleRowsUpToFourteen)
{
    struct Case { int rows; int height; };

    // Each row takes 28 pixels, plus 8 in all: 0 rows give 8, 3 give 92, 14 give 400, and 20 stop
    // at the 14-row height of 400.
    for (const auto& c : { Case { 0, 8 }, Case { 3, 92 }, Case { 14, 400 }, Case { 20, 400 } })
    {
        std::vector<PresetListEntry> rows;

        for (int i = 0; i < c.rows; ++i)
            rows.push_back (presetRow ("Factory", "P" + juce::String (i)));

        Calls calls;
        auto content = calls.makeContent (std::move (rows), true, nullptr);
        content->updateHeightAndCallout();
        EXPECT_EQ (content->getHeight(), c.height) << c.rows << " rows";
    }
}

TEST (PresetCalloutContent, FoldersAreEnteredAsOpenAndKeepTheirStateBetweenOpenings)
{
    // User starts closed in the map, while Factory has no entry yet.
    std::map<juce::String, bool> folders { { "User", false } };
    Calls calls;

    {
        auto content = calls.makeContent (typicalRows(), true, &folders);
        // Factory was missing, so building the content adds it to the map as open.
        EXPECT_TRUE (folders.at ("Factory"));
        EXPECT_FALSE (folders.at ("User"));
        // FACTORY, its ten presets and the USER header, plus the three action rows.
        EXPECT_EQ (content->visibleRows.size(), 1u + 10u + 1u + 3u);

        // Toggling writes the new state back into the caller's map.
        content->toggleFolder (content->visibleRows[0]);
        EXPECT_FALSE (folders.at ("Factory"));
    }

    auto reopened = calls.makeContent (typicalRows(), true, &folders);
    // With both folders closed, only the two headers and the three action rows remain.
    EXPECT_EQ (reopened->visibleRows.size(), 2u + 3u);
}

TEST (PresetCalloutContent, TwoFolderRowsWithOneKeyShareTheirState)
{
    // The second USER header shares the first one's state because both rows have the same key;
    // Loose comes after it and so folds with it.
    std::vector<PresetListEntry> rows { folderRow ("User"), presetRow ("User", "Mine"),
                                        folderRow ("User"), presetRow ("", "Loose") };
    Calls calls;
    auto content = calls.makeContent (rows, true, nullptr);
    EXPECT_EQ (content->visibleRows.size(), 4u);

    // Toggling the second header closes both, hiding Mine and Loose.
    content->toggleFolder (content->visibleRows[2]);
    EXPECT_EQ (content->visibleRows.size(), 2u);
    EXPECT_FALSE (content->isFolderExpanded (content->visibleRows[0]));
}

TEST (PresetCalloutContent, PresetsBeforeTheFirstFolderAlwaysShow)
{
    // Loose comes before any folder header, so closing Factory cannot hide it.
    std::vector<PresetListEntry> rows { presetRow ("", "Loose"), folderRow ("Factory"), presetRow ("Factory", "Default") };
    std::map<juce::String, bool> folders { { "Factory", false } };
    Calls calls;
    auto content = calls.makeContent (rows, true, &folders);

    ASSERT_EQ (content->visibleRows.size(), 2u);
    EXPECT_EQ (content->visibleRows[0].label, "Loose");
}

TEST (PresetCalloutContent, WithoutACurrentPresetNothingIsSelected)
{
    Calls calls;
    // No row's key matches "User/Gone", so no row is current and none is selected.
    auto content = calls.makeContent (typicalRows ("User/Gone"), true, nullptr);
    EXPECT_EQ (content->listBox.getNumSelectedRows(), 0);
}

TEST (PresetCalloutContent, LatinRowsLookExactlyAsWithThePlainFont)
{
    // The rows' font has glyph fallback; text its face draws by itself must not move a pixel.
    auto rows = typicalRows ("User/Gone");
    // Both extra presets go in before the last three action rows, inside USER.
    rows.insert (rows.end() - 3, presetRow ("User", "A preset name far too long to fit into one row of the pop-up"));
    // Accented Latin letters, which the rows' face draws without falling back to another font.
    rows.insert (rows.end() - 3, presetRow ("User", juce::String (juce::CharPointer_UTF8 (u8"Ünïcödé Çrème"))));

    Calls calls;
    auto content = calls.makeContent (std::move (rows), true, nullptr);
    constexpr int width = 390, height = 28;

    const auto paintRow = [&] (int row)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // Paints one unselected row into its own image at the size of a list row.
        content->paintListBoxItem (row, g, width, height, false);
        return image;
    };

    int compared = 0;

    for (size_t i = 0; i < content->visibleRows.size(); ++i)
    {
        const auto& entry = content->visibleRows[i];
        juce::String text;

        // Presets are compared against plainRow with their label after seven spaces, the save row
        // against its text; folder, separator and delete rows are skipped.
        if (entry.kind == PresetListEntry::preset)
            text = "       " + entry.label;
        else if (entry.kind == PresetListEntry::saveAction)
            text = "Save Preset";
        else
            continue;

        EXPECT_TRUE (samePixels (paintRow ((int) i), plainRow (text, width, height))) << text;
        ++compared;
    }

    // The 13 typical presets, the two added ones and the save row.
    EXPECT_EQ (compared, 16);
}

//==============================================================================
TEST_F (PresetPopup, OpensWithTheCurrentPresetSelectedAsTheSecondVisibleRow)
{
    show (typicalRows ("Factory/Edge"));

    const auto current = rowIndexOf ("Factory/Edge");
    EXPECT_EQ (content->listBox.getSelectedRow(), current);
    // The current row is scrolled to be second from the top, with one 28-pixel row above it.
    EXPECT_EQ (content->listBox.getViewport()->getViewPositionY(), (current - 1) * 28);
    // 18 rows exceed the 14-row limit, so the height is 400 and the scroll bar shows.
    EXPECT_EQ (content->getHeight(), 400);
    EXPECT_TRUE (content->listBox.getVerticalScrollBar().isVisible());
}

TEST_F (PresetPopup, OpensScrolledAsFarAsTheListGoesForALatePreset)
{
    // 18 rows in a list 392 pixels high scroll by at most 4 rows.
    show (typicalRows ("User/Mine 10"));

    EXPECT_EQ (content->listBox.getSelectedRow(), rowIndexOf ("User/Mine 10"));
    // 18 × 28 = 504 against 392 visible pixels, so the furthest position is 112.
    EXPECT_EQ (content->listBox.getViewport()->getViewPositionY(), 18 * 28 - 392);
}

TEST_F (PresetPopup, ClickingAPresetReportsItsKeyThenCloses)
{
    show (typicalRows());
    window.click (rowCentre (rowIndexOf ("Dark")));

    // The key is reported first, then the pop-up asks to be dismissed.
    EXPECT_EQ (calls.log, juce::StringArray ({ "chosen Factory/Dark", "dismiss" }));
}

TEST_F (PresetPopup, TheSelectedPresetRowReportsOnRelease)
{
    // The framework's list fires on mouse-down for an unselected row and on mouse-up for the
    // selected one (the current preset).
    show (typicalRows ("Factory/Default"));
    window.click (rowCentre (rowIndexOf ("Factory/Default")));

    EXPECT_EQ (calls.log, juce::StringArray ({ "chosen Factory/Default", "dismiss" }));
}

TEST_F (PresetPopup, FolderAndSeparatorRowsLeaveNothingSelected)
{
    show (typicalRows());

    // Clicking the USER header folds it, and a folder row never becomes selected.
    window.click (rowCentre (rowIndexOf ("USER")));
    EXPECT_EQ (content->listBox.getNumSelectedRows(), 0);
    EXPECT_FALSE (folders.at ("User"));

    // The current preset keeps its fill, which does not depend on the selection.
    EXPECT_TRUE (content->visibleRows[(size_t) rowIndexOf ("Factory/Crunchy")].isCurrent);

    // Scrolling far past the end leaves the viewport at its furthest position, which brings the
    // action rows into view.
    content->listBox.getViewport()->setViewPosition (0, 10000);
    // Three rows from the end is the separator, which selects nothing and reports nothing.
    window.click (rowCentre ((int) content->visibleRows.size() - 3));
    EXPECT_FALSE (content->listBox.isRowSelected ((int) content->visibleRows.size() - 3));
    EXPECT_TRUE (calls.log.isEmpty());
}

TEST_F (PresetPopup, ActionRowsReportAndClose)
{
    show (typicalRows());
    content->listBox.getViewport()->setViewPosition (0, 10000);
    // Second to last is the save row; the last is delete.
    window.click (rowCentre ((int) content->visibleRows.size() - 2));
    EXPECT_EQ (calls.log, juce::StringArray ({ "save", "dismiss" }));

    calls.log.clear();
    window.click (rowCentre ((int) content->visibleRows.size() - 1));
    EXPECT_EQ (calls.log, juce::StringArray ({ "delete", "dismiss" }));
}

TEST_F (PresetPopup, ADisabledDeleteRowOnlyCloses)
{
    // canDelete is false, so the delete row reports nothing but still dismisses.
    show (typicalRows(), false);
    content->listBox.getViewport()->setViewPosition (0, 10000);
    window.click (rowCentre ((int) content->visibleRows.size() - 1));

    EXPECT_EQ (calls.log, juce::StringArray ({ "dismiss" }));
}

TEST_F (PresetPopup, ACallbackThatDestroysThePopupEndsTheClickSafely)
{
    show (typicalRows());
    // The callback destroys the content while the click is still being handled; the click must end
    // without touching it, so no dismiss follows.
    content->onPresetChosen = [this] (const juce::String& key)
    {
        calls.log.add ("chosen " + key);
        content.reset();
    };

    window.click (rowCentre (rowIndexOf ("Edge")));
    EXPECT_EQ (calls.log, juce::StringArray ({ "chosen Factory/Edge" }));
}

TEST_F (PresetPopup, TheRowUnderTheMouseIsTracked)
{
    show (typicalRows());
    const auto row = rowIndexOf ("Glass");

    // Hover follows the mouse row by row and returns to -1 once the pointer leaves the list.
    window.moveMouse (rowCentre (row));
    EXPECT_EQ (content->listBox.getHoverRow(), row);

    window.moveMouse (rowCentre (row + 1));
    EXPECT_EQ (content->listBox.getHoverRow(), row + 1);

    window.moveMouse ({ 5, 5 });
    EXPECT_EQ (content->listBox.getHoverRow(), -1);
}

//==============================================================================
TEST_F (PresetPopup, InACallOutBoxFoldingKeepsTheTopLeftCornerAndScrollsTheFolderToTheTop)
{
    window.showOnDesktop();
    auto made = calls.makeContent (typicalRows ("User/Mine"), true, &folders);
    auto* popup = made.get();
    const juce::Point<int> pinned (60, 70);

    // The box is anchored on a 406 × 1 area just above the pinned point, shown without an arrow,
    // and then placed with its top-left corner on the pin.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (made), { pinned.x, pinned.y - 6, 406, 1 }, &window);
    box.setArrowSize (0.0f);
    box.setTopLeftPosition (pinned);
    // Tells the content where its box should stay when its height changes.
    popup->setCalloutPosition (pinned);
    // The SafePointer shows whether the box still exists after folding.
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    pumpMessagesFor (30);

    // Collapsing FACTORY leaves five rows; USER's header comes to the top.
    popup->toggleFolder (popup->visibleRows[0]);
    pumpMessagesFor (30);
    ASSERT_NE (safeBox.getComponent(), nullptr);
    // The height leaves room for eight rows: 28 × 8 + 8 = 232.
    EXPECT_EQ (popup->getHeight(), 28 * 8 + 8);
    EXPECT_EQ (safeBox->getPosition(), pinned);
    EXPECT_EQ (popup->listBox.getViewport()->getViewPositionY(), 0);

    popup->toggleFolder (popup->visibleRows[0]);
    pumpMessagesFor (30);
    // Opening FACTORY again brings back all 18 rows at the capped height of 400.
    EXPECT_EQ (popup->getHeight(), 400);
    EXPECT_EQ (safeBox->getPosition(), pinned);
    EXPECT_EQ (popup->visibleRows.size(), 18u);

    // Scrolled as far as the list goes towards the FACTORY header, which is row 0.
    EXPECT_EQ (popup->listBox.getViewport()->getViewPositionY(), 0);

    // Closes the box and lets its asynchronous deletion run before the test ends.
    safeBox->dismiss();
    pumpMessagesFor (50);
}
