// The custom size and the brightness/contrast dialogs.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/PhoneImageBuilder.h"
#include "app/SourceView.h"
#include "app/dialogs/CCustomSizeDlg.h"
#include "app/dialogs/RunBrightnessContrast.h"

void CMainFrame::OnCustomSize() {
    int width = m_pPanel->Settings().customWidth;
    int height = m_pPanel->Settings().customHeight;
    if (RunCustomSizeDialog(this, &width, &height)) m_pPanel->SetCustomSize(width, height);
}

void CMainFrame::OnFilter() {
    CSourceView* view = m_pView;
    CPhoneImageBuilder* builder = m_pBuilder;
    FilterViewAccess access;
    access.sourcePicture = [view] { return view->SourcePicture(); };
    access.setSourcePicture = [view](HDIB dib) { view->ExchangeSourcePicture(dib); };
    access.rebuildPhoneImage = [this, view] {
        RequestRebuild();
        view->update();
    };
    access.releasePicture = [builder](HDIB dib) { builder->Retire(dib); };
    RunBrightnessContrast(this, access);
}
