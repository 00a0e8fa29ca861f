/*
 * Makes call-out boxes draw nothing but their content: the background hook paints nothing and the
 * border is zero. getSharedTransparentCalloutLookAndFeel hands every caller the same instance
 * while any caller still holds one. A spin-locked weak pointer makes a new instance once the last
 * holder lets go.
 */
#include "ui/kit/lookandfeel/TransparentCalloutLookAndFeel.h"

#include <thread>

void TransparentCalloutLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&,
                                                              const juce::Path&, juce::Image&)
{
}

// With no border, the content fills the whole box.
int TransparentCalloutLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return 0;
}

//==============================================================================
namespace
{
struct SharedCalloutHolder
{
    juce::SpinLock lock;
    // A weak reference, so the holder alone never keeps the look-and-feel alive.
    std::weak_ptr<TransparentCalloutLookAndFeel> current;
};

SharedCalloutHolder& getSharedCalloutHolder()
{
    static SharedCalloutHolder holder;
    return holder;
}

/** Takes the spin lock: a few immediate attempts, then attempts with a yield between them. */
void acquire (juce::SpinLock& lock)
{
    // Twenty quick tries cover brief contention before the loop starts yielding the thread.
    for (int attempt = 0; attempt < 20; ++attempt)
        if (lock.tryEnter())
            return;

    while (! lock.tryEnter())
        std::this_thread::yield();
}
} // namespace

std::shared_ptr<TransparentCalloutLookAndFeel> getSharedTransparentCalloutLookAndFeel()
{
    auto& holder = getSharedCalloutHolder();
    acquire (holder.lock);

    // Yields null once every shared owner has released it, and that is the case where a new one is
    // made.
    auto shared = holder.current.lock();

    if (shared == nullptr)
    {
        shared = std::make_shared<TransparentCalloutLookAndFeel>();
        holder.current = shared;
    }

    // The lock is released before returning, and it covers both the check and the replacement, so
    // two callers cannot each make an instance.
    holder.lock.exit();
    return shared;
}
