#pragma once

#include "sessions/SessionRestoreData.h"

namespace vantile::test {

// A saved pane with every member set: coloured and blank lines, a prompt, a
// non-ASCII folder, a title, a cursor style and an alternate screen.
inline SessionRestoreData sampleRestoreData()
{
    SessionRestoreData data;
    data.rawLines = {"\x1b[32mgreen\x1b[0m", "plain", ""};
    data.rawCurrentLine = "user$ ";
    data.currentWorkingDirectory = "/tmp/caf\xC3\xA9";
    data.terminalTitle = "vim notes.md";
    data.cursorStyle = 5;
    data.altRawLines = {"alt one", "alt two"};
    data.altRawCurrentLine = "~";
    return data;
}

} // namespace vantile::test
