/*
 * Builds a reference model of the audio path in plain scalar code, so tests can run it beside the
 * processor and compare the two sample by sample. Engine::process sets every ramp's target from
 * Settings. It then splits the block into sub-blocks of 128 samples, or 32 while any listed ramp
 * moves, capped at the prepared block size. Each sub-block runs input gain, the filter pair and a
 * pedal Stage (pre or post, crossfaded while placement moves), level and output gain, the limiter,
 * a fractional delay, polarity and the dry/wet mix. prepare must run before process, because it
 * sizes the delay history and sets every ramp length.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include "JuceCompat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/**
    A reference model of KIRVA's audio path, written from its formulas alone: it shares no code
    with the plug-in and none of the framework's filters or ramps; it is kept plain rather than
    fast. Tests run it beside the processor and compare the two sample by sample.

    Precision: the pedal's biquads take their coefficients from the framework's coefficient
    makers (which define them) and run in single precision, like the plug-in's, and so do the
    gains, the filters and the filter pairs in front of them. Low biquads such as the 15 Hz
    high-pass are so sensitive to rounding that a model one ulp away at their input drifts by
    about 1e-3, which the drive then amplifies; the cookbook formulas below check the makers
    separately. The shaping, limiter, delay and mix run in double precision.
*/
namespace kirva::test::model
{
constexpr double pi = 3.14159265358979323846;

//==============================================================================
/** A linear ramp that moves while its countdown is above 0 (the framework's smoothed value). */
struct Ramp
{
    // current is the value last returned, step the per-sample increment, countdown the steps still
    // to go, and steps the length each new target gets; zero or fewer steps makes setTarget jump
    // at once.
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, steps = 0;

    // Changing the length also cancels any ramp in progress by snapping to the target.
    void setLength (int numSteps)     { steps = numSteps; jump (target); }
    void jump (float value)           { current = target = value; countdown = 0; }
    bool moving() const               { return countdown > 0; }

    void setTarget (float value)
    {
        // When the helper reports the value as the same target, a running ramp keeps its course
        // and length.
        if (smoothedValueSeesSameTarget (value, target))
            return;

        if (steps <= 0)
        {
            jump (value);
            return;
        }

        target = value;
        countdown = steps;
        // The step is measured from where the ramp is now, so a retarget mid-ramp takes the full
        // length again. Example: current 0, target 1, 4 steps gives a step of 0.25, and next
        // returns 0.25, 0.5, 0.75, then exactly 1.
        step = (target - current) / (float) countdown;
    }

    float next()
    {
        if (! moving())
            return target;

        // The last step assigns the target outright, so accumulated float error never leaves the
        // ramp short of it.
        if (--countdown > 0)
            current += step;
        else
            current = target;

        return current;
    }

    // Advances several steps with one multiplication instead of repeated next calls; reaching or
    // passing the end lands exactly on the target.
    void skip (int numSamples)
    {
        if (numSamples >= countdown)
        {
            jump (target);
            return;
        }

        current += step * (float) numSamples;
        countdown -= numSamples;
    }
};

inline int stepsFor (double seconds, double sampleRate)       { return (int) std::floor (seconds * sampleRate); }
// The float seconds are widened first, so their float value counts: 0.03f at 44100 Hz gives
// floor(1322.99997) = 1322 steps.
inline int stepsForSingle (float seconds, double sampleRate)  { return (int) std::floor ((double) seconds * sampleRate); }

//==============================================================================
/** Normalised biquad coefficients: b0 b1 b2 a1 a2 (a0 = 1). */
using Coefficients = std::array<double, 5>;

// Dividing through by a0 lets the filters run with an implicit leading coefficient of 1.
inline Coefficients normalise (double b0, double b1, double b2, double a0, double a1, double a2)
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

/** The cookbook high-pass. */
inline Coefficients highPass (double sampleRate, double frequency, double q)
{
    // w is the centre frequency in radians per sample; 1000 Hz at 48000 Hz gives about 0.1309, and
    // alpha = sin w / 2Q sets the bandwidth.
    const auto w = 2.0 * pi * frequency / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q), cosW = std::cos (w);
    return normalise ((1.0 + cosW) / 2.0, -(1.0 + cosW), (1.0 + cosW) / 2.0, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
}

/** The cookbook peak; the gain factor is linear (A = its square root). */
inline Coefficients peak (double sampleRate, double frequency, double q, double gainFactor)
{
    // Taking the root means the response at the centre frequency equals gainFactor itself; a
    // factor of 2 gives a of about 1.414.
    const auto a = std::sqrt (gainFactor);
    const auto w = 2.0 * pi * frequency / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q), cosW = std::cos (w);
    return normalise (1.0 + alpha * a, -2.0 * cosW, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosW, 1.0 - alpha / a);
}

