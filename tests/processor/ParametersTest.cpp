/*
 * Tests the filter range mappings, the value snapping and on/off rules, the text conversions, the
 * unit-tolerant number parser and the parameter layout declared in processor/Parameters.h. The
 * filter tests rely on two sentinels: 0 Hz means the high-pass is off and 20001 Hz means the
 * low-pass is off. Most tests are tables of cases, each traced by its input so a failure names the
 * row. The locale test changes the process-wide LC_NUMERIC setting and restores it before it
 * returns.
 */
#include <gtest/gtest.h>

#include "processor/Parameters.h"

#include <cmath>
#include <limits>
#include <locale>

using namespace kirva;

namespace
{
    // Turns a normalised position into the hertz value a parameter would store, by mapping and
    // then snapping; like every call in this file it passes zero for the two leading arguments.
    float hpfAt (float position)    { return hpfSnapToLegalValue (0, 0, hpfFrom0to1 (0, 0, position)); }
    float lpfAt (float position)    { return lpfSnapToLegalValue (0, 0, lpfFrom0to1 (0, 0, position)); }

    // Non-finite inputs used by the clamping and text tests below.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
}

//==============================================================================
TEST (FilterRanges, NormalisedToHertz)
{
    // A tolerance of 0 demands the exact value; 1 allows for float rounding near the top of the
    // logarithmic travel.
    struct Case { float position, hpf, lpf, tolerance; };

    // At 0.02 the high-pass reads 0 (off) while the low-pass reads 91 Hz; at 0.98 the low-pass
    // reaches the 20001 sentinel, so each filter spends 2 % of its travel switched off.
    const Case cases[] {
        { 0.0f,   0.0f,     10.0f,    0.0f },
        { 0.02f,  0.0f,     91.0f,    0.0f },     // the high-pass switches off; the low-pass is still on its line
        { 0.49f,  192.0f,   2000.0f,  0.0f },
        { 0.51f,  200.0f,   2197.0f,  1.0f },
        { 0.98f,  16573.0f, 20001.0f, 1.0f },     // the low-pass switches off in its top 2 %
        { 1.0f,   20000.0f, 20001.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_NEAR (hpfAt (c.position), c.hpf, c.tolerance);
        EXPECT_NEAR (lpfAt (c.position), c.lpf, c.tolerance);
    }

    // Just above the off fraction the high-pass starts at 10 Hz.
    EXPECT_NEAR (hpfFrom0to1 (0, 0, 0.0201f), 10.0f, 0.1f);
}

TEST (FilterRanges, HertzToNormalised)
{
    struct Case { float hertz, hpfPosition, lpfPosition; };

    // 9 Hz gives high-pass position 0 because it snaps below 10 and so to off; 20000 Hz is the
    // low-pass's last audible position, 0.98, and anything from 20001 upwards clamps to 1.
    const Case cases[] {
        { 0.0f,     0.0f,  0.0f },
        { 9.0f,     0.0f,  0.0f },
        { 9.5f,     0.02f, 0.0f },     // rounds to 10 (halves away from zero)
        { 10.0f,    0.02f, 0.0f },
        { 200.0f,   0.51f, 0.04678392f },
        { 2000.0f,  0.755f, 0.49f },
        { 20000.0f, 1.0f,  0.98f },
        { 20001.0f, 1.0f,  1.0f },
        { 25000.0f, 1.0f,  1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hertz);
        EXPECT_NEAR (hpfTo0to1 (0, 0, c.hertz), c.hpfPosition, 1.0e-5f);
        EXPECT_NEAR (lpfTo0to1 (0, 0, c.hertz), c.lpfPosition, 1.0e-5f);
    }
}

TEST (FilterRanges, AudibleEdgesRoundTripToOff)
{
    // A 10 Hz high-pass and a 20 kHz low-pass sit exactly on the off boundary of the travel.
    EXPECT_FLOAT_EQ (hpfTo0to1 (0, 0, 10.0f), 0.02f);
    // Position 0.02 itself lies in the off region, so a 10 Hz high-pass stored as a position comes
    // back as 0, off; only 0.0201 and above give 10 Hz.
    EXPECT_EQ (hpfAt (hpfTo0to1 (0, 0, 10.0f)), 0.0f);
    EXPECT_FLOAT_EQ (lpfTo0to1 (0, 0, 20000.0f), 0.98f);
    // Likewise a 20 kHz low-pass lands on 0.98 and comes back as the 20001 off sentinel.
    EXPECT_EQ (lpfAt (lpfTo0to1 (0, 0, 20000.0f)), 20001.0f);
}

TEST (FilterRanges, NonFiniteInputsGiveClampedResults)
{
    // The huge finite values check the clamping as well as the NaN and infinity handling; every
    // result from all seven functions must stay within 0 to 20001.
    for (auto value : { notANumber, inf, -inf, 1.0e30f, -1.0e30f })
    {
        SCOPED_TRACE (value);

        for (auto result : { hpfFrom0to1 (0, 0, value), hpfTo0to1 (0, 0, value), hpfSnapToLegalValue (0, 0, value),
                             lpfFrom0to1 (0, 0, value), lpfTo0to1 (0, 0, value), lpfSnapToLegalValue (0, 0, value),
                             engineHpfCutoff (value) })
        {
            EXPECT_TRUE (std::isfinite (result));
            EXPECT_GE (result, 0.0f);
            EXPECT_LE (result, 20001.0f);
        }
    }

    // Positive infinity maps to the top of each range: 20000 Hz for the high-pass and the off
    // sentinel for the low-pass.
    EXPECT_EQ (hpfFrom0to1 (0, 0, inf), 20000.0f);
    EXPECT_EQ (lpfFrom0to1 (0, 0, inf), 20001.0f);
    // A NaN value is shown as OFF rather than as a number.
    EXPECT_EQ (hpfValueToText (notANumber, 0), "OFF");
    EXPECT_EQ (lpfValueToText (notANumber, 0), "OFF");
}

//==============================================================================
TEST (FilterValues, SnapAndEnable)
{
    // hpfEngine is the cutoff handed to the engine; it stays at 10 Hz even when the high-pass is
    // off.
    struct Case { float hertz, hpfSnapped, lpfSnapped; bool hpfOn, lpfOn; float hpfEngine; };

    // Snapping rounds to whole hertz: 9.49 rounds to 9, which is off for the high-pass but raised
    // to 10 for the low-pass; 20000.5 rounds up to 20001, which turns the low-pass off and is
    // capped at 20000 for the high-pass.
    const Case cases[] {
        { 0.0f,      0.0f,     10.0f,    false, true,  10.0f },
        { 9.49f,     0.0f,     10.0f,    false, true,  10.0f },
        { 9.5f,      10.0f,    10.0f,    true,  true,  10.0f },
        { 123.4f,    123.0f,   123.0f,   true,  true,  123.0f },
        { 20000.4f,  20000.0f, 20000.0f, true,  true,  20000.0f },
        { 20000.5f,  20000.0f, 20001.0f, true,  false, 20000.0f },
        { 30000.0f,  20000.0f, 20001.0f, true,  false, 20000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hertz);
        EXPECT_EQ (snapHpfValue (c.hertz), c.hpfSnapped);
        EXPECT_EQ (snapLpfValue (c.hertz), c.lpfSnapped);
        EXPECT_EQ (isHpfEnabled (c.hertz), c.hpfOn);
        EXPECT_EQ (isLpfEnabled (c.hertz), c.lpfOn);
        EXPECT_EQ (engineHpfCutoff (c.hertz), c.hpfEngine);
    }

    // Any non-finite value is replaced by the fallback; a finite one passes through unchanged.
    EXPECT_EQ (finiteOrFallback (notANumber, 3.0f), 3.0f);
    EXPECT_EQ (finiteOrFallback (-inf, 3.0f), 3.0f);
    EXPECT_EQ (finiteOrFallback (2.0f, 3.0f), 2.0f);
}

//==============================================================================
TEST (FilterTexts, ValueToText)
{
    EXPECT_EQ (hpfValueToText (0.0f, 10), "OFF");
    // 9.4 Hz is below the 10 Hz floor, so it is shown as OFF like 0.
    EXPECT_EQ (hpfValueToText (9.4f, 10), "OFF");
    EXPECT_EQ (hpfValueToText (10.0f, 10), "10");
    EXPECT_EQ (hpfValueToText (200.0f, 2), "200");     // the length limit is ignored
    EXPECT_EQ (hpfValueToText (20000.0f, 10), "20000");
    EXPECT_EQ (lpfValueToText (20001.0f, 10), "OFF");
    EXPECT_EQ (lpfValueToText (20000.0f, 10), "20000");
    EXPECT_EQ (lpfValueToText (10.0f, 10), "10");
    EXPECT_EQ (lpfValueToText (2000.0f, 10), "2000");
}

TEST (FilterTexts, TextToValue)
{
    struct Case { const char* text; float hpf, lpf; };

    // The word off matches in any case and with surrounding spaces; numbers below 10 turn the
    // high-pass off but only floor the low-pass at 10, and 25000 clamps to each filter's top
    // value.
    const Case cases[] {
        { "off",        0.0f,     20001.0f },
        { "  OfF  ",    0.0f,     20001.0f },
        { "9",          0.0f,     10.0f },
        { "5",          0.0f,     10.0f },
        { "250",        250.0f,   250.0f },
        { "25000",      20000.0f, 20001.0f },
        { "abc",        0.0f,     10.0f },       // unparsable counts as 0: the high-pass is off, the low-pass limited to 10
        { "",           0.0f,     10.0f },
        { "5000 Hz",    0.0f,     10.0f },       // a unit the parser does not know reads as 0
        { "1234567890123456789012345678901234567890", 0.0f, 10.0f },   // beyond a float: not a number
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (hpfTextToValue (c.text), c.hpf);
        EXPECT_EQ (lpfTextToValue (c.text), c.lpf);
    }
}

TEST (NumberParser, AcceptsNumbersWithUnits)
{
    struct Case { const char* text; float expected; };

    // Accepted: an optional sign, digits with the point on either side, surrounding spaces, and a
    // suffix from dB, ms, sec or s, x and %, in any case and with or without a space before it.
    const Case cases[] {
        { "12 dB", 12.0f }, { "-3.5db", -3.5f }, { "250 ms", 250.0f }, { "2sec", 2.0f }, { "1.5x", 1.5f },
        { "50%", 50.0f }, { "+7", 7.0f }, { ".5", 0.5f }, { "5.", 5.0f }, { "  42  ", 42.0f }, { "3 s", 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseNumberWithUnit (c.text), c.expected);
    }
}

TEST (NumberParser, RejectsEverythingElse)
{
    // Each is rejected and reads as 0: the Hz unit, exponents, comma decimals, hex, the words inf
    // and nan, two numbers, bare signs or units, and non-ASCII digits.
    for (auto* text : { "100 Hz", "1e3", "1.2.3", "5-", "-", "+", "", "   ", "abc", "%", "--5", "1,5", "0x10",
                        "inf", "nan", "1 2", "١٢" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseNumberWithUnit (juce::String::fromUTF8 (text)), 0.0f);
    }
}

TEST (NumberParser, LargeNumbersGiveDefinedResults)
{
    // Digits that overflow a double or a float read as 0, while 30 digits still fit a float after
    // rounding to its precision; a value that underflows also gives 0.
    EXPECT_EQ (parseNumberWithUnit ("1" + juce::String::repeatedString ("0", 400)), 0.0f);   // not finite as a double
    EXPECT_EQ (parseNumberWithUnit ("1" + juce::String::repeatedString ("0", 40)), 0.0f);    // beyond float
    EXPECT_EQ (parseNumberWithUnit ("123456789012345678901234567890"), 1.2345679e29f);
    EXPECT_EQ (parseNumberWithUnit ("0." + juce::String::repeatedString ("0", 400) + "1"), 0.0f);
}

TEST (NumberParser, IgnoresTheCLocale)
{
    // The name is copied into a std::string because the next setlocale call may overwrite the
    // buffer the returned pointer refers to.
    const auto* previous = std::setlocale (LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";

    // A decimal comma locale, if the machine has one; the result must not change either way.
    std::setlocale (LC_NUMERIC, "de_DE.UTF-8");
    // Whether or not the decimal-comma locale was set, the point must still parse and the comma
    // must still be rejected.
    EXPECT_EQ (parseNumberWithUnit ("2.5"), 2.5f);
    EXPECT_EQ (parseNumberWithUnit ("2,5"), 0.0f);
    // Restores the saved locale so that later tests in the same process see the original setting.
    std::setlocale (LC_NUMERIC, saved.c_str());
}

//==============================================================================
TEST (ParameterLayout, OrderGroupsAndDefaults)
{
    // A minimal processor with one stereo output, needed only to own the value tree state; every
    // override is an empty stub.
    struct Dummy : juce::AudioProcessor
    {
        Dummy() : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())) {}
        using AudioProcessor::processBlock;
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } processor;

    // Building the state adds the layout's parameters to the processor and registers its groups in
    // the processor's parameter tree.
    juce::AudioProcessorValueTreeState state (processor, nullptr, "KIRVAParamsV1", createParameterLayout());

    struct Row { const char* id; const char* name; const char* group; const char* defaultText; };

    // Rows follow the order in which the layout must add the parameters; defaultText is each one's
    // text at its default value.
    const Row rows[] {
        { "bypassOn",        "Bypass",                          "General",  "Off" },
        { "inputGain",       "Input",                           "General",  "0.00" },
        { "outputGain",      "Output",                          "General",  "0.00" },
        { "kirvaDrive",      "Drive",                           "Pedal",    "5.00" },
        { "kirvaSwitch",     "Mode",                            "Pedal",    "KIRVA" },
        { "kirvaLevel",      "Level",                           "Pedal",    "0.00" },
        { "limiterButton",   "Limiter Mode",                    "Advanced", "Off" },
        { "channelMode",     "Channel Mode (ignored in mono)",  "Advanced", "Stereo" },
        { "hpfHz",           "HPF",                             "Advanced", "OFF" },
        { "lpfHz",           "LPF",                             "Advanced", "OFF" },
        { "filterButton",    "Filters Placement",               "Advanced", "Pre Pedal" },
        { "wetPolarity",     "Phase Flip",                      "Advanced", "Off" },
        { "msDelayForPhase", "Delay (ms)",                      "Advanced", "0.00" },
        { "globalMix",       "Global Mix",                      "Advanced", "100.00" },
    };

    const auto& all = processor.getParameters();
    // A hard assertion, because the loop below indexes all 14 rows.
    ASSERT_EQ (all.size(), 14);

    const auto& tree = processor.getParameterTree();
    ASSERT_EQ (tree.getSubgroups (false).size(), 3);

    for (int i = 0; i < 14; ++i)
    {
        SCOPED_TRACE (rows[i].id);
        // The cast gives access to the parameter ID, which the plain parameter list does not
        // expose.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), rows[i].id);
        // A limit of 100 keeps the longest name, the channel mode label, from being shortened.
        EXPECT_EQ (parameter->getName (100), rows[i].name);
        EXPECT_EQ (parameter->getCurrentValueAsText(), rows[i].defaultText);

        auto* group = tree.getGroupsForParameter (parameter).getFirst();
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getName(), rows[i].group);
        EXPECT_EQ (group->getSeparator(), "/");
    }

    // The filter values only ever hold snapped values.
    auto* hpf = state.getParameter ("hpfHz");
    // A position of 0.3 is set through the host path; the raw value read back must be a whole
    // number of hertz, which shows that the value is snapped when it is stored.
    hpf->setValueNotifyingHost (0.3f);
    const auto stored = state.getRawParameterValue ("hpfHz")->load();
    EXPECT_EQ (stored, std::round (stored));
    // The unknown unit makes the text read as 0 Hz, which turns the high-pass off at normalised
    // position 0.
    EXPECT_EQ (hpf->getValueForText ("5000 Hz"), 0.0f);

    // Typed texts never give a host a NaN, whatever the parameter.
    for (auto* parameter : processor.getParameters())
        for (auto* text : { "nan", "-nan", "NaN", "inf", "-inf", "1e999" })
            EXPECT_TRUE (std::isfinite (parameter->getValueForText (text))) << parameter->getName (100) << " " << text;
    // For the low-pass the same 0 Hz reading is raised to the 10 Hz floor instead of turning the
    // filter off.
    EXPECT_EQ (state.getParameter ("lpfHz")->convertFrom0to1 (state.getParameter ("lpfHz")->getValueForText ("5000 Hz")), 10.0f);
}
