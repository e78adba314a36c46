// The application object: names the settings, creates and shows the main frame.
#pragma once

#include <QApplication>

#include <memory>

class CMainFrame;

class CPhoneImageApp : public QApplication {
    Q_OBJECT
  public:
    CPhoneImageApp(int& argc, char** argv);
    ~CPhoneImageApp() override;

    // Creates the main frame, shows it and opens the picture the command line
    // names. False, with a line on standard error, for an unknown option.
    bool InitInstance();
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    // Destroys the main frame, which writes its settings back.
    void ExitInstance();

  private:
    std::unique_ptr<CMainFrame> m_pMainFrame;
};
