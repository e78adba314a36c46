#include "app/MainFrame.h"

#include "app/CommandTable.h"
#include "app/MenuPrompts.h"
#include "app/OutputPanel.h"
#include "app/PhoneImageBuilder.h"
#include "app/PictureReadMessage.h"
#include "app/RecordedLookSetting.h"
#include "app/SourceView.h"
#include "app/ZoomWindow.h"
#include "capture/CaptureEvent.h"
#include "image/ReadPicture.h"
#include "ui/AppCaption.h"
#include "ui/AppSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <atomic>
#include <utility>

namespace {
const QString kReadingNote = QStringLiteral("読み込み中… ");

// The toolbar strip: 16 x 15 images side by side, magenta where transparent.
QIcon ToolbarIcon(int index) {
    static const QPixmap strip = [] {
        QPixmap pixmap(QStringLiteral(":/qmaru/toolbar.bmp"));
        if (!pixmap.isNull()) pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
        return pixmap;
    }();
    if (index < 0 || strip.isNull() || (index + 1) * 16 > strip.width()) return QIcon();
    return QIcon(strip.copy(index * 16, 0, 16, 15));
}

QLabel* IndicatorPane(const char* id, const char* text) {
    auto* pane = new QLabel(QString::fromUtf8(text));
    pane->setObjectName(QString::fromLatin1(id));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 10);
    // The key states are not known here: the panes keep their place, greyed.
    pane->setEnabled(false);
    return pane;
}
} // namespace

CMainFrame::CMainFrame() {
    setObjectName(QStringLiteral("CMainFrame"));
    // Members in their order: the panel reads its settings, makes its
    // temporary file and has the handset drawing read; the view fixes the
    // plug-in folder.
    m_pDockBar = new QDockWidget(this);
    m_pDockBar->setObjectName(QStringLiteral("1000"));
    m_pPanel = new COutputPanel(m_pDockBar);
    m_pView = new CSourceView;
    m_pBuilder = new CPhoneImageBuilder(&m_leases, this);
    m_pPictures = new CPictureWorker(&m_leases, this);
    CreateHistory();

    const std::string home = QDir::homePath().toStdString() + "/";
    m_strLoadPath = GetProfileString(kSettingSection, "LOAD_PATH", home);
    m_strSavePath = GetProfileString(kSettingSection, "SAVE_PATH", home);
    m_pView->SetRatioLock(GetProfileInt(kSettingSection, "HV_LOCK", 0) != 0);
    m_readOptions = LoadRecordedLookSetting();
    m_pZoom = new CZoomWindow(this);
    connect(this, &CMainFrame::phoneImageShown, m_pZoom, [this](HDIB phone, HDIB fullColour) {
        const PhoneImageResult& shown = m_pPanel->Result();
        m_pZoom->ShowImages(phone, fullColour, shown.png ? nullptr : &shown.encoded);
    });
    connect(m_pZoom, &CZoomWindow::closedByUser, this, [this] { UpdateCommandUI(); });

    setWindowTitle(QStringLiteral("彩替 Ｑ丸"));
    setWindowIcon(QIcon(QStringLiteral(":/qmaru/qmaru.png")));

    // The view sits in a sunken well, as a client edge around it.
    auto* well = new QFrame;
    well->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* wellLayout = new QHBoxLayout(well);
    wellLayout->setContentsMargins(well->frameWidth(), well->frameWidth(), well->frameWidth(),
                                   well->frameWidth());
    wellLayout->addWidget(m_pView);
    setCentralWidget(well);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateDockBar();
    // The view, the panel and the builder know nothing of each other: the
    // view and the panel say what changed, the frame has the rebuild done and
    // hands the result to the panel.
    m_pView->SetPictureRelease([builder = m_pBuilder](HDIB picture) { builder->Retire(picture); });
    connect(m_pView, &CSourceView::rebuildRequested, this, &CMainFrame::RequestRebuild);
    connect(m_pPanel, &COutputPanel::settingsChanged, this, [this](bool resetSelection) {
        m_pView->SetTargetSize(m_pPanel->Settings().targetWidth, m_pPanel->Settings().targetHeight);
        if (resetSelection) {
            m_pView->ResetSelection();
            m_pView->update();
        }
        RequestRebuild();
    });
    connect(m_pBuilder, &CPhoneImageBuilder::resultReady, this, &CMainFrame::ShowOutcome);
    connect(m_pBuilder, &CPhoneImageBuilder::busyChanged, m_pPanel, &COutputPanel::ShowBusy);
    connect(m_pPictures, &CPictureWorker::busyChanged, this, [this](bool busy) {
        if (busy) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            return;
        }
        QGuiApplication::restoreOverrideCursor();
        if (statusBar()->currentMessage().startsWith(kReadingNote)) statusBar()->clearMessage();
    });
    m_pPanel->OnInitDialog();
    connect(m_pPanel, &COutputPanel::phoneImageChanged, this, [this] { UpdateCommandUI(); });
    setAcceptDrops(true);
    setFocusProxy(m_pView);
    PlaceOnScreen();
    UpdateCommandUI();
}

