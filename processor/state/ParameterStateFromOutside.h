#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kirva
{
/**
    Of a parameter-state tree that came from outside (a preset file, a slot state in a host
    state, a pasted slot state), only what KIRVA reads, in a form KIRVA writes:
    - the root's type, and its "filterOffSentinelsVersion" marker (as "1") when it has one: the
      marker's presence is all that is read of it;
    - for each of the 14 parameter IDs, the first child of the root whose "id" is that ID (the
      child the framework's parameter state reads, whatever its tag), as a "PARAM" element with
      that "id" and, when the child has one, a "value" holding the number the parameter reads
      from it; a value that is no finite number is dropped, so that the parameter takes its
      default. Children keep their order.

    Everything else (further root attributes, elements and attributes KIRVA does not know, text)
    is dropped: the live state and the slot states keep what they were given, and would write it
    again, each non-ASCII character as a reference, into projects, slot texts and preset files
    that then hold more than KIRVA reads back from outside. Kept this way, what KIRVA writes is
    at most 15 elements of short values, and reads back to the same settings.

    An invalid tree gives an invalid tree.
*/
juce::ValueTree parameterStateFromOutside (const juce::ValueTree& outside);
} // namespace kirva
