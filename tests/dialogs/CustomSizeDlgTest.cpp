/*
 * Drives the custom size dialog through its widgets, found by object name: edits 1004 (width) and
 * 1005 (height), arrows 1006 and 1007, and buttons 1 (accept) and 2 (cancel). Two tests run the
 * modal dialog, which blocks its caller, so the user's actions are queued in a ModalScript and
 * started beforehand. The steps copy what they see into locals, which are checked once the dialog
 * has returned. The arrow test shows the dialog without a modal loop and works it directly.
 */
#include "ModalScript.h"
#include "app/dialogs/CCustomSizeDlg.h"
#include "app/dialogs/CUpDownCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// findChild gives null when no line edit has this name, and the callers use the result unchecked,
// so a renamed widget crashes the test.
QLineEdit* Edit(QWidget* dlg, const char* id) {
    return dlg->findChild<QLineEdit*>(QString::fromLatin1(id));
}

void Click(QWidget* dlg, const char* id) {
    QTest::mouseClick(dlg->findChild<QPushButton*>(QString::fromLatin1(id)), Qt::LeftButton);
}

// The first message asks for a positive integer, the second for an integer from 20 to 180.
const QString kNotNumber = QStringLiteral("正の整数を入力してください。");
const QString kOutOfRange = QStringLiteral("20 から 180 までの整数を入力してください。");

} // namespace

TEST(CustomSizeDlg, OpensWithTheCurrentSizeAndHandsBackTheEdgesOfTheRange) {
    struct Case {
        const char* width;
        const char* height;
        int wantWidth;
        int wantHeight;
    };
    // Both ends of the range are accepted in either edit, and blanks around a number are ignored:
    // " 96 " gives 96.
    for (const Case& c :
         {Case{"20", "180", 20, 180}, Case{"180", "20", 180, 20}, Case{" 96 ", "130", 96, 130}}) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // Passed by pointer: they supply the numbers shown at opening and receive the accepted
        // ones.
        int width = 80, height = 120;
        QString shownWidth, shownHeight;
        ModalScript script;
        script.Then([&](QWidget* dlg) {
            shownWidth = Edit(dlg, "1004")->text();
            shownHeight = Edit(dlg, "1005")->text();
            Edit(dlg, "1004")->setText(QString::fromLatin1(c.width));
            Edit(dlg, "1005")->setText(QString::fromLatin1(c.height));
            Click(dlg, "1");
        });
        script.Start();
        EXPECT_TRUE(RunCustomSizeDialog(nullptr, &width, &height));
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(shownWidth, "80");
        EXPECT_EQ(shownHeight, "120");
        EXPECT_EQ(width, c.wantWidth);
        EXPECT_EQ(height, c.wantHeight);
    }
}

// Width is checked before height; the first bad edit draws the message, the
// dialog stays open with that edit focused, and nothing is handed back.
TEST(CustomSizeDlg, RejectsBadEntriesWithTheirMessageAndFocus) {
    struct Case {
        const char* width;
        const char* height;
        QString message;
        const char* focused;
    };
    // "-5" and "12abc" count as no number at all, while 99999999999, too big for a 32-bit int,
    // still draws the range message. In the last row both edits are bad, and the width's message
    // wins.
    const Case cases[] = {
        {"19", "80", kOutOfRange, "1004"},
        {"181", "80", kOutOfRange, "1004"},
        {"-5", "80", kNotNumber, "1004"},
        {"abc", "80", kNotNumber, "1004"},
        {"", "80", kNotNumber, "1004"},
        {"12abc", "80", kNotNumber, "1004"},
        {"99999999999", "80", kOutOfRange, "1004"},
        {"80", "19", kOutOfRange, "1005"},
        {"80", "", kNotNumber, "1005"},
        {"abc", "19", kNotNumber, "1004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        int width = 80, height = 80;
        QString message, caption, focused;
        bool stillOpen = false;
        ModalScript script;
        script
            .Then([&](QWidget* dlg) {
                Edit(dlg, "1004")->setText(QString::fromLatin1(c.width));
                Edit(dlg, "1005")->setText(QString::fromLatin1(c.height));
                Click(dlg, "1");
            })
            .Then([&](QWidget* top) {
                auto* box = qobject_cast<QMessageBox*>(top);
                // A failed ASSERT leaves just this lambda, not the test; message then stays empty
                // and the check after the run fails as well.
                ASSERT_NE(box, nullptr);
                message = box->text();
                caption = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            })
            .Then([&](QWidget* dlg) {
                stillOpen = dlg->isVisible();
                // The window's own focus child: offscreen does not always
                // reactivate the dialog when the box closes.
                if (QWidget* focus = dlg->focusWidget()) focused = focus->objectName();
                // Cancelling ends the modal call, which has to return false and leave both numbers
                // at 80.
                Click(dlg, "2");
            });
        script.Start();
        EXPECT_FALSE(RunCustomSizeDialog(nullptr, &width, &height));
        EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(caption, QStringLiteral("彩替 Ｑ丸"));
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(focused, QString::fromLatin1(c.focused));
        EXPECT_EQ(width, 80);
        EXPECT_EQ(height, 80);
    }
}

TEST(CustomSizeDlg, ArrowsStepByOneAndStopAtTheEnds) {
    CCustomSizeDlg dlg;
    // Set before show() so that the edits start from them: 21 takes one step down to 20 and 179
    // one step up to 180, and the two further clicks must change nothing.
    dlg.m_nWidth = 21;
    dlg.m_nHeight = 179;
    dlg.show();
    QLineEdit* width = Edit(&dlg, "1004");
    QLineEdit* height = Edit(&dlg, "1005");
    auto* widthArrows = dlg.findChild<CUpDownCtrl*>("1006");
    auto* heightArrows = dlg.findChild<CUpDownCtrl*>("1007");
    ASSERT_TRUE(widthArrows && heightArrows);

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(widthArrows->DownButton(), Qt::LeftButton);
    EXPECT_EQ(width->text(), "20");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(heightArrows->UpButton(), Qt::LeftButton);
    EXPECT_EQ(height->text(), "180");

    // The Up and Down keys in the edit work the arrows; a typed number is
    // where the next step starts.
    width->setFocus();
    width->setText("150");
    QTest::keyClick(width, Qt::Key_Up);
    EXPECT_EQ(width->text(), "151");
    // 500 is beyond the range, so one step down lands on 180 and not on 499.
    height->setText("500");
    QTest::keyClick(height, Qt::Key_Down);
    EXPECT_EQ(height->text(), "180");
    dlg.reject();
}
