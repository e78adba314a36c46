/*
 * Checks how the main window's options survive from one run to the next. A run ends with
 * m_frame.reset(), which destroys the window and makes it store its values, and MakeFrame() starts
 * the next run, which reads them back. Between the two the tests inspect or overwrite the store
 * directly through QSettings, then compare the new window's menu checks, lists and conversion
 * settings with it.
 */
#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "ui/AppSettings.h"

#include <QDir>

namespace {
class SettingsTest : public FrameTest {
  protected:
    // A missing key gives an invalid QVariant, so isValid() tells "never written" from a stored 0
    // or false. QSettings objects on the same store share their data within a process, so a fresh
    // one sees the window's latest writes.
    static QVariant Stored(const char* key) {
        QSettings settings(QStringLiteral("KURU"), QStringLiteral("彩替 Ｑ丸"));
        return settings.value(QStringLiteral("SETTING/") + QString::fromLatin1(key));
    }
    static void Store(const char* key, const QVariant& value) {
        QSettings settings(QStringLiteral("KURU"), QStringLiteral("彩替 Ｑ丸"));
        settings.setValue(QStringLiteral("SETTING/") + QString::fromLatin1(key), value);
    }
};

TEST_F(SettingsTest, FirstStartUsesDefaultsAndWritesEightValuesAtExit) {
    const std::string home = QDir::homePath().toStdString() + "/";
    EXPECT_EQ(m_frame->LoadPath(), home);
    EXPECT_EQ(m_frame->SavePath(), home);
    EXPECT_FALSE(View()->RatioLock());
    EXPECT_EQ(Panel()->Settings().resample, ResampleMode::Nearest);
    EXPECT_FALSE(m_frame->Action(ID_HQ_RESAMPLE)->isChecked());
    EXPECT_FALSE(Stored("LOAD_PATH").isValid()); // nothing is written while running

    // Destroying the window triggers the write; m_frame stays null for the rest of this test, so
    // only the store is examined.
    m_frame.reset();
    const char* keys[] = {"CUSTSIZE_WIDTH", "CUSTSIZE_HEIGHT", "SELECT_PROFILE", "SELECT_FFORMAT",
                          "LOAD_PATH",      "SAVE_PATH",       "HV_LOCK",        "HQ_RESAMPLE"};
    for (const char* key : keys)
        EXPECT_TRUE(Stored(key).isValid()) << key;
    EXPECT_EQ(Stored("SELECT_FFORMAT").toInt(), 3);
    QSettings settings(QStringLiteral("KURU"), QStringLiteral("彩替 Ｑ丸"));
    EXPECT_TRUE(settings.childGroups().contains(QStringLiteral("SETTING")));
    EXPECT_FALSE(settings.childGroups().contains(QStringLiteral("EMAIL")));
}

TEST_F(SettingsTest, ValuesChangedInOneRunAreReadAtTheNext) {
    m_frame->OnCmdMsg(ID_RATIO_LOCK);
    m_frame->OnCmdMsg(ID_HQ_RESAMPLE);
    EXPECT_TRUE(m_frame->Action(ID_HQ_RESAMPLE)->isChecked());
    ChooseRow(Panel()->ProfileList(), 16);
    ChooseRow(Panel()->FormatList(), 12);
    // The order matters: this moves the list to row 0, so row 40 must be chosen afterwards to be
    // the row that is stored.
    Panel()->SetCustomSize(120, 90); // selects the custom row again
    ChooseRow(Panel()->ProfileList(), 40);
    m_frame->SetSavePath("/tmp/saved/");
    m_frame.reset();

    MakeFrame();
    EXPECT_TRUE(View()->RatioLock());
    EXPECT_TRUE(m_frame->Action(ID_RATIO_LOCK)->isChecked());
    EXPECT_EQ(Panel()->Settings().resample, ResampleMode::Smooth);
    EXPECT_TRUE(m_frame->Action(ID_HQ_RESAMPLE)->isChecked());
    EXPECT_EQ(m_frame->SavePath(), "/tmp/saved/");
    EXPECT_EQ(Panel()->ProfileList()->currentIndex(), 40);
    // Row 0 carries the restored custom size even though row 40 is the selected one.
    EXPECT_EQ(Panel()->ProfileList()->itemText(0), QStringLiteral("カスタムサイズ 120x90"));
    EXPECT_EQ(Panel()->FormatList()->currentIndex(), 12);
    // Shows that the restored row 12 also reached the conversion settings, not just the list.
    EXPECT_EQ(Panel()->Settings().jpegSetting.quality, 65);
}

TEST_F(SettingsTest, HandEditedValuesFallBackToDefaults) {
    m_frame.reset();
    // Stored only after the old window is gone, because its exit would overwrite these keys. They
    // cover a row past the end, a negative row, text that is no number and an oversized height.
    Store("SELECT_PROFILE", 999);
    Store("SELECT_FFORMAT", -3);
    Store("CUSTSIZE_WIDTH", QStringLiteral("wide"));
    Store("CUSTSIZE_HEIGHT", 100000);
    MakeFrame();
    EXPECT_EQ(Panel()->ProfileList()->currentIndex(), 0);
    EXPECT_EQ(Panel()->FormatList()->currentIndex(), 3);
    EXPECT_EQ(Panel()->Settings().targetWidth, 80);
    EXPECT_EQ(Panel()->Settings().targetHeight, 80);
    EXPECT_EQ(Panel()->Settings().colorCount, 12);
}
TEST_F(SettingsTest, BetterPaletteAndFittingAreRememberedAndOffAtFirst) {
    for (int id : {ID_HQ_REDUCE, ID_FIT_SIZE})
        EXPECT_FALSE(m_frame->Action(id)->isChecked()) << id;
    EXPECT_EQ(Panel()->ReduceOptions().quantizer, Quantizer::MedianCut);
    m_frame->OnCmdMsg(ID_HQ_REDUCE);
    m_frame.reset();
    EXPECT_EQ(Stored("HQ_REDUCE").toInt(), 1);
    EXPECT_EQ(Stored("FIT_SIZE").toInt(), 0);

    MakeFrame();
    EXPECT_TRUE(m_frame->Action(ID_HQ_REDUCE)->isChecked());
    EXPECT_EQ(Panel()->ReduceOptions().quantizer, Quantizer::ImageQuant);
    EXPECT_FALSE(Panel()->ReduceOptions().fit);
    // Both switches are flipped, so HQ_REDUCE goes from 1 to 0 and FIT_SIZE from 0 to 1; a value
    // left over from the first run would fail.
    m_frame->OnCmdMsg(ID_HQ_REDUCE);
    m_frame->OnCmdMsg(ID_FIT_SIZE);
    m_frame.reset();
    EXPECT_EQ(Stored("HQ_REDUCE").toInt(), 0);
    EXPECT_EQ(Stored("FIT_SIZE").toInt(), 1);
}

TEST_F(SettingsTest, RecordedLookIsOnAtFirstAndRemembered) {
    EXPECT_TRUE(m_frame->Action(ID_RECORDED_LOOK)->isChecked());
    // One command drives both read options: orientation is checked while it is on, colorProfile
    // once it is off.
    EXPECT_TRUE(m_frame->PictureReadOptions().orientation);
    m_frame->OnCmdMsg(ID_RECORDED_LOOK);
    EXPECT_FALSE(m_frame->Action(ID_RECORDED_LOOK)->isChecked());
    EXPECT_FALSE(m_frame->PictureReadOptions().colorProfile);
    m_frame.reset();

    MakeFrame();
    EXPECT_FALSE(m_frame->Action(ID_RECORDED_LOOK)->isChecked());
    EXPECT_FALSE(m_frame->PictureReadOptions().orientation);
    m_frame->OnCmdMsg(ID_RECORDED_LOOK);
    // The window is still open, so this 1 was stored by the command itself and not at exit.
    EXPECT_EQ(Stored("RECORDED_LOOK").toInt(), 1);
}
} // namespace
