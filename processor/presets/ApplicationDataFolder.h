#pragma once

#include <juce_core/juce_core.h>

namespace kirva
{
/**
    The per-user application-data folder below which the presets folder lies: the shell's roaming
    application-data folder on Windows, the framework's user application-data folder elsewhere
    (~/.config on Linux, ~/Library on macOS).
*/
juce::File getApplicationDataFolder();
} // namespace kirva
