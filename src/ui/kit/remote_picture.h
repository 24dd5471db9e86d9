// A picture named by a stored address (a logo, a photo), with its loading
// and failure states. The bytes come through PictureSource (web addresses,
// and files of the embedded image host's folder, which the page gives from
// its context: PageServices::imagesFolder); decoded pictures are kept
// in a small shared cache, so a list that rebuilds its rows does not fetch
// them again.
#pragma once

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

class RemotePicture : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Loaded, Failed };
    enum class Fit { Contain, Cover };
    // Draws what stands in the picture's place when there is none (no
    // address, a failure): a letter avatar, an icon.
    using Placeholder = std::function<void(QPainter &, const QRectF &, State)>;

    // imagesFolder: the embedded image host's folder (empty: files are
    // refused).
    explicit RemotePicture(const QString &imagesFolder, QWidget *parent = nullptr);

    // An empty address shows the placeholder at once.
    void setAddress(const QString &address);
    QString address() const { return m_address; }
    State state() const { return m_state; }
    QImage image() const { return m_image; }

    void setFit(Fit fit);
    void setCornerRadius(qreal radius);
    void setBackground(const QColor &color);
    void setPlaceholder(Placeholder placeholder);
    // The placeholder also stands while the picture loads, instead of the
    // turning ring.
    void setPlaceholderWhileLoading(bool on);

    // Forgets the cached pictures (tests).
    static void clearCache();

Q_SIGNALS:
    void stateChanged(RemotePicture::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> load(QString address);
    void setState(State state);

    QString m_imagesFolder;
    QString m_address;
    State m_state = State::Empty;
    QImage m_image;
    Fit m_fit = Fit::Cover;
    qreal m_radius = 0;
    QColor m_background;
    Placeholder m_placeholder;
    bool m_placeholderWhileLoading = false;
    quint64 m_generation = 0;
    class QVariantAnimation *m_spin = nullptr;
};
