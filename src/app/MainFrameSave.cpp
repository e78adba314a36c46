// Saving the phone image and checking its size.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/SavePhoneImageCommand.h"
#include "app/SizeCheckCommand.h"

// Both write the bytes the readout measured: the running rebuild has been
// waited for (OnCmdMsg), so they are those of the image on screen.
void CMainFrame::OnFileSave() {
    SavePhoneImageAs(this, &m_strSavePath, m_pPanel->Result(), &m_strSavedFile);
}

void CMainFrame::OnSizeCheck() {
    CheckPhoneImageSize(this, m_pPanel->TempFilePath(), m_pPanel->Result());
}
