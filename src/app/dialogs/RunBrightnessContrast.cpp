#include "app/dialogs/RunBrightnessContrast.h"

#include "app/dialogs/CFilterDlg.h"

bool g_bFilterDialogOpen = false;

bool RunBrightnessContrast(QWidget* parent, const FilterViewAccess& view) {
    HDIB unfiltered = view.sourcePicture();
    if (!unfiltered) return false;

    CFilterDlg dlg(parent);
    dlg.m_pView = &view;
    dlg.m_hUnfiltered = unfiltered;
    g_bFilterDialogOpen = true;
    const bool accepted = dlg.exec() == QDialog::Accepted;

    if (accepted) {
        if (dlg.m_hFiltered) view.Release(unfiltered);
    } else {
        view.setSourcePicture(unfiltered);
        if (dlg.m_hFiltered) view.Release(dlg.m_hFiltered);
        view.rebuildPhoneImage();
    }
    dlg.m_hFiltered = nullptr;
    g_bFilterDialogOpen = false;
    return accepted;
}
