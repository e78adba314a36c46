// Sending the phone image as a mail attachment.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "mail/MailAttachmentFile.h"
#include "mail/PhoneMail.h"
#include "maildlg/CMailDlg.h"

#include <cstdio>

void CMainFrame::OnMailImage() {
    CMailDlg dlg(this);
    dlg.m_strInitialFolder = m_strSavePath;
    dlg.m_strCurrentImagePath.clear();
    if (m_pPanel->PhoneImage()) {
        const bool png = IsPngFormat(m_pPanel->Settings().formatFlags);
        const std::string path = CreateMailAttachmentFile(png ? ".png" : ".jpg");
        // Without a file the mail can still carry a chosen picture.
        if (!path.empty()) {
            m_pPanel->WritePhoneImage(path);
            dlg.m_strCurrentImagePath = path;
            // The mail shows the picture's name, not the temporary file's.
            dlg.m_strCurrentImageName =
                PhoneImageAttachmentName(m_strSavedFile, m_strPictureFile, png);
        }
    }
    dlg.exec();
    if (!dlg.m_strCurrentImagePath.empty()) std::remove(dlg.m_strCurrentImagePath.c_str());
}
