#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "processor/VelkasKirvaAudioProcessor.h"
#include "ui/kit/controls/BarButton.h"
#include "ui/kit/dialogs/DialogHostOwner.h"
#include "ui/kit/controls/EphemeralOverlay.h"
#include "ui/kit/text/Fonts.h"
#include "ui/kit/controls/IOVerticalSlider.h"
#include "ui/kit/panels/InfoPanel.h"
#include "ui/kit/controls/InteractiveSlider.h"
#include "ui/kit/controls/MsDelayForPhaseControl.h"
#include "ui/kit/lookandfeel/PhatLookAndFeel.h"
#include "ui/kit/controls/SimpleVUMeter.h"
#include "ui/kit/controls/SmallKnobLabelControllerBase.h"
#include "ui/kit/lookandfeel/TarvioHitboxLNF.h"
#include "ui/kit/controls/TarvioPanelToggleHitboxButton.h"
#include "ui/kit/controls/ToggleImageButton.h"
#include "ui/kit/lookandfeel/TransparentCalloutLookAndFeel.h"

#include "PresetRecord.h"

class TarvioPanelOutsideClickListener;

//==============================================================================
/**
    KIRVA's editor window: a fixed 512 x 528 pedal with its knobs, faders and meters, the top bar
    (preset browser, A/B slots, "+"), the advanced and information panels, the bypass overlay and
    the in-editor dialogs.

    The class is implemented across several files by concern:
    - VelkasKirvaAudioProcessorEditor.cpp: construction, teardown, paint
    - VelkasKirvaAudioProcessorEditorLayout.cpp: widget set-up, bindings and resized
    - VelkasKirvaAudioProcessorEditorRefresh.cpp: the 16 ms refresh loop, processor sync,
      button refreshers, stacking order, dialog hosts and call-out notifications
    - EditorSlotControls.cpp: A/B buttons, the state menu and its clipboard, bar-button clicks
    - EditorPanels.cpp: the advanced and information panels and the click outside
    - EditorShortcuts.cpp: the keyboard shortcuts and keyboard focus
    - EditorPresetList.cpp, EditorPresetBrowser.cpp, EditorPresetDialogs.cpp,
      EditorPresetBar.cpp: the preset list, pop-up, dialogs and the name button

    Everything runs on the message thread. The editor never waits on the audio thread: it mirrors
    what it last showed and compares that with the processor on every tick of its timer, which
    runs only while the editor is showing.

    Members are public so that the interface kit's dialog layer and the tests can reach the
    widgets and the state that the editor's source files above share; they are declared in
    construction order.
*/
class VelkasKirvaAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                         public juce::Button::Listener,
                                         public juce::ChangeListener,
                                         public juce::Timer,
                                         public juce::ComponentListener,
                                         public TarvDialog::DialogHostOwner
{
public:
    //==============================================================================
    explicit VelkasKirvaAudioProcessorEditor (VelkasKirvaAudioProcessor&);
    ~VelkasKirvaAudioProcessorEditor() override;

    //==============================================================================
    /** Cross-fades a small knob's name label and value label while the knob is turned. */
    class SmallKnobLabelController  : public SmallKnobLabelControllerBase
    {
    public:
        using SmallKnobLabelControllerBase::SmallKnobLabelControllerBase;
    };

    //==============================================================================
    /** Hands key presses to the editor's shortcut commands (see handleCommandMessage). */
    class InfoKeyListener  : public juce::KeyListener
    {
    public:
        explicit InfoKeyListener (VelkasKirvaAudioProcessorEditor& editor);

        bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    private:
        juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> editor;

        JUCE_DECLARE_NON_COPYABLE (InfoKeyListener)
    };

    /** The process-wide A/B state clipboard (defined with the slot controls). */
    struct StateClipboard;

    //==============================================================================
    // Component, Button::Listener, ChangeListener, Timer and ComponentListener overrides.
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    //==============================================================================
    // What the dialog layer needs of the window (the rest of it is below: closePresetCallout,
    // updateZOrder, removeDialogHost).
    juce::Component& getDialogParentComponent() override                                    { return *this; }
    std::vector<std::unique_ptr<TarvDialog::EmbeddedDialogHost>>& getDialogHosts() override   { return dialogHosts; }
    void setCurrentDialogHost (juce::Component* host) override                              { currentDialogHost = host; }
    std::atomic<int>& getOpenDialogCount() override                                         { return openDialogCount; }

    //==============================================================================
    // Shell and life cycle (VelkasKirvaAudioProcessorEditor.cpp).
    void cacheParameterPointers();
    juce::String defaultPresetChoice() const;
    void initSlotPresetName (int slot, const juce::String& choice);
    void clearSlotBaselineCache();
    void endSliderGestures();
    void detachWidgetCallbacks();
    void releaseAttachments();
    void detachWidgetsForShutdown();

    //==============================================================================
    // Layout and bindings (VelkasKirvaAudioProcessorEditorLayout.cpp).
    void setupLargeKnob (InteractiveSlider& knob, float valueTextHeight);
    void setupSmallKnob (InteractiveSlider& knob, const juce::String& knobType, float valueTextHeight);
    void setupKnobLabel (juce::Label& label, const juce::String& text);
    void setupBarButton (BarButton& button, bool togglesOnClick);
    void setDoubleClickToDefault (InteractiveSlider& knob, const juce::String& parameterId);
    static int getLimiterModeIndex (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    /** Constructor steps, in their order: the hit-box, the information panel's buttons, the
        advanced panel's contents, the top bar, then "+" and the shape of the top-bar row, then
        the three overlays.
    */
    void setupPanelToggleHitbox();
    void setupInformationPanel();
    void setupAdvancedPanel();
    void setupTopBar();
    void setupAdvancedButtonAndBarShapes();
    void setupOverlays();

    //==============================================================================
    // Refresh loop and processor sync (VelkasKirvaAudioProcessorEditorRefresh.cpp).
    void syncFromProcessor();
    void refreshFromParameters();
    void updateChannelModeButton();
    void updateFilterAndPolarityButtons();
    void updateLimiterButton();
    void rebaselineSlot (int slot);
    void refreshSlotFromProcessor (int slot);
    void validateSlotPresetName (int slot);

    /** Both slots' preset names as the processor holds them (copied under its name lock). */
    std::array<juce::String, 2> readProcessorSlotNames() const;
    void updateZOrder() override;
    void removeDialogHost (juce::Component* host) override;
    void removeAllDialogHosts();

    /** After a call-out hides or goes: releases the preset bar's hover lock once the preset
        pop-up is gone, and fades the bar's hover out (1 ms later, on the message thread).
    */
    void scheduleCalloutHoverRelease();

    /** The look of the advanced panel's colour-fill buttons: background, text and accent ring. */
    struct BarButtonStyle
    {
        juce::Colour background, text;
        bool accentHoverRing = false;
    };

    static void applyBarButtonStyle (BarButton& button, const BarButtonStyle& style);

    //==============================================================================
    // A/B slot controls and state menu (EditorSlotControls.cpp).
    void flashButton (juce::Button* button, float intensity);
    void flashSlotButton (int slot);
    void showStateMenu (int slot, juce::Component* anchor);
    void dismissStateMenu();
    bool copySlotStateToClipboard (int slot);
    bool pasteStateIntoSlot (int slot);
    static StateClipboard& stateClipboard();

    /** Makes a slot active from the editor (a click on "A" or "B", the A shortcut): the
        processor switches, the slot's button lights, the slot is re-baselined and its cached
        name stored back.
    */
    void selectSlot (int slot);

    /** The limiter button's click: OFF, SAFE, AGGRO, OFF, each step one host gesture. */
    void cycleLimiterMode();

    //==============================================================================
    // Panels (EditorPanels.cpp) and keyboard shortcuts (EditorShortcuts.cpp).
    void toggleAdvancedPanel (bool show);
    void toggleTarvioPanel();
    void closeTarvioPanelOnOutsideClick (const juce::MouseEvent&);

    /** Panel fades: in over 200 ms (a running fade-out is cancelled first, so the panel stays),
        or out through a proxy image while the panel itself is hidden at once.
    */
    void fadePanelIn (juce::Component& panel);
    void fadePanelOut (juce::Component& panel);

    /** The SHORTCUTS button's click: turns the shortcuts on or off and shows the new state. */
    void toggleShortcutsEnabled();

    /** Shows the processor's shortcut setting on the SHORTCUTS button (also after a host restore). */
    void updateShortcutsButton();

    //==============================================================================
    // Preset list model (EditorPresetList.cpp).
    void refreshPresetList();
    static void listPresetIds (const juce::File& root, const juce::File& base, std::vector<juce::String>& ids);
    static juce::File findPresetsRoot (PresetStore* store);
    PresetMenuGroups collectPresetMenuGroups() const;
    static juce::StringArray orderFolderNames (const PresetMenuGroups&);
    static std::vector<PresetRecord> filterLooseEntries (const PresetMenuGroups&);
    static bool isFactoryPresetPath (const juce::String& id);
    static bool splitPresetPath (const juce::String& id, juce::String& folder, juce::String& name);

    //==============================================================================
    // Preset browser (EditorPresetBrowser.cpp).
    void togglePresetCallout();
    bool isPresetCalloutReopenBlocked() const;
    void openPresetMenuAsync();
    void showPresetMenu();
    void closePresetCallout() override;
    void loadPresetEntry (const juce::String& presetName);
    void stepPreset (int direction);

    //==============================================================================
    // Preset dialogs (EditorPresetDialogs.cpp).
    void savePresetAs();
    static void savePresetWithName (juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> editor,
                                    int result, juce::String enteredText);
    void writePresetAndReport (const juce::String& name);
    void deleteCurrentPreset();
    /** Deletes the user preset that was named when the question was asked (not whatever is
        current by the time the answer comes), then loads a fallback preset.
    */
    static void deletePresetConfirmed (juce::Component::SafePointer<VelkasKirvaAudioProcessorEditor> editor, int result,
                                       const juce::String& presetName);
    void launchPresetNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                                 std::function<void (int, const juce::String)> onResult);
    void launchConfirmDialog (const juce::String& title, const juce::String& message,
                              const juce::String& confirmText, const juce::String& cancelText,
                              std::function<void (int)> onResult);

    //==============================================================================
    // Preset bar display (EditorPresetBar.cpp).
    juce::String fallbackPresetName();
    bool presetFileExists (const juce::String& name) const;
    void updatePresetDisplay();
    void setMenuHoverLock (bool locked);
    void releasePresetBarHover();

    //==============================================================================
    // Members, in construction order.

    // Slot mirror and processor link.
    std::atomic<int> activeSlot { 0 };
    int lastStateCounter = 0;
    juce::String slotPresetNames[2] { "Factory/Default", "Factory/Default" };
    bool cachedSlotDirty[2] { false, false };
    float cachedSlotBaselines[2][kirva::numTrackedParameters] {};
    bool cachedSlotHasBaseline[2] { false, false };

    juce::RangedAudioParameter* bypassParameter = nullptr;
    juce::RangedAudioParameter* filterButtonParameter = nullptr;
    juce::RangedAudioParameter* wetPolarityParameter = nullptr;
    juce::RangedAudioParameter* channelModeParameter = nullptr;
    juce::RangedAudioParameter* limiterParameter = nullptr;
    juce::AudioParameterChoice* limiterChoiceParameter = nullptr;
    bool lastBypass = false, lastFilterPost = false, lastPolarityFlipped = false, lastChannelModeDual = false;
    int lastLimiterIndex = -1;

    VelkasKirvaAudioProcessor& audioProcessor;
    PhatLookAndFeel phatLookAndFeel;
    juce::Image backgroundImage;
    PresetStore* presetStore = nullptr;
    std::vector<PresetRecord> presetList;
    bool presetListLoaded = false;
    std::map<juce::String, bool> folderExpanded;
    std::atomic<bool> presetDisplayPending { false };
    std::atomic<bool> slotNamesPending { false };
    int lastInputChannels = -1, lastOutputChannels = -1;
    std::vector<std::unique_ptr<TarvDialog::EmbeddedDialogHost>> dialogHosts;
    juce::Component::SafePointer<juce::Component> currentDialogHost;
    std::atomic<int> openDialogCount { 0 };
    juce::Image ledImage, toggleImage, switchImage;

    // Widgets and the members declared among them.
    juce::ImageComponent ledImageComponent;
    InteractiveSlider driveKnob, levelKnob;
    bool meterHostPlaying = true;
    IOVerticalSlider inputFader { "IN" }, outputFader { "OUT" };
    SimpleVUMeter inputMeter, outputMeter;
    ToggleImageButton modeSwitch { "kirvaSwitch" }, bypassSwitch { "bypassOn" };
    BarButton presetNameButton { "Default", juce::Font (makeRegularFont (17.0f)) };
    BarButton prevPresetButton { "<", juce::Font (makeRegularFont (18.0f)) };
    BarButton nextPresetButton { ">", juce::Font (makeRegularFont (18.0f)) };
    BarButton slotAButton { "A", juce::Font (makeRegularFont (18.0f)) };
    BarButton slotBButton { "B", juce::Font (makeRegularFont (18.0f)) };
    BarButton advancedButton { "+", juce::Font (makeRegularFont (23.0f)) };
    BarButton channelModeButton { "STEREO", juce::Font (makeRegularFont (15.0f)) };
    BarButton limiterModeButton { "SAFE", juce::Font (makeRegularFont (15.0f)) };
    BarButton polarityButton { "PH 0", juce::Font (makeRegularFont (15.0f)) };
    MsDelayForPhaseControl phaseDelayBox;
    BarButton filterPlacementButton { "FILTERS: POST", juce::Font (makeRegularFont (15.0f)) };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    std::unique_ptr<SliderAttachment> driveAttachment, levelAttachment, inputGainAttachment, outputGainAttachment,
                                      hpfAttachment, lpfAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> switchAttachment, bypassAttachment, polarityAttachment, filterAttachment,
                                      channelModeAttachment;

    juce::Component::SafePointer<juce::Component> presetCallout, stateCallout;
    juce::uint32 presetCalloutReopenTime = 0;
    std::unique_ptr<InfoKeyListener> infoKeyListener;
    std::shared_ptr<TransparentCalloutLookAndFeel> calloutLookAndFeel;
    std::unique_ptr<TarvioHitboxLNF> hitboxLookAndFeel;
    std::unique_ptr<TarvioPanelOutsideClickListener> outsideClickListener;
    bool shuttingDown = false;

    InfoPanel tarvioPanel;
    TarvioPanelToggleHitboxButton panelToggleHitbox;
    InfoPanel advancedPanel;
    BarButton manualButton { "MANUAL", juce::Font (makeRegularFont (15.0f)) };
    BarButton websiteButton { "WEBSITE", juce::Font (makeRegularFont (15.0f)) };
    BarButton shortcutsButton { "SHORTCUTS", juce::Font (makeRegularFont (15.0f)) };
    InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    juce::Label hpfNameLabel, hpfValueLabel, mixNameLabel, mixValueLabel, lpfNameLabel, lpfValueLabel;
    std::unique_ptr<SmallKnobLabelController> hpfLabelController, mixLabelController, lpfLabelController;
    EphemeralOverlay bypassOverlay, presetFlashOverlay, buttonFlashOverlay;
    bool bypassOverlayShown = false;
    juce::Label versionLabel;
    juce::ComponentAnimator panelAnimator;

    /** The background picture at the display's resolution, made on first paint. */
    juce::Image scaledBackground;

    //==============================================================================
    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 528;
    static constexpr int refreshIntervalMs = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkasKirvaAudioProcessorEditor)
};
