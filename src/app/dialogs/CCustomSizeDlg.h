// "カスタムサイズの定義": width and height of the custom phone profile, each a
// whole number in the custom range (kMinCustomSize..kMaxCustomSize). The opener sets the two
// fields, runs the dialog and takes them back after OK; they change only when OK succeeds.
#pragma once

#include "phone/PhoneProfiles.h"

#include <QDialog>

class QLineEdit;
class CUpDownCtrl;

class CCustomSizeDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr unsigned int kMinSide = kMinCustomSize;
    static constexpr unsigned int kMaxSide = kMaxCustomSize;

    explicit CCustomSizeDlg(QWidget* parent = nullptr);

    unsigned int m_nWidth = 0;  // edit 1004
    unsigned int m_nHeight = 0; // edit 1005

    // Takes the edits into the fields, width first; on a bad entry shows its
    // message, focuses that edit and returns false.
    bool UpdateData();

  public slots:
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool ExchangeSide(QLineEdit* edit, unsigned int* value);

    QLineEdit* m_widthEdit;
    QLineEdit* m_heightEdit;
    CUpDownCtrl* m_widthUpDown;
    CUpDownCtrl* m_heightUpDown;
};

// Runs the dialog on `width` and `height`; after OK they hold the new size
// and the result is true, otherwise they are left alone.
bool RunCustomSizeDialog(QWidget* parent, int* width, int* height);
