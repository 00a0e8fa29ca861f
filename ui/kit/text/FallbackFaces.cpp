#include "ui/kit/text/FallbackFaces.h"

#if KIRVA_KIT_FONT_FALLBACK

#include <juce_events/juce_events.h>

#include <memory>

namespace kirva
{
namespace
{
    struct SharedState
    {
        juce::CriticalSection lock;
        std::unique_ptr<FallbackFaceFinder> finder;

        /** From the deletion of a run's finder until that run's message queue has gone. */
        bool shuttingDown = false;
    };

    /**
        Never destroyed: the VST3 module stays loaded for the rest of the process, and the end of
        a run may come as late as the framework's last message.
    */
    SharedState& shared()
    {
        static auto* state = new SharedState();
        return *state;
    }

    /** Ends a run's shutdown as it goes: its last copy travels in a message of that run. */
    struct EndOfShutdown
    {
        EndOfShutdown() = default;

        ~EndOfShutdown()
        {
            const juce::ScopedLock sl (shared().lock);
            shared().shuttingDown = false;
        }

        JUCE_DECLARE_NON_COPYABLE (EndOfShutdown)
    };

    /** Deletes the run's finder when the framework deletes its objects at shutdown. */
    class FinderDeletedAtShutdown  : private juce::DeletedAtShutdown
    {
    public:
        FinderDeletedAtShutdown() = default;

        ~FinderDeletedAtShutdown() override
        {
            const juce::ScopedLock sl (shared().lock);
            shared().finder.reset();
            shared().shuttingDown = true;

            // The run's message queue delivers this message or drops it when it goes, after every
            // object of the shutdown: either way the run is over. A framework whose message loop
            // was told to stop (an application quitting) refuses it, which ends the shutdown at
            // once: the process is ending.
            juce::MessageManager::callAsync ([end = std::make_shared<EndOfShutdown>()] {});
        }

        JUCE_DECLARE_NON_COPYABLE (FinderDeletedAtShutdown)
    };
}

//==============================================================================
FallbackFaces::Lock::Lock() : lock (shared().lock)
{
}

FallbackFaceFinder* FallbackFaces::finder (const Lock&)
{
    auto& state = shared();

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || state.shuttingDown)
        return nullptr;

    if (state.finder == nullptr)
    {
        state.finder = std::make_unique<FallbackFaceFinder>();
        new FinderDeletedAtShutdown();
    }

    return state.finder.get();
}
} // namespace kirva

#endif
