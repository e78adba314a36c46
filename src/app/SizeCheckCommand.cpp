#include "app/SizeCheckCommand.h"

#include "phone/PhoneImageFile.h"
#include "phone/PhoneProfiles.h"
#include "ui/AppCaption.h"

#include <QMessageBox>

long CheckPhoneImageSize(QWidget* parent, const std::string& tempPath, HDIB phoneImage,
                         uint16_t formatFlags, int jpegQuality) {
    const bool png = IsPngFormat(formatFlags);
    const long bytes = MeasurePhoneImage(tempPath, phoneImage, png, jpegQuality);
    QMessageBox box(QMessageBox::Information, AppCaption(),
                    QString::fromStdString(SizeCheckMessage(bytes, png)), QMessageBox::Ok, parent);
    box.exec();
    return bytes;
}
