// Pieces the partner home's views share: a plain-text label and the dark
// band with its accent bar that heads the dashboard and the pending state.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace homepieces {

QLabel *label(const QString &text, int px, QFont::Weight weight, const QString &color, QWidget *parent,
              bool wrap = true);

// The dark band's gradient, from its top left to its bottom right.
inline const QColor kBandStart(0x05, 0x05, 0x05);
inline const QColor kBandEnd(0x17, 0x25, 0x1F);

// A dark band (the gradient above) named name, with the
// accent bar at its left; its row is handed back for what follows the bar.
QFrame *darkBand(const QString &name, QWidget *parent, QHBoxLayout **row);

} // namespace homepieces
