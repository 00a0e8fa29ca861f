#pragma once

namespace kirva::test
{
/** How long a test waits for something that is bound to happen before it gives up: long enough
    that only a hang (or something that never happens) outlasts it, however busy the machine.
    Shared by the unit tests and the VST3 hosting tests.
*/
constexpr int hangGuardMilliseconds = 2 * 60 * 1000;
} // namespace kirva::test
