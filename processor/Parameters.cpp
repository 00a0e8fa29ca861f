/*
 * Builds the plug-in's fourteen host parameters in three groups, and supplies the knob mappings,
 * snapping and texts of the high-pass and low-pass cut-offs. Each cut-off's knob has a 2% off zone
 * at one end that maps to an off value (0 Hz for the high-pass, 20001 Hz for the low-pass). The
 * first half of the remaining travel sweeps linearly from 10 Hz to a pivot, and the rest sweeps
 * logarithmically to 20 kHz. Hertz values are rounded to whole numbers before any test, so
 * snapping, the enable checks, the texts and the inverse mappings share the same boundaries. Typed
 * numbers are read without depending on the locale, and NaN is turned into 0.
 */
#include "Parameters.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kirva
{
namespace
{
    constexpr float hpfMinimumHz = 10.0f;
    constexpr float lpfMaximumHz = 20000.0f;

    float clampPosition (float normalised) noexcept
    {
        if (! (normalised > 0.0f))     // NaN and everything at or below zero
            return 0.0f;

        return normalised < 1.0f ? normalised : 1.0f;
    }

    /** The logarithmic upper half of a cut-off's travel: pivot at t = 0.5, 20 kHz at t = 1. */
    float logarithmicSweep (float pivot, float t) noexcept
    {
        // With the 200 Hz high-pass pivot, t = 0.75 gives 200 × 100^0.5 = 2000 Hz.
        const auto hertz = (double) pivot * std::pow (20000.0 / (double) pivot, 2.0 * ((double) t - 0.5));
        return (float) hertz;
    }

    /** The linear lower half: 10 Hz at t = 0 up to the pivot at t = 0.5. */
    float linearSweep (float pivot, float t) noexcept
    {
        // With the 200 Hz pivot, t = 0.25 gives 10 + 0.5 × 190 = 105 Hz.
        return 10.0f + 2.0f * t * (pivot - 10.0f);
    }

    float logarithmicPosition (float pivot, float hertz) noexcept
    {
        // Inverse of the logarithmic sweep, giving 0 at the pivot and 1 at 20 kHz. For 2000 Hz
        // over a 200 Hz pivot it gives log 10 / log 100 = 0.5.
        return (float) (std::log ((double) hertz / (double) pivot) / std::log (20000.0 / (double) pivot));
    }

    /** The framework's own number reading for typed values, except that "nan" (which it reads
        as a NaN) counts as 0 like any other text that is not a number: a NaN must never reach
        the host as a parameter value. Infinities are clamped into the range by the parameter.
    */
    float readTypedNumber (const juce::String& text)
    {
        // The number at the start of the text, as the framework's getFloatValue reads it, but
        // without its integer overflow on long exponents.
        const auto utf8 = text.trimStart().toStdString();
        // from_chars neither skips spaces nor accepts a leading '+', hence the trim above and the
        // skip below. Text after the number is ignored because result.ptr is not checked, so "12
        // dB" reads as 12.
        const auto* first = utf8.data();
        const auto* last = first + utf8.size();

        if (first != last && *first == '+')
            ++first;

        double value = 0.0;
        const auto result = std::from_chars (first, last, value);

        // A failed read, such as empty text or "abc", gives 0.
        if (result.ec != std::errc() || std::isnan (value))
            return 0.0f;

        return (float) value;
    }

    juce::AudioParameterFloatAttributes plainFloatAttributes()
    {
        // Only typed-text reading is replaced; the value text stays the framework's own.
        return juce::AudioParameterFloatAttributes().withValueFromStringFunction (readTypedNumber);
    }

    /** A float parameter with a step of 0.01 and the framework's two-decimal value text. */
    std::unique_ptr<juce::AudioParameterFloat> makePlainFloatParameter (const char* id, const char* name,
                                                                       float minimum, float maximum, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                            juce::NormalisableRange<float> (minimum, maximum, 0.01f),
                                                            defaultValue, plainFloatAttributes());
    }

    juce::StringArray choices (std::initializer_list<const char*> texts)
    {
        juce::StringArray result;

        for (auto* text : texts)
            result.add (text);

        return result;
    }
}

//==============================================================================
float nearestWhole (float value) noexcept
{
    return std::round (value);
}

