#include "ApplicationDataFolder.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shlobj.h>

 #if JUCE_MSVC
  #pragma comment (lib, "shell32.lib")
 #endif
#endif

namespace kirva
{
juce::File getApplicationDataFolder()
{
   #if JUCE_WINDOWS
    WCHAR path[MAX_PATH + 256] {};

    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return juce::File (juce::String (path));

    // An empty base would put the presets beside the host's working folder; the framework's
    // own lookup of the same folder is the better fallback.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}
} // namespace kirva
