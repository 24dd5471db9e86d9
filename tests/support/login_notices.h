// The texts of the notices the sign-in page shows inside window (its
// icons left out).
#pragma once

#include "kit/theme.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

inline QStringList shownNotices(QWidget *window)
{
    QStringList texts;
    if (!window)
        return texts;
    for (QWidget *notice : window->findChildren<QWidget *>(QStringLiteral("loginNotice")))
        for (QLabel *label : notice->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->font().family() != theme::iconFont(10).family())
                texts << label->text();
    return texts;
}
