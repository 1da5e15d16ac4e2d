#pragma once

#include <array>

/** One hover-help row of the editor: the child's component identifier (its member name) and
    the explanation in both languages, as NUL-terminated UTF-8. */
struct EditorHelpRow
{
    const char* componentId;
    const char* english;
    const char* japanese;
};

/** The editor's hover-help rows, in the order the editor searches them. The loudness panel's
    own entries follow these (LoudnessPanel::getHelpEntries). */
extern const std::array<EditorHelpRow, 22> editorHelpTable;
