#include "app/PhoneImageApp.h"

#include "app/MainFrame.h"
#include "app/QtTranslation.h"

CPhoneImageApp::CPhoneImageApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("彩替 Ｑ丸"));
    setOrganizationName(QStringLiteral("KURU"));
    setWindowIcon(QIcon(QStringLiteral(":/qmaru/qmaru.png")));
    // Without the translation Qt's texts stay English; the program runs all the same.
    InstallQtTranslation(this);
}

CPhoneImageApp::~CPhoneImageApp() {
    ExitInstance();
}

bool CPhoneImageApp::InitInstance() {
    m_pMainFrame = std::make_unique<CMainFrame>();
    m_pMainFrame->show();
    return true;
}

void CPhoneImageApp::ExitInstance() {
    m_pMainFrame.reset();
}
