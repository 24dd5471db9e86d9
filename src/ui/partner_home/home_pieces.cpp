/*
 * Builds the two shared pieces. label makes a plain-text QLabel in the theme font, with the
 * caller's colour on a transparent, borderless background. darkBand makes a frame painted with the
 * band gradient, gives it a padded row that starts with a 4×64 accent bar, and hands that row back
 * through row so the caller can add its own widgets after the bar.
 */
#include "partner_home/home_pieces.h"

#include "kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace homepieces {

QLabel *label(const QString &text, int px, QFont::Weight weight, const QString &color, QWidget *parent, bool wrap)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    l->setWordWrap(wrap);
    return l;
}

QFrame *darkBand(const QString &name, QWidget *parent, QHBoxLayout **row)
{
    auto *band = new QFrame(parent);
    // The object name is what the QFrame#name selector below matches, so the gradient paints only
    // this frame and not the labels and frames placed inside it.
    band->setObjectName(name);
    band->setStyleSheet(QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                       "stop:0 %2, stop:1 %3); }")
                            .arg(name, theme::hex(kBandStart), theme::hex(kBandEnd)));
    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *accent = new QFrame(band);
    accent->setFixedSize(4, 64);
    accent->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::hex(theme::kAccent)));
    layout->addWidget(accent, 0, Qt::AlignTop);
    *row = layout;
    return band;
}

} // namespace homepieces
