# Sources of the editor window. (Listed one by one as they are added.)

# The shell: construction and teardown, layout and bindings, the refresh loop.
target_sources (KIRVA PRIVATE
    ui/editor/VelkasKirvaAudioProcessorEditor.cpp
    ui/editor/VelkasKirvaAudioProcessorEditorLayout.cpp
    ui/editor/VelkasKirvaAudioProcessorEditorRefresh.cpp
    ui/editor/TarvioPanelOutsideClickListener.cpp)

# The A/B slot controls with their state menu and clipboard, the panels and the keyboard shortcuts.
target_sources (KIRVA PRIVATE
    ui/editor/EditorSlotControls.cpp
    ui/editor/StateClipboard.cpp
    ui/editor/TarvStateMenu.cpp
    ui/editor/WebPageOpener.cpp
    ui/editor/EditorPanels.cpp
    ui/editor/EditorShortcuts.cpp)

# The preset list, the preset browser with its pop-up, the preset dialogs and the name button.
target_sources (KIRVA PRIVATE
    ui/editor/EditorPresetList.cpp
    ui/editor/EditorPresetBrowser.cpp
    ui/editor/EditorPresetDialogs.cpp
    ui/editor/EditorPresetBar.cpp)
