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
    processor/DriveStage.cpp
    processor/LevelMeter.cpp
    processor/OutputLimiter.cpp
    processor/AudioEngine.cpp

    # State, presets and embedded resources.
    processor/UntrustedXml.cpp
    processor/SlotCanonicalText.cpp
    processor/ApplicationDataFolder.cpp
    processor/PresetStore.cpp
    processor/ShippedPresets.cpp)