/** The cookbook low shelf; the gain factor is linear. */
inline Coefficients lowShelf (double sampleRate, double frequency, double q, double gainFactor)
{
    const auto a = std::sqrt (gainFactor);
    const auto w = 2.0 * pi * frequency / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q), cosW = std::cos (w);
    // s carries the shelf-slope term, 2 times the root of a times alpha, shared by b0, b2, a0 and
    // a2.
    const auto s = 2.0 * std::sqrt (a) * alpha;
    return normalise (a * ((a + 1) - (a - 1) * cosW + s), 2.0 * a * ((a - 1) - (a + 1) * cosW), a * ((a + 1) - (a - 1) * cosW - s),
                      (a + 1) + (a - 1) * cosW + s, -2.0 * ((a - 1) + (a + 1) * cosW), (a + 1) + (a - 1) * cosW - s);
}

/** Single-precision coefficients as the framework's makers give them, divided by a0. */
using FloatCoefficients = std::array<float, 5>;

// raw is ordered b0 b1 b2 a0 a1 a2; the result uses one float reciprocal of a0 and five float
// multiplies, so rounding follows single precision.
inline FloatCoefficients fromMaker (const std::array<float, 6>& raw)
{
    const auto inverse = 1.0f / raw[3];
    return { raw[0] * inverse, raw[1] * inverse, raw[2] * inverse, raw[4] * inverse, raw[5] * inverse };
}

using Makers = juce::dsp::IIR::ArrayCoefficients<float>;

/** A transposed direct form II biquad in single precision. */
struct Biquad
{
    // The default coefficients pass input through unchanged.
    FloatCoefficients c { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float s1 = 0.0f, s2 = 0.0f;

    // Input is rounded to float and the float output widened back, so the state only ever holds
    // single-precision values.
    double process (double input)
    {
        const auto x = (float) input;
        const auto y = c[0] * x + s1;
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        return y;
    }

    void reset()     { s1 = s2 = 0.0f; }
};

//==============================================================================
/** The topology-preserving state-variable filter, high-pass or low-pass, resonance 0.707, in
    single precision like the plug-in's (g = tan (pi fc / rate), R2 = 1 / resonance,
    h = 1 / (1 + R2 g + g^2)).
*/
struct StateVariable
{
    bool isHighPass = false;
    // r2 is 1 / 0.707 computed in double from the float 0.707, then rounded to float; both
    // channels share g, r2 and h.
    float g = 0.0f, r2 = (float) (1.0 / 0.707f), h = 0.0f;
    // Separate state for channels 0 and 1; process accepts no other channel index.
    float s1[2] {}, s2[2] {};

    void setCutoff (double cutoff, double sampleRate)
    {
        // The cutoff is rounded to float before the tangent so float and double callers agree;
        // Engine keeps cutoffs at or below 0.49 times the rate, where the tangent stays finite.
        g = (float) std::tan (pi * (double) (float) cutoff / sampleRate);
        h = (float) (1.0 / (1.0 + r2 * g + g * g));
    }

    double process (int channel, double input)
    {
        const auto x = (float) input;
        auto& a = s1[channel];
        auto& b = s2[channel];
        // Solves the filter's implicit feedback loop for the high-pass output from the two
        // integrator states, then advances both integrators; low-pass and high-pass are both
        // computed each call, so the state is the same whichever output is returned.
        const auto hp = h * (x - a * (g + r2) - b);
        const auto bp = hp * g + a;
        a = hp * g + bp;
        const auto lp = bp * g + b;
        b = bp * g + lp;
        return isHighPass ? hp : lp;
    }

    void reset()     { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }
};

//==============================================================================
struct DriveLaw
{
    // k weighs shaped against clean signal in mode 1, boost is extra gain past the drive knee, g0
    // and g1 are the pre-shaper gains of modes 0 and 1, slew is mode 1's per-sample step limit,
    // and compensation scales mode 1's shaped branch.
    double k, boost, g0, g1, slew, compensation;
};

inline DriveLaw driveLaw (double drive)
{
    // u reaches 1 at drive 4.5; a is u clamped to 0..1 and e is the excess past 4.5, which alone
    // drives boost. Drive 10 gives u 2.222, e 1.222, boost about 2.486, k 1, g0 about 32.3 and
    // slew about 0.0099; drive 0 gives k 0, g0 = g1 = 1, slew 0.5 and compensation 1.
    const auto u = std::clamp (drive / 10.0, 0.0, 1.0) / 0.45;
    const auto a = std::clamp (u, 0.0, 1.0);
    const auto e = std::max (u - 1.0, 0.0);
    const auto boost = 1.0 + 1.1 * e * std::sqrt (e);
    // Both branches give 0.25 at a = 0.5, so k is continuous, and it reaches 1 at a = 1.
    const auto k = a < 0.5 ? 0.5 * a : 1.5 * (a - 0.5) + 0.25;
    return { k, boost, (12.0 * k + 1.0) * boost, (7.0 * k + 1.0) * boost, 0.5 / (20.0 * k * boost + 1.0), 1.0 / (0.4 * k * boost + 1.0) };
}

/** The pedal stage: two voicings, a drive glide and a mode crossfade. */
struct Stage
{
    double sampleRate = 44100.0;
    float targetDrive = 0.0f;
    // Engine sets targetMode and targetDrive before each process; fromMode and toMode name the
    // voicings while a crossfade runs.
    int targetMode = 0, currentMode = 0, fromMode = 0, toMode = 0;
    bool crossfading = false;
    Ramp drive, crossfade;
    // Starts far from any drive, so the first check always refits the tone filters.
    float lastToneDrive = -1000.0f;
    Biquad rumble[2], lowBump[2], tone[2], shelf[2], mid[2], high[2];
    double slew[2] {};

