#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "HangGuard.h"
#include "JuceCompat.h"
#include "ProcessMappings.h"
#include "ui/kit/text/Fonts.h"
#include "kit/text/NamesInOtherScripts.h"
#include "kit/text/RowTextImages.h"

// The kit's own glyph fallback (JUCE 7 on Linux); JUCE 8 draws the fallback itself.
#if KIRVA_KIT_FONT_FALLBACK

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace kirva::test;

namespace
{
    /**
        Waits, without delivering messages, until the condition holds; false if it does not within
        the hang guard. Nothing is delivered between the framework's deletion of its objects and
        the end of its message queue, as in a real shutdown.
    */
    template <typename Condition>
    bool waitUntil (Condition&& condition)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + hangGuardMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    /**
        Characters none of whose glyphs are loaded yet: Latin letters with accents, which the
        embedded face has, and Greek, Hiragana and Hangul, which installed faces draw.
    */
    std::vector<juce::String> charactersToLoad()
    {
        std::vector<juce::String> characters;

        for (const auto& range : { juce::Range<int> (0xc0, 0x180), juce::Range<int> (0x391, 0x3aa),
                                   juce::Range<int> (0x3041, 0x3097), juce::Range<int> (0xac00, 0xac80) })
            for (auto c = range.getStart(); c < range.getEnd(); ++c)
                characters.push_back (juce::String::charToString ((juce::juce_wchar) c));

        return characters;
    }

    /** Measures every character, from a place of its own on, and draws each of its glyphs. */
    std::vector<float> measureAndDraw (juce::Typeface& typeface, const std::vector<juce::String>& characters, size_t firstIndex)
    {
        std::vector<float> widths (characters.size());

        for (size_t n = 0; n < characters.size(); ++n)
        {
            const auto i = (firstIndex + n) % characters.size();
            widths[i] = typeface.getStringWidth (characters[i]);

            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface.getGlyphPositions (characters[i], glyphs, offsets);

            for (auto glyph : glyphs)
            {
                juce::Path outline;
                typeface.getOutlineForGlyph (glyph, outline);
                std::unique_ptr<juce::EdgeTable> edges (typeface.getEdgeTableForGlyph (glyph, {}, 17.0f));
            }
        }

        return widths;
    }
}

//==============================================================================
TEST (ThreadingFallbackFaces, TextIsMeasuredAndDrawnOnManyThreadsWhileTheFrameworkRunsAndShutsDown)
{
    const NameInAnotherScript scripts[] { { u8"Ελ日ぁ가", "Greek, Japanese and Korean", "fonts-noto-core, fonts-noto-cjk" } };

    if (const auto missing = scriptsWithoutAnInstalledFace (scripts); missing.isNotEmpty())
        GTEST_SKIP() << missing;

    const auto typeface = getMontserratMediumTypeface();
    ASSERT_NE (typeface, nullptr);
    const auto characters = charactersToLoad();
    ASSERT_EQ (mappedCjkFontFiles(), 0);

    // What the embedded face alone gives: its box for a character it lacks.
    std::vector<float> plainWidths;

    for (const auto& character : characters)
        plainWidths.push_back (withoutFallback (makeRegularFont (1.0f)).getTypefacePtr()->getStringWidth (character));

    // Each thread loads the same glyphs for the first time, in an order of its own; then goes on
    // drawing while the framework deletes its objects (the finder with them), as a host's thread
    // may while the host releases the module.
    constexpr int numThreads = 4;
    std::atomic<bool> stop { false };
    std::atomic<int> passes[numThreads] {};
    std::vector<float> firstPassWidths[numThreads];
    std::atomic<int> widthsOfNeitherKind { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back ([&, t]
        {
            const auto firstIndex = (size_t) t * characters.size() / numThreads;
            firstPassWidths[t] = measureAndDraw (*typeface, characters, firstIndex);
            ++passes[t];

            while (! stop)
            {
                const auto widths = measureAndDraw (*typeface, characters, firstIndex);

                // With the finder gone, a character the embedded face lacks is its box.
                for (size_t i = 0; i < characters.size(); ++i)
                    if (! exactlyEqual (widths[i], firstPassWidths[t][i]) && ! exactlyEqual (widths[i], plainWidths[i]))
                        ++widthsOfNeitherKind;

                ++passes[t];
            }
        });
    }

    const auto everyThreadHasDone = [&] (int numPasses)
    {
        return waitUntil ([&]
        {
            for (auto& p : passes)
                if (p < numPasses)
                    return false;

            return true;
        });
    };

    const auto finishTheThreads = [&]
    {
        stop = true;

        for (auto& thread : threads)
            thread.join();
    };

    if (! everyThreadHasDone (1))
    {
        finishTheThreads();
        FAIL() << "the threads never measured every character";
    }

    EXPECT_GT (mappedCjkFontFiles(), 0) << "no installed face drew the Hiragana or the Hangul";

    // The first half of the framework's shutdown: its objects go, its message queue stays.
    int passesBefore = 0;

    for (auto& p : passes)
        passesBefore = juce::jmax (passesBefore, p.load());

    juce::DeletedAtShutdown::deleteAll();
    const auto drewOnAfterTheFinderWent = everyThreadHasDone (passesBefore + 2);
    finishTheThreads();
    ASSERT_TRUE (drewOnAfterTheFinderWent) << "the threads stopped drawing while the framework shut down";

    EXPECT_EQ (mappedCjkFontFiles(), 0) << "a finder was made while the framework shut down, or its faces stayed open";
    EXPECT_EQ (widthsOfNeitherKind.load(), 0);

    for (int t = 1; t < numThreads; ++t)
        EXPECT_EQ (firstPassWidths[t], firstPassWidths[0]) << "thread " << t << " measured other widths";

    // The second half, and the next run: the fallback draws again, with the same widths.
    juce::MessageManager::deleteInstance();
    juce::initialiseJuce_GUI();

    EXPECT_EQ (measureAndDraw (*typeface, characters, 0), firstPassWidths[0]);
    EXPECT_GT (mappedCjkFontFiles(), 0) << "the next run drew with no installed face";
}

#endif
