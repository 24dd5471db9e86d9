/*
 * Builds the small widgets shared by the expenses page and its dialogs: a labelled input frame
 * around any editor, the wide dialog sheet, a document's display name, the clickable document
 * chip, and a graphics effect that animates a widget into place. A chip's icon and name both call
 * the same open callback, and its two buttons call edit and remove. Each callback may be empty and
 * is then not called. RowEntrance is created by play or slide and installed by start. start drives
 * it with an owned QVariantAnimation that feeds m_t to draw, then takes it off the widget when the
 * animation finishes.
 */
#include "finances/expense_widgets.h"

#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVariantAnimation>

namespace expense_ui {

QWidget *expenseInput(QWidget *editor, const QString &label, const QString &icon, const QString &suffix)
{
    QWidget *inner = editor;
    // With a unit, the editor and the unit label share a bare row widget that becomes the framed
    // content; the editor takes the stretch, so the unit stays at its natural width on the right.
    if (!suffix.isEmpty()) {
        inner = new QWidget;
        auto *row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(editor, 1);
        auto *unit = new QLabel(suffix);
        unit->setTextFormat(Qt::PlainText);
        unit->setFont(theme::font(13, QFont::DemiBold));
        unit->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::hex(theme::kMutedText)));
        row->addWidget(unit);
    }
    auto *box = new FieldBox(label, icon, inner);
    box->setAccessibleName(label);
    // FieldBox receives the icon name either way, so an empty name is honoured by hiding the icon
    // labels that are direct children of the box.
    if (icon.isEmpty())
        for (auto *mark : box->findChildren<theme::IconLabel *>(Qt::FindDirectChildrenOnly))
            mark->hide();
    return box;
}

DialogSheet *expenseDialog(QWidget *parent, const QString &title) { return new DialogSheet(parent, title, 680); }

QString documentName(const ValueMap &document)
{
    const Value name = document.value(QStringLiteral("name"));
    // Any non-text name value, including a missing key, falls back to the generic label.
    return name.isText() ? name.toText() : QStringLiteral("Document");
}

} // namespace expense_ui

namespace {

// The chip's name: a click opens the document.
class ChipName : public ElidedLabel {
public:
    ChipName(const QString &text, int maxWidth, std::function<void()> open)
        : ElidedLabel(text, 12, QFont::DemiBold, theme::kText), m_open(std::move(open))
    {
        setMaximumWidth(maxWidth);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Opens only when the left button is released inside the label, so a press dragged off the
    // name and released elsewhere does not open anything.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
};

QToolButton *chipButton(const QString &icon, const QColor &color, const QString &tip, std::function<void()> action)
{
    auto *b = new QToolButton;
    b->setIcon(theme::icon(icon, 16, color));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(24, 24);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    // The button is the connection's context, so the lambda goes with it; the captured action is
    // checked because a chip may be built without an edit or remove callback.
    QObject::connect(b, &QToolButton::clicked, b, [action] {
        if (action)
            action();
    });
    return b;
}

} // namespace

DocumentChip::DocumentChip(const ValueMap &document, int maxNameWidth, bool withTooltips, std::function<void()> open,
                           std::function<void()> edit, std::function<void()> remove, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("documentChip"));
    setStyleSheet(QStringLiteral("QFrame#documentChip { background: white; border: 1px solid %1; }")
                      .arg(theme::hex(theme::kBorder)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 4, 4);
    row->setSpacing(4);
    // The paperclip icon and the name both trigger open, giving two click targets for the same
    // document.
    auto *icon = chipButton(QStringLiteral("attach_file"), theme::kAccent, QString(), open);
    icon->setObjectName(QStringLiteral("chipOpenIcon"));
    row->addWidget(icon);
    auto *name = new ChipName(expense_ui::documentName(document), maxNameWidth, open);
    name->setObjectName(QStringLiteral("chipName"));
    row->addWidget(name);
    auto *editButton =
        chipButton(QStringLiteral("edit"), theme::kAccent, withTooltips ? QStringLiteral("Modifier") : QString(), edit);
    editButton->setObjectName(QStringLiteral("chipEdit"));
    row->addWidget(editButton);
    auto *deleteButton = chipButton(QStringLiteral("delete"), theme::kError,
                                    withTooltips ? QStringLiteral("Supprimer") : QString(), remove);
    deleteButton->setObjectName(QStringLiteral("chipDelete"));
    row->addWidget(deleteButton);
}

// The index lengthens the animation: index 0 takes 350 ms and index 3 takes 350 + 240 = 590 ms, so
// lower rows settle later.
void RowEntrance::play(QWidget *widget, int index) { start(widget, new RowEntrance, durationFor(index)); }

// No fixed shift and no fade: the offset is only heightShare of the widget's bounding height, so
// 0.14 of a 700 px page starts 98 px low.
void RowEntrance::slide(QWidget *widget, int ms, double heightShare)
{
    auto *effect = new RowEntrance;
    effect->m_shift = 0;
    effect->m_heightShare = heightShare;
    effect->m_fade = false;
    start(widget, effect, ms);
}

void RowEntrance::start(QWidget *widget, RowEntrance *effect, int ms)
{
    // The widget takes ownership of the effect, and the animation is parented to the effect, so
    // both go away together when the effect is replaced or removed.
    widget->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(effect);
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The QPointer lets the finished handler notice a widget destroyed mid-animation.
    QPointer<QWidget> target(widget);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &v) {
        effect->m_t = v.toDouble();
        effect->update();
    });
    // The equality check keeps this animation from removing a newer effect installed later on the
    // same widget.
    QObject::connect(animation, &QVariantAnimation::finished, effect, [target, effect] {
        // Drawn plainly from now on (the effect renders through a pixmap).
        if (target && target->graphicsEffect() == effect)
            target->setGraphicsEffect(nullptr);
    });
    animation->start();
}

void RowEntrance::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    // The offset at t = 0 is the fixed shift plus the height share; for a row m_shift is 14 and
    // the share 0, so it starts 14 px low.
    const double shift = m_shift + m_heightShare * sourceBoundingRect(Qt::LogicalCoordinates).height();
    painter->save();
    if (m_fade)
        painter->setOpacity(m_t);
    // (1 - t) shrinks the offset to zero as t reaches 1, rounded to the nearest pixel; with a
    // shift of 14 and t = 0.5 the pixmap is drawn 7 px down.
    painter->drawPixmap(offset + QPoint(0, int((1 - m_t) * shift + 0.5)), pixmap);
    painter->restore();
}
