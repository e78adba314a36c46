// Every command of the main frame, declared once: the menus, the toolbar, the
// status-bar prompts, the tips, the enabled and checked states and the
// handlers are all taken from here, so they cannot disagree. A feature adds
// its handler (and, for a check mark, the question that answers it) as
// CMainFrame members in a file of its own and names them in its row.
#pragma once

#include "ui/CommandIds.h"

class CMainFrame;

enum class CommandEnable {
    Always,     // available whatever the state
    PhoneImage, // available while the output panel holds a phone image
    UndoStep,   // available while there is a step to undo
    RedoStep,   // available while there is a step to redo
};

// Rows are written with designated initialisers; a field left out keeps the
// default given here.
struct CommandInfo {
    int id = 0;                     // a CommandId
    const char* menuText = nullptr; // with "\t" and the key shown in the menu; null: toolbar only
    const char* prompt = nullptr;   // status-bar prompt while the item is under the pointer
    const char* tip = nullptr;      // tip and toolbar button text; null when there is none
    const char* key =
        nullptr; // the keys actually bound (portable QKeySequence text, "; " between two), or null
    int image = -1; // index into the toolbar strip, -1 for none
    CommandEnable enable = CommandEnable::Always;
    // Save, size check, copy and mail take the image the running work is about
    // to show, never the one it replaces: they wait for that work first.
    bool waitsForWork = false;
    void (CMainFrame::*handler)() = nullptr;
    // Whether the item shows its check mark now; null: the item has none.
    bool (CMainFrame::*checked)() const = nullptr;
};

extern const CommandInfo kCommands[];
extern const int kCommandCount;

// The row of a command number, or null.
const CommandInfo* FindCommand(int id);

// Toolbar 128 from left to right; kCommandSeparator stands for a separator.
extern const int kToolbarLayout[];
extern const int kToolbarLayoutCount;
