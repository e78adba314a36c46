// The About box (dialog 100): title and version line, then the copyright,
// the licence notice with a button that shows the licence text, and the
// libraries the program is built on.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

// Shows the GPL text built into the program, modally.
void ShowLicenceText(QWidget* parent);
