#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace kirva::test
{
/**
    The processor object inside the loaded KIRVA module, behind a hosted instance; null (with the
    reason) when it cannot be found for certain.

    The module is a shared object with its own copy of the framework and hides every symbol but
    its VST3 entry points, and the shipped module carries no hook for tests. The way in is the
    one the framework's VST3 wrapper uses itself: its edit controller asks the component for the
    interface id of the wrapper's processor holder (a COM object holding the AudioProcessor), and
    the component answers with that holder. The host's side of the instance gives the component
    (AudioPluginInstance::getExtensions); the id is the wrapper's fixed prefix and the plug-in's
    codes (moduleLayout::processorHolderInterfaceId).

    The holder is a class of the wrapper's source file, whose layout differs between framework
    versions and configurations, so its fields are not read by a declaration. Instead the holder's
    words are searched for the one pointer to an object whose dynamic type is the processor class,
    by the C++ ABI's own layout (an object of a polymorphic class starts with its virtual table
    pointer; the word before the table's address point points at the class's type information,
    which holds the mangled name), reading only addresses that are mapped readable in this process.
    Only a complete object of the processor class passes, so any other word is never taken for it.

    What the processor holds (its locks) is reached through moduleLayout, compiled as the module
    is, after moduleLayout::checkLayout has confirmed the layout on the object itself.
*/
void* findProcessorInModule (juce::AudioPluginInstance& plugin, std::string& whyNotFound);
} // namespace kirva::test
