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
