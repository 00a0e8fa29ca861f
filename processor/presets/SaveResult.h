#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The outcome of saving a preset: a code and the store's message for it.

    Codes: 0 saved (empty message), 1 invalid name, 2 the folder could not be created, 3 no write
    access, 4 the temporary file could not be opened, 5 writing the temporary file failed,
    6 replacing the target failed, 7 the state could not be serialised. The editor shows texts
    of its own for each code; the messages are carried for completeness.
*/
struct SaveResult
{
    enum Code
    {
        saved = 0,
        invalidName = 1,
        folderFailed = 2,
        writeAccessDenied = 3,
        temporaryFileFailed = 4,
        writeFailed = 5,
        commitFailed = 6,
        serialiseFailed = 7
    };

    int code = saved;
    juce::String message;

    bool wasSaved() const noexcept     { return code == saved; }

    static SaveResult ok()                                          { return {}; }
    static SaveResult failure (Code c, const juce::String& text)    { return { (int) c, text }; }
};
