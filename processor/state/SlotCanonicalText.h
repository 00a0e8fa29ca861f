#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <string_view>

#include "processor/Parameters.h"

namespace kirva
{
/**
    The texts by which a slot's dirty tracking compares a live value with its baseline value.

    Two plain values of a parameter count as equal when their canonical texts are equal:
    - hpfHz and lpfHz: their value texts ("OFF" or the whole hertz);
    - the choices, the switches and globalMix: the whole number nearest the value (halves to
      the even neighbour, as juce::roundToInt);
    - every other parameter: fixed-point text with 2 decimals.

    The texts are built in a small buffer on the stack, without juce::String, without
    allocation and without locks, because the comparison runs on the audio thread while a host
    automates a parameter.
*/
enum class CanonicalForm
{
    highPassText,
    lowPassText,
    wholeNumber,
    twoDecimals
};

/** The form that compares values of the given parameter ID. */
constexpr CanonicalForm canonicalFormFor (std::string_view parameterId) noexcept
{
    if (parameterId == ids::hpfHz)
        return CanonicalForm::highPassText;

    if (parameterId == ids::lpfHz)
        return CanonicalForm::lowPassText;

    for (std::string_view id : { ids::globalMix, ids::limiterButton, ids::filterButton, ids::wetPolarity, ids::channelMode, ids::kirvaSwitch })
        if (parameterId == id)
            return CanonicalForm::wholeNumber;

    return CanonicalForm::twoDecimals;
}

/** The canonical form of each tracked parameter, in baseline order. */
inline constexpr std::array<CanonicalForm, numTrackedParameters> trackedCanonicalForms = []
{
    std::array<CanonicalForm, numTrackedParameters> forms {};

    for (size_t i = 0; i < forms.size(); ++i)
        forms[i] = canonicalFormFor (trackedParameterOrder[i]);

    return forms;
}();

/** A canonical value text, held in place. */
struct CanonicalText
{
    char characters[64] {};
    int length = 0;

    bool operator== (const CanonicalText& other) const noexcept;
    bool operator!= (const CanonicalText& other) const noexcept     { return ! operator== (other); }

    /** For tests and diagnostics only: allocates. */
    juce::String toString() const     { return juce::String (characters, (size_t) length); }
};

/** The canonical text of a plain value. Never allocates. */
CanonicalText makeCanonicalText (CanonicalForm form, float plainValue) noexcept;
} // namespace kirva