float snapHpfValue (float hertz) noexcept
{
    // Rounding comes first: 9.4 Hz rounds to 9 and switches the filter off, while 9.6 Hz rounds to
    // 10 and stays on. 25000 is capped to 20000.
    const auto r = nearestWhole (hertz);

    if (std::isnan (r) || r < hpfMinimumHz)
        return hpfOffValue;

    return juce::jmin (r, lpfMaximumHz);
}

float snapLpfValue (float hertz) noexcept
{
    // For the low-pass, 20000.4 stays at 20000, while 20000.6 rounds to 20001 and switches the
    // filter off. 3 is raised to 10.
    const auto r = nearestWhole (hertz);

    if (std::isnan (r) || r > lpfMaximumHz)
        return lpfOffValue;

    return juce::jlimit (hpfMinimumHz, lpfMaximumHz, r);
}

bool isHpfEnabled (float hertz) noexcept
{
    // A NaN compares false here and in isLpfEnabled, so it counts as off.
    return nearestWhole (hertz) >= hpfMinimumHz;
}

bool isLpfEnabled (float hertz) noexcept
{
    return nearestWhole (hertz) <= lpfMaximumHz;
}

float engineHpfCutoff (float hertz) noexcept
{
    // While off, the engine still gets a usable 10 Hz cut-off instead of 0 Hz.
    if (! isHpfEnabled (hertz))
        return hpfMinimumHz;

    return juce::jmin (nearestWhole (hertz), lpfMaximumHz);
}

//==============================================================================
float hpfFrom0to1 (float, float, float normalised)
{
    // The bottom 2% of the travel is the off zone, and the rest is rescaled to t in 0..1.
    const auto p = clampPosition (normalised);

    if (p <= filterOffFraction)
        return hpfOffValue;

    // p = 0.51 gives t = 0.5 and the 200 Hz pivot; p = 0.755 gives t = 0.75, which is 2000 Hz; p =
    // 1 gives 20000 Hz.
    const auto t = (p - filterOffFraction) / (1.0f - filterOffFraction);

    if (t <= 0.5f)
        return linearSweep (hpfPivotHz, t);

    return logarithmicSweep (hpfPivotHz, t);
}

float hpfTo0to1 (float, float, float hertz)
{
    auto r = nearestWhole (hertz);

    // Off values and NaN map to 0, which lies inside the off zone.
    if (std::isnan (r) || r < hpfMinimumHz)
        return 0.0f;

    r = juce::jmin (r, lpfMaximumHz);

    if (r <= hpfPivotHz)
        return filterOffFraction + (r - 10.0f) / juce::jmax (hpfPivotHz - 10.0f, 0.0001f) * (1.0f - filterOffFraction) / 2.0f;

    const auto q = logarithmicPosition (hpfPivotHz, r);
    // 2000 Hz gives q = 0.5 and so 0.02 + 0.98 × 0.75 = 0.755, matching hpfFrom0to1.
    return juce::jlimit (filterOffFraction, 1.0f, filterOffFraction + (1.0f - filterOffFraction) * (0.5f + q / 2.0f));
}

float hpfSnapToLegalValue (float, float, float hertz)
{
    // A snapped value is either 0 or a whole number of hertz in 10..20000.
    return snapHpfValue (hertz);
}

float lpfFrom0to1 (float, float, float normalised)
{
    const auto p = clampPosition (normalised);

    // Here the off zone is the top 2%: p at or above 0.98 gives 20001.
    if (p >= 1.0f - filterOffFraction)
        return lpfOffValue;

    // p = 0 gives 10 Hz, p = 0.49 gives the 2000 Hz pivot, and p = 0.735 (t = 0.75) gives about
    // 6325 Hz.
    const auto t = p / (1.0f - filterOffFraction);

    if (t <= 0.5f)
        return linearSweep (lpfPivotHz, t);

    return logarithmicSweep (lpfPivotHz, t);
}

float lpfTo0to1 (float, float, float hertz)
{
    auto r = nearestWhole (hertz);

    // Off values and NaN map to 1, and anything below 10 Hz is treated as 10 Hz.
    if (std::isnan (r) || r > lpfMaximumHz)
        return 1.0f;

    r = juce::jmax (r, hpfMinimumHz);

    if (r <= lpfPivotHz)
        return (r - 10.0f) / juce::jmax (lpfPivotHz - 10.0f, 0.0001f) * (1.0f - filterOffFraction) / 2.0f;

    const auto q = logarithmicPosition (lpfPivotHz, r);
    return juce::jlimit (0.0f, 1.0f - filterOffFraction, (1.0f - filterOffFraction) * (0.5f + q / 2.0f));
}

