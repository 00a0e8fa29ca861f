#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

namespace kirva
{
//==============================================================================
/** The maker's pages that the information panel opens. Fixed addresses: nothing from a host
    state or a preset file ever takes part in them.
*/
inline constexpr const char* manualPageAddress = "https://tarvio.example/kirva/manual";
inline constexpr const char* homePageAddress   = "https://tarvio.example/";

//==============================================================================
/**
    Opens a web page in the user's default browser.

    Every page the editor opens goes through openWebPage, so that tests can put a recorder in
    place of the browser (ScopedWebPageLauncher) and no test ever starts one. Message thread.
*/
using WebPageLauncher = std::function<bool (const juce::URL&)>;

/** Opens the page with the launcher in place (the default browser unless a test replaced it).
    Only http and https addresses are opened; returns whether the launcher reported success.
*/
bool openWebPage (const juce::URL& page);

/** Puts a launcher in place of the default browser for its lifetime, then restores the previous one. */
class ScopedWebPageLauncher
{
public:
    explicit ScopedWebPageLauncher (WebPageLauncher launcher);
    ~ScopedWebPageLauncher();

private:
    WebPageLauncher previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedWebPageLauncher)
};
} // namespace kirva
