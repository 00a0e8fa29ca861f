# The plug-in's identity and targets. KIRVA is the shared code (a static library with our sources
# and the JUCE modules); KIRVA_VST3 and KIRVA_Standalone wrap it. Tests link KIRVA as the wrappers do.

include (resources/Resources.cmake)

juce_add_plugin (KIRVA
    PRODUCT_NAME "KIRVA"
    COMPANY_NAME "Tarvio"
    COMPANY_WEBSITE "https://tarvio.example/"
    BUNDLE_ID "com.Tarvio.KIRVA"
    PLUGIN_MANUFACTURER_CODE TRVO
    PLUGIN_CODE KIRV
    VERSION ${KIRVA_VERSION}
    FORMATS VST3 Standalone
    VST3_CATEGORIES Fx Distortion
    # The AAX build needs Avid's SDK, which cannot be installed here; its identity is kept so that
    # adding AAX to FORMATS (with juce_set_aax_sdk_path) gives the published identifiers.
    AAX_IDENTIFIER com.Tarvio.KIRVA
    AAX_CATEGORY AAX_ePlugInCategory_Harmonic
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

include (processor/Processor.cmake)
include (ui/kit/Kit.cmake)
include (ui/editor/Editor.cmake)

target_include_directories (KIRVA PUBLIC "${PROJECT_SOURCE_DIR}")

target_compile_definitions (KIRVA
    PUBLIC
        # Fixed for good: the VST3 class identifiers derive from it, so changing it would break
        # every saved host project.
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        KIRVA_VERSION_STRING="${KIRVA_VERSION}")

target_link_libraries (KIRVA
    PRIVATE
        KirvaResources
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)


# The factory function and createEditor: the one place where the processor meets the editor.
target_sources (KIRVA PRIVATE plugin/PluginEntry.cpp)

# The module exports its entry points and nothing else. Every JUCE plug-in names its resources
# BinaryData::..., and the C++ library's template instances are exported whatever the visibility
# of the code that made them; the version script keeps all of them inside.
#
# Once loaded, the module stays mapped for the rest of the process (nodelete), as does what it
# brought in (fontconfig). A host that unloads it and loads it again gets the same copy: the
# typefaces and fontconfig's configuration that the first load made for the process serve every
# later load. Unmapped, each unload would lose them and each load make them anew, and fontconfig
# cannot be shut down from a module without tearing it down under a host that uses it too.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set (KIRVA_VST3_EXPORTS "${CMAKE_CURRENT_LIST_DIR}/KirvaVst3.map")
    target_link_options (KIRVA_VST3 PRIVATE "LINKER:--version-script=${KIRVA_VST3_EXPORTS}" "LINKER:-z,nodelete")
    set_property (TARGET KIRVA_VST3 APPEND PROPERTY LINK_DEPENDS "${KIRVA_VST3_EXPORTS}")
endif()
