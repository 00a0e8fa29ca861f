#pragma once

#include "ui/kit/text/FallbackFaceFinder.h"

#if KIRVA_KIT_FONT_FALLBACK

namespace kirva
{
//==============================================================================
/**
    What the kit's typefaces share to draw the characters their faces lack, and the one lock
    that guards all of it: the finder of the framework's current run with the installed faces it
    holds, and the glyphs the typefaces load into the framework's typefaces of the embedded font
    bytes. Any thread may use them while it holds a FallbackFaces::Lock.

    The finder is made on first use while the framework runs. It is deleted, under the lock,
    when the framework shuts down (a plug-in module's framework does when the host releases the
    module's last object), closing every face it opened. From then until that run's message
    queue has gone, no finder is made: one made while the framework deletes its objects would
    never be deleted. The next run makes a new one on its first use.
*/
class FallbackFaces
{
public:
    /** Holds the lock for its scope. Taken again by the same thread, it does not block. */
    class Lock
    {
    public:
        Lock();

    private:
        const juce::ScopedLock lock;

        JUCE_DECLARE_NON_COPYABLE (Lock)
    };

    /**
        The finder of the framework's current run, made on first use; null before the framework
        starts and from its shutdown until the next run, where text keeps to the embedded faces.
        It and its faces may be used while the given lock is held.
    */
    static FallbackFaceFinder* finder (const Lock&);

    FallbackFaces() = delete;
};
} // namespace kirva

#endif
