#pragma once

#include <array>
#include <cstdint>
#include <string>

/*  The processor class as the loaded module lays it out.

    ModuleProcessorLayout.cpp is compiled with the module's own compile definitions, include
    folders and options (see CMakeLists.txt), not with this executable's: the framework's class
    layouts depend on its configuration macros, and this executable configures its own copy of the
    framework differently (VST3 hosting on, no plug-in wrapper). Only plain types cross this
    header, so no framework class is seen with two layouts by the two sides.
*/
namespace kirva::test::moduleLayout
{
/** The four words of the interface id the module's VST3 wrapper answers with its processor
    holder: the wrapper's own fixed prefix, then the plug-in's manufacturer and plug-in codes.
*/
std::array<std::uint32_t, 4> processorHolderInterfaceId();

/** The processor class's name as the C++ ABI writes it into the type information. */
std::string processorTypeName();

/** Checks that the processor object at that address is laid out as this side compiles the
    class: the parameter state refers back to the processor at the place the class puts it, and
    the object's heap block is as large as the class. Empty when it is, else what differs.
*/
std::string checkLayout (void* processor);

/** Takes (and releases) every lock the processor owns, through ProcessorTestAccess. */
void takeEveryLock (void* processor);
void releaseEveryLock (void* processor);
} // namespace kirva::test::moduleLayout
