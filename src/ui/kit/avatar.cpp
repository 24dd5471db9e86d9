/*
 * Builds a fixed-size RemotePicture from an AvatarLook, with a painted placeholder: an optional
 * solid or gradient fill under the centred letter, or under failedLetter once loading has failed.
 */
#include "kit/avatar.h"

#include "kit/theme.h"

#include <QLinearGradient>
#include <QPainter>

RemotePicture *makeAvatar(const QString &imagesFolder, const QString &address, const QString &letter,
                          const AvatarLook &look, QWidget *parent)
{
    auto *picture = new RemotePicture(imagesFolder, parent);
    picture->setFixedSize(look.size, look.size);
    picture->setCornerRadius(look.radius);
    picture->setFit(look.fit);
    if (look.background.isValid())
        picture->setBackground(look.background);
    picture->setPlaceholder([letter, look](QPainter &p, const QRectF &box, RemotePicture::State state) {
        if (look.fillFrom.isValid()) {
            if (look.fillTo.isValid()) {
                // A diagonal fill runs from top-left to bottom-right; otherwise it runs from left
                // to right across the top edge.
                QLinearGradient fill(box.topLeft(), look.diagonalFill ? box.bottomRight() : box.topRight());
                fill.setColorAt(0, look.fillFrom);
                fill.setColorAt(1, look.fillTo);
                p.fillRect(box, fill);
            } else {
                p.fillRect(box, look.fillFrom);
            }
        }
        p.setPen(look.letterColor);
        p.setFont(theme::font(look.letterSize, look.letterWeight));
        // failedLetter replaces the letter only in the Failed state and only when it is not empty.
        const bool failed = state == RemotePicture::State::Failed && !look.failedLetter.isEmpty();
        p.drawText(box, Qt::AlignCenter, failed ? look.failedLetter : letter);
    });
    picture->setPlaceholderWhileLoading(look.letterWhileLoading);
    // The address is set last, once the placeholder and its loading behaviour are in place.
    picture->setAddress(address);
    return picture;
}
