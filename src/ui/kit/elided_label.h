// A one-line text cut with an ellipsis to the width it is given; the whole
// text stays in its tooltip.
#pragma once

#include <QFont>
#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString &full, int px, QFont::Weight weight, const QColor &color, QWidget *parent = nullptr);
    QString full() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QString m_full;
};
