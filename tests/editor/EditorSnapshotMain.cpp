/*
    kirva_editor_snapshot: opens the real editor on the (Xvfb) desktop and
    - saves PNGs of it: closed panels, each panel open, bypassed, meters moving
          kirva_editor_snapshot snapshots <folder>
    - measures the CPU time the process spends while the editor shows, idle and with both meters
      moving (an audio thread feeds the processor a sine in real time), next to the process's
      baseline and the cost of one empty framework timer of the same rate
          kirva_editor_snapshot cpu <seconds>

    Run it under xvfb-run. It writes into a temporary HOME, never into the user's presets.
*/

#include "EditorHarness.h"
#include "JuceCompat.h"
#include "TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <ctime>
#include <iostream>
#include <sys/resource.h>
#include <thread>

namespace
{
    using kirva::test::EditorHarness;
    using kirva::test::pumpMessagesFor;

    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
             + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
    }

    double threadCpuSeconds()
    {
        timespec time {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time);
        return (double) time.tv_sec + (double) time.tv_nsec * 1.0e-9;
    }

    /** Feeds the processor blocks of a sine in real time on its own thread while it exists. */
    class RealTimeAudio
    {
    public:
        RealTimeAudio (VelkasKirvaAudioProcessor& p, float peak) : processor (p)
        {
            processor.prepareToPlay (sampleRate, blockSize);
            thread = std::thread ([this, peak] { run (peak); });
        }

        ~RealTimeAudio()
        {
            running = false;
            thread.join();
            processor.releaseResources();
        }

        double cpuSeconds() const    { return cpu.load(); }

    private:
        void run (float peak)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto startCpu = threadCpuSeconds();
            juce::int64 blocks = 0;

            while (running)
            {
                // A slow tremolo, so that the meters rise and fall.
                const auto seconds = (double) blocks * blockSize / sampleRate;
                const auto level = peak * (float) (0.55 + 0.45 * std::sin (seconds * juce::MathConstants<double>::twoPi * 0.5));
                kirva::test::fillWithSine (buffer, sampleRate, 220.0, level);
                processor.processBlock (buffer, midi);
                ++blocks;
                cpu = threadCpuSeconds() - startCpu;

                const auto due = start + (double) blocks * blockSize * 1000.0 / sampleRate;
                const auto wait = due - juce::Time::getMillisecondCounterHiRes();

                if (wait > 0)
                    std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
            }
        }

        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 256;
        VelkasKirvaAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::atomic<double> cpu { 0.0 };
        std::thread thread;
    };

    bool savePng (juce::Component& component, const juce::File& file)
    {
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        return stream.openedOk() && png.writeImageToStream (image, stream);
    }

    int takeSnapshots (const juce::File& folder)
    {
        folder.createDirectory();
        EditorHarness harness;
        auto& editor = harness.openEditor();
        pumpMessagesFor (300);

        bool ok = savePng (editor, folder.getChildFile ("editor-closed.png"));

        harness.click (harness.centreOf (editor.advancedButton));
        pumpMessagesFor (400);
        ok = savePng (editor, folder.getChildFile ("editor-advanced-panel.png")) && ok;
        harness.click (harness.centreOf (editor.advancedButton));
        pumpMessagesFor (400);

        harness.click (harness.centreOf (editor.panelToggleHitbox));
        pumpMessagesFor (400);
        harness.mouseMove ({ 500, 520 });
        pumpMessagesFor (300);
        ok = savePng (editor, folder.getChildFile ("editor-information-panel.png")) && ok;
        harness.click ({ 400, 500 });
        pumpMessagesFor (400);

        {
            RealTimeAudio audio (*harness.processor, 0.7f);
            pumpMessagesFor (1200);
            ok = savePng (editor, folder.getChildFile ("editor-meters.png")) && ok;
        }

        auto& bypass = harness.parameter (kirva::ids::bypassOn);
        bypass.setValueNotifyingHost (1.0f);
        pumpMessagesFor (500);
        ok = savePng (editor, folder.getChildFile ("editor-bypassed.png")) && ok;

        std::cout << (ok ? "saved" : "FAILED to save") << " snapshots in " << folder.getFullPathName() << "\n";
        return ok ? 0 : 1;
    }

    /** Runs the message loop as an idle host does: it sleeps until the next message arrives. */
    void runMessageLoopFor (double seconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

        // With nothing to do the loop would sleep past the end: one message wakes it then.
        std::thread waker ([seconds]
        {
            std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
            juce::MessageManager::callAsync ([] {});
        });

        while (juce::Time::getMillisecondCounterHiRes() < end)
            kirva::test::dispatchNextMessage (false);

        waker.join();
    }

    void measure (const char* label, double seconds)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto processStart = processCpuSeconds();
        const auto messageStart = threadCpuSeconds();

        runMessageLoopFor (seconds);

        const auto wall = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        const auto process = processCpuSeconds() - processStart;
        const auto message = threadCpuSeconds() - messageStart;

        std::cout << label << ": process " << juce::String (100.0 * process / wall, 2) << " % of a core, message thread "
                  << juce::String (100.0 * message / wall, 2) << " % (" << juce::String (wall, 1) << " s)\n";
    }

    int measureCpu (double seconds)
    {
        EditorHarness harness;
        pumpMessagesFor (500);
        measure ("no editor, no audio (the process's own baseline)", seconds);

        {
            // What the framework's timer machinery alone costs for one 16 ms timer on this machine.
            struct EmptyTimer  : juce::Timer { void timerCallback() override {} } emptyTimer;
            emptyTimer.startTimer (16);
            measure ("reference: one empty 16 ms timer, no editor", seconds);
        }

        auto& editor = harness.openEditor();
        pumpMessagesFor (500);

        measure ("editor idle, no audio", seconds);

        {
            RealTimeAudio audio (*harness.processor, 0.7f);
            pumpMessagesFor (500);
            const auto audioStart = audio.cpuSeconds();
            measure ("editor showing, both meters moving", seconds);
            std::cout << "  of which the audio thread: "
                      << juce::String (100.0 * (audio.cpuSeconds() - audioStart) / seconds, 2) << " %\n";
        }

        editor.setVisible (false);
        pumpMessagesFor (200);
        measure ("editor hidden, no audio", seconds);
        return 0;
    }
}

int main (int argc, char** argv)
{
    // This process plays the host. Without an application object the framework leaves X's
    // thread support and error handling to the host, so ask for its standalone set-up.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 2 && args[0] == "snapshots")
        return takeSnapshots (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (args.size() == 2 && args[0] == "cpu")
        return measureCpu (juce::jmax (1.0, args[1].getDoubleValue()));

    std::cerr << "usage: kirva_editor_snapshot snapshots <folder> | cpu <seconds>\n";
    return 2;
}