CMainFrame::~CMainFrame() {
    CloseCaptureFrame();
    WriteSettings();
    // The workers end first: nothing reads the view's picture afterwards, and
    // what they made but nobody took is freed here.
    if (m_pPictures->IsBusy()) QGuiApplication::restoreOverrideCursor();
    delete m_pPictures;
    m_pPictures = nullptr;
    delete m_pBuilder;
    m_pBuilder = nullptr;
    m_pView->SetPictureRelease(nullptr);
    delete m_pView;
    m_pView = nullptr;
    delete m_pDockBar;
    m_pDockBar = nullptr;
    m_pPanel = nullptr;
}

void CMainFrame::PlaceOnScreen() {
    const QRect saved(GetProfileInt(kSettingSection, "WINDOW_LEFT", 0),
                      GetProfileInt(kSettingSection, "WINDOW_TOP", 0),
                      GetProfileInt(kSettingSection, "WINDOW_WIDTH", 0),
                      GetProfileInt(kSettingSection, "WINDOW_HEIGHT", 0));
    QScreen* screen = saved.isValid() ? QGuiApplication::screenAt(saved.center()) : nullptr;
    if (screen && screen->availableGeometry().intersects(saved)) {
        setGeometry(saved); // where the user left it, on a screen that is still there
        return;
    }
    // Room for the whole handset drawing above the two-line readout and for
    // every toolbar button (the last ones would otherwise hide behind "»"),
    // as far as the screen's free area (less panels) allows, the frame
    // included.
    QSize size(qMax(860, m_pToolBar->sizeHint().width()), 740);
    screen = this->screen();
    if (!screen) {
        resize(size);
        return;
    }
    const QRect area = screen->availableGeometry();
    constexpr int kTitleAllowance = 40; // title bar and borders, before the window manager says
    size = size.boundedTo(area.size() - QSize(kTitleAllowance / 4, kTitleAllowance));
    setGeometry(QRect(QPoint(area.left() + (area.width() - size.width()) / 2,
                             area.top() + (area.height() - size.height()) / 2),
                      size));
}

void CMainFrame::WriteSettings() const {
    const QRect place = normalGeometry();
    WriteProfileInt(kSettingSection, "WINDOW_LEFT", place.left());
    WriteProfileInt(kSettingSection, "WINDOW_TOP", place.top());
    WriteProfileInt(kSettingSection, "WINDOW_WIDTH", place.width());
    WriteProfileInt(kSettingSection, "WINDOW_HEIGHT", place.height());
    WriteProfileString(kSettingSection, "LOAD_PATH", m_strLoadPath);
    WriteProfileString(kSettingSection, "SAVE_PATH", m_strSavePath);
    WriteProfileInt(kSettingSection, "HV_LOCK", m_pView->RatioLock() ? 1 : 0);
    m_pPanel->WriteSettings();
    m_pZoom->WriteSettings();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    QMainWindow::closeEvent(e);
    if (!e->isAccepted()) return;
    CloseCaptureFrame();
    WriteSettings();
    // Any other window left open must not keep the process alive.
    QCoreApplication::quit();
}

