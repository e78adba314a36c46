// The single top-level window: source view in the middle, toolbar, status bar,
// and the output panel in a dock at the right. Commands go to the source view
// first, then to the frame's own handlers (CommandTable.h).
#pragma once

#include <QMainWindow>

#include <map>
#include <string>

class COutputPanel;
class CSourceView;
class CZoomWindow;
class QAction;
class QDockWidget;
class QLabel;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    CMainFrame();
    ~CMainFrame() override;

    CSourceView* View() const { return m_pView; }
    CZoomWindow* ZoomWindow() const { return m_pZoom; }
    COutputPanel* Panel() const { return m_pPanel; }
    QAction* Action(int id) const;

    // Routes a command: the source view first, then the frame's own table.
    // Returns whether anyone handled it.
    bool OnCmdMsg(int id);
    // Whether a command is available now, and its check state.
    bool IsCommandEnabled(int id, bool* checked = nullptr) const;
    // Brings every action's enabled and checked state up to date.
    void UpdateCommandUI();

    const std::string& LoadPath() const { return m_strLoadPath; }
    const std::string& SavePath() const { return m_strSavePath; }
    void SetSavePath(const std::string& folder) { m_strSavePath = folder; }

    // Turns, flips or mirrors the source picture (codes of RotateDib).
    void RotateSource(int code);
    // Opens a dropped path: a folder, or a path that cannot be read, is ignored.
    void OpenDroppedPath(const std::string& path);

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
    void OnZoomView();
    // WM_CAPTURE_DONE from the capture frame.
    void OnCaptureDone();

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
    // Closes an open capture frame before the frame goes away.
    void CloseCaptureFrame();
    // The frame's three settings and the panel's four.
    void WriteSettings() const;

    QDockWidget* m_pDockBar = nullptr;
    COutputPanel* m_pPanel = nullptr;
    std::string m_strLoadPath;
    std::string m_strSavePath;
    QLabel* m_pMessagePane = nullptr;
    QToolBar* m_pToolBar = nullptr;
    CSourceView* m_pView = nullptr;
    // "拡大表示": a child tool window, destroyed with the frame.
    CZoomWindow* m_pZoom = nullptr;
    std::map<int, QAction*> m_actions;
};
