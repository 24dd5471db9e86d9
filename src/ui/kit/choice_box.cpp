/*
 * Styles a QComboBox from a ChoiceBoxLook with one stylesheet and replaces the platform arrow with
 * an icon child over the box's right padding. The sheet hides the drop-down and arrow subcontrols.
 * It also widens the right padding by the icon size plus 6 px, so text never runs under the icon.
 * ArrowPlacer re-places the icon on every resize and show.
 */
#include "kit/choice_box.h"

#include "kit/keyboard_focus.h"

#include <QComboBox>
#include <QEvent>
#include <QStyledItemDelegate>

namespace {

constexpr int kArrowSize = 20;

// HexArgb keeps the alpha channel, so translucent look colours reach the stylesheet intact.
QString rgba(const QColor &c) { return c.name(QColor::HexArgb); }

// Keeps the chevron at the box's right, centred in its height.
class ArrowPlacer : public QObject {
public:
    // Parented to the box, so the placer and its filter go away with it.
    ArrowPlacer(QComboBox *box, QWidget *arrow, int right) : QObject(box), m_arrow(arrow), m_right(right)
    {
        box->installEventFilter(this);
        place(box);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            place(static_cast<QWidget *>(watched));
        // Returning false lets every resize and show event still reach the box.
        return false;
    }

private:
    void place(QWidget *box)
    {
        // Example: on a 200 x 36 box with a right padding of 12, the icon goes to x 168, y 8 at 20
        // x 20.
        m_arrow->setGeometry(box->width() - m_right - kArrowSize, (box->height() - kArrowSize) / 2, kArrowSize,
                             kArrowSize);
        // Raised so the icon stays above the box's own painting.
        m_arrow->raise();
    }

    QWidget *m_arrow;
    int m_right;
};

} // namespace

void styleChoiceBox(QComboBox *box, const ChoiceBoxLook &look)
{
    // A border with zero alpha counts as no frame: the sheet gets "none" and no focus rule is
    // added.
    const bool framed = look.border.alpha() > 0;
    const QString border = framed ? QStringLiteral("1px solid %1").arg(rgba(look.border)) : QStringLiteral("none");
    const QMargins &p = look.padding;
    // The drop-down and its arrow take no room and draw nothing: the
    // platform's arrow and the frame of its button stay away.
    QString sheet =
        QStringLiteral("QComboBox { background: %1; color: %2; border: %3; border-radius: %4px; "
                       "padding: %5px %6px %7px %8px; }"
                       "QComboBox:disabled { color: %9; }"
                       "QComboBox::drop-down { border: none; width: 0px; background: transparent; }"
                       "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"
                       "QComboBox QAbstractItemView { background: white; color: %10; border: 1px solid %11; "
                       "outline: 0; padding: 4px; }"
                       "QComboBox QAbstractItemView::item { color: %10; background: white; padding: 8px 12px; }"
                       "QComboBox QAbstractItemView::item:hover, QComboBox QAbstractItemView::item:selected "
                       "{ color: %12; background: %13; }")
            .arg(rgba(look.background), rgba(look.text), border)
            .arg(look.radius)
            .arg(p.top())
            .arg(p.right() + kArrowSize + 6)
            .arg(p.bottom())
            .arg(p.left())
            .arg(theme::hex(theme::kSlate400), theme::hex(theme::kText), theme::hex(theme::kBorder),
                 theme::hex(theme::kAccent700), theme::hex(theme::kAccent100));
    // A framed choice shows the focus as a field does.
    if (framed) {
        theme::markFocusWithin(box);
        // The focusWithin property is set through markFocusWithin. The :on state covers the open
        // popup, so the focus border also shows while the list is open.
        sheet += QStringLiteral("QComboBox[focusWithin=\"true\"], QComboBox:on { border: 1px solid %1; }")
                     .arg(rgba(look.focusBorder));
    }
    box->setStyleSheet(sheet);
    // The combo's own delegate ignores the list's item rules (and paints
    // every entry in the box's text colour).
    box->setItemDelegate(new QStyledItemDelegate(box));
    box->setCursor(Qt::PointingHandCursor);

    // The icon is a child of the box and lets mouse events through, so clicks on it still open the
    // box.
    auto *arrow = new theme::IconLabel(QStringLiteral("expand_more"), kArrowSize, look.arrow, box);
    arrow->setObjectName(QStringLiteral("choiceArrow"));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    new ArrowPlacer(box, arrow, p.right());
}
