// Commands whose features live in their own folders: each handler only hands
// the frame's state to the feature.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/SourceView.h"
#include "app/dialogs/CCustomSizeDlg.h"
#include "app/dialogs/FilterDialogFlag.h"
#include "app/dialogs/RunBrightnessContrast.h"
#include "app/dialogs/SavePhoneImageCommand.h"
#include "app/dialogs/SizeCheckCommand.h"
#include "capture/CScreenCapture.h"
#include "capture/CaptureCommands.h"
#include "mail/CMailDlg.h"
#include "mail/MailAttachmentFile.h"

#include <cstdio>

// The address of m_strSavePath is handed over, so the save can change the folder that OnMailImage
// later starts from. The mask leaves only the kind bits of the format flags.
void CMainFrame::OnFileSave() {
    const OutputSettings& s = m_pPanel->Settings();
    SavePhoneImageAs(this, &m_strSavePath, m_pPanel->PhoneImage(),
                     uint16_t(s.formatFlags & OF_KIND_MASK), m_pPanel->PhoneJpegQuality());
}

void CMainFrame::OnSizeCheck() {
    const OutputSettings& s = m_pPanel->Settings();
    CheckPhoneImageSize(this, m_pPanel->TempFilePath(), m_pPanel->PhoneImage(), s.formatFlags,
                        m_pPanel->PhoneJpegQuality());
}

// The attachment is written before the dialog opens and deleted after exec() returns, so it is
// there for as long as the dialog runs. With no phone image the path stays empty and nothing is
// deleted.
void CMainFrame::OnMailImage() {
    CMailDlg dlg(this);
    dlg.m_strInitialFolder = m_strSavePath;
    dlg.m_strCurrentImagePath.clear();
    if (m_pPanel->PhoneImage()) {
        const bool png = (m_pPanel->Settings().formatFlags & OF_KIND_MASK) == OF_KIND_PNG;
        // The extension matters: WritePhoneImage picks the encoding by it.
        const std::string path = CreateMailAttachmentFile(png ? ".png" : ".jpg");
        // Without a file the mail can still carry a chosen picture.
        if (!path.empty()) {
            m_pPanel->WritePhoneImage(path);
            dlg.m_strCurrentImagePath = path;
        }
    }
    dlg.exec();
    if (!dlg.m_strCurrentImagePath.empty()) std::remove(dlg.m_strCurrentImagePath.c_str());
}

void CMainFrame::OnCustomSize() {
    // The dialog works on copies, so a cancelled dialog leaves the panel's size alone.
    int width = m_pPanel->Settings().customWidth;
    int height = m_pPanel->Settings().customHeight;
    if (RunCustomSizeDialog(this, &width, &height)) m_pPanel->SetCustomSize(width, height);
}

void CMainFrame::OnFilter() {
    // The callbacks hold this plain pointer and own nothing, so they must not be called once the
    // view is gone.
    CSourceView* view = m_pView;
    FilterViewAccess access;
    access.sourcePicture = [view] { return view->SourcePicture(); };
    access.setSourcePicture = [view](HDIB dib) { view->ExchangeSourcePicture(dib); };
    access.rebuildPhoneImage = [view] {
        view->MakePhoneImage();
        view->update();
    };
    RunBrightnessContrast(this, access);
}

void CMainFrame::OnCapture() {
    OpenScreenCapture(this);
}

void CMainFrame::OnCaptureDone() {
    // Null means there is no picture to take over: the view keeps its own and the window is not
    // restored here.
    HDIB picture = HandleCaptureDone(g_bFilterDialogOpen != 0, g_pScreenCapture);
    if (!picture) return;
    m_pView->SetPicture(picture);
    RestoreMinimizedWindow(this);
}

void CMainFrame::CloseCaptureFrame() {
    CloseScreenCapture();
}
