#include <gtest/gtest.h>

#include "processor/input/UntrustedXml.h"
#include "processor/state/ParameterStateFromOutside.h"

using namespace kirva;

namespace
{
    juce::String keptText (const juce::String& outsideDocument)
    {
        const auto xml = parseUntrustedXml (outsideDocument);
        EXPECT_NE (xml, nullptr);

        if (xml == nullptr)
            return {};

        const auto kept = parameterStateFromOutside (juce::ValueTree::fromXml (*xml));
        return kept.isValid() ? kept.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
    }
}

TEST (ParameterStateFromOutside, KeepsWhatTheParametersReadInTheFormKirvaWrites)
{
    // The first child with a parameter's id is the one the framework's parameter state reads,
    // whatever its tag; its value is the number read from it.
    EXPECT_EQ (keptText ("<KIRVAParamsV1 filterOffSentinelsVersion=\"anything\" isStateA=\"1\" presetName=\"x\" note=\"y\">"
                         "<PARAM id=\"kirvaDrive\" value=\"7.5\" extra=\"z\"><CHILD/>text</PARAM>"
                         "<PARAM id=\"kirvaDrive\" value=\"2\"/>"
                         "<OTHER id=\"hpfHz\" value=\" 120 Hz\"/>"
                         "<PARAM id=\"unknown\" value=\"1\"/><PARAM id=\"KIRVADRIVE\" value=\"3\"/><E/>"
                         "<PARAM id=\"lpfHz\" value=\"1e999\"/>"
                         "<PARAM id=\"outputGain\"/>"
                         "</KIRVAParamsV1>"),
               "<KIRVAParamsV1 filterOffSentinelsVersion=\"1\"><PARAM id=\"kirvaDrive\" value=\"7.5\"/>"
               "<PARAM id=\"hpfHz\" value=\"120.0\"/><PARAM id=\"lpfHz\"/><PARAM id=\"outputGain\"/></KIRVAParamsV1>");

    // Without the marker it stays without (the filter values of older states are migrated where
    // a slot state is applied); another root type stays what it was, for the caller to refuse.
    EXPECT_EQ (keptText ("<KIRVAParamsV1 a=\"1\"><PARAM id=\"hpfHz\" value=\"10\"/></KIRVAParamsV1>"),
               "<KIRVAParamsV1><PARAM id=\"hpfHz\" value=\"10.0\"/></KIRVAParamsV1>");
    EXPECT_EQ (keptText ("<Other><PARAM id=\"hpfHz\" value=\"10\"/></Other>"), "<Other><PARAM id=\"hpfHz\" value=\"10.0\"/></Other>");
    EXPECT_FALSE (parameterStateFromOutside ({}).isValid());
}
