// The small view pieces of the expenses page and its dialogs: the input
// frame of their fields (label, green icon, optional unit), the 680 px
// dialog frame, the document chip of the rows and of the form, and the
// entrance of a row (fading in while it slides up 14 px).
#pragma once

#include "kit/flow_layout.h"
#include "records/records.h"

#include <QFrame>
#include <QGraphicsEffect>
#include <QLayout>

#include <functional>

class DialogSheet;
class QVariantAnimation;

namespace expense_ui {

// editor framed with its label, an icon (none when empty) and a unit at its
// right (none when empty).
QWidget *expenseInput(QWidget *editor, const QString &label, const QString &icon = {}, const QString &suffix = {});

// A dialog sheet 680 px wide, as every dialog of the expenses page.
DialogSheet *expenseDialog(QWidget *parent, const QString &title);

// "Document" when the record has no name.
QString documentName(const ValueMap &document);

} // namespace expense_ui

// A stored document: its name (cut to maxNameWidth) opens it; a small edit
// and a red delete button. withTooltips: "Modifier" and "Supprimer".
class DocumentChip : public QFrame {
    Q_OBJECT
public:
    DocumentChip(const ValueMap &document, int maxNameWidth, bool withTooltips, std::function<void()> open,
                 std::function<void()> edit, std::function<void()> remove, QWidget *parent = nullptr);
};

// Draws its widget faded in (optionally) and sliding up into place while t
// runs from 0 to 1 (easing out); removes itself at the end.
class RowEntrance : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr int kShift = 14;
    // A row: 350 ms + 80 ms per index, fading in from 14 px below.
    static void play(QWidget *widget, int index);
    static int durationFor(int index) { return 350 + 80 * index; }
    // A page: from a share of its height below, without fading.
    static void slide(QWidget *widget, int ms, double heightShare);

    double progress() const { return m_t; }

protected:
    void draw(QPainter *painter) override;

private:
    static void start(QWidget *widget, RowEntrance *effect, int ms);

    double m_t = 0;
    int m_shift = kShift;
    double m_heightShare = 0;
    bool m_fade = true;
};
