// The commands the main frame carries out itself: opening, rotating,
// clipboard, dropped files, web pages, the plug-in folder, the selection's
// ratio lock and the bars shown.
#include "app/AboutDlg.h"
#include "app/DibClipboard.h"
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/PluginGlue.h"
#include "app/ShellOpen.h"
#include "app/SourceView.h"
#include "app/WebPages.h"
#include "image/ReadPicture.h"
#include "image/RotateDib.h"
#include "platform/Paths.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogSize.h"
#include "ui/FileFilters.h"
#include "ui/FileListJapanese.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <cstdio>

#include <sys/stat.h>

namespace {
// The undo prompt's name of a turn: the toolbar's word for it.
const char* TurnStepName(int code) {
    switch (code) {
    case ROTATE_CW90:
        return "右回転";
    case ROTATE_CCW90:
        return "左回転";
    case FLIP_TOP_BOTTOM:
        return "水平反転";
    default:
        return "垂直反転";
    }
}

// Without a browser or file manager the desktop opens nothing; the user gets a
// note instead of silence.
void OpenOrNote(QStatusBar* bar, const std::string& target) {
    const QPointer<QStatusBar> pane(bar);
    auto note = [pane, target] {
        if (pane)
            pane->showMessage(QStringLiteral("開けませんでした: ") +
                              QString::fromStdString(target));
    };
    if (!ShellOpen(target, note)) note();
}
} // namespace

void CMainFrame::OnFileOpen() {
    QFileDialog dialog(this, QStringLiteral("画像ファイルの読み込み"),
                       QString::fromStdString(m_strLoadPath));
    // Qt's own dialog, which can show each type's description as written.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const std::string& f : NameFiltersFromText(OpenFilterText(PluginFilterText())))
        filters << QString::fromStdString(f);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(0));
    ListFilesInJapanese(&dialog);
    FitFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string path = dialog.selectedFiles().first().toStdString();
    OpenPictureInBackground(path);
    m_strLoadPath = GetFolderPart(path);
}

void CMainFrame::OpenDroppedPath(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    OpenPictureInBackground(path);
}

void CMainFrame::OpenStartFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    const std::string full = info.absoluteFilePath().toStdString();
    const QString name = QString::fromStdString(path);
    auto cannotRead = [this, name] {
        statusBar()->showMessage(QStringLiteral("開けませんでした: ") + name);
        std::fprintf(stderr, "qmaru: cannot read the picture %s\n", qPrintable(name));
    };
    if (info.isDir()) {
        cannotRead();
        return;
    }
    statusBar()->showMessage(QStringLiteral("読み込み中… ") + name);
    auto read = [full, options = m_readOptions](HDIB) {
        return ReadPictureFile(full.c_str(), options);
    };
    ReplaceSourceInBackground(read, nullptr, [this, full, cannotRead](bool shown) {
        if (!shown) {
            cannotRead();
            return;
        }
        m_strLoadPath = GetFolderPart(full);
        AddRecentFile(full);
        m_strPictureFile = full; // the mail's attachment is named after it
    });
}

void CMainFrame::RotateSource(int code) {
    HDIB source = m_pView->SourcePicture();
    // With a picture still being read, the turn waits for it and turns it.
    if (!source && !m_pPictures->IsBusy()) return;
    std::shared_ptr<EditStep> step = m_history->Push(TurnStepName(code), code);
    auto turn = [code, step, history = m_history.get()](HDIB picture) {
        HDIB turned = picture ? RotateDib(code, picture) : nullptr;
        if (!turned) history->Forget(step);
        return turned;
    };
    auto show = [this, step](HDIB turned, const QImage& display) {
        // The view frees the old picture, lays out, selects all and rebuilds.
        if (turned) ShowStepPicture(step, turned, display, nullptr);
        UpdateCommandUI();
    };
    m_pPictures->Start(turn, show, source, CPictureWorker::Kind::Follows, m_pView->size());
}

void CMainFrame::OnRotateCw() {
    RotateSource(ROTATE_CW90);
}
void CMainFrame::OnRotateCcw() {
    RotateSource(ROTATE_CCW90);
}
void CMainFrame::OnFlipTopBottom() {
    RotateSource(FLIP_TOP_BOTTOM);
}
void CMainFrame::OnMirrorLeftRight() {
    RotateSource(MIRROR_LEFT_RIGHT);
}

void CMainFrame::OnCopyPhoneImage() {
    if (HDIB phone = m_pPanel->PhoneImage()) CopyDibToClipboard(phone, this);
}

void CMainFrame::OnPasteSource() {
    // The clipboard is read here; decoding what it holds is left to the worker.
    ClipboardPicture held = TakeClipboardPicture();
    if (held.IsEmpty()) return;
    ReplaceSourceInBackground([held](HDIB) { return DibFromClipboardPicture(held); }, "ペースト",
                              {}, [held] { return ClipboardPictureSize(held); });
}

void CMainFrame::OnPluginFolder() {
    const std::string& folder = m_pView->PluginFolder();
    if (!FileExists(folder)) ::mkdir(folder.c_str(), 0755);
    OpenOrNote(statusBar(), folder);
}

void CMainFrame::OnWebPlugin() {
    OpenOrNote(statusBar(), WebPage(ID_WEB_PLUGIN));
}

void CMainFrame::OnWebRegist() {
    OpenOrNote(statusBar(), WebPage(ID_WEB_REGIST));
}

void CMainFrame::OnWebUpdate() {
    OpenOrNote(statusBar(), WebPage(ID_WEB_UPDATE));
}

void CMainFrame::OnAppExit() {
    close();
}

void CMainFrame::OnRatioLock() {
    m_pView->SetRatioLock(!m_pView->RatioLock());
}

bool CMainFrame::IsRatioLocked() const {
    return m_pView && m_pView->RatioLock();
}

void CMainFrame::OnViewToolbar() {
    m_pToolBar->setVisible(m_pToolBar->isHidden());
}

bool CMainFrame::IsToolbarShown() const {
    return m_pToolBar && !m_pToolBar->isHidden();
}

void CMainFrame::OnViewStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
}

bool CMainFrame::IsStatusBarShown() const {
    return !statusBar()->isHidden();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}
