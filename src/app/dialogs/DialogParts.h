// Pieces every small dialog of the application is built from.
#pragma once

class QDialog;
class QFrame;
class QHBoxLayout;
class QWidget;

// A sunken horizontal rule between a dialog's fields and its buttons.
QFrame* MakeSeparatorLine(QWidget* parent);
// Centred "OK" (id 1, default) and "ｷｬﾝｾﾙ" (id 2) wired to accept and reject,
// reached by Tab after `lastField`.
QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QWidget* lastField);
