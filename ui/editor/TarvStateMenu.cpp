/*
 * Builds the four-row state menu, lays the rows out top to bottom, and wraps each row's click so
 * its action runs first and onDismiss then closes the menu.
 */
#include "TarvStateMenu.h"

#include "ui/kit/controls/BarButton.h"
#include "ui/kit/text/Fonts.h"

TarvStateMenu::TarvStateMenu (const juce::String& copyToOtherTitle, bool canPaste,
                              Callback onCopyToOther, Callback onCopyState, Callback onPaste, Callback onReset,
                              Callback dismiss)
    : onDismiss (std::move (dismiss))
{
    addRow (0, copyToOtherTitle, std::move (onCopyToOther));
    addRow (1, "Copy state", std::move (onCopyState));
    addRow (2, "Paste state", std::move (onPaste));
    addRow (3, "Reset to default", std::move (onReset));

    // Index 2 is "Paste state"; it is enabled or disabled once here and never rechecked.
    rows[2]->setEnabled (canPaste);
}

TarvStateMenu::~TarvStateMenu()
{
    // Rows are destroyed last to first, before onDismiss is cleared.
    for (auto i = rows.size(); i > 0; --i)
        rows[i - 1].reset();

    onDismiss = nullptr;
}

void TarvStateMenu::addRow (int index, const juce::String& text, Callback action)
{
    auto row = std::make_unique<BarButton> (text, makeRegularFont (18.0f));
    row->setButtonText (text);
    addAndMakeVisible (*row);

    row->lightText = true;
    row->textJustification = juce::Justification::centredLeft;
    row->textMargin = 16;
    row->hoverFill = true;
    row->cornerRadius = 12.0f;

    // Only the top row rounds its top corners and only the bottom row its bottom ones, so the
    // stack of rows reads as one rounded shape.
    const bool first = index == 0;
    const bool last = index == numRows - 1;
    row->curveTopLeft = first;
    row->curveTopRight = first;
    row->curveBottomRight = last;
    row->curveBottomLeft = last;

    // The handler captures a SafePointer so it can tell whether the menu outlived the action
    // before it reads onDismiss.
    row->onClick = [safeThis = juce::Component::SafePointer<TarvStateMenu> (this), action = std::move (action)]
    {
        // Copies first: the row's action or the dismissal may delete this menu and this callback.
        auto menu = safeThis;
        auto actionCopy = action;

        if (actionCopy)
            actionCopy();

        if (menu == nullptr)
            return;

        if (auto dismissCopy = menu->onDismiss)
            dismissCopy();
    };

    rows[(size_t) index] = std::move (row);
}

void TarvStateMenu::paint (juce::Graphics&)
{
}

void TarvStateMenu::resized()
{
    int y = 0;

    for (auto& row : rows)
    {
        // Each row is 32 pixels unless less height is left: a menu 100 pixels high gives 32, 32,
        // 32 and 4, and rows past the bottom get height 0.
        const auto height = juce::jmin (getHeight() - y, rowHeight);
        row->setBounds (0, y, getWidth(), juce::jmax (0, height));
        y += juce::jmax (0, height);
    }
}

BarButton& TarvStateMenu::getRow (int index) const
{
    // Out-of-range indexes are clamped: -1 gives the top row and 9 the bottom one.
    return *rows[(size_t) juce::jlimit (0, numRows - 1, index)];
}