    // The 5 kHz peak is pulled below 0.45 times the rate, e.g. 3600 Hz at an 8000 Hz rate.
    float peakHz() const     { return std::min (5000.0f, 0.45f * (float) sampleRate); }

    // Drive fraction b sets the gains: tone 3b dB, high 3b + 2 dB, shelf 6b dB, so drive 10 gives
    // 3, 5 and 6 dB. Only coefficients change; the filter state carries on.
    void setToneFilters (float d)
    {
        const auto b = std::clamp (d / 10.0f, 0.0f, 1.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            tone[ch].c = fromMaker (Makers::makePeakFilter (sampleRate, peakHz(), 0.3f, std::pow (10.0f, 3.0f * b / 20.0f)));
            high[ch].c = fromMaker (Makers::makePeakFilter (sampleRate, peakHz(), 0.707f, std::pow (10.0f, (3.0f * b + 2.0f) / 20.0f)));
            shelf[ch].c = fromMaker (Makers::makeLowShelf (sampleRate, 90.0f, 0.3f, std::pow (10.0f, 6.0f * b / 20.0f)));
        }
        lastToneDrive = d;
    }

    void clearMode0()     { for (int ch = 0; ch < 2; ++ch) { rumble[ch].reset(); lowBump[ch].reset(); } }
    // Mode 1 also drops its slew follower, so a voicing cleared before fading in starts from
    // silence.
    void clearMode1()     { for (int ch = 0; ch < 2; ++ch) { tone[ch].reset(); shelf[ch].reset(); mid[ch].reset(); high[ch].reset(); slew[ch] = 0.0; } }

    void prepare (double rate)
    {
        sampleRate = rate;
        for (int ch = 0; ch < 2; ++ch)
        {
            rumble[ch].c = fromMaker (Makers::makeHighPass (rate, 15.0f, 1.0f));
            lowBump[ch].c = fromMaker (Makers::makePeakFilter (rate, 45.0f, 0.1f, std::pow (10.0f, 0.25f)));
            mid[ch].c = fromMaker (Makers::makePeakFilter (rate, 1500.0f, 0.707f, std::pow (10.0f, 0.1f)));
        }
        // Computed in double from the float rate: 1323 steps at 44100 Hz, one more than Engine's
        // 0.03f ramps get there.
        drive.setLength ((int) std::floor (0.03 * (double) (float) rate));
        crossfade.setLength ((int) std::floor (0.03 * (double) (float) rate));
        // reset must follow, as it refits the tone filters for the new rate and snaps the mode and
        // drive ramps.
        reset();
    }

    void reset()
    {
        // Snaps straight to the target mode with no crossfade.
        currentMode = fromMode = toMode = targetMode;
        crossfading = false;
        crossfade.jump (1.0f);
        clearMode0();
        clearMode1();
        drive.jump (targetDrive);
        setToneFilters (targetDrive);
    }

    double mode0 (int ch, double x, const DriveLaw& law)
    {
        // Runs the 15 Hz high-pass then the low peak, hard-clips to ±1 and applies g0 before the
        // polynomial and tanh; the result is scaled by 10^-0.25, about 0.562.
        const auto v = lowBump[ch].process (rumble[ch].process (x));
        const auto w = std::clamp (v, -1.0, 1.0) * law.g0;
        return std::tanh (w + 0.2 * w * w - 0.6 * w * w * w + 0.4 * std::pow (w, 5.0)) * std::pow (10.0, -0.25);
    }

    double mode1 (int ch, double x, const DriveLaw& law)
    {
        const auto v = high[ch].process (mid[ch].process (shelf[ch].process (x)));
        // A slew follower: z moves toward v by at most law.slew per sample, e.g. at most 0.5 at
        // drive 0.
        slew[ch] = std::max (slew[ch] - law.slew, std::min (slew[ch] + law.slew, v));
        const auto z = slew[ch];
        // The negative half gets 0.7 times the gain, so the shaping is asymmetric.
        const auto shaped = z > 0.0 ? std::tanh (law.g1 * z) : std::tanh (0.7 * law.g1 * z);
        // At k 0 the output is the filtered clean signal v; at k 1 it is only the shaped branch
        // times compensation. The tone peak follows the blend and 10^0.025, about 1.059, scales
        // it.
        return tone[ch].process (shaped * law.compensation * law.k + (1.0 - law.k) * v) * std::pow (10.0, 0.025);
    }

