# Sources of the interface kit: widgets, look-and-feels, panel painter, fonts and the dialog layer.
# (Listed one by one as they are added.)

# The dialog layer, the dialog cards and the preset pop-up.
target_sources (KIRVA PRIVATE
    ui/kit/DialogLookAndFeel.cpp
    ui/kit/TarvModalContent.cpp
    ui/kit/EmbeddedDialogHost.cpp
    ui/kit/DialogParts.cpp
    ui/kit/ConfirmContent.cpp
    ui/kit/TextInputContent.cpp
    ui/kit/PresetNameContent.cpp
    ui/kit/DialogLaunchers.cpp
    ui/kit/HoverListBox.cpp
    ui/kit/PresetCalloutContent.cpp)

# Panel painter, clock, fonts, palette and shared look-and-feels.
target_sources (KIRVA PRIVATE
    ui/kit/KitClock.cpp
    ui/kit/RaisedPanel.cpp
    ui/kit/Fonts.cpp
    ui/kit/FontFileTypeface.cpp
    ui/kit/FallbackFaceFinder.cpp
    ui/kit/FallbackTextPainter.cpp
    ui/kit/TarvGlobalLNF.cpp
    ui/kit/TransparentCalloutLookAndFeel.cpp

    # Knobs, faders and meters.
    ui/kit/InteractiveSlider.cpp
    ui/kit/PhatLookAndFeel.cpp
    ui/kit/TarvioWhiteSmallKnobVectorLNF.cpp
    ui/kit/SmallKnobLabelControllerBase.cpp
    ui/kit/IOVerticalSlider.cpp
    ui/kit/SimpleVUMeter.cpp

    # Small widgets, bar button, toggles and hit-box.
    ui/kit/MsDelayForPhaseControl.cpp
    ui/kit/EphemeralOverlay.cpp
    ui/kit/InfoPanel.cpp
    ui/kit/BarButton.cpp
    ui/kit/ToggleImageButton.cpp
    ui/kit/TarvioPanelToggleHitboxButton.cpp
    ui/kit/TarvioHitboxLNF.cpp)

# JUCE 7 has no glyph fallback of its own: on Linux the kit finds faces for missing characters
# through fontconfig and reads them with FreeType (JUCE 8 links both for its own fallback).
if (JUCE_VERSION VERSION_LESS 8 AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (KIRVA_FONT_FALLBACK REQUIRED IMPORTED_TARGET fontconfig freetype2)
    target_link_libraries (KIRVA PRIVATE PkgConfig::KIRVA_FONT_FALLBACK)
endif()
