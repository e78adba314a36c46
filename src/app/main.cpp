// 彩替 Ｑ丸: turns pictures into images for the screens of mobile phones.
// Takes no arguments.
#include "app/PhoneImageApp.h"

int main(int argc, char** argv) {
    CPhoneImageApp app(argc, argv);
    if (!app.InitInstance()) return 1;
    const int code = app.exec();
    app.ExitInstance(); // the frame writes its settings while Qt is still up
    return code;
}
