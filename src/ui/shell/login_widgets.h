// The pieces of the sign-in page: its first frame's background, the
// branded panel with the typed sentence, the host that centres the form's
// card, and the page's scroll areas.
#pragma once

#include <QColor>
#include <QImage>
#include <QScrollArea>
#include <QWidget>

class QLabel;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace login {

inline const QColor kHoverGreen(0x05, 0x96, 0x69);
constexpr int kCardMaxWidth = 440;
// The branded panel's height above the form in the narrow layout.
constexpr int kNarrowBrandHeight = 310;
// The logo's square on the branded panel, wide and narrow.
constexpr int kWideLogoSize = 104;
constexpr int kNarrowLogoSize = 60;

// The logo reduced (smoothly) to fit the panel's square of size pixels at
// that pixel ratio; made once per size and ratio, on any thread (the
// start-up thread makes those of the first page).
QImage fittedLogo(int size, qreal ratio);

} // namespace login

// The page's background alone (see LoginPage::makeCover).
class LoginCover : public QWidget {
public:
    explicit LoginCover(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
};


// The branded panel: the gradient, two slowly moving outlines, the logo,
// the name and the typed sentence with its caret.
class LoginBrandPanel : public QWidget {
public:
    explicit LoginBrandPanel(QWidget *parent);

    void setCompact(bool compact);

    void setTypedText(const QString &text);

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void resizeEvent(QResizeEvent *) override { resizeText(); }

    void paintEvent(QPaintEvent *) override;

private:
    // The sentence keeps a readable measure on a wide panel: the label spans
    // the panel and pads its sides.
    void resizeText();

    void showText();

    QVBoxLayout *m_layout;
    QLabel *m_logo;
    QLabel *m_name;
    QLabel *m_surname;
    QLabel *m_text;
    QVariantAnimation *m_ambient;
    QTimer *m_caret;
    QString m_typed;
    bool m_caretOn = true;
    bool m_compact = false;
};

// The form area: centres the card (at most login::kCardMaxWidth wide) and shifts it
// sideways during the entrance.
class LoginCardHost : public QWidget {
public:
    explicit LoginCardHost(QWidget *parent);

    // The card, made inside the host; placed once the host has its size.
    void setCard(QWidget *card);

    void setMargin(int margin);
    void setOffset(int dx);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return cardHeight(cardWidth(width)) + 2 * m_margin; }

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    int cardWidth(int width) const { return qMax(0, qMin(login::kCardMaxWidth, width - 2 * m_margin)); }
    int cardHeight(int width) const;
    void place();

    QWidget *m_card = nullptr;
    int m_margin = 32;
    int m_dx = 0;
};

// The page's scroll areas. The stock size hint measures the area's own
// font, for the size of an empty area, even when it holds a widget: before
// the page's first frame that loaded a typeface size that nothing shows.
class LoginScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
};
