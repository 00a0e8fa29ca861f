// Feeds arbitrary texts to every parser of typed parameter values, and the bytes read as numbers
// to the cut-off range functions: every result must be a finite number in its range, and no
// input may invoke undefined behaviour.

#include "FuzzEnvironment.h"

#include "processor/Parameters.h"
#include "processor/VelkasKirvaAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace
{

    void require (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    bool isNormalised (float value)
    {
        return std::isfinite (value) && value >= 0.0f && value <= 1.0f;
    }

    /** The range functions take any float a host or a stored state can produce. */
    void checkRangeFunctions (float value)
    {
        using namespace kirva;

        for (auto hertz : { hpfFrom0to1 (0.0f, 1.0f, value), lpfFrom0to1 (0.0f, 1.0f, value),
                            hpfSnapToLegalValue (0.0f, 1.0f, value), lpfSnapToLegalValue (0.0f, 1.0f, value) })
            require (std::isfinite (hertz));

        require (isNormalised (hpfTo0to1 (0.0f, 1.0f, value)));
        require (isNormalised (lpfTo0to1 (0.0f, 1.0f, value)));

        require (hpfValueToText (value, 16).isNotEmpty());
        require (lpfValueToText (value, 16).isNotEmpty());
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kirva::fuzz::initialiseEnvironment();
    kirva::fuzz::sharedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return -1;

    // The range functions read the raw bytes; the parsers read what a host's text field can give.
    for (std::size_t offset = 0; offset + sizeof (float) <= size && offset < 64; offset += sizeof (float))
    {
        float value;
        std::memcpy (&value, data + offset, sizeof (float));
        checkRangeFunctions (value);
    }

    if (! kirva::fuzz::isValidUtf8 (data, size))
        return 0;

    const auto text = kirva::fuzz::inputAsText (data, size);

    require (std::isfinite (kirva::parseNumberWithUnit (text)));
    require (std::isfinite (kirva::hpfTextToValue (text)));
    require (std::isfinite (kirva::lpfTextToValue (text)));

    for (auto* parameter : kirva::fuzz::sharedProcessor().getParameters())
        require (isNormalised (parameter->getValueForText (text)));

    return 0;
}
