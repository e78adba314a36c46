#include "app/PhoneImageApp.h"

#include "app/MainFrame.h"
#include "app/QtTranslation.h"
#include "app/StartArguments.h"

#include <cstdio>

CPhoneImageApp::CPhoneImageApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("彩替 Ｑ丸"));
    setOrganizationName(QStringLiteral("KURU"));
    // Ties the window to its menu entry (the Wayland app id, the task bar's icon).
    setDesktopFileName(QStringLiteral("jp.kuru.qmaru"));
    setWindowIcon(QIcon(QStringLiteral(":/qmaru/qmaru.png")));
    // Without the translation Qt's texts stay English; the program runs all the same.
    InstallQtTranslation(this);
}

CPhoneImageApp::~CPhoneImageApp() {
    ExitInstance();
}

bool CPhoneImageApp::InitInstance() {
    QString file, error;
    if (!StartFileFromArguments(arguments(), &file, &error)) {
        std::fprintf(stderr, "qmaru: %s\n(qmaru --help lists the options)\n", qPrintable(error));
        return false;
    }
    m_pMainFrame = std::make_unique<CMainFrame>();
    m_pMainFrame->show();
    if (!file.isEmpty()) m_pMainFrame->OpenStartFile(file.toStdString());
    return true;
}

void CPhoneImageApp::ExitInstance() {
    m_pMainFrame.reset();
}
