# A program that hosts the built KIRVA.vst3 through the framework's own VST3 hosting, with a copy
# of the framework of its own: the host tests and the hosted-block benchmark.
function (kirva_configure_vst3_host_program target)
    target_compile_definitions (${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        KIRVA_VST3_BUNDLE="$<TARGET_FILE_DIR:KIRVA_VST3>/../..")
    add_dependencies (${target} KIRVA_VST3)
endfunction()
