/*
 * Holds the table that ties each command number to its texts, key, toolbar image, enabling
 * condition and the CMainFrame member that carries it out, together with the order of the toolbar
 * buttons. FindCommand leads from a number to its row, and kToolbarLayout names commands by number
 * too, so neither depends on where a row stands in the table. Numbers must therefore be unique.
 * The key appears twice in a row, after the tab in menuText for display and in key for the
 * binding, so both have to change together. Some rows, such as ID_RATIO_LOCK, have no handler, so
 * it must be tested before being called.
 */
#include "app/CommandTable.h"

#include "app/MainFrame.h"

// Toolbar images, left to right in the strip: the order of kToolbarLayout.
// Fields left out keep their defaults: no menu text, tip or key, no toolbar
// image, always enabled, not checkable, no handler.
const CommandInfo kCommands[] = {
    {
        .id = ID_FILE_OPEN,
        .menuText = "画像ファイルを開く\tCtrl+O",
        .prompt = "素材となる画像ファイルを開きます",
        .tip = "画像読込",
        .key = "Ctrl+O",
        .image = 1,
        .handler = &CMainFrame::OnFileOpen,
    },
    {
        .id = ID_FILE_SAVE,
        .menuText = "携帯用画像の保存\tCtrl+S",
        .prompt = "携帯用画像ファイルを保存します",
        .tip = "画像保存",
        .key = "Ctrl+S",
        .image = 2,
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnFileSave,
    },
    {
        .id = ID_SIZE_CHECK,
        .menuText = "携帯保存サイズチェック",
        .prompt = "携帯に利用可能かファイルサイズをテストします",
        .tip = "ｻｲｽﾞﾁｪｯｸ",
        .image = 0,
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnSizeCheck,
    },
    {
        .id = ID_WEB_REGIST,
        .menuText = "携帯への転送[WEB]登録",
        .prompt = "作成した壁紙を携帯電話へ転送する為にサイトへ登録します",
        .tip = "携帯電話への転送登録",
        .handler = &CMainFrame::OnWebRegist,
    },
    {
        .id = ID_MAIL_SEND,
        .menuText = "ﾒｰﾙに添付して送信",
        .prompt = "Eﾒｰﾙに添付して携帯へ送る",
        .tip = "ﾒｰﾙ送信",
        .image = 3,
        .handler = &CMainFrame::OnMailImage,
    },
    {
        .id = ID_APP_EXIT,
        .menuText = "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)",
        .prompt = "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示",
        .tip = "終了",
        .handler = &CMainFrame::OnAppExit,
    },
    {
        .id = ID_RATIO_LOCK,
        .menuText = "縦横比の固定(&L)\tCtrl+L",
        .prompt = "領域選択時の四角の縦横の比率を固定します",
        .tip = "縦横比",
        .key = "Ctrl+L",
        .image = 5,
        .checkable = true,
    },
    {
        .id = ID_CUSTOM_SIZE,
        .menuText = "カスタムサイズの設定",
        .prompt = "カスタム画像サイズを設定します。カスタムサイズ設定",
        .handler = &CMainFrame::OnCustomSize,
    },
    {
        .id = ID_ROTATE_CW,
        .menuText = "時計周りに90度\tCtrl+R",
        .prompt = "時計周り(90度)に回転します。",
        .tip = "右回転",
        .key = "Ctrl+R",
        .image = 7,
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnRotateCw,
    },
    {
        .id = ID_ROTATE_CCW,
        .menuText = "反時計周りに90度",
        .prompt = "反時計周り(270度)に回転します。",
        .tip = "左回転",
        .image = 6,
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnRotateCcw,
    },
    {
        .id = ID_FLIP_TOP_BOTTOM,
        .menuText = "水平方向に反転(&H)",
        .prompt = "水平方向に反転します",
        .tip = "水平反転",
        .image = 9,
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnFlipTopBottom,
    },
    {
        .id = ID_MIRROR_LEFT_RIGHT,
        .menuText = "垂直方向に反転(&V)",
        .prompt = "垂直方向に反転します",
        .tip = "垂直反転",
        .image = 8,
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnMirrorLeftRight,
    },
    {
        .id = ID_FILTER,
        .menuText = "明るさ・コントラストの調整",
        .prompt = "明るさ・コントラストの補正をします",
        .tip = "明るさ",
        .image = 10,
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnFilter,
    },
    {
        .id = ID_COPY_PHONE,
        .menuText = "携帯用画像をコピー\tCtrl+C",
        .prompt = "携帯画像をクリップボードへコピーします。",
        .tip = "携帯画像をコピー",
        .key = "Ctrl+C",
        .enable = CommandEnable::PhoneImage,
        .handler = &CMainFrame::OnCopyPhoneImage,
    },
    {
        .id = ID_PASTE_SOURCE,
        .menuText = "元画像としてペースト\tCtrl+V",
        .prompt = "クリップボードの内容を元画像としてペースト",
        .tip = "元画像としてペースト",
        .key = "Ctrl+V",
        .handler = &CMainFrame::OnPasteSource,
    },
    {
        .id = ID_WEB_PLUGIN,
        .menuText = "Susieプラグイン取得",
        .prompt = "Susieﾌﾟﾗｸﾞｲﾝを取得します。",
        .tip = "プラグインを取得",
        .handler = &CMainFrame::OnWebPlugin,
    },
    {
        .id = ID_PLUGIN_FOLDER,
        .menuText = "プラグインフォルダを開く",
        .prompt = "Susieﾌﾟﾗｸﾞｲﾝを追加するためのﾌｫﾙﾀﾞを開きます。",
        .tip = "プラグインフォルダOPEN",
        .handler = &CMainFrame::OnPluginFolder,
    },
    {
        .id = ID_HQ_REDUCE,
        .menuText = "高画質減色",
        .prompt = "libimagequant で見た目に近いパレットを選んで減色します",
        .tip = "高画質減色",
        .checkable = true,
    },
    {
        .id = ID_FIT_SIZE,
        .menuText = "容量に合わせる",
        .prompt = "機種の容量制限に収まる最良の画像を選びます",
        .tip = "容量に合わせる",
        .checkable = true,
    },
    {
        .id = ID_HQ_RESAMPLE,
        .menuText = "高画質縮小",
        .prompt = "縮小で各画素の範囲を平均し、細かい模様のちらつきを抑えます",
        .tip = "高画質縮小",
        .checkable = true,
        .handler = &CMainFrame::OnHqResample,
    },
    {
        .id = ID_RECORDED_LOOK,
        .menuText = "撮影時の向きと色を使う",
        .prompt = "次に開く画像から、記録された向きに起こし、色ﾌﾟﾛﾌｧｲﾙの色で読み込みます",
        .tip = "撮影時の向きと色を使う",
        .checkable = true,
        .handler = &CMainFrame::OnRecordedLook,
    },
    {
        .id = ID_ZOOM_VIEW,
        .menuText = "拡大表示",
        .prompt = "携帯用画像を画素のまま拡大し、減色前の画像と並べて別の窓に表示します",
        .tip = "拡大表示",
        .checkable = true,
        .handler = &CMainFrame::OnZoomView,
    },
    {
        .id = ID_VIEW_TOOLBAR,
        .menuText = "ﾂｰﾙ ﾊﾞｰ(&T)",
        .prompt = "ﾂｰﾙ ﾊﾞｰの 表示/非表示",
        .tip = "ﾂｰﾙ ﾊﾞｰの表示切り替え",
        .checkable = true,
        .handler = &CMainFrame::OnViewToolbar,
    },
    {
        .id = ID_VIEW_STATUS_BAR,
        .menuText = "ｽﾃｰﾀｽ ﾊﾞｰ(&S)",
        .prompt = "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示",
        .tip = "ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え",
        .checkable = true,
        .handler = &CMainFrame::OnViewStatusBar,
    },
    {
        .id = ID_WEB_UPDATE,
        .menuText = "最新版ｱｯﾌﾟﾃﾞｰﾄ情報(&U)",
        .prompt = "Webサイトで最新版のｱｯﾌﾟﾃﾞｰﾄ情報をﾁｪｯｸします。",
        .tip = "ｱｯﾌﾟﾃﾞｰﾄ情報",
        .handler = &CMainFrame::OnWebUpdate,
    },
    {
        .id = ID_APP_ABOUT,
        .menuText = "ﾊﾞｰｼﾞｮﾝ情報(&A)...",
        .prompt = "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示",
        .tip = "ﾊﾞｰｼﾞｮﾝ情報",
        .handler = &CMainFrame::OnAppAbout,
    },
    {
        .id = ID_CAPTURE,
        .prompt = "現在のフレーム内の表示内容を取り込みます",
        .tip = "取り込み",
        .image = 4,
        .handler = &CMainFrame::OnCapture,
    },
};
// The header declares kCommands without a size, so other source files cannot apply sizeof or a
// range-based for to it and need this count. It is computed from the array and follows by itself
// when a row is added or removed.
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