    // Any mode other than 1 runs mode 0.
    double run (int mode, int ch, double x, const DriveLaw& law)     { return mode == 1 ? mode1 (ch, x, law) : mode0 (ch, x, law); }

    void process (std::vector<double>* channels, int numChannels, int offset, int numSamples)
    {
        // With Engine's modes 0 and 1, a target that differs from toMode mid-fade means the target
        // went back to fromMode; the fade stops at once on whichever mode is past halfway, e.g.
        // fromMode at 0.3, and a later block may start a fresh fade.
        if (crossfading && toMode != targetMode)
        {
            currentMode = crossfade.current < 0.5f ? fromMode : toMode;
            crossfading = false;
            crossfade.jump (1.0f);
        }

        if (! crossfading && targetMode != currentMode)
        {
            fromMode = currentMode;
            toMode = targetMode;
            crossfading = true;
            crossfade.jump (0.0f);
            crossfade.setTarget (1.0f);
            // Clears the incoming voicing's state before its first sample.
            if (toMode == 1) clearMode1(); else clearMode0();
        }

        drive.setTarget (targetDrive);

        // The refit uses drive.current once before the block's samples, so within a block the tone
        // filters stay at the drive the block began with, and only mode-1 work triggers it.
        if ((targetMode == 1 || (crossfading && (fromMode == 1 || toMode == 1))) && std::abs (drive.current - lastToneDrive) > 0.01f)
            setToneFilters (drive.current);

        for (int i = offset; i < offset + numSamples; ++i)
        {
            const auto law = driveLaw (drive.next());
            // Both voicings run on every sample of a fade, so both filter states keep advancing.
            const auto t = crossfading ? (double) crossfade.next() : 0.0;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& x = channels[ch][(size_t) i];

                if (crossfading)
                {
                    const auto from = run (fromMode, ch, x, law);
                    const auto to = run (toMode, ch, x, law);
                    x = from + t * (to - from);
                }
                else
                {
                    x = run (currentMode, ch, x, law);
                }
            }
        }

        // The fade ends only after a block in which the crossfade ramp finished.
        if (crossfading && ! crossfade.moving())
        {
            currentMode = toMode;
            crossfading = false;
            crossfade.jump (1.0f);
        }
    }
};

//==============================================================================
/** Raw parameter values, as the host sets them. */
struct Settings
{
    // Choice parameters are rounded and clamped later; an lpf rounding above 20000, like the
    // default 20001, switches the low-pass off.
    float inputGain = 0.0f, outputGain = 0.0f, level = 0.0f, drive = 5.0f, mode = 0.0f, bypass = 0.0f;
    float limiter = 0.0f, channelMode = 0.0f, placement = 0.0f, hpf = 0.0f, lpf = 20001.0f;
    float polarity = 0.0f, delayMs = 0.0f, mix = 100.0f;
};

// 6 dB gives about 1.995, -6 dB about 0.501.
inline double dbToGain (double db)     { return std::pow (10.0, db / 20.0); }

/** The whole path, per the engine's rules. */
struct Engine
{
    double sampleRate = 44100.0;
    // Caps the sub-block size in process.
    int preparedBlockSize = 0;
    // stages[0] serves the pre placement and stages[1] the post placement.
    Stage stages[2];
    StateVariable preHighPass { true }, preLowPass { false }, postHighPass { true }, postLowPass { false };
    Ramp hpfCutoff, lpfCutoff, hpfEnable, lpfEnable, placement, mix, wet, delay, channelMode, limiterEnable, limiterRelease;
    Ramp inputGain, levelGain, outputGain, polarity;
    bool currentPlacement = false;
    // Cutoffs last sent to the filters; moves of 0.05 Hz or less skip a refit.
    double lastHpf = 10.0, lastLpf = 20000.0;
    // Limiter gain states: per channel and linked, all starting at unity.
    double gainLeft = 1.0, gainRight = 1.0, gainLinked = 1.0;
    int currentChannelMode = 0;
    int maxDelaySamples = 0;
    // Delay rings, one per channel, sharing writeIndex.
    std::vector<double> history[2];
    int writeIndex = 0;
    // Sizes of the last process call's sub-blocks, kept for tests to inspect.
    std::vector<int> subBlockSizes;

    // Non-finite rates or rates below 8000 fall back to 44100.
    static double engineRate (double rate)     { return (std::isfinite (rate) && rate >= 8000.0) ? rate : 44100.0; }
    // Rounds, then clamps: 1.6 becomes 1 with maximum 1, and -0.4 becomes 0.
    static int choice (float v, int maximum)   { return (int) std::clamp ((double) std::round (v), 0.0, (double) maximum); }

