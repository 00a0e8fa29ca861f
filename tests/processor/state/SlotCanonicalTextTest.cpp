/*
 * Checks that makeCanonicalText, the text a slot value is compared by, agrees with a reference
 * rule built from the framework's strings and the editor's filter texts. The first test fixes
 * which form each parameter id gets. The second checks hand-picked edge values against both the
 * fast text and the reference. The third sweeps each tracked parameter's whole normalisable range
 * and compares the two at every step.
 */
#include <gtest/gtest.h>

#include "processor/state/SlotCanonicalText.h"
#include "SlotStateTestSupport.h"

using namespace kirva;
using namespace kirva::test;

namespace
{
    /** The comparison rule written with the framework's strings, as the editor-side texts are. */
    juce::String referenceText (CanonicalForm form, float value)
    {
        // Each form maps to one reference: the two filter forms use the editor's texts with no
        // decimals, wholeNumber rounds to an int, and twoDecimals formats with two places.
        switch (form)
        {
            case CanonicalForm::highPassText:  return hpfValueToText (value, 0);
            case CanonicalForm::lowPassText:   return lpfValueToText (value, 0);
            case CanonicalForm::wholeNumber:   return juce::String (juce::roundToInt (value));
            case CanonicalForm::twoDecimals:   return juce::String (value, 2);
        }

        // Reached only when form holds none of the four enumerators; the result is then an empty
        // text.
        return {};
    }
}

TEST (SlotCanonicalText, FormsFollowTheParameterIds)
{
    EXPECT_EQ (canonicalFormFor (ids::hpfHz), CanonicalForm::highPassText);
    EXPECT_EQ (canonicalFormFor (ids::lpfHz), CanonicalForm::lowPassText);

    // Switches, modes and the mix are compared as whole numbers, so a difference below one half
    // does not count as a change.
    for (auto* id : { ids::globalMix, ids::limiterButton, ids::filterButton, ids::wetPolarity, ids::channelMode, ids::kirvaSwitch })
        EXPECT_EQ (canonicalFormFor (id), CanonicalForm::wholeNumber) << id;

    for (auto* id : { ids::inputGain, ids::outputGain, ids::kirvaDrive, ids::kirvaLevel, ids::msDelayForPhase })
        EXPECT_EQ (canonicalFormFor (id), CanonicalForm::twoDecimals) << id;
}

TEST (SlotCanonicalText, EdgeValuesMatchTheStringRule)
{
    struct Case { CanonicalForm form; float value; const char* expected; };

    // Each row is a boundary of its rule: 2.5 gives "2" but 3.5 gives "4", 1.005f is stored just
    // below 1.005 and so gives "1.00", and the high-pass turns from "OFF" to "10" between 9.4 and
    // 9.5.
    const Case cases[] {
        { CanonicalForm::wholeNumber,  2.5f,      "2" },      // halves to even
        { CanonicalForm::wholeNumber,  3.5f,      "4" },
        { CanonicalForm::wholeNumber,  99.6f,     "100" },
        { CanonicalForm::wholeNumber,  99.4f,     "99" },
        { CanonicalForm::twoDecimals,  0.125f,    "0.12" },   // an exact binary tie
        { CanonicalForm::twoDecimals,  0.375f,    "0.38" },
        { CanonicalForm::twoDecimals,  -0.001f,   "-0.00" },
        { CanonicalForm::twoDecimals,  -30.0f,    "-30.00" },
        { CanonicalForm::twoDecimals,  1.005f,    "1.00" },   // 1.00499999...
        { CanonicalForm::highPassText, 0.0f,      "OFF" },
        { CanonicalForm::highPassText, 9.5f,      "10" },
        { CanonicalForm::highPassText, 9.4f,      "OFF" },
        { CanonicalForm::highPassText, 20000.0f,  "20000" },
        { CanonicalForm::lowPassText,  20001.0f,  "OFF" },
        { CanonicalForm::lowPassText,  20000.4f,  "20000" },
        { CanonicalForm::lowPassText,  10.0f,     "10" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // Both the fast text and the reference are held to the same literal, so each case checks
        // the expectation as well as the agreement between the two.
        EXPECT_EQ (makeCanonicalText (c.form, c.value).toString(), c.expected);
        EXPECT_EQ (referenceText (c.form, c.value), c.expected);
    }
}

TEST_F (ProcessorFixture, CanonicalTextsEqualTheStringRuleAcrossEveryTrackedRange)
{
    // Steps 0 to 20000 inclusive give 20001 sample points, both range ends among them.
    constexpr int steps = 20000;

    for (int i = 0; i < numTrackedParameters; ++i)
    {
        auto* parameter = access.trackedParameter (i);
        ASSERT_NE (parameter, nullptr);
        // The forms table is indexed with the same i as trackedParameter, so the two must list the
        // parameters in one order.
        const auto form = trackedCanonicalForms[(size_t) i];
        const auto& range = parameter->getNormalisableRange();

        int mismatches = 0;

        for (int step = 0; step <= steps; ++step)
        {
            const auto plain = range.convertFrom0to1 ((float) step / (float) steps);

            // The increment runs only when the texts differ; detailed failures are written for the
            // first four mismatches (counts 1 to 4 pass the test against 5), later ones are only
            // counted, and the total is checked below.
            if (makeCanonicalText (form, plain).toString() != referenceText (form, plain) && ++mismatches < 5)
                ADD_FAILURE() << trackedParameterOrder[(size_t) i] << " at " << plain << ": "
                              << makeCanonicalText (form, plain).toString() << " vs " << referenceText (form, plain);
        }

        EXPECT_EQ (mismatches, 0) << trackedParameterOrder[(size_t) i];
    }
}