float lpfSnapToLegalValue (float, float, float hertz)
{
    // A snapped value is either 20001 or a whole number of hertz in 10..20000.
    return snapLpfValue (hertz);
}

//==============================================================================
juce::String hpfValueToText (float value, int)
{
    // After rounding, anything below 10 Hz, including the off value 0, shows "OFF". Other values
    // show whole hertz, so 149.6 shows "150".
    if (! isHpfEnabled (value))     // also NaN
        return "OFF";

    return juce::String (juce::roundToInt (juce::jmin (value, lpfMaximumHz)));
}

juce::String lpfValueToText (float value, int)
{
    if (std::isnan (value) || ! isLpfEnabled (value))
        return "OFF";

    // Neither text function uses the length argument.
    return juce::String (juce::roundToInt (juce::jmax (value, 0.0f)));
}

float hpfTextToValue (const juce::String& text)
{
    // "off" in any letter case, with or without surrounding spaces, selects the off value.
    if (text.trim().equalsIgnoreCase ("off"))
        return hpfOffValue;

    // Text that does not parse reads as 0 and so switches the high-pass off; " 150.4 " gives 150
    // Hz.
    const auto x = nearestWhole (parseNumberWithUnit (text));

    if (x < hpfMinimumHz)
        return hpfOffValue;

    return juce::jmin (x, lpfMaximumHz);
}

float lpfTextToValue (const juce::String& text)
{
    if (text.trim().equalsIgnoreCase ("off"))
        return lpfOffValue;

    const auto x = nearestWhole (parseNumberWithUnit (text));

    // A value above 20000 after rounding, such as 25000, switches the low-pass off instead of
    // being capped.
    if (x > lpfMaximumHz)
        return lpfOffValue;

    return juce::jlimit (hpfMinimumHz, lpfMaximumHz, x);
}

float parseNumberWithUnit (const juce::String& input)
{
    auto text = input.trim();

    // Only one suffix is removed: a percent sign, or else the first unit of the list that ends the
    // text, in any letter case. "sec" and "ms" are tried before "s", so "2 sec" and "5 ms" lose
    // the whole unit and not just the final s.
    if (text.endsWith ("%"))
    {
        text = text.dropLastCharacters (1).trim();
    }
    else
    {
        for (auto* unit : { "db", "ms", "sec", "s", "x" })
        {
            if (text.endsWithIgnoreCase (unit))
            {
                text = text.dropLastCharacters ((int) std::strlen (unit)).trim();
                break;
            }
        }
    }

    // A bare unit such as "dB" leaves nothing behind and reads as 0.
    if (text.isEmpty())
        return 0.0f;

    std::string digits;
    bool seenDigit = false, seenPoint = false;
    int position = 0;

    // Builds a plain decimal string: digits, at most one point, and a sign only as the first
    // character, with '+' dropped and '-' kept. Anything else, such as an inner space, a comma or
    // an exponent, turns the whole text into 0, so "-12.5" reads as -12.5 but "1,5" reads as 0.
    for (auto c : text)
    {
        if (c >= '0' && c <= '9')
        {
            seenDigit = true;
            digits += (char) c;
        }
        else if ((c == '+' || c == '-') && position == 0)
        {
            if (c == '-')
                digits += '-';
        }
        else if (c == '.' && ! seenPoint)
        {
            seenPoint = true;
            digits += '.';
        }
        else
        {
            return 0.0f;
        }

        ++position;
    }

    if (! seenDigit)
        return 0.0f;

    // from_chars reads the C locale's format whatever the process locale is.
    double number = 0.0;
    const auto* first = digits.data();
    const auto* last = first + digits.size();
    const auto result = std::from_chars (first, last, number);

    // The whole string must be consumed, and a number too large for a double is an error that also
    // gives 0.
    if (result.ec != std::errc() || result.ptr != last)
        return 0.0f;

    const auto asFloat = (float) number;
    // A double beyond float range, such as 1e39 written out in digits, becomes infinity in the
    // cast and is rejected as 0.
    return std::isfinite (number) && std::isfinite (asFloat) ? asFloat : 0.0f;
}

