#include <gtest/gtest.h>

#include "EngineTestRig.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every operator new made on a thread while that thread is inside processBlock. The
// replacement is global to the test executable but counts nothing unless a test asks for it.
namespace
{
    thread_local bool countingAllocations = false;
    std::atomic<int> allocationsWhileCounting { 0 };

    void* allocate (std::size_t size)
    {
        if (countingAllocations)
            allocationsWhileCounting.fetch_add (1);

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    struct CountedScope
    {
        CountedScope()  { countingAllocations = true; }
        ~CountedScope() { countingAllocations = false; }
    };
}

void* operator new (std::size_t size)                               { return allocate (size); }
void* operator new[] (std::size_t size)                             { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept                             { std::free (p); }
void operator delete[] (void* p) noexcept                           { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept              { std::free (p); }

using namespace kirva;
using namespace kirva::test;

TEST (AudioEngine, ProcessBlockNeverAllocates)
{
    for (const auto numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels);
        EngineRig rig;
        rig.prepare (44100.0, 512, numChannels);

        juce::AudioBuffer<float> buffer (numChannels, 512);
        juce::MidiBuffer midi;

        // The first loud block wakes the meter timer once (that posts a message); it is not
        // part of what is counted.
        fillWithSine (buffer, 44100.0, 220.0, 0.5f);
        rig.processor->processBlock (buffer, midi);
        ASSERT_TRUE (rig.access.metersActive());

        // Every kind of change between blocks: placement, mode, drive (new coefficients),
        // limiter modes, channel mode, filters, delay, polarity, mix, bypass, gains.
        const std::vector<std::pair<const char*, float>> changes {
            { ids::filterButton, 1.0f }, { ids::kirvaSwitch, 1.0f }, { ids::kirvaDrive, 9.0f }, { ids::limiterButton, 1.0f },
            { ids::channelMode, 1.0f }, { ids::hpfHz, 250.0f }, { ids::lpfHz, 4000.0f }, { ids::msDelayForPhase, 4.0f },
            { ids::wetPolarity, 1.0f }, { ids::globalMix, 40.0f }, { ids::bypassOn, 1.0f }, { ids::limiterButton, 2.0f },
            { ids::filterButton, 0.0f }, { ids::kirvaSwitch, 0.0f }, { ids::kirvaDrive, 1.0f }, { ids::bypassOn, 0.0f },
            { ids::hpfHz, 0.0f }, { ids::lpfHz, 20001.0f }, { ids::inputGain, 12.0f }, { ids::limiterButton, 0.0f },
        };

        long long position = 0;

        for (const auto& [id, value] : changes)
        {
            rig.set (id, value);

            for (const auto blockSize : { 512, 37, 1 })
            {
                buffer.setSize (numChannels, blockSize, false, false, true);
                fillWithSine (buffer, 44100.0, 220.0, 0.5f, (int) position);
                position += blockSize;

                {
                    const CountedScope counting;
                    rig.processor->processBlock (buffer, midi);
                }
            }
        }

        rig.access.setLoadingState (true);
        {
            const CountedScope counting;
            rig.processor->processBlock (buffer, midi);
        }

        EXPECT_EQ (allocationsWhileCounting.load(), 0);
    }
}
