// The keyboard's way through a form: the stops Tab reaches from a first
// one, in order, until it comes back to it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

// What a stop is called: its accessible name (a field's label), else a
// button's text, else its object name.
inline QString stopName(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(rien)");
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
        return b->text();
    if (!w->objectName().isEmpty())
        return w->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

// The stops from first on, first included, each reached by one Tab from the
// one before, up to the one whose Tab comes back to first (or to nothing,
// named "(rien)"), at most `most` of them. Its window is made the active
// one first.
inline QStringList tabWalk(QWidget *first, int most = 60)
{
    QWidget *window = first->window();
    QApplication::setActiveWindow(window);
    if (QApplication::activeWindow() != window)
        return {QStringLiteral("(fenêtre inactive)")};
    first->setFocus(Qt::TabFocusReason);
    QStringList stops{stopName(first)};
    for (int i = 0; i < most; ++i) {
        QWidget *at = QApplication::focusWidget();
        if (!at)
            break;
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        if (next == first)
            break;
        stops << stopName(next);
        if (!next || !next->isVisible())
            break;
    }
    return stops;
}