//==============================================================================
std::unique_ptr<juce::AudioParameterBool> makeBypassParameter (bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::bypassOn, 0 }, "Bypass", defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeModeParameter (const juce::StringArray& choiceList, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::kirvaSwitch, 0 }, "Mode", choiceList, defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> makeLimiterModeParameter (const juce::StringArray& choiceList, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::limiterButton, 0 }, "Limiter Mode", choiceList, defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> makeChannelModeParameter (const juce::StringArray& choiceList, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::channelMode, 0 }, "Channel Mode (ignored in mono)", choiceList, defaultIndex);
}

std::unique_ptr<juce::AudioParameterChoice> makeFilterPlacementParameter (const juce::StringArray& choiceList, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::filterButton, 0 }, "Filters Placement", choiceList, defaultIndex);
}

std::unique_ptr<juce::AudioParameterBool> makePhaseFlipParameter (bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::wetPolarity, 0 }, "Phase Flip", defaultValue);
}

std::unique_ptr<juce::AudioParameterFloat> makePhaseDelayParameter (juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ids::msDelayForPhase, 0 }, "Delay (ms)", range, defaultValue, plainFloatAttributes());
}

juce::NormalisableRange<float> makeHpfRange()
{
    // The range ends include the off values, so both off values lie inside their ranges. The three
    // functions replace the framework's mapping and ignore the ends.
    return { 0.0f, 20000.0f, hpfFrom0to1, hpfTo0to1, hpfSnapToLegalValue };
}

juce::NormalisableRange<float> makeLpfRange()
{
    return { 10.0f, 20001.0f, lpfFrom0to1, lpfTo0to1, lpfSnapToLegalValue };
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = juce::AudioParameterFloat;

    // Three groups use "/" as the separator and split the fourteen parameters three, three and
    // eight.
    auto general = std::make_unique<juce::AudioProcessorParameterGroup> ("general", "General", "/");
    general->addChild (makeBypassParameter (false));
    general->addChild (makePlainFloatParameter (ids::inputGain, "Input", -30.0f, 30.0f, 0.0f));
    general->addChild (makePlainFloatParameter (ids::outputGain, "Output", -30.0f, 30.0f, 0.0f));

    auto pedal = std::make_unique<juce::AudioProcessorParameterGroup> ("kirva", "Pedal", "/");
    // Drive runs 0..10 with default 5, the same scale that DriveStage::clampedDrive keeps.
    pedal->addChild (makePlainFloatParameter (ids::kirvaDrive, "Drive", 0.0f, 10.0f, 5.0f));
    pedal->addChild (makeModeParameter (choices ({ "KIRVA", "KIRVANE" }), 0));
    pedal->addChild (makePlainFloatParameter (ids::kirvaLevel, "Level", -24.0f, 24.0f, 0.0f));

    auto advanced = std::make_unique<juce::AudioProcessorParameterGroup> ("advanced", "Advanced", "/");
    advanced->addChild (makeLimiterModeParameter (choices ({ "Off", "Safe", "Aggro" }), 0));
    advanced->addChild (makeChannelModeParameter (choices ({ "Stereo", "Dual Mono" }), 0));
    // Both cut-offs default to their off values and use their own texts in both directions instead
    // of plainFloatAttributes.
    advanced->addChild (std::make_unique<Float> (juce::ParameterID { ids::hpfHz, 0 }, "HPF", makeHpfRange(), hpfOffValue,
                                                 juce::AudioParameterFloatAttributes().withStringFromValueFunction (hpfValueToText)
                                                                                      .withValueFromStringFunction (hpfTextToValue)));
    advanced->addChild (std::make_unique<Float> (juce::ParameterID { ids::lpfHz, 0 }, "LPF", makeLpfRange(), lpfOffValue,
                                                 juce::AudioParameterFloatAttributes().withStringFromValueFunction (lpfValueToText)
                                                                                      .withValueFromStringFunction (lpfTextToValue)));
    advanced->addChild (makeFilterPlacementParameter (choices ({ "Pre Pedal", "Post Pedal" }), 0));
    advanced->addChild (makePhaseFlipParameter (false));
    // Phase delay runs 0..6 in steps of 0.01; a skew of 1 makes the mapping linear.
    advanced->addChild (makePhaseDelayParameter (juce::NormalisableRange<float> (0.0f, 6.0f, 0.01f, 1.0f), 0.0f));
    advanced->addChild (makePlainFloatParameter (ids::globalMix, "Global Mix", 0.0f, 100.0f, 100.0f));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::move (general), std::move (pedal), std::move (advanced));
    return layout;
}
} // namespace kirva
