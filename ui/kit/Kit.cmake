# Sources of the interface kit, one folder per concern:
#   text/         the embedded fonts, and on JUCE 7 their typefaces' fallback for characters they lack
#   dialogs/      the dialog layer inside the editor and the cards it shows
#   presetlist/   the preset pop-up and its list
#   controls/     knobs, faders, meters, buttons and small widgets
#   lookandfeel/  the shared look-and-feels
#   panels/       the raised-panel painter and the information panel
# Palette.h and KitClock (the clock the animations read) serve every folder.
target_sources (KIRVA PRIVATE
    ui/kit/KitClock.cpp

    ui/kit/text/Fonts.cpp
    ui/kit/text/FontFileTypeface.cpp
    ui/kit/text/FallbackFaceFinder.cpp
    ui/kit/text/FallbackFaces.cpp
    ui/kit/text/FallbackTypeface.cpp

    ui/kit/dialogs/DialogLookAndFeel.cpp
    ui/kit/dialogs/TarvModalContent.cpp
    ui/kit/dialogs/EmbeddedDialogHost.cpp
    ui/kit/dialogs/DialogParts.cpp
    ui/kit/dialogs/ConfirmContent.cpp
    ui/kit/dialogs/TextInputContent.cpp
    ui/kit/dialogs/PresetNameContent.cpp
    ui/kit/dialogs/DialogLaunchers.cpp

    ui/kit/presetlist/HoverListBox.cpp
    ui/kit/presetlist/PresetCalloutContent.cpp

    ui/kit/controls/InteractiveSlider.cpp
    ui/kit/controls/SmallKnobLabelControllerBase.cpp
    ui/kit/controls/IOVerticalSlider.cpp
    ui/kit/controls/SimpleVUMeter.cpp
    ui/kit/controls/MsDelayForPhaseControl.cpp
    ui/kit/controls/EphemeralOverlay.cpp
    ui/kit/controls/BarButton.cpp
    ui/kit/controls/ToggleImageButton.cpp
    ui/kit/controls/TarvioPanelToggleHitboxButton.cpp

    ui/kit/lookandfeel/TarvGlobalLNF.cpp
    ui/kit/lookandfeel/TransparentCalloutLookAndFeel.cpp
    ui/kit/lookandfeel/PhatLookAndFeel.cpp
    ui/kit/lookandfeel/TarvioWhiteSmallKnobVectorLNF.cpp
    ui/kit/lookandfeel/TarvioHitboxLNF.cpp

    ui/kit/panels/RaisedPanel.cpp
    ui/kit/panels/InfoPanel.cpp)

# JUCE 7 has no glyph fallback of its own: on Linux the kit finds faces for missing characters
# through fontconfig and reads them with FreeType (JUCE 8 links both for its own fallback).
if (JUCE_VERSION VERSION_LESS 8 AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (KIRVA_FONT_FALLBACK REQUIRED IMPORTED_TARGET fontconfig freetype2)
    target_link_libraries (KIRVA PRIVATE PkgConfig::KIRVA_FONT_FALLBACK)
endif()
