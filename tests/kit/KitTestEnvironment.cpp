#include <gtest/gtest.h>

#include "KitTestHelpers.h"

namespace
{
/**
    Defines the window-manager atoms before the framework opens its display (registered during
    static initialisation, so it is set up before the test main's GUI environment).
*/
struct WindowManagerAtomsEnvironment : public ::testing::Environment
{
    void SetUp() override     { kirva::test::defineWindowManagerAtoms(); }
};

[[maybe_unused]] auto* const windowManagerAtoms = ::testing::AddGlobalTestEnvironment (new WindowManagerAtomsEnvironment());
} // namespace
