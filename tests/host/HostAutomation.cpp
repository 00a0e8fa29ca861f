#include "HostAutomation.h"

#include <cmath>

namespace kirva::test
{
void automateParameters (juce::AudioPluginInstance& plugin, int blockIndex)
{
    const auto& parameters = plugin.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        const auto steps = parameter->getNumSteps();
        const bool isSwitch = steps > 0 && steps <= 3;

        if (i == 0)    // bypass: on for a few blocks now and then
        {
            parameter->setValue ((blockIndex % 97) < 5 ? 1.0f : 0.0f);
            continue;
        }

        if (isSwitch)
        {
            // A switch moves every few dozen blocks, each parameter at its own time.
            if ((blockIndex + 7 * i) % 41 == 0)
                parameter->setValue ((float) ((blockIndex / 41 + i) % steps) / (float) juce::jmax (1, steps - 1));
        }
        else
        {
            const auto phase = 0.013 * (double) blockIndex * (1.0 + 0.1 * i);
            parameter->setValue ((float) (0.5 + 0.5 * std::sin (phase)));
        }
    }
}
} // namespace kirva::test
