// The numbers of the main frame's commands. The command table (app/) and the
// windows that show a command themselves, like the capture frame's button,
// refer to them by these names.
#pragma once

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
    ID_RECORDED_LOOK = 32803,
    ID_ZOOM_VIEW = 32804,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
};

// Stands for a separator in a menu or toolbar layout.
constexpr int kCommandSeparator = 0;
