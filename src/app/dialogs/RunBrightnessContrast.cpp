/*
 * Lends the view's picture to a modal dialog, then settles who keeps which picture. Pending
 * filtering is finished or dropped first, since finishing it can still replace m_hFiltered.
 */
#include "app/dialogs/RunBrightnessContrast.h"

#include "app/dialogs/CFilterDlg.h"

bool RunBrightnessContrast(QWidget* parent, const FilterViewAccess& view) {
    HDIB unfiltered = view.sourcePicture();
    if (!unfiltered) return false;
    const QImage unfilteredDisplay = view.sourceDisplay ? view.sourceDisplay() : QImage();

    CFilterDlg dlg(parent);
    dlg.m_pView = &view;
    dlg.m_hUnfiltered = unfiltered;
    const bool accepted = dlg.exec() == QDialog::Accepted;

    // OK keeps what the sliders say, so the filtering still running is
    // waited for; any other end forgets it.
    if (accepted && view.finishFiltering) view.finishFiltering();
    if (!accepted && view.dropFiltering) view.dropFiltering();
    if (accepted) {
        // Without a copy the view still holds the unfiltered picture, so it must not be released.
        if (dlg.m_hFiltered) {
            if (view.keepReplaced)
                view.keepReplaced(unfiltered);
            else
                view.Release(unfiltered);
        }
    } else {
        // The view has to switch back before the copy it shows is released.
        view.setSourcePicture(unfiltered, unfilteredDisplay);
        if (dlg.m_hFiltered) view.Release(dlg.m_hFiltered);
        view.rebuildPhoneImage();
    }
    dlg.m_hFiltered = nullptr;
    return accepted;
}
