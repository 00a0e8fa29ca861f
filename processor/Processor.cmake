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

    # The reader of documents that come from outside (host state, slot texts, preset files).
    processor/input/UntrustedXml.cpp

    # Host state and A/B slots.
    processor/state/ParameterStateFromOutside.cpp
    processor/state/SlotCanonicalText.cpp

    # Preset store, shipped presets and embedded resources.
    processor/presets/ApplicationDataFolder.cpp
    processor/presets/PresetStore.cpp
    processor/presets/ShippedPresets.cpp)

# Outside XML is parsed by pugixml (Debian's libpugixml-dev). Its static library is built as
# position-independent code, so the plug-in module carries it and needs no libpugixml at run time;
# the module does not export its symbols (it exports only its entry points, plugin/KirvaVst3.map),
# so another copy in the host cannot be mixed with it.
find_package (pugixml 1.11 CONFIG REQUIRED)
target_link_libraries (KIRVA PRIVATE pugixml::static)