QAction* CMainFrame::Action(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions() {
    for (int i = 0; i < kCommandCount; ++i) {
        const CommandInfo& c = kCommands[i];
        const QString tip = QString::fromUtf8(c.tip ? c.tip : "");
        auto* action = new QAction(QString::fromUtf8(c.menuText ? c.menuText : c.tip), this);
        action->setObjectName(QString::number(c.id));
        action->setStatusTip(QString::fromUtf8(c.prompt));
        action->setToolTip(tip);
        action->setIconText(tip);
        action->setCheckable(c.checked != nullptr);
        if (c.key) action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(c.key)));
        if (c.image >= 0) action->setIcon(ToolbarIcon(c.image));
        action->setIconVisibleInMenu(false);
        const int id = c.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
        addAction(action); // shortcuts work while the toolbar or menus are hidden
        m_actions[c.id] = action;
    }
}

void CMainFrame::CreateMenus() {
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == kCommandSeparator)
                menu->addSeparator();
            else
                menu->addAction(Action(id));
        }
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    add(file, {ID_FILE_OPEN, ID_FILE_SAVE, kCommandSeparator, ID_SIZE_CHECK, ID_WEB_REGIST,
               ID_MAIL_SEND, kCommandSeparator, ID_APP_EXIT});
    CreateRecentMenu(file, Action(ID_APP_EXIT));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    add(edit, {ID_EDIT_UNDO, ID_EDIT_REDO, kCommandSeparator, ID_RATIO_LOCK, ID_CUSTOM_SIZE,
               kCommandSeparator});
    QMenu* rotate = edit->addMenu(QStringLiteral("画像の回転(&R)"));
    add(rotate,
        {ID_ROTATE_CW, ID_ROTATE_CCW, kCommandSeparator, ID_FLIP_TOP_BOTTOM, ID_MIRROR_LEFT_RIGHT});
    add(edit, {ID_FILTER, kCommandSeparator, ID_COPY_PHONE, ID_PASTE_SOURCE});
    QMenu* extend = menuBar()->addMenu(QStringLiteral("機能拡張"));
    add(extend, {ID_WEB_PLUGIN, ID_PLUGIN_FOLDER, ID_HQ_REDUCE, ID_FIT_SIZE, ID_HQ_RESAMPLE,
                 ID_RECORDED_LOOK, ID_ZOOM_VIEW});
    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    add(view, {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR});
    QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    add(help, {ID_WEB_UPDATE, ID_APP_ABOUT});
    auto* prompts = new CMenuPrompts(statusBar(), this);
    for (QMenu* menu : {file, m_pRecentMenu, edit, rotate, extend, view, help}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
        prompts->Watch(menu);
    }
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QString::number(ID_VIEW_TOOLBAR));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_pToolBar->setIconSize(QSize(16, 15));
    m_pToolBar->toggleViewAction()->setVisible(false);
    for (int i = 0; i < kToolbarLayoutCount; ++i) {
        const int id = kToolbarLayout[i];
        if (id == kCommandSeparator) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        m_pToolBar->addAction(action);
        if (QWidget* button = m_pToolBar->widgetForAction(action))
            button->setObjectName(QString::number(id));
    }
    // Every button as wide as the widest label, as on a classic toolbar.
    QList<QWidget*> buttons;
    int widest = 0;
    for (int i = 0; i < kToolbarLayoutCount; ++i)
        if (QWidget* button = kToolbarLayout[i]
                                  ? m_pToolBar->widgetForAction(Action(kToolbarLayout[i]))
                                  : nullptr) {
            buttons.append(button);
            widest = qMax(widest, button->sizeHint().width());
        }
    for (QWidget* button : buttons)
        button->setMinimumWidth(widest);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(ID_VIEW_STATUS_BAR));
    m_pMessagePane = new QLabel(QStringLiteral("ﾚﾃﾞｨ"));
    m_pMessagePane->setObjectName(QStringLiteral("0"));
    bar->addWidget(m_pMessagePane, 1);
    bar->addPermanentWidget(IndicatorPane("59142", "ｶﾅ"));
    bar->addPermanentWidget(IndicatorPane("59137", "CAP"));
    bar->addPermanentWidget(IndicatorPane("59138", "NUM"));
    bar->addPermanentWidget(IndicatorPane("59139", "SCRL"));
}

