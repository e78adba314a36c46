// ファイル → 最近使ったファイル: the pictures opened lately.
#include "app/MainFrame.h"
#include "platform/Paths.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include <sys/stat.h>

namespace {
// A menu text shows "&" as an accelerator mark unless it is doubled.
QString MenuText(int number, const std::string& path) {
    // The path's marks are doubled before the number goes in front, so the number's own "&" stays
    // single and works as the accelerator. Number 2 with "/a&b.bmp" gives "&2 /a&&b.bmp".
    QString text = QString::fromStdString(path);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 ").arg(number) + text;
}
} // namespace

void CMainFrame::CreateRecentMenu(QMenu* file, QAction* before) {
    // The member must be set before FillRecentMenu runs, as that clears and fills the menu through
    // it.
    m_pRecentMenu = new QMenu(QStringLiteral("最近使ったファイル(&R)"), file);
    file->insertMenu(before, m_pRecentMenu);
    file->insertSeparator(before);
    FillRecentMenu();
}

void CMainFrame::FillRecentMenu() {
    m_pRecentMenu->clear();
    const std::vector<std::string>& paths = m_recent.Paths();
    for (size_t i = 0; i < paths.size(); ++i) {
        // A copy, which the action's handler copies again: OpenRecentFile may remove the entry
        // from m_recent, and a reference into the list would not survive that.
        const std::string path = paths[i];
        QAction* action = m_pRecentMenu->addAction(MenuText(int(i) + 1, path));
        action->setStatusTip(QStringLiteral("この画像ファイルを開きます: ") +
                             QString::fromStdString(path));
        connect(action, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    }
    // An empty list stays visible, greyed, so the place of the list is known.
    m_pRecentMenu->setEnabled(!paths.empty());
}

void CMainFrame::AddRecentFile(const std::string& path) {
    m_recent.Add(path);
    FillRecentMenu();
}

void CMainFrame::OpenRecentFile(const std::string& path) {
    struct stat st;
    // An entry that cannot be examined, or that is now a folder, leaves the list and the menu, and
    // the load folder stays as it was.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        m_recent.Remove(path);
        FillRecentMenu();
        statusBar()->showMessage(QStringLiteral("見つからないので一覧から外しました: ") +
                                     QString::fromStdString(path),
                                 8000);
        return;
    }
    OpenPictureInBackground(path);
    m_strLoadPath = GetFolderPart(path);
}
