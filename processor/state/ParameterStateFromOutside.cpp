/*
 * Rebuilds a parameter-state tree with only the root type, the filter-off marker and, for each
 * known parameter ID, the first child carrying it, turned into a fresh parameter element with a
 * finite value at most.
 */
#include "ParameterStateFromOutside.h"

#include "processor/Parameters.h"
#include "processor/input/UntrustedXml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kirva
{
juce::ValueTree parameterStateFromOutside (const juce::ValueTree& outside)
{
    static const juce::Identifier filterOffMarker (stateNames::filterOffMarker);
    static const juce::Identifier parameterType (stateNames::parameterTag);
    static const juce::Identifier idProperty (stateNames::idAttribute);
    static const juce::Identifier valueProperty (stateNames::valueAttribute);

    if (! outside.isValid())
        return {};

    juce::ValueTree kept (outside.getType());

    // Whatever the marker held, only its presence is copied, as 1.
    if (outside.hasProperty (filterOffMarker))
        kept.setProperty (filterOffMarker, 1, nullptr);

    // One flag per position in rawParameterOrder, set when that ID has been kept.
    std::array<bool, numParameters> taken {};

    for (const auto& child : outside)
    {
        const auto id = child.getProperty (idProperty).toString();
        const auto known = std::find_if (rawParameterOrder.begin(), rawParameterOrder.end(),
                                         [&id] (const char* parameterId) { return id == parameterId; });

        // std::exchange returns the old flag and sets it, so of two children with the same id the
        // first is kept and the second skipped; unknown ids are skipped too.
        if (known == rawParameterOrder.end() || std::exchange (taken[(size_t) (known - rawParameterOrder.begin())], true))
            continue;

        juce::ValueTree parameter (parameterType);
        parameter.setProperty (idProperty, *known, nullptr);

        if (child.hasProperty (valueProperty))
        {
            const auto value = readUntrustedNumber (child.getProperty (valueProperty).toString());

            // A child whose value is missing or not finite is still appended, without a value.
            if (std::isfinite (value))
                parameter.setProperty (valueProperty, value, nullptr);
        }

        kept.appendChild (parameter, nullptr);
    }

    return kept;
}
} // namespace kirva
