# Everything the module embeds, in the order of the lookup tables (namedResourceList,
# originalFilenames). The files are listed one by one: nothing is embedded by accident.
juce_add_binary_data (KirvaResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        "${CMAKE_CURRENT_LIST_DIR}/presets/808 On Fire.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Bass Madness.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Classic Pedal Saturation.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Crunchy Drum Rooms.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Default.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Grindy Pedal.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Kick Slammer.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Natural Crunch.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Slight Push.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/presets/Spitty Pedal.tarv"
        "${CMAKE_CURRENT_LIST_DIR}/images/ELE_VELKAS_OD_LED.png"
        "${CMAKE_CURRENT_LIST_DIR}/fonts/JostBlack.ttf"
        "${CMAKE_CURRENT_LIST_DIR}/images/KON_VELKAS_CMP_TOGGLE.png"
        "${CMAKE_CURRENT_LIST_DIR}/images/KON_VELKAS_OD_KNOB.png"
        "${CMAKE_CURRENT_LIST_DIR}/images/KON_VELKAS_OD_SWITCH.png"
        "${CMAKE_CURRENT_LIST_DIR}/fonts/MontserratBold.ttf"
        "${CMAKE_CURRENT_LIST_DIR}/fonts/MontserratLight.ttf"
        "${CMAKE_CURRENT_LIST_DIR}/fonts/MontserratMedium.ttf"
        "${CMAKE_CURRENT_LIST_DIR}/images/VELKAS_BG.png"
        "${CMAKE_CURRENT_LIST_DIR}/images/VELKAS_WHITE_KNOB.png")

# Hidden like the plug-in's own code: the blocks are found through the module, never by name
# from outside it.
set_target_properties (KirvaResources PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
