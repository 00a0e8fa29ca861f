/*
 * Routes every page open through one replaceable launcher. Only http and https addresses pass;
 * then the installed launcher runs, or the default browser when none is set. ScopedWebPageLauncher
 * swaps a launcher in and puts the previous one back when destroyed, so nested scopes unwind in
 * reverse order.
 */
#include "WebPageOpener.h"

namespace kirva
{
namespace
{
    // A function-local static that stays empty until a scope installs a launcher; empty means the
    // default browser.
    WebPageLauncher& currentLauncher()
    {
        static WebPageLauncher launcher;
        return launcher;
    }

    bool isWebAddress (const juce::URL& page)
    {
        const auto scheme = page.getScheme();
        return scheme.equalsIgnoreCase ("https") || scheme.equalsIgnoreCase ("http");
    }
}

bool openWebPage (const juce::URL& page)
{
    if (! isWebAddress (page))
        return false;

    if (auto& launcher = currentLauncher())
    {
        const auto launcherCopy = launcher;   // the launcher may replace itself while it runs
        return launcherCopy (page);
    }

    return page.launchInDefaultBrowser();
}

ScopedWebPageLauncher::ScopedWebPageLauncher (WebPageLauncher launcher)
    : previous (std::exchange (currentLauncher(), std::move (launcher)))
{
}

ScopedWebPageLauncher::~ScopedWebPageLauncher()
{
    currentLauncher() = std::move (previous);
}
} // namespace kirva
