#include "app/ClassicStyle.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {
class CClassicStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        if (hint == SH_ComboBox_Popup) return 0; // honours the list's visible rows
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The base styles draw the highlight only for enabled items, so a
    // disabled item reached with the arrow keys would show no trace of the
    // keyboard. It is drawn as a highlighted item whose text is faded into
    // the highlight: visibly current, visibly unavailable.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item && (item->state & State_Selected) &&
            !(item->state & State_Enabled) &&
            item->menuItemType != QStyleOptionMenuItem::Separator) {
            QStyleOptionMenuItem current(*item);
            current.state |= State_Enabled;
            const QColor back = item->palette.color(QPalette::Active, QPalette::Highlight);
            const QColor fore = item->palette.color(QPalette::Active, QPalette::HighlightedText);
            const QColor faded((back.red() + fore.red()) / 2, (back.green() + fore.green()) / 2,
                               (back.blue() + fore.blue()) / 2);
            // Whichever group the base style reads, it finds these colours.
            for (QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                current.palette.setColor(group, QPalette::Highlight, back);
                current.palette.setColor(group, QPalette::HighlightedText, faded);
            }
            QProxyStyle::drawControl(element, &current, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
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
