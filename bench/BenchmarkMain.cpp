#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// The main of every benchmark program: the framework's message manager (the processor's timers
// and the VST3 hosting need it), then Google Benchmark with its command line.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
