// The one look of the program's drop-down boxes. A styled box keeps no
// trace of the platform's arrow (nor the notch its frame leaves at the
// right edge): a chevron of the icon font stands inside the box instead,
// and the open list is white with the accent selection whatever the box's
// own colours. The callers set the font.
#pragma once

#include "kit/theme.h"

#include <QColor>
#include <QMargins>

class QComboBox;

struct ChoiceBoxLook {
    QColor background = Qt::white;
    QColor text = theme::kText;
    // A transparent border draws none (a box inside a bordered field).
    QColor border = theme::kBorder;
    QColor focusBorder = theme::kAccent;
    QColor arrow = theme::kMutedText;
    int radius = 0;
    // Around the text; the chevron's room is added at the right.
    QMargins padding{12, 0, 8, 0};
};

// The chevron is a child named "choiceArrow".
void styleChoiceBox(QComboBox *box, const ChoiceBoxLook &look = {});
