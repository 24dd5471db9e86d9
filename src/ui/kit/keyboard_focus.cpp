#include "kit/keyboard_focus.h"

#include "kit/theme_colours.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace theme {

namespace {

bool fromKeyboard(const QEvent *event)
{
    if (event->type() != QEvent::FocusIn)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

class KeyboardFocusMark final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool keyboard = fromKeyboard(event);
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

// Drawn over its button, letting the pointer through.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget *button) : QWidget(button)
    {
        setObjectName(QStringLiteral("keyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF r(rect());
        p.setPen(QPen(kText, 2));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(r.adjusted(2.5, 2.5, -2.5, -2.5));
    }
};

// The ring a button already has: FocusRing has no meta-object of its own,
// so it is told from the button's other children by its dynamic type.
FocusRing *ringOf(const QWidget *button)
{
    for (QObject *child : button->children())
        if (auto *ring = dynamic_cast<FocusRing *>(child))
            return ring;
    return nullptr;
}

class FocusRings final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Resize)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || button->property("ownFocusMark").toBool())
            return false;
        FocusRing *ring = ringOf(button);
        if (type == QEvent::Resize) {
            if (ring)
                ring->setGeometry(button->rect());
        } else if (fromKeyboard(event)) {
            if (!ring)
                ring = new FocusRing(button);
            ring->setGeometry(button->rect());
            ring->raise();
            ring->show();
        } else if (ring) {
            ring->hide();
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
    widget->setProperty("ownFocusMark", true);
    widget->installEventFilter(mark);
}

QObject *makeFocusRings(QObject *parent) { return new FocusRings(parent); }

} // namespace theme
