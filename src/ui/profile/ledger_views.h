// The profile page's own look: square "ledger" buttons, hoverable cards,
// sections with an eyebrow and a title, square dialogs with a green rule,
// the dialogs' fields and buttons, and the page's notices.
#pragma once

#include "kit/dialog_sheet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
namespace motion {
class Hover;
}

namespace ledger {

enum class ButtonVariant { Ink, Outline, Rust };

// A square button: an icon, a gap and its label in small bold
// letter-spaced type. Without an action it is drawn disabled and does
// nothing; full-width takes its column's width; compact is 36 points high
// instead of 44.
class LedgerButton : public QAbstractButton {
    Q_OBJECT
public:
    LedgerButton(std::function<void()> action, const QString &icon, const QString &label, ButtonVariant variant,
                 bool fullWidth = false, bool compact = false, QWidget *parent = nullptr);
    bool hasAction() const { return bool(m_action); }
    QString label() const { return m_label; }
    QString iconName() const { return m_icon; }
    QSize sizeHint() const override;

    struct Colors {
        QColor fill;
        QColor border; // invalid: no border
        QColor text;
    };
    Colors colors() const;

    // The label as it shows in the button's width: shrunk, then cut.
    QString shownLabel() const { return fitLabel().text; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The label in a button of this width: its font, shrunk where the
    // button is narrow, and its text, cut with an ellipsis past that.
    struct Fit {
        QFont font;
        QString text;
        qreal width;
    };
    QRectF box() const;
    Fit fitLabel() const;
    std::function<void()> m_action;
    QString m_icon;
    QString m_label;
    ButtonVariant m_variant;
    bool m_compact;
    qreal m_hover = 0; // 0 to 1, eased; at rest under a dialog
};

// The top bar's square icon-and-label button, filled with its colour.
class HoverableActionButton : public QAbstractButton {
    Q_OBJECT
public:
    HoverableActionButton(std::function<void()> action, const QString &icon, const QString &label, const QColor &color,
                          QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    QString m_label;
    QColor m_color;
    qreal m_hover = 0;
};

// A white bordered card that grows to 102 % and takes a faint green tint
// under the pointer (240 ms).
class HoverableCard : public QFrame {
    Q_OBJECT
public:
    static constexpr double kHoverScale = 1.02;
    explicit HoverableCard(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    // The room between the card's edge and its content (24 x 22 unless
    // set), kept as the card grows under the pointer.
    void setPadding(const QMargins &padding);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void grow();
    QVBoxLayout *m_column;
    motion::Hover *m_hover;
    QMargins m_padding{24, 22, 24, 22};
};

// A card: the eyebrow above the title on the left, a button on the right, a
// thin rule, then the content.
class LedgerSection : public HoverableCard {
    Q_OBJECT
public:
    LedgerSection(const QString &eyebrow, const QString &title, QWidget *content, LedgerButton *button,
                  QWidget *parent = nullptr);
};

// Small bold letter-spaced type (eyebrows, labels).
QLabel *smallCaps(const QString &text, const QColor &color, QWidget *parent = nullptr);
// A thin horizontal rule.
QFrame *rule(QWidget *parent = nullptr, const QColor &color = theme::kGray200, int thickness = 1);
// One line: the label, upper-cased, in a 120-point column, then the value,
// cut with an ellipsis where it does not fit (whole in its tooltip).
QWidget *infoRow(const QString &label, const QString &value, QWidget *parent = nullptr);

// A dialog of the profile: the kit's sheet over the window, with its title,
// its content and, when given, actions aligned right. The page's notices
// show over it while it is open. A dialog closes once its save has ended
// and the page has said how it went: accepted, it leaves that notice on
// the window below it; cancelled, its notices go with it.
class LedgerDialog : public DialogSheet {
    Q_OBJECT
public:
    LedgerDialog(const QString &title, QWidget *parent = nullptr, int width = 440);
    QVBoxLayout *content() const { return body(); }
    void addAction(QWidget *button);
    QString title() const { return m_title; }
    void done(int result) override;

private:
    QString m_title;
};

// A grey text button and a flat button filled with a colour.
QPushButton *dialogTextButton(const QString &label, QWidget *parent = nullptr);
QPushButton *dialogFilledButton(const QString &label, const QColor &color, QWidget *parent = nullptr);

// The label, upper-cased, above a borderless one-line field with a black
// underline; the field is given its object name from the label.
QWidget *dialogField(QLineEdit *editor, const QString &label, QWidget *parent = nullptr);
// The same for a password: hidden behind "•" with an eye button that shows
// and hides this field only.
QWidget *dialogPasswordField(QLineEdit *editor, const QString &label, QWidget *parent = nullptr);

// The page's notices, one at a time at the bottom of the anchor's window,
// or of the dialog open over it (DialogSheet::noticeHost).
enum class NoticeStyle {
    Success,      // dark, green marker
    Failure,      // dark, red marker
    PlainSuccess, // on green
    PlainFailure, // on red
    Plain,        // dark
    Progress,     // dark with a turning indicator
};
void showNotice(QWidget *anchor, const QString &text, NoticeStyle style, int durationMs = 4000);
void hideNotice(QWidget *anchor);
// The text of the notice shown in the anchor's window, or empty (tests).
QString currentNotice(QWidget *anchor);

} // namespace ledger
