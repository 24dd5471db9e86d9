#include "kit/keyboard_focus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace theme {

namespace {

class KeyboardFocusMark final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool keyboard =
            event->type() == QEvent::FocusIn
            && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason);
        if (widget->property("keyFocus").toBool() != keyboard) {
            widget->setProperty("keyFocus", keyboard);
            // A style sheet reads a property when the widget is polished.
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        return false;
    }
};

} // namespace

void markKeyboardFocus(QWidget *widget)
{
    static QPointer<KeyboardFocusMark> mark;
    if (!mark)
        mark = new KeyboardFocusMark(QCoreApplication::instance());
    widget->installEventFilter(mark);
}

} // namespace theme
