// Qt's own file dialog opens at its size hint, too narrow for the size and
// date columns. The application's open and save dialogs start at a size where
// every column reads whole, or at the size the user last left one at.
#pragma once

class QFileDialog;

// Call after the dialog's options are set and before it runs: sizes it (the
// last size kept in SETTING as FILEDLG_WIDTH and FILEDLG_HEIGHT, else
// kFileDialogWidth x kFileDialogHeight, always within the screen), widens the
// size and date columns to their longest texts, and keeps the size the dialog
// has when it closes for the next one.
void FitFileDialog(QFileDialog* dialog);

inline constexpr int kFileDialogWidth = 800;
inline constexpr int kFileDialogHeight = 500;
