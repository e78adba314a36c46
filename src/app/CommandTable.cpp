#include "app/CommandTable.h"

#include "app/MainFrame.h"

namespace {
constexpr CommandEnable A = CommandEnable::Always;
constexpr CommandEnable P = CommandEnable::PhoneImage;
} // namespace

// Toolbar images, left to right in the strip: the order of kToolbarLayout.
const CommandInfo kCommands[] = {
    {57601, "画像ファイルを開く", "素材となる画像ファイルを開きます", "画像読込", nullptr, 1, A,
     false, &CMainFrame::OnFileOpen},
    {57603, "携帯用画像の保存", "携帯用画像ファイルを保存します", "画像保存", nullptr, 2, P, false,
     &CMainFrame::OnFileSave},
    {32779, "携帯保存サイズチェック", "携帯に利用可能かファイルサイズをテストします", "ｻｲｽﾞﾁｪｯｸ",
     nullptr, 0, P, false, &CMainFrame::OnSizeCheck},
    {32785, "携帯への転送[WEB]登録", "作成した壁紙を携帯電話へ転送する為にサイトへ登録します",
     "携帯電話への転送登録", nullptr, -1, A, false, &CMainFrame::OnWebRegist},
    {32792, "ﾒｰﾙに添付して送信", "Eﾒｰﾙに添付して携帯へ送る", "ﾒｰﾙ送信", nullptr, 3, A, false,
     &CMainFrame::OnMailImage},
    {57665, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示", "終了", nullptr, -1, A,
     false, &CMainFrame::OnAppExit},
    {32772, "縦横比の固定(&L)\tCtrl+L", "領域選択時の四角の縦横の比率を固定します", "縦横比",
     "Ctrl+L", 5, A, true, nullptr},
    {32780, "カスタムサイズの設定", "カスタム画像サイズを設定します。カスタムサイズ設定", nullptr,
     nullptr, -1, A, false, &CMainFrame::OnCustomSize},
    {32775, "時計周りに90度\tCtrl+R", "時計周り(90度)に回転します。", "右回転", nullptr, 7, P,
     false, &CMainFrame::OnRotateCw},
    {32776, "反時計周りに90度", "反時計周り(270度)に回転します。", "左回転", nullptr, 6, P, false,
     &CMainFrame::OnRotateCcw},
    {32777, "水平方向に反転(&H)", "水平方向に反転します", "水平反転", nullptr, 9, P, false,
     &CMainFrame::OnFlipTopBottom},
    {32778, "垂直方向に反転(&V)", "垂直方向に反転します", "垂直反転", nullptr, 8, P, false,
     &CMainFrame::OnMirrorLeftRight},
    {32786, "明るさ・コントラストの調整", "明るさ・コントラストの補正をします", "明るさ", nullptr,
     10, P, false, &CMainFrame::OnFilter},
    {32790, "携帯用画像をコピー", "携帯画像をクリップボードへコピーします。", "携帯画像をコピー",
     nullptr, -1, P, false, &CMainFrame::OnCopyPhoneImage},
    {32791, "元画像としてペースト", "クリップボードの内容を元画像としてペースト",
     "元画像としてペースト", nullptr, -1, A, false, &CMainFrame::OnPasteSource},
    {32783, "Susieプラグイン取得", "Susieﾌﾟﾗｸﾞｲﾝを取得します。", "プラグインを取得", nullptr, -1, A,
     false, &CMainFrame::OnWebPlugin},
    {32784, "プラグインフォルダを開く", "Susieﾌﾟﾗｸﾞｲﾝを追加するためのﾌｫﾙﾀﾞを開きます。",
     "プラグインフォルダOPEN", nullptr, -1, A, false, &CMainFrame::OnPluginFolder},
    {32800, "高画質減色", "libimagequant で見た目に近いパレットを選んで減色します", "高画質減色",
     nullptr, -1, A, true, nullptr},
    {32801, "容量に合わせる", "機種の容量制限に収まる最良の画像を選びます", "容量に合わせる",
     nullptr, -1, A, true, nullptr},
    {32802, "高画質縮小", "縮小で各画素の範囲を平均し、細かい模様のちらつきを抑えます",
     "高画質縮小", nullptr, -1, A, true, &CMainFrame::OnHqResample},
    {59392, "ﾂｰﾙ ﾊﾞｰ(&T)", "ﾂｰﾙ ﾊﾞｰの 表示/非表示", "ﾂｰﾙ ﾊﾞｰの表示切り替え", nullptr, -1, A, true,
     &CMainFrame::OnViewToolbar},
    {59393, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示", "ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え", nullptr, -1, A,
     true, &CMainFrame::OnViewStatusBar},
    {32787, "最新版ｱｯﾌﾟﾃﾞｰﾄ情報(&U)", "Webサイトで最新版のｱｯﾌﾟﾃﾞｰﾄ情報をﾁｪｯｸします。",
     "ｱｯﾌﾟﾃﾞｰﾄ情報", nullptr, -1, A, false, &CMainFrame::OnWebUpdate},
    {57664, "ﾊﾞｰｼﾞｮﾝ情報(&A)...", "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示", "ﾊﾞｰｼﾞｮﾝ情報",
     nullptr, -1, A, false, &CMainFrame::OnAppAbout},
    {32788, nullptr, "現在のフレーム内の表示内容を取り込みます", "取り込み", nullptr, 4, A, false,
     &CMainFrame::OnCapture},
};
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

const CommandInfo* FindCommand(int id) {
    for (const CommandInfo& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

const int kToolbarLayout[] = {32779, 0,     57601, 57603, 32792, 32788, 0,    32772,
                              0,     32776, 32775, 32778, 32777, 0,     32786};
const int kToolbarLayoutCount = int(sizeof kToolbarLayout / sizeof kToolbarLayout[0]);
