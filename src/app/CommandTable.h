// Every command of the main frame, declared once: the menus, the toolbar, the
// status-bar prompts, the tips and the enabled rules are all built from here,
// so they cannot disagree. A feature adds its handler as a CMainFrame member
// (in a file of its own) and names it in its row.
#pragma once

class CMainFrame;

enum class CommandEnable {
    Always,     // available whatever the state
    PhoneImage, // available while the output panel holds a phone image
};

struct CommandInfo {
    int id;
    const char* menuText; // with "\t" and the key shown in the menu; null: toolbar only
    const char* prompt;   // status-bar prompt while the item is under the pointer
    const char* tip;      // tip and toolbar button text; null when there is none
    const char* key;      // the key actually bound (portable QKeySequence text), or null
    int image;            // index into the toolbar strip, -1 for none
    CommandEnable enable;
    bool checkable;
    void (CMainFrame::*handler)(); // null: answered before the frame (the source view)
};

extern const CommandInfo kCommands[];
extern const int kCommandCount;

// The row of a command number, or null.
const CommandInfo* FindCommand(int id);

// Toolbar 128 from left to right; 0 stands for a separator.
extern const int kToolbarLayout[];
extern const int kToolbarLayoutCount;

// Command numbers that other code refers to by name.
enum CommandId : int {
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_SIZE_CHECK = 32779,
    ID_WEB_REGIST = 32785,
    ID_MAIL_SEND = 32792,
    ID_APP_EXIT = 57665,
    ID_RATIO_LOCK = 32772,
    ID_CUSTOM_SIZE = 32780,
    ID_ROTATE_CW = 32775,
    ID_ROTATE_CCW = 32776,
    ID_FLIP_TOP_BOTTOM = 32777,
    ID_MIRROR_LEFT_RIGHT = 32778,
    ID_FILTER = 32786,
    ID_COPY_PHONE = 32790,
    ID_PASTE_SOURCE = 32791,
    ID_WEB_PLUGIN = 32783,
    ID_PLUGIN_FOLDER = 32784,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_WEB_UPDATE = 32787,
    ID_APP_ABOUT = 57664,
    ID_CAPTURE = 32788,
    ID_HQ_REDUCE = 32800,
    ID_FIT_SIZE = 32801,
    ID_HQ_RESAMPLE = 32802,
};