    static float releaseCoefficient (double rate, int mode)
    {
        // exp(-1 / (rate * time)) with 0.01 s for mode 2 and 0.15 s otherwise; mode 1 at 48000 Hz
        // gives about 0.999861.
        return std::exp (-1.0f / (std::max (1.0f, (float) rate) * (mode == 2 ? 0.01f : 0.15f)));
    }

    // At 44100 Hz this is 21609, so 20000 governs; at 8000 Hz it is 3920.
    double cutoffLimit() const     { return 0.49 * sampleRate; }

    void prepare (double rate, int blockSize, const Settings& s)
    {
        sampleRate = engineRate (rate);
        preparedBlockSize = std::max (1, blockSize);

        for (auto& stage : stages)
        {
            stage.targetDrive = std::clamp (s.drive, 0.0f, 10.0f);
            stage.targetMode = choice (s.mode, 1);
            stage.prepare (sampleRate);
        }

        const auto hpfRounded = std::round (s.hpf);
        // A rounded hpf under 10 becomes 10; the filter is then faded out by hpfEnable rather than
        // given that cutoff.
        const auto hpf = std::min ({ hpfRounded < 10.0f ? 10.0 : (double) hpfRounded, 20000.0, cutoffLimit() });
        const auto lpfRounded = std::round (s.lpf);
        const auto lpfOn = lpfRounded <= 20000.0f;
        // An active low-pass is held at 10 or above; an inactive one keeps a 20000 cutoff, and the
        // limit passes through float first.
        const auto lpf = std::min (lpfOn ? std::max ((double) lpfRounded, 10.0) : 20000.0, (double) (float) cutoffLimit());

        for (auto* f : { &preHighPass, &postHighPass }) { f->setCutoff ((float) hpf, sampleRate); f->reset(); }
        for (auto* f : { &preLowPass, &postLowPass })   { f->setCutoff ((float) lpf, sampleRate); f->reset(); }

        const auto thirty = stepsForSingle (0.03f, sampleRate);
        hpfCutoff.setLength (thirty);   hpfCutoff.jump ((float) hpf);
        lpfCutoff.setLength (thirty);   lpfCutoff.jump ((float) lpf);
        // The enable ramps use double seconds: 40 ms for the high-pass, 20 ms for the low-pass.
        hpfEnable.setLength (stepsFor (0.04, sampleRate));  hpfEnable.jump (hpfRounded >= 10.0f ? 1.0f : 0.0f);
        lpfEnable.setLength (stepsFor (0.02, sampleRate));  lpfEnable.jump (lpfOn ? 1.0f : 0.0f);
        currentPlacement = choice (s.placement, 1) == 1;
        placement.setLength (thirty);   placement.jump (currentPlacement ? 1.0f : 0.0f);
        mix.setLength (thirty);         mix.jump (std::clamp (s.mix, 0.0f, 100.0f) / 100.0f);
        wet.setLength (thirty);         wet.jump (s.bypass > 0.5f ? 0.0f : 1.0f);
        // Stored after float rounding, so they match the cutoffs the filters actually received.
        lastHpf = (float) hpf;
        lastLpf = (float) lpf;

        gainLeft = gainRight = gainLinked = 1.0;
        const auto limiterMode = choice (s.limiter, 2);
        const auto release = releaseCoefficient (sampleRate, limiterMode);
        const auto twentyThree = stepsForSingle (0.023f, sampleRate);
        limiterEnable.setLength (twentyThree);   limiterEnable.jump (limiterMode != 0 ? 1.0f : 0.0f);
        limiterRelease.setLength (twentyThree);  limiterRelease.jump (release);
        currentChannelMode = choice (s.channelMode, 1);
        channelMode.setLength (twentyThree);     channelMode.jump ((float) currentChannelMode);

        // Gains ramp from their previous target (0 for a new processor).
        for (auto* g : { &inputGain, &levelGain, &outputGain, &polarity })
            g->setLength (thirty);

        // setLength first snapped each gain to its old target, so these targets ramp from there;
        // polarity on a fresh Engine also rises from 0 to ±1.
        setGainTargets (s);

        // Delay capacity in whole samples, e.g. 0.006 times 44100 is 264.6, so 265, never above
        // 8192.
        maxDelaySamples = std::clamp ((int) std::ceil (0.006f * (float) sampleRate), 0, 8192);
        // One slot more than the largest possible delay, so the ring holds the written sample plus
        // that many past ones.
        for (auto& h : history) h.assign (8193, 0.0);
        writeIndex = 0;
        delay.setLength (thirty);
        delay.jump (delayTarget (s));
    }

    float delayTarget (const Settings& s) const
    {
        // Milliseconds to samples, e.g. 2 ms at 48000 Hz is 96 samples, then capped at the ring's
        // capacity.
        return std::clamp (std::clamp (s.delayMs, 0.0f, 6.0f) * 0.001f * (float) sampleRate, 0.0f, (float) maxDelaySamples);
    }

