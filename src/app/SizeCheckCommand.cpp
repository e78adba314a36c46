/*
 * Measures the encoded phone image by writing it out, then shows the verdict in a modal box and
 * returns the size once that is closed.
 */
#include "app/SizeCheckCommand.h"

#include "phone/PhoneImageFile.h"
#include "phone/PhoneImageReadout.h"
#include "phone/PhoneImageResultFile.h"
#include "ui/AppCaption.h"

#include <QMessageBox>

long CheckPhoneImageSize(QWidget* parent, const std::string& tempPath,
                         const PhoneImageResult& phoneImage) {
    const bool png = phoneImage.png;
    // Measured first, because the message depends on the byte count.
    const long bytes = MeasurePhoneResult(tempPath, phoneImage);
    QMessageBox box(QMessageBox::Information, AppCaption(),
                    QString::fromStdString(SizeCheckMessage(bytes, png)), QMessageBox::Ok, parent);
    box.exec();
    return bytes;
}