void CMainFrame::CreateDockBar() {
    m_pDockBar->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_pDockBar->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pDockBar->setTitleBarWidget(new QWidget(m_pDockBar)); // a bar, not a tool window
    m_pDockBar->setWidget(m_pPanel);
    addDockWidget(Qt::RightDockWidgetArea, m_pDockBar);
    // The zoom pane stands beside the handset, not above or below it.
    addDockWidget(Qt::RightDockWidgetArea, m_pZoom->Dock());
    splitDockWidget(m_pDockBar, m_pZoom->Dock(), Qt::Horizontal);
}

bool CMainFrame::OnCmdMsg(int id) {
    const CommandInfo* c = FindCommand(id);
    bool handled = false;
    if (c && c->waitsForWork) FinishWork();
    if (c && c->handler && IsCommandEnabled(id)) {
        (this->*(c->handler))();
        handled = true;
    }
    UpdateCommandUI();
    return handled;
}

bool CMainFrame::IsCommandEnabled(int id) const {
    const CommandInfo* c = FindCommand(id);
    if (!c) return false;
    if (c->enable == CommandEnable::PhoneImage) return m_pPanel && m_pPanel->PhoneImage();
    if (c->enable == CommandEnable::UndoStep) return m_history && m_history->NextUndo();
    if (c->enable == CommandEnable::RedoStep) return m_history && m_history->NextRedo();
    return true;
}

bool CMainFrame::IsCommandChecked(int id) const {
    const CommandInfo* c = FindCommand(id);
    return c && c->checked && (this->*(c->checked))();
}

void CMainFrame::UpdateCommandUI() {
    for (auto& [id, action] : m_actions) {
        action->setEnabled(IsCommandEnabled(id));
        if (action->isCheckable()) action->setChecked(IsCommandChecked(id));
    }
    UpdateHistoryPrompts();
}