    void setGainTargets (const Settings& s)
    {
        inputGain.setTarget ((float) dbToGain (std::clamp (s.inputGain, -30.0f, 30.0f)));
        levelGain.setTarget ((float) dbToGain (std::clamp (s.level, -24.0f, 24.0f)));
        outputGain.setTarget ((float) dbToGain (std::clamp (s.outputGain, -30.0f, 30.0f)));
        polarity.setTarget (choice (s.polarity, 1) == 1 ? -1.0f : 1.0f);
    }

    /** Processes one block in place; channels hold double samples. */
    void process (std::vector<double>* ch, int numChannels, int n, const Settings& s)
    {
        // Cleared so it lists only this call's sub-blocks.
        subBlockSizes.clear();

        // Targets, in the engine's order.
        mix.setTarget (std::clamp (s.mix, 0.0f, 100.0f) / 100.0f);
        wet.setTarget (s.bypass > 0.5f ? 0.0f : 1.0f);

        const auto limiterMode = choice (s.limiter, 2);
        limiterEnable.setTarget (limiterMode != 0 ? 1.0f : 0.0f);
        limiterRelease.setTarget (releaseCoefficient (sampleRate, limiterMode));
        // Mode 1, per-channel gains, needs exactly two channels; mono always counts as mode 0.
        const auto d = (numChannels == 2 && choice (s.channelMode, 1) == 1) ? 1 : 0;
        if (numChannels == 2 && d != currentChannelMode)
        {
            // Going to linked seeds the linked gain with the lower, more reducing, of the two;
            // going per-channel copies the linked gain to both, so neither switch makes a jump.
            if (d == 0) gainLinked = std::min (gainLeft, gainRight);
            else gainLeft = gainRight = gainLinked;
            currentChannelMode = d;
        }
        channelMode.setTarget ((float) d);

        const auto post = choice (s.placement, 1) == 1;
        if (post != currentPlacement)
        {
            // Only the chain about to fade in is cleared, so it starts from silence while the
            // outgoing one keeps its state.
            if (post) { postHighPass.reset(); postLowPass.reset(); stages[1].reset(); }
            else      { preHighPass.reset();  preLowPass.reset();  stages[0].reset(); }
            currentPlacement = post;
        }
        placement.setTarget (post ? 1.0f : 0.0f);

        // Below 10 Hz the cutoff target is left as it was and only the enable ramps to 0, so the
        // fade-out uses the last cutoff.
        const auto hpfRounded = std::round (std::clamp (s.hpf, 0.0f, 20000.0f));
        if (hpfRounded >= 10.0f)
            hpfCutoff.setTarget ((float) std::min ({ (double) hpfRounded, 20000.0, (double) (float) cutoffLimit() }));
        hpfEnable.setTarget (hpfRounded >= 10.0f ? 1.0f : 0.0f);

        auto lpfRounded = std::round (std::clamp (s.lpf, 10.0f, 20001.0f));
        // 20000.4 rounds to 20000 and stays on; 20000.6 rounds to 20001, which means off.
        lpfRounded = lpfRounded > 20000.0f ? 20001.0f : std::max (lpfRounded, 10.0f);
        if (lpfRounded <= 20000.0f)
            lpfCutoff.setTarget (std::min (lpfRounded, (float) cutoffLimit()));
        lpfEnable.setTarget (lpfRounded <= 20000.0f ? 1.0f : 0.0f);

        polarity.setTarget (choice (s.polarity, 1) == 1 ? -1.0f : 1.0f);
        delay.setTarget (delayTarget (s));

        for (auto& stage : stages)
        {
            stage.targetDrive = std::clamp (s.drive, 0.0f, 10.0f);
            stage.targetMode = choice (s.mode, 1);
        }

        inputGain.setTarget ((float) dbToGain (std::clamp (s.inputGain, -30.0f, 30.0f)));
        outputGain.setTarget ((float) dbToGain (std::clamp (s.outputGain, -30.0f, 30.0f)));
        levelGain.setTarget ((float) dbToGain (std::clamp (s.level, -24.0f, 24.0f)));

        // Drive and gain ramps aren't in the list, as the stages and applyGain step them per
        // sample anyway. A block of 100 with mix moving becomes 32, 32, 32 and 4.
        auto size = 128;
        for (auto* r : { &mix, &wet, &hpfCutoff, &lpfCutoff, &hpfEnable, &lpfEnable, &placement, &delay, &limiterEnable, &limiterRelease, &channelMode })
            if (r->moving())
                size = 32;
        size = std::min (size, preparedBlockSize);

        // Decided once per block: if enable is near 0 now and as target, the whole block skips the
        // limiter and resets its gains.
        const auto limiterActive = limiterEnable.current > 1.0e-6f || limiterEnable.target > 1.0e-6f;

        for (int offset = 0; offset < n; offset += size)
        {
            const auto len = std::min (size, n - offset);
            subBlockSizes.push_back (len);
            subBlock (ch, numChannels, offset, len, limiterActive);
        }
    }

