// Saving the phone image and checking its size.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/SavePhoneImageCommand.h"
#include "app/SizeCheckCommand.h"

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
