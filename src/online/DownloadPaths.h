#pragma once

#include <juce_core/juce_core.h>

/** A path written with Windows separators, as the service and old scenes give some: every "\"
    becomes "/", and a leading drive "C:/" becomes "/". Paths without a backslash are returned
    unchanged. Pure; any thread. */
juce::String cleanFilePath (juce::String path);

/** A decoded sub-path from a server joined under the downloads folder, one component at a time;
    an invalid file when a component is ".." or the result would leave the folder. Pure; any thread. */
juce::File downloadFileAtSubPath (const juce::String& subPath);

/** Where a server address's content lives on disk. A preset download goes to the presets
    folder / product / preset name + ".fx"; every other address mirrors its path under the
    downloads folder ("/5462/" read as "/1/"), and a preview ("_p.mp3") gives way to a
    full-quality file of the same name already there. The address comes from outside, so the
    result always lies inside its folder: a ".." step gives an invalid file, and a path that
    would be absolute is read as relative. Tests only whether files exist; any thread. */
juce::File getLocalFileForDownload (const juce::URL& address);