    void subBlock (std::vector<double>* ch, int nc, int offset, int len, bool limiterActive)
    {
        // dry keeps the untouched input for the final mix.
        std::vector<double> dry[2], pre[2], postCopy[2];
        for (int c = 0; c < nc; ++c)
            dry[c].assign (ch[c].begin() + offset, ch[c].begin() + offset + len);

        const auto placementMoves = placement.moving();
        std::vector<double> p ((size_t) len, 0.0);
        auto post = currentPlacement;

        if (placementMoves)
            for (auto& v : p) v = placement.next();
        else
        {
            // Settled placement sits at 0 or 1, so its current value picks the chain.
            post = placement.current > 0.5f;
            placement.skip (len);
        }

        // Takes one value per sub-block and skips the rest, so cutoffs and enables update once per
        // sub-block and the ramps still advance len steps.
        auto once = [len] (Ramp& r) { const auto v = r.next(); r.skip (len - 1); return v; };
        const double hpf = once (hpfCutoff), lpf = once (lpfCutoff), q = once (hpfEnable), r = once (lpfEnable);

        if (placementMoves)
        {
            // During a placement fade both filter pairs get the same cutoffs every sub-block, as
            // both chains run.
            preHighPass.setCutoff (hpf, sampleRate);  postHighPass.setCutoff (hpf, sampleRate);
            preLowPass.setCutoff (lpf, sampleRate);   postLowPass.setCutoff (lpf, sampleRate);
            lastHpf = hpf;
            lastLpf = lpf;
        }
        else
        {
            // Otherwise only the active pair refits, and only after more than 0.05 Hz of movement;
            // the idle pair keeps older coefficients until a placement fade refits it.
            if (std::abs (hpf - lastHpf) > 0.05) { (post ? postHighPass : preHighPass).setCutoff (hpf, sampleRate); lastHpf = hpf; }
            if (std::abs (lpf - lastLpf) > 0.05) { (post ? postLowPass : preLowPass).setCutoff (lpf, sampleRate); lastLpf = lpf; }
        }

        applyGain (inputGain, ch, nc, offset, len);

        // Pre runs filters then stages[0]; post runs stages[1] then filters. Filters always run,
        // even when disabled, so their state keeps moving.
        auto chain = [&] (std::vector<double>* x, int start, bool isPost)
        {
            auto& hp = isPost ? postHighPass : preHighPass;
            auto& lp = isPost ? postLowPass : preLowPass;
            if (isPost) stages[1].process (x, nc, start, len);
            for (int c = 0; c < nc; ++c)
                for (int i = start; i < start + len; ++i)
                {
                    // In single precision: the pre chain's pedal stage starts with a 15 Hz
                    // biquad whose rounding noise turns a one-ulp difference here into 1e-3.
                    const auto in = (float) x[c][(size_t) i];
                    // q and r fade each filter in over its unfiltered input: at q 0 the high-pass
                    // output is ignored, at q 1 it replaces the input.
                    const auto m = in + (float) q * ((float) hp.process (c, in) - in);
                    x[c][(size_t) i] = m + (float) r * ((float) lp.process (c, m) - m);
                }
            if (! isPost) stages[0].process (x, nc, start, len);
        };

        // Both chains get identical copies of the input and are blended sample by sample with
        // placement's weights p.
        if (placementMoves)
        {
            for (int c = 0; c < nc; ++c)
            {
                pre[c].assign (ch[c].begin() + offset, ch[c].begin() + offset + len);
                postCopy[c] = pre[c];
            }
            chain (pre, 0, false);
            chain (postCopy, 0, true);
            for (int c = 0; c < nc; ++c)
                for (int i = 0; i < len; ++i)
                    ch[c][(size_t) (offset + i)] = pre[c][(size_t) i] + p[(size_t) i] * (postCopy[c][(size_t) i] - pre[c][(size_t) i]);
        }
        else
        {
            chain (ch, offset, post);
        }

        applyGain (levelGain, ch, nc, offset, len);
        applyGain (outputGain, ch, nc, offset, len);
        limit (ch, nc, offset, len, limiterActive);

        // Delay: one value per sub-block, linear interpolation.
        auto delaySamples = delay.next();
        delay.skip (len - 1);
        delaySamples = std::clamp (delaySamples, 0.0f, (float) maxDelaySamples);
        // 2.25 samples gives whole 2 and fraction 0.25: the output is 0.75 of the sample 2 back
        // plus 0.25 of the one 3 back. Writing before reading makes a delay of 0 return the
        // current sample.
        const auto whole = (int) std::floor (delaySamples);
        const auto fraction = (double) (delaySamples - (float) whole);
        const auto size = (int) history[0].size();
        for (int i = 0; i < len; ++i)
        {
            for (int c = 0; c < nc; ++c)
            {
                history[c][(size_t) writeIndex] = ch[c][(size_t) (offset + i)];
                const auto a = history[c][(size_t) ((writeIndex - whole + size) % size)];
                const auto b = history[c][(size_t) ((writeIndex - whole - 1 + size * 2) % size)];
                ch[c][(size_t) (offset + i)] = a + fraction * (b - a);
            }
            // Advances once per sample frame, after every channel has written.
            writeIndex = (writeIndex + 1) % size;
        }

        // Polarity is a ramped gain, so a flip fades through 0 over its ramp.
        applyGain (polarity, ch, nc, offset, len);

        // Mix, which also carries the bypass.
        if (mix.moving() || wet.moving())
        {
            for (int i = 0; i < len; ++i)
            {
                const auto w = std::clamp (std::clamp (mix.next(), 0.0f, 1.0f) * std::clamp (wet.next(), 0.0f, 1.0f), 0.0f, 1.0f);
                for (int c = 0; c < nc; ++c)
                {
                    auto& x = ch[c][(size_t) (offset + i)];
                    x = dry[c][(size_t) i] + w * (x - dry[c][(size_t) i]);
                }
            }
        }
        else
        {
            // Settled ramps give one constant weight for the whole sub-block.
            mix.skip (len);
            wet.skip (len);
            const auto w = std::clamp (std::clamp (mix.current, 0.0f, 1.0f) * std::clamp (wet.current, 0.0f, 1.0f), 0.0f, 1.0f);
            for (int c = 0; c < nc; ++c)
                for (int i = 0; i < len; ++i)
                {
                    auto& x = ch[c][(size_t) (offset + i)];
                    x = dry[c][(size_t) i] + w * (x - dry[c][(size_t) i]);
                }
        }
    }

