#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/** The plug-in's 14 host parameters: IDs, layout, the filter ranges and their texts. */
namespace kirva
{
//==============================================================================
/** Parameter IDs, shared by every part of the plug-in. */
namespace ids
{
    inline constexpr const char* bypassOn        = "bypassOn";
    inline constexpr const char* inputGain       = "inputGain";
    inline constexpr const char* outputGain      = "outputGain";
    inline constexpr const char* kirvaDrive      = "kirvaDrive";
    inline constexpr const char* kirvaSwitch     = "kirvaSwitch";
    inline constexpr const char* kirvaLevel      = "kirvaLevel";
    inline constexpr const char* limiterButton   = "limiterButton";
    inline constexpr const char* channelMode     = "channelMode";
    inline constexpr const char* hpfHz           = "hpfHz";
    inline constexpr const char* lpfHz           = "lpfHz";
    inline constexpr const char* filterButton    = "filterButton";
    inline constexpr const char* wetPolarity     = "wetPolarity";
    inline constexpr const char* msDelayForPhase = "msDelayForPhase";
    inline constexpr const char* globalMix       = "globalMix";
}

/** Names of the parameter state's XML (the framework's parameter tree), as the processor, the
    slots and the presets write and read them. */
namespace stateNames
{
    /** A parameter's element, and its two attributes. */
    inline constexpr const char* parameterTag    = "PARAM";
    inline constexpr const char* idAttribute     = "id";
    inline constexpr const char* valueAttribute  = "value";

    /** On the root: the filters' off values are stored as such (every state written since they existed). */
    inline constexpr const char* filterOffMarker = "filterOffSentinelsVersion";
}

inline constexpr int numParameters = 14;
inline constexpr int numTrackedParameters = 13;

/** The order in which the processor looks up its raw parameter values (one atomic per parameter). */
inline constexpr std::array<const char*, numParameters> rawParameterOrder {
    ids::inputGain, ids::kirvaDrive, ids::kirvaSwitch, ids::kirvaLevel, ids::outputGain, ids::bypassOn,
    ids::limiterButton, ids::channelMode, ids::filterButton, ids::hpfHz, ids::lpfHz, ids::wetPolarity,
    ids::msDelayForPhase, ids::globalMix
};

/** Indices into rawParameterOrder. */
enum RawParameter
{
    rawInputGain, rawKirvaDrive, rawKirvaSwitch, rawKirvaLevel, rawOutputGain, rawBypassOn,
    rawLimiterButton, rawChannelMode, rawFilterButton, rawHpfHz, rawLpfHz, rawWetPolarity,
    rawMsDelayForPhase, rawGlobalMix
};

/** The parameters that make up an A/B slot, in baseline order. Bypass belongs to no slot. */
inline constexpr std::array<const char*, numTrackedParameters> trackedParameterOrder {
    ids::inputGain, ids::kirvaDrive, ids::kirvaSwitch, ids::kirvaLevel, ids::outputGain, ids::limiterButton,
    ids::channelMode, ids::hpfHz, ids::lpfHz, ids::filterButton, ids::wetPolarity, ids::msDelayForPhase,
    ids::globalMix
};

//==============================================================================
/** Filter-off values: a high-pass at 0 Hz and a low-pass at 20001 Hz are switched off. */
inline constexpr float hpfOffValue = 0.0f;
inline constexpr float lpfOffValue = 20001.0f;

/** The high-pass pivot, the low-pass pivot and the share of the knob travel that switches a filter off. */
inline constexpr float hpfPivotHz = 200.0f;
inline constexpr float lpfPivotHz = 2000.0f;
inline constexpr float filterOffFraction = 0.02f;

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

std::unique_ptr<juce::AudioParameterBool>   makeBypassParameter (bool defaultValue);
std::unique_ptr<juce::AudioParameterChoice> makeModeParameter (const juce::StringArray& choices, int defaultIndex);
std::unique_ptr<juce::AudioParameterChoice> makeLimiterModeParameter (const juce::StringArray& choices, int defaultIndex);
std::unique_ptr<juce::AudioParameterChoice> makeChannelModeParameter (const juce::StringArray& choices, int defaultIndex);
std::unique_ptr<juce::AudioParameterChoice> makeFilterPlacementParameter (const juce::StringArray& choices, int defaultIndex);
std::unique_ptr<juce::AudioParameterBool>   makePhaseFlipParameter (bool defaultValue);
std::unique_ptr<juce::AudioParameterFloat>  makePhaseDelayParameter (juce::NormalisableRange<float> range, float defaultValue);

juce::NormalisableRange<float> makeHpfRange();
juce::NormalisableRange<float> makeLpfRange();

//==============================================================================
/** Range functions of the two cut-offs. The start and end arguments are ignored. */
float hpfFrom0to1 (float rangeStart, float rangeEnd, float normalised);
float hpfTo0to1 (float rangeStart, float rangeEnd, float hertz);
float hpfSnapToLegalValue (float rangeStart, float rangeEnd, float hertz);
float lpfFrom0to1 (float rangeStart, float rangeEnd, float normalised);
float lpfTo0to1 (float rangeStart, float rangeEnd, float hertz);
float lpfSnapToLegalValue (float rangeStart, float rangeEnd, float hertz);

/** Value texts of the cut-offs: "OFF" or the whole number of hertz, without a unit. */
juce::String hpfValueToText (float value, int maximumLength);
juce::String lpfValueToText (float value, int maximumLength);
float hpfTextToValue (const juce::String& text);
float lpfTextToValue (const juce::String& text);

/** Reads a decimal number with an optional unit suffix ("%", "db", "ms", "sec", "s", "x").
    Independent of the C locale. Returns 0 for anything that is not such a number.
*/
float parseNumberWithUnit (const juce::String& text);

//==============================================================================
/** The nearest whole number, halves away from zero, kept in floating point. */
float nearestWhole (float value) noexcept;

float snapHpfValue (float hertz) noexcept;
float snapLpfValue (float hertz) noexcept;
bool isHpfEnabled (float hertz) noexcept;
bool isLpfEnabled (float hertz) noexcept;

/** The cut-off the engine's high-pass keeps: the value while enabled, 10 Hz while off. */
float engineHpfCutoff (float hertz) noexcept;

inline float finiteOrFallback (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace kirva
