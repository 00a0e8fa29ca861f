#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "HangGuard.h"
#include "HostedPlugin.h"
#include "ProcessMappings.h"
#include "TestMessages.h"
#include "ui/kit/text/FontCompat.h"

// The module's own glyph fallback (JUCE 7 on Linux); JUCE 8 draws the fallback itself.
#if KIRVA_KIT_FONT_FALLBACK

#include <X11/Xlib.h>

#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#if defined (__SANITIZE_ADDRESS__)
 #define KIRVA_TEST_UNDER_ADDRESS_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define KIRVA_TEST_UNDER_ADDRESS_SANITIZER 1
 #endif
#endif

#ifndef KIRVA_TEST_UNDER_ADDRESS_SANITIZER
 #define KIRVA_TEST_UNDER_ADDRESS_SANITIZER 0
#endif

using namespace kirva::test;

namespace
{
    const juce::String japaneseName (juce::CharPointer_UTF8 (u8"日本語のプリセット"));

    /** How many of fontconfig's cache files ("<hash>-le64.cache-8") this process has mapped. */
    int mappedFontconfigCaches()
    {
        return countMappings ([] (const std::string& line)
        {
            return line.find ("fontconfig") != std::string::npos && line.find (".cache-") != std::string::npos;
        });
    }

    /**
        This process's resident memory, in bytes, once the allocator has handed back to the
        system what it keeps free: what stays is memory in use and mapped files.
    */
    long long residentBytes()
    {
        ::malloc_trim (0);

        std::ifstream statm ("/proc/self/statm");
        long long pages = 0, residentPages = 0;
        statm >> pages >> residentPages;
        return residentPages * (long long) ::sysconf (_SC_PAGESIZE);
    }

    /** The plug-in's presets folder in the temporary home the test environment set. */
    juce::File presetsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Tarvio/KIRVA/Presets");
    }

    /** A user preset with a Japanese name (a copy of the factory default, which the module installs). */
    bool writeJapaneseUserPreset()
    {
        const auto target = presetsFolder().getChildFile ("User").getChildFile (japaneseName + ".tarv");

        return target.existsAsFile()
            || (target.getParentDirectory().createDirectory().wasOk()
                 && presetsFolder().getChildFile ("Factory/Default.tarv").copyFileTo (target));
    }

    /** Makes a preset the current one of slot A, through the state the host saves and restores. */
    bool makeCurrent (juce::AudioPluginInstance& plugin, const juce::String& presetKey)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;

        if (component == nullptr)
            return false;

        juce::MemoryBlock componentState;

        if (! componentState.fromBase64Encoding (component->getAllSubText()))
            return false;

        auto state = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());

        if (state == nullptr)
            return false;

        state->setAttribute ("isStateA", "1");
        state->setAttribute ("slotPresetA", presetKey);

        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*state, changed);
        component->deleteAllTextElements();
        component->addTextElement (changed.toBase64Encoding());

        juce::MemoryBlock changedHostState;
        juce::AudioProcessor::copyXmlToBinary (*wrapper, changedHostState);
        plugin.setStateInformation (changedHostState.getData(), (int) changedHostState.getSize());
        return true;
    }

    //==============================================================================
    /** This process's own connection to the X server, to click into the module's window. */
    struct XConnection
    {
        XConnection() : display (XOpenDisplay (nullptr)) {}
        ~XConnection()      { if (display != nullptr) XCloseDisplay (display); }

        /** The innermost viewable window below parent of the given size: the module's editor,
            which the module's copy of the framework made inside the host's window. */
        ::Window innermostWindowOfSize (::Window parent, int width, int height) const
        {
            ::Window root = 0, parentOfParent = 0, found = 0;
            ::Window* children = nullptr;
            unsigned int numChildren = 0;

            if (XQueryTree (display, parent, &root, &parentOfParent, &children, &numChildren) == 0)
                return 0;

            for (unsigned int i = 0; i < numChildren && found == 0; ++i)
            {
                found = innermostWindowOfSize (children[i], width, height);

                XWindowAttributes attributes {};

                if (found == 0 && XGetWindowAttributes (display, children[i], &attributes) != 0
                     && attributes.width == width && attributes.height == height && attributes.map_state == IsViewable)
                    found = children[i];
            }

            if (children != nullptr)
                XFree (children);

            return found;
        }

        /** A left click at a point of a window, delivered to whoever listens on that window. */
        void click (::Window window, int x, int y) const
        {
            for (auto [type, mask] : { std::pair { ButtonPress, ButtonPressMask }, std::pair { ButtonRelease, ButtonReleaseMask } })
            {
                XEvent event {};
                event.xbutton.type = type;
                event.xbutton.display = display;
                event.xbutton.window = window;
                event.xbutton.root = DefaultRootWindow (display);
                event.xbutton.time = CurrentTime;
                event.xbutton.x = x;
                event.xbutton.y = y;
                event.xbutton.button = Button1;
                event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
                event.xbutton.same_screen = True;
                XSendEvent (display, window, True, mask, &event);
            }

            XFlush (display);
        }

        Display* display = nullptr;

        JUCE_DECLARE_NON_COPYABLE (XConnection)
    };

    /** Unloads every module the host loaded: the framework's VST3 hosting keeps a module loaded
        until the host's framework shuts down, as it does here before it starts again. */
    void unloadModules()
    {
        juce::shutdownJuce_GUI();
        juce::initialiseJuce_GUI();
    }
}

