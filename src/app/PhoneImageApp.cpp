#include "app/PhoneImageApp.h"

#include "app/MainFrame.h"

CPhoneImageApp::CPhoneImageApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("彩替 Ｑ丸"));
    setOrganizationName(QStringLiteral("KURU"));
    setWindowIcon(QIcon(QStringLiteral(":/qmaru/qmaru.png")));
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
