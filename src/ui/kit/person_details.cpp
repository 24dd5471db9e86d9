/*
 * Builds the pieces of a person's details panel: an avatar with a gradient fill, an identity block
 * of name, contact link and an optional extra widget, labelled info items, a description beside a
 * website link, and square tool buttons. Links are flat buttons that draw their own underlined,
 * elided text. What opening a link does is left to an `open` callback from the caller; when that
 * callback is null, clicking the link does nothing.
 */
#include "kit/person_details.h"
#include "kit/section_chrome.h"

#include "kit/elided_label.h"
#include "kit/avatar.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace person {

QWidget *avatar(const QString &imagesFolder, const QString &photo, const QString &initial, const QColor &darkEnd,
                bool diagonal)
{
    // The fill runs from the accent colour to darkEnd, diagonally when diagonal is set.
    AvatarLook look;
    look.fillFrom = theme::kAccent;
    look.fillTo = darkEnd;
    look.diagonalFill = diagonal;
    RemotePicture *picture = makeAvatar(imagesFolder, photo, initial, look);
    picture->setObjectName(QStringLiteral("avatar"));
    return picture;
}

namespace {

// The link's text, cut with an ellipsis in a narrow column (the whole text
// in its tooltip); it asks for its whole width and gives way.
class LinkButton : public QPushButton {
public:
    explicit LinkButton(const QString &value) : QPushButton(value)
    {
        QFont f = theme::font(13, QFont::Medium);
        f.setUnderline(true);
        setFont(f);
        setFlat(true);
        setToolTip(theme::plainTip(value));
        // Preferred width together with the size hints below lets a layout shrink the button down
        // to an ellipsis; Fixed keeps its height at one line.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // The extra 2 pixels keep the text whole at the preferred width: for a 100-pixel text the
        // width is 102, and paintEvent elides to 101, which still fits all 100.
        return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height() + 2};
    }
    QSize minimumSizeHint() const override
    {
        // The least width is an ellipsis plus the same 2 pixels, so a squeezed link still shows
        // "…" rather than nothing.
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2, sizeHint().height()};
    }

protected:
    // Only the text is painted, in the accent colour and cut to width - 1, so no button frame or
    // pressed look is ever drawn.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(theme::kAccent);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width() - 1));
    }
};

} // namespace

QPushButton *linkButton(const QString &value, const QString &name, std::function<void()> action)
{
    auto *b = new LinkButton(value);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    // With the button as the connection's context, the action is no longer called once the button
    // is destroyed.
    QObject::connect(b, &QPushButton::clicked, b, std::move(action));
    return b;
}

QWidget *infoItem(const QString &icon, const QString &label, QWidget *value)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(new theme::IconLabel(icon, 14, theme::kMutedText));
    head->addWidget(section::label(label, 11, QFont::Medium, theme::kMutedText));
    head->addStretch();
    col->addLayout(head);
    col->addWidget(value);
    return w;
}

QWidget *descriptionAndWebsite(const QString &description, const QString &website,
                               std::function<void(const QString &)> open)
{
    // With neither text there is nothing to show, and the caller gets null, which it must check
    // before adding the result.
    if (description.isEmpty() && website.isEmpty())
        return nullptr;
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    if (!description.isEmpty()) {
        QLabel *d = section::label(description, 13, QFont::Normal, theme::kText);
        d->setObjectName(QStringLiteral("descriptionText"));
        d->setWordWrap(true);
        // Caps the wrapped description at two lines plus 2 pixels; longer text is cut at the
        // bottom instead of making the row taller.
        d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
        row->addWidget(infoItem(QStringLiteral("description"), QStringLiteral("Description"), d), 1);
    }
    // Each item present gets stretch 1, so two items share the row evenly and a lone item takes
    // all of it.
    if (!website.isEmpty())
        row->addWidget(infoItem(QStringLiteral("language"), QStringLiteral("Site web"),
                                linkButton(website, QStringLiteral("websiteLink"),
                                           [open, website] {
                                               // Checking first keeps a null callback from being
                                               // called, since calling an empty std::function
                                               // throws.
                                               if (open)
                                                   open(website);
                                           })),
                       1);
    return w;
}

QLayout *identity(QWidget *avatar, const QString &name, const QString &nameObject, const QString &contact,
                  std::function<void(const QString &)> open, QWidget *extra)
{
    auto *identity = new QHBoxLayout;
    identity->setSpacing(12);
    // AlignTop keeps the avatar level with the name when the column grows taller because of extra.
    identity->addWidget(avatar, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *label = new ElidedLabel(name, 15, QFont::DemiBold, theme::kText);
    label->setObjectName(nameObject);
    names->addWidget(label);
    names->addWidget(linkButton(contact, QStringLiteral("contactLink"),
                                [open, contact] {
                                    // The contact is handed on as a tel: URI, for example
                                    // "tel:0612" for the contact "0612", rather than as the bare
                                    // number.
                                    if (open)
                                        open(QStringLiteral("tel:") + contact);
                                }),
                     0, Qt::AlignLeft);
    if (extra)
        names->addWidget(extra);
    // The trailing stretch keeps the name, the link and extra packed at the top of the column.
    names->addStretch();
    identity->addLayout(names, 1);
    return identity;
}

QToolButton *toolButton(const QString &name, const QString &icon, const QString &tip, std::function<void()> action)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(theme::icon(icon, 18, theme::kAccent));
    b->setToolTip(tip);
    b->setFixedSize(36, 36);
    b->setCursor(Qt::PointingHandCursor);
    // A white face edged in the border colour, turning to the pale accent under the pointer.
    b->setStyleSheet(
        QStringLiteral("QToolButton { background: white; border: 1px solid %1; } QToolButton:hover { background: %2; }")
            .arg(theme::hex(theme::kBorder), theme::hex(theme::kAccent50)));
    QObject::connect(b, &QToolButton::clicked, b, std::move(action));
    return b;
}

} // namespace person
