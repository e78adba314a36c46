// 彩替 Ｑ丸: turns pictures into images for the screens of mobile phones.
// `qmaru photo.jpg` opens the picture; --help tells the rest.
#include "app/PhoneImageApp.h"
#include "app/StartArguments.h"

int main(int argc, char** argv) {
    if (const int code = AnswerInfoOptions(argc, argv, stdout); code >= 0) return code;
    CPhoneImageApp app(argc, argv);
    if (!app.InitInstance()) return 1;
    const int code = app.exec();
    app.ExitInstance(); // the frame writes its settings while Qt is still up
    return code;
}