//==============================================================================
TEST (FallbackFaces, AreClosedAndNothingIsLostEachTimeTheModuleIsUnloaded)
{
    XConnection x;
    ASSERT_NE (x.display, nullptr);
    ASSERT_EQ (mappedCjkFontFiles(), 0);

    // The editor's size, and the centre of its preset-name button (x 168 to 344, y 15 to 49).
    constexpr int editorWidth = 512, editorHeight = 528;
    const juce::Point<int> presetNameButtonCentre { 256, 32 };

    // After each unload: the process's fontconfig cache mappings and its resident memory.
    constexpr int numCycles = 6;
    std::vector<int> cacheMappings;
    std::vector<long long> resident;

    for (int cycle = 0; cycle < numCycles; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));

        {
            HostedPlugin host;
            auto plugin = host.createInstance();
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (writeJapaneseUserPreset());
            ASSERT_TRUE (makeCurrent (*plugin, "User/" + japaneseName));

            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->setVisible (true);
            editor->addToDesktop (0);

            ::Window moduleWindow = 0;
            ASSERT_TRUE (pumpMessagesUntil ([&]
            {
                auto* peer = editor->getPeer();
                moduleWindow = peer != nullptr ? x.innermostWindowOfSize ((::Window) peer->getNativeHandle(), editorWidth, editorHeight) : 0;
                return moduleWindow != 0;
            }, hangGuardMilliseconds)) << "the module's editor window never appeared";

            pumpMessagesFor (300);

            // The pop-up opens on the current preset's row, drawn through the glyph fallback.
            x.click (moduleWindow, presetNameButtonCentre.x, presetNameButtonCentre.y);
            ASSERT_TRUE (pumpMessagesUntil ([] { return mappedCjkFontFiles() > 0; }, hangGuardMilliseconds))
                << "the pop-up never drew the Japanese name";

            pumpMessagesFor (100);
            editor.reset();
            plugin.reset();
            pumpMessagesFor (100);
        }

        unloadModules();
        EXPECT_EQ (mappedCjkFontFiles(), 0) << "a CJK face stayed open after the module was unloaded";

        cacheMappings.push_back (mappedFontconfigCaches());
        resident.push_back (residentBytes());
        std::cout << "cycle " << cycle + 1 << " of " << numCycles << ": " << cacheMappings.back() << " fontconfig cache mappings, "
                  << juce::String ((double) resident.back() / 1.0e6, 1) << " MB resident" << std::endl;
    }

    // From the second cycle on, a load keeps nothing of the load before it: what the module, or a
    // library it brought in, made once for the process is still there and used again.
    EXPECT_EQ (cacheMappings.back(), cacheMappings[1]) << "fontconfig's caches were mapped again at each load";

   #if ! KIRVA_TEST_UNDER_ADDRESS_SANITIZER     // whose quarantine keeps freed memory resident
    // A load that lost a megabyte would have grown by 4 MB over the four cycles after the second;
    // the allocator's own noise is a small part of that.
    constexpr long long bound = 2'000'000;
    EXPECT_LE (resident.back() - resident[1], bound) << "resident memory grew from the second cycle to the last";
   #endif
}

#endif
