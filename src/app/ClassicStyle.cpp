#include "app/ClassicStyle.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProxyStyle>

namespace {
class CClassicStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        if (hint == SH_ComboBox_Popup) return 0; // honours the list's visible rows
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

QStyle* ClassicStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new CClassicStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
