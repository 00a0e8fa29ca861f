#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace TarvDialog
{
class EmbeddedDialogHost;

//==============================================================================
/**
    What the dialog layer needs of the window that shows its dialogs.

    The editor derives from this (next to its component base) and keeps the list of open dialog
    hosts; the layer adds hosts through it and asks it to take finished hosts away again, so the
    kit never has to know the editor's class.

    Everything here is called on the message thread.
*/
class DialogHostOwner
{
public:
    virtual ~DialogHostOwner() = default;

    /** The component whose whole area a dialog host covers (the editor itself). */
    virtual juce::Component& getDialogParentComponent() = 0;

    /** The open dialog hosts, oldest first; the last one is the current dialog. */
    virtual std::vector<std::unique_ptr<EmbeddedDialogHost>>& getDialogHosts() = 0;

    /** Points the owner's current-dialog reference at a host (or at nothing). */
    virtual void setCurrentDialogHost (juce::Component* host) = 0;

    /** The number of open dialog hosts, kept with atomic operations. */
    virtual std::atomic<int>& getOpenDialogCount() = 0;

    /** Closes the preset pop-up if it is open (a dialog never shows over it). */
    virtual void closePresetCallout() = 0;

    /** Restores the stacking order of the owner's overlays, call-outs and current dialog. */
    virtual void updateZOrder() = 0;

    /** Takes one finished host out of the list and deletes it; unknown hosts are ignored. */
    virtual void removeDialogHost (juce::Component* host) = 0;
};
} // namespace TarvDialog