// Searches the rows from the top and returns the first whose id matches, so a second row with the
// same number would never be found. The result points into kCommands itself, stays valid for the
// whole run and must not be freed.
const CommandInfo* FindCommand(int id) {
    // The loop variable has to be a reference: with a copy, the address returned would be that of
    // a local that is gone after the return.
    for (const CommandInfo& c : kCommands)
        if (c.id == id) return &c;
    // A number without a row ends here, so callers have to check the result before using it. No
    // row is written for kCommandSeparator, so code that walks kToolbarLayout has to deal with
    // separators before it looks for a command.
    return nullptr;
}

// Separators take up an entry here but no image number. ID_CAPTURE has image 4, a separator
// follows, and ID_RATIO_LOCK goes on with 5; the run starts at 0 with ID_SIZE_CHECK and ends at 10
// with ID_FILTER. A button with an image put in the middle therefore shifts the image number of
// each one after it, in the strip and in the rows above. ID_ROTATE_CCW comes before ID_ROTATE_CW
// here, with images 6 and 7, although their rows stand the other way round.
const int kToolbarLayout[] = {
    ID_SIZE_CHECK, kCommandSeparator,    ID_FILE_OPEN,       ID_FILE_SAVE,      ID_MAIL_SEND,
    ID_CAPTURE,    kCommandSeparator,    ID_RATIO_LOCK,      kCommandSeparator, ID_ROTATE_CCW,
    ID_ROTATE_CW,  ID_MIRROR_LEFT_RIGHT, ID_FLIP_TOP_BOTTOM, kCommandSeparator, ID_FILTER};
// Counts entries, not buttons: the 11 buttons and 4 separators make 15. Use it as the bound when
// walking the layout, since the array has no end marker.
const int kToolbarLayoutCount = int(sizeof kToolbarLayout / sizeof kToolbarLayout[0]);
