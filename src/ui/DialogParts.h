// Pieces the application's dialogs are built from.
#pragma once

class QDialog;
class QFrame;
class QHBoxLayout;
class QWidget;

// The wait cursor for as long as the object lives; message boxes shown
// meanwhile still show the normal one.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A sunken horizontal rule between a dialog's fields and its buttons.
QFrame* MakeSeparatorLine(QWidget* parent);
// Centred "OK" (id 1, default) and "ｷｬﾝｾﾙ" (id 2) wired to accept and reject,
// reached by Tab after `lastField`.
QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QWidget* lastField);