bool CMainFrame::event(QEvent* e) {
    if (e->type() == WM_CAPTURE_DONE) {
        OnCaptureDone();
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    e->acceptProposedAction();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    OpenDroppedPath(urls.first().toLocalFile().toStdString());
}

void CMainFrame::RequestRebuild() {
    if (!m_pView->SourcePicture()) return;
    PhoneImageRequest request;
    request.layout = m_pView->Layout();
    request.settings = m_pPanel->Settings();
    request.options = m_pPanel->ReduceOptions();
    m_pBuilder->Request(std::move(request));
}

void CMainFrame::ShowOutcome(const std::shared_ptr<PhoneImageOutcome>& outcome) {
    m_fullColour = std::move(outcome->fullColour); // the previous one is freed
    m_pPanel->SetResult(std::move(outcome->result), outcome->readout);
    emit phoneImageShown(m_pPanel->PhoneImage(), m_fullColour.get());
}

void CMainFrame::OpenPictureInBackground(const std::string& path) {
    statusBar()->showMessage(kReadingNote + QString::fromStdString(path));
    // What the read found besides the picture, written by the worker before
    // the picture is shown and read here after.
    auto found = std::make_shared<PictureRead>();
    // The choice as it is now: one toggled while the worker is busy applies
    // to the next open.
    auto read = [path, found, options = m_readOptions](HDIB) {
        PictureRead r = ReadPictureFileWithReason(path.c_str(), options);
        HDIB picture = std::exchange(r.picture, nullptr);
        *found = std::move(r);
        return picture;
    };
    const QString name = QString::fromStdString(path);
    auto shownOrNot = [this, path, name, found](bool shown) {
        if (shown) {
            SetPictureNote(found->partial ? PartialPictureNote(name) : QString());
            AddRecentFile(path);
            m_strPictureFile = path; // the mail's attachment is named after it
            return;
        }
        // Not from inside the worker's hand-over: the box waits for the user.
        QMetaObject::invokeMethod(
            this,
            [this, name, found] {
                QMessageBox::warning(this, AppCaption(), UnreadablePictureMessage(name, *found));
            },
            Qt::QueuedConnection);
    };
    // The header alone; formats only plug-ins read tell nothing here.
    auto newSize = [name] { return QImageReader(name).size(); };
    ReplaceSourceInBackground(read, "画像の読み込み", shownOrNot, newSize);
}

void CMainFrame::ReplaceSourceInBackground(CPictureWorker::Make make, const char* stepName,
                                           std::function<void(bool shown)> after,
                                           std::function<QSize()> newSize) {
    std::shared_ptr<EditStep> step = stepName ? m_history->Push(stepName) : nullptr;
    HDIB given = m_pView->SourcePicture();
    auto failed = std::make_shared<std::atomic<bool>>(false);
    // The worker hands in the picture the jobs before this one end with.
    // A new picture keeps a copy of it for undo; when none is made, the jobs
    // this one hid still count, so their picture is shown after all. The
    // new picture counts against the history's budget from before it is
    // decoded until the copy is kept.
    make = [make = std::move(make), step, history = m_history.get(), given, failed,
            newSize = std::move(newSize)](HDIB current) -> HDIB {
        size_t reserve = 0;
        if (step && current) {
            const QSize size = newSize ? newSize() : QSize();
            reserve = PictureBytes24(size.width(), size.height());
            if (!reserve) reserve = DibBlockSize(current);
            history->Reserve(step, reserve);
        }
        HDIB made = make(current);
        if (!made) {
            history->EndReserve(reserve);
            failed->store(true);
            if (step) history->Forget(step);
            return current && current != given ? CopyDib(current) : nullptr;
        }
        if (step && current)
            history->KeepCopyOf(step, current);
        else if (step)
            history->Forget(step); // nothing was replaced
        history->EndReserve(reserve);
        return made;
    };
    auto show = [this, step, failed, after = std::move(after)](HDIB picture,
                                                               const QImage& display) {
        if (failed->load()) {
            if (picture) m_pView->SetPicture(picture, display);
        } else if (picture) {
            ShowStepPicture(step, picture, display, nullptr); // taken over; it asks for a rebuild
            SetPictureNote(QString());                        // a note was about the picture before
            m_strPictureFile.clear(); // an open names its file once it is shown
            m_strSavedFile.clear();
        }
        if (after) after(!failed->load() && picture != nullptr);
        UpdateCommandUI();
    };
    m_pPictures->Start(std::move(make), show, given, CPictureWorker::Kind::Succeeds,
                       m_pView->size());
}

void CMainFrame::SetPictureNote(const QString& note) {
    m_pMessagePane->setText(note.isEmpty() ? QStringLiteral("ﾚﾃﾞｨ") : note);
}

bool CMainFrame::IsWorking() const {
    return m_pPictures->IsBusy() || m_pBuilder->IsBusy();
}

void CMainFrame::FinishWork() {
    m_pPictures->Finish(); // a picture shown here asks for a rebuild
    m_pBuilder->Finish();
}
