#pragma once

#include "ui/kit/controls/BarButton.h"

namespace TarvDialog
{
/** The brand text at the top left of every dialog card. */
inline const char* const brandText = "Tarvio  |";

/** Width in whole pixels of a text set on one line, leading and trailing white space not counted. */
int textWidth (const juce::String& text, const juce::Font& font);

/** Sets up the brand label of a card's header. */
void setUpBrandLabel (juce::Label& label);

/** Sets up a card's title (left in the header) or message (centred) label. */
void setUpTitleLabel (juce::Label& label, const juce::String& text);
void setUpMessageLabel (juce::Label& label, const juce::String& text, float fontHeight);

/** Gives a dialog button its look: a dark pill with white text that tints towards the accent. */
void setUpDialogButton (BarButton& button, const juce::String& text);

/** Places brand and title side by side in a header row, the brand never wider than the row. */
void layOutHeader (juce::Label& brandLabel, juce::Label& titleLabel, juce::Rectangle<int> headerRow);
} // namespace TarvDialog
