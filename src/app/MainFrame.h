// The single top-level window: source view in the middle, toolbar, status bar,
// and the output panel in a dock at the right. Every command goes to the
// frame's handler its row names (CommandTable.h).
#pragma once

#include "app/EditHistory.h"
#include "app/PictureLeases.h"
#include "app/PictureWorker.h"
#include "app/RecentFiles.h"
#include "app/dialogs/FilterViewAccess.h"
#include "image/DibPtr.h"
#include "image/ReadOptions.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class COutputPanel;
class CPhoneImageBuilder;
class CPortalCapture;
class CScreenCapture;
class CSourceView;
struct PhoneImageOutcome;
class CZoomWindow;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    CMainFrame();
    ~CMainFrame() override;

    CSourceView* View() const { return m_pView; }
    CZoomWindow* ZoomWindow() const { return m_pZoom; }
    COutputPanel* Panel() const { return m_pPanel; }
    CPhoneImageBuilder* Builder() const { return m_pBuilder; }
    CPictureWorker* PictureWorker() const { return m_pPictures; }
    QAction* Action(int id) const;
    CEditHistory* History() const { return m_history.get(); }
    // The file the picture on screen was opened from; empty for a paste.
    const std::string& PictureFile() const { return m_strPictureFile; }
    CRecentFiles& RecentFiles() { return m_recent; }

    // Has the phone image rebuilt, off the window's thread, from the view's
    // picture and selection with the panel's settings.
    void RequestRebuild();
    // Reads a picture file off the window's thread with a busy cursor; the
    // newest open wins. A picture that cannot be read leaves the current one
    // in place and says why in a message box; one whose file broke off says
    // so in the status bar.
    void OpenPictureInBackground(const std::string& path);
    // Makes the view's next picture off the window's thread (an open, a
    // paste, a capture); it replaces whatever was asked for before. `make`
    // ignores its input. Null from it leaves the current picture in place
    // (with the turns asked for before it done). With a `stepName` the
    // replaced picture is kept for undo. `after`, when given, is told on the
    // window's thread whether the new picture was shown. `newSize`, when
    // given, tells on the worker the size `make` will make from what it
    // reads (a file's header), so that the history makes room for the new
    // picture before it is decoded; without it the picture replaced stands in.
    void ReplaceSourceInBackground(CPictureWorker::Make make, const char* stepName = nullptr,
                                   std::function<void(bool shown)> after = {},
                                   std::function<QSize()> newSize = {});
    // Opens a file of the recent list; one that is gone leaves the list with
    // a note in the status bar.
    void OpenRecentFile(const std::string& path);
    // Waits for running opens, turns and rebuilds and shows their results, so
    // that what a command uses is what the screen shows.
    void FinishWork();
    // True while an open, a turn or a rebuild is under way.
    bool IsWorking() const;
    // What the brightness/contrast dialog is given of the view: it filters
    // off the window's thread.
    FilterViewAccess FilterAccess();

    // Runs the handler the command's row names, once the work it waits for
    // has arrived. Returns whether it ran (false for an unknown or disabled
    // command).
    bool OnCmdMsg(int id);
    // Whether a command is available now.
    bool IsCommandEnabled(int id) const;
    // Whether a command's item shows its check mark now.
    bool IsCommandChecked(int id) const;
    // Brings every action's enabled and checked state up to date.
    void UpdateCommandUI();

    // Whether pictures opened from now on are read upright and in sRGB.
    ReadOptions PictureReadOptions() const { return m_readOptions; }
    const std::string& LoadPath() const { return m_strLoadPath; }
    const std::string& SavePath() const { return m_strSavePath; }
    void SetSavePath(const std::string& folder) { m_strSavePath = folder; }

    // Turns, flips or mirrors the source picture (codes of RotateDib).
    void RotateSource(int code);
    // Opens a dropped path: a folder, or a path that cannot be read, is ignored.
    void OpenDroppedPath(const std::string& path);
    // Opens the picture named on the command line, as the open command does
    // (relative to the current folder), on the picture worker: the window is
    // there and answers while it is read. One that cannot be read leaves the
    // view empty, a note in the status bar and "qmaru: cannot read the
    // picture PATH" on standard error.
    void OpenStartFile(const std::string& path);

    // Command handlers; the command table names them.
    void OnFileOpen();
    void OnFileSave();
    void OnSizeCheck();
    void OnMailImage();
    void OnAppExit();
    void OnCustomSize();
    void OnRotateCw();
    void OnRotateCcw();
    void OnFlipTopBottom();
    void OnMirrorLeftRight();
    void OnFilter();
    void OnCopyPhoneImage();
    void OnPasteSource();
    void OnWebPlugin();
    void OnWebRegist();
    void OnWebUpdate();
    void OnPluginFolder();
    void OnViewToolbar();
    void OnViewStatusBar();
    void OnAppAbout();
    void OnCapture();
    void OnHqResample();
    void OnRecordedLook();
    void OnZoomView();
    void OnEditUndo();
    void OnEditRedo();
    void OnRatioLock();
    void OnHqReduce();
    void OnFitSize();
    // Check marks; the command table names them.
    bool IsRatioLocked() const;
    bool IsHqReduceOn() const;
    bool IsFitSizeOn() const;
    bool IsHqResampleOn() const;
    bool IsRecordedLookOn() const;
    bool IsZoomViewWanted() const;
    bool IsToolbarShown() const;
    bool IsStatusBarShown() const;
    // WM_CAPTURE_DONE from the capture frame.
    void OnCaptureDone();
    // Capture through the desktop portal, used instead of the capture frame
    // in a Wayland session; made on first use.
    CPortalCapture* PortalCapture();

  signals:
    // A new phone image is on screen: the phone image (owned by the panel)
    // and the 24-bit picture it was reduced from (owned by the frame). Both
    // stay valid until the next phoneImageShown or the frame's end.
    void phoneImageShown(HDIB phoneImage, HDIB fullColour);

  protected:
    bool event(QEvent* e) override;
    // However the window is closed: the capture frame goes with it (it would
    // keep the application running) and the settings are written at once.
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateDockBar();
    // Where the user left the window last time; at first start 860 x 740
    // (wider where the toolbar needs it), or less where the screen's free
    // area is smaller, in its middle.
    void PlaceOnScreen();
    // Closes an open capture frame before the frame goes away.
    void CloseCaptureFrame();
    // Makes a captured region the source picture, as the capture frame's does.
    void TakeCapture(const QImage& capture);
    // The frame's three settings and the panel's four.
    void WriteSettings() const;
    void ShowOutcome(const std::shared_ptr<PhoneImageOutcome>& outcome);
    // A lasting note in the status bar's message pane; empty gives "ﾚﾃﾞｨ".
    void SetPictureNote(const QString& note);
    // Undo and redo (MainFrameHistory.cpp).
    void CreateHistory();
    // Runs an undo (redo) of `step` on the picture worker, after the steps
    // asked for before it.
    void StartHistoryJob(const std::shared_ptr<EditStep>& step, bool undo);
    // Puts a picture a step made on screen: the step keeps the selection it
    // replaces; `restore` is the one the picture had, when it had one.
    void ShowStepPicture(const std::shared_ptr<EditStep>& step, HDIB picture, const QImage& display,
                         const StoredSelection* restore);
    // Keeps the unfiltered picture after the brightness/contrast dialog's OK.
    void KeepFilterStep(HDIB unfiltered);
    // The undo and redo prompts and tips name the step they take.
    void UpdateHistoryPrompts();
    // The recent list (MainFrameRecent.cpp).
    void CreateRecentMenu(QMenu* file, QAction* before);
    void FillRecentMenu();
    void AddRecentFile(const std::string& path);

    QDockWidget* m_pDockBar = nullptr;
    COutputPanel* m_pPanel = nullptr;
    std::string m_strLoadPath;
    ReadOptions m_readOptions; // "撮影時の向きと色を使う"
    std::string m_strSavePath;
    // The open picture's file and where its phone image was last saved: the
    // name a mail attaches it under. "" for a pasted or captured picture.
    std::string m_strPictureFile;
    std::string m_strSavedFile;
    QLabel* m_pMessagePane = nullptr;
    QToolBar* m_pToolBar = nullptr;
    CSourceView* m_pView = nullptr;
    // "拡大表示": a pane in a dock beside the handset, destroyed with the frame.
    CZoomWindow* m_pZoom = nullptr;
    std::map<int, QAction*> m_actions;

    QPointer<CScreenCapture> m_pCapture; // the capture frame this window opened
    CPortalCapture* m_pPortal = nullptr; // a child; null until the first portal capture
    // Source pictures the workers may still read; outlives both workers.
    CPictureLeases m_leases;
    // The steps to undo and redo; pictures it lets go of are retired to the
    // leases, so it goes before them.
    std::unique_ptr<CEditHistory> m_history;
    CRecentFiles m_recent;
    QMenu* m_pRecentMenu = nullptr;
    CPhoneImageBuilder* m_pBuilder = nullptr;
    CPictureWorker* m_pPictures = nullptr; // opens, pastes, captures, turns and filters
    // While the brightness/contrast dialog is open a finished screen capture
    // is dropped: a new source picture would free the pictures the dialog is
    // still filtering from and showing.
    bool m_filterDialogOpen = false;
    DibPtr m_fullColour; // the base image of the phone image on screen
};
