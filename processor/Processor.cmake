# Sources of the audio processor. Nothing here includes anything from ui/ except the editor's
# header, which createEditor needs.
target_sources (KIRVA PRIVATE
    # The processor class, split by concern.
    processor/VelkasKirvaAudioProcessor.cpp
    processor/VelkasKirvaAudioProcessorAudio.cpp
    processor/VelkasKirvaAudioProcessorState.cpp
    processor/VelkasKirvaAudioProcessorSlots.cpp

    # Parameters and the clock the processor reads.
    processor/Parameters.cpp
    processor/ProcessorClock.cpp

    # Audio engine.
    processor/dsp/DriveStage.cpp
    processor/dsp/LevelMeter.cpp
    processor/dsp/OutputLimiter.cpp
    processor/dsp/AudioEngine.cpp

    # Guards for documents that come from outside (host state, slot texts, preset files).
    processor/input/UntrustedXml.cpp

    # Host state and A/B slots.
    processor/state/SlotCanonicalText.cpp

    # Preset store, shipped presets and embedded resources.
    processor/presets/ApplicationDataFolder.cpp
    processor/presets/PresetStore.cpp
    processor/presets/ShippedPresets.cpp)