    void applyGain (Ramp& gain, std::vector<double>* ch, int nc, int offset, int len)
    {
        for (int i = 0; i < len; ++i)
        {
            // One gain value per sample frame, shared by all channels; each sample is rounded to
            // float and multiplied in float before being stored.
            const auto g = gain.next();
            for (int c = 0; c < nc; ++c)
                ch[c][(size_t) (offset + i)] = (float) ch[c][(size_t) (offset + i)] * g;
        }
    }

    static void updateGain (double& g, double v, double release)
    {
        const auto threshold = std::pow (10.0, -0.0005);
        // The threshold 10^-0.0005 is about 0.99885; a level of 2 wants a gain of about 0.4994.
        const auto wanted = v > threshold ? threshold / v : 1.0;
        // Falling is instant: a lower wanted gain is taken at once, and a higher one is approached
        // as a one-pole glide weighted by release.
        g = g > wanted ? wanted : (1.0 - release) * wanted + release * g;
    }

    static double clampToCeiling (double x)
    {
        // About 0.999655; the clamp bounds the limited signal, and enable then blends it with the
        // unlimited one.
        const auto ceiling = std::pow (10.0, -0.00015);
        return std::clamp (x, -ceiling, ceiling);
    }

    void limit (std::vector<double>* ch, int nc, int offset, int len, bool active)
    {
        // Inactive blocks still advance the ramps so they stay in time, and reset the gains so
        // reactivation starts at unity.
        if (! active)
        {
            limiterEnable.skip (len);
            limiterRelease.skip (len);
            channelMode.skip (len);
            gainLeft = gainRight = gainLinked = 1.0;
            return;
        }

        for (int i = offset; i < offset + len; ++i)
        {
            const auto e = (double) limiterEnable.next();
            const auto release = (double) limiterRelease.next();

            if (nc == 2)
            {
                // b 0 uses the linked gain for both sides and b 1 the per-channel ones; all three
                // update every sample, so either can take over without a jump.
                const auto b = std::clamp ((double) channelMode.next(), 0.0, 1.0);
                auto& l = ch[0][(size_t) i];
                auto& r = ch[1][(size_t) i];
                updateGain (gainLinked, std::max (std::abs (l), std::abs (r)), release);
                updateGain (gainLeft, std::abs (l), release);
                updateGain (gainRight, std::abs (r), release);
                const auto outL = (1.0 - b) * clampToCeiling (gainLinked * l) + b * clampToCeiling (gainLeft * l);
                const auto outR = (1.0 - b) * clampToCeiling (gainLinked * r) + b * clampToCeiling (gainRight * r);
                l = l + e * (outL - l);
                r = r + e * (outR - r);
            }
            else
            {
                // Mono material uses gainLeft alone.
                auto& x = ch[0][(size_t) i];
                updateGain (gainLeft, std::abs (x), release);
                x = x + e * (clampToCeiling (gainLeft * x) - x);
            }
        }

        if (nc != 2)
            channelMode.skip (len);     // mono material lets the channel-mode ramp settle
    }
};
} // namespace kirva::test::model
