// The custom size and the brightness/contrast dialogs.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/PhoneImageBuilder.h"
#include "app/SourceView.h"
#include "app/dialogs/CCustomSizeDlg.h"
#include "app/dialogs/RunBrightnessContrast.h"

void CMainFrame::OnCustomSize() {
    // The panel's size is copied into locals, and the copies go back only when the dialog returns
    // true; otherwise the panel keeps its custom size.
    int width = m_pPanel->Settings().customWidth;
    int height = m_pPanel->Settings().customHeight;
    if (RunCustomSizeDialog(this, &width, &height)) m_pPanel->SetCustomSize(width, height);
}

// The callbacks hold plain pointers to the frame, view and workers as they are at this call, so
// those must exist already and outlive the returned access.
FilterViewAccess CMainFrame::FilterAccess() {
    CSourceView* view = m_pView;
    CPhoneImageBuilder* builder = m_pBuilder;
    CPictureWorker* pictures = m_pPictures;
    FilterViewAccess access;
    access.sourcePicture = [view] { return view->SourcePicture(); };
    access.sourceDisplay = [view] { return view->DisplayImage(); };
    access.setSourcePicture = [view](HDIB dib, const QImage& display) {
        view->ExchangeSourcePicture(dib, display);
    };
    access.rebuildPhoneImage = [this, view] {
        RequestRebuild();
        view->update();
    };
    // Retired rather than freed here, since a rebuild off the window's thread may still be reading
    // the picture.
    access.releasePicture = [builder](HDIB dib) { builder->Retire(dib); };
    access.keepReplaced = [this](HDIB unfiltered) { KeepFilterStep(unfiltered); };
    // Each release replaces the filtering asked for before it.
    access.filterInBackground = [pictures, view](HDIB unfiltered, FilterViewAccess::Make make,
                                                 FilterViewAccess::Show show) {
        // Each run gets the unfiltered picture as its input, so successive adjustments do not add
        // up.
        pictures->Start(std::move(make), std::move(show), unfiltered,
                        CPictureWorker::Kind::Replaces, view->size());
    };
    access.finishFiltering = [pictures] { pictures->Finish(); };
    access.dropFiltering = [pictures] { pictures->Drop(); };
    return access;
}

void CMainFrame::OnFilter() {
    // The dialog filters the picture the view is about to have.
    m_pPictures->Finish();
    // TakeCapture drops captures while this is set. It is cleared once the call below returns, so
    // that call must last as long as the dialog is open.
    m_filterDialogOpen = true;
    RunBrightnessContrast(this, FilterAccess());
    m_filterDialogOpen = false;
}
