#include "shell/desktop_layout.h"

#include "base/failure.h"
#include "documents/stored_picture.h"
#include "services/picture_source.h"
#include "shell/feature_search.h"
#include "kit/gradient_button.h"
#include "kit/refresh_button.h"
#include "kit/top_bar.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"

#include <QEasingCurve>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

// ================================================================ model

namespace {

NavigationItem entry(const QString &icon, const QString &label, const QString &id, const QStringList &keywords = {},
                     bool locked = false)
{
    NavigationItem item;
    item.icon = icon;
    item.label = label;
    item.id = id;
    item.locked = locked;
    item.keywords = keywords;
    return item;
}

const QString kWebsiteLabel = QStringLiteral("Site de l\u2019entreprise");

} // namespace

DesktopLayoutModel::DesktopLayoutModel(DesktopLayoutArgs args) : m_args(std::move(args)) {}

QList<NavigationItem> DesktopLayoutModel::navigationItems() const
{
    QList<NavigationItem> items;
    if (m_args.partnerMode) {
        items.append(entry(QStringLiteral("business"), QStringLiteral("Profile d'entreprise"), QStringLiteral("profil")));
        items.append(entry(QStringLiteral("settings_suggest"), QStringLiteral("Configuration"), QStringLiteral("configuration"),
                           {QStringLiteral("admin"), QStringLiteral("administration"), QStringLiteral("configs"),
                            QStringLiteral("pages")}));
        if (m_args.showWebsite)
            items.append(entry(QStringLiteral("language"), kWebsiteLabel, QStringLiteral("website")));
        items += orderApplications(m_args.applicationItems, m_args.partnerNavigationOrder);
        return items;
    }

    items.append(entry(QStringLiteral("dashboard"), QStringLiteral("Dashboard"), QStringLiteral("dashboard")));
    items.append(entry(QStringLiteral("handshake"), QStringLiteral("Partenaires"), QStringLiteral("partners")));
    items.append(entry(QStringLiteral("tune"), QStringLiteral("Configs"), QStringLiteral("configs"),
                       {QStringLiteral("configuration"), QStringLiteral("admin"), QStringLiteral("administration"),
                        QStringLiteral("pages")}));
    if (m_args.showWebsite)
        items.append(entry(QStringLiteral("language"), kWebsiteLabel, QStringLiteral("website"),
                           {QStringLiteral("vitrine"), QStringLiteral("site internet"), QStringLiteral("domaine")}));
    items.append(entry(QStringLiteral("notifications"), QStringLiteral("Notifications"), QStringLiteral("notifications"),
                       {QStringLiteral("messages"), QStringLiteral("annonces"), QStringLiteral("alertes")}));
    items.append(entry(QStringLiteral("work"), QStringLiteral("Employés"), QStringLiteral("employees")));
    items.append(entry(QStringLiteral("person"), QStringLiteral("Fondateurs"), QStringLiteral("founder")));
    items.append(entry(QStringLiteral("account_balance"), QStringLiteral("Dépenses"), QStringLiteral("billing")));
    if (m_args.isOwner) {
        items.append(entry(QStringLiteral("bar_chart"), QStringLiteral("Rapports"), QStringLiteral("reports")));
        items.append(entry(QStringLiteral("account_tree"), QStringLiteral("Distributions"), QStringLiteral("distributions")));
    } else {
        items.append(entry(QStringLiteral("lock_outline"), QStringLiteral("Rapports • Bloqués"), QStringLiteral("reports"), {}, true));
        items.append(entry(QStringLiteral("lock_outline"), QStringLiteral("Distributions • Bloquées"),
                           QStringLiteral("distributions"), {}, true));
    }
    items.append(entry(QStringLiteral("business"), QStringLiteral("Profile d'entreprise"), QStringLiteral("profil")));
    return items;
}

QList<NavigationItem> DesktopLayoutModel::orderApplications(const QList<NavigationItem> &items, const QStringList &order)
{
    if (order.isEmpty())
        return items;
    QStringList ids; // first position of each id
    QHash<QString, NavigationItem> byId;
    for (const NavigationItem &item : items) {
        if (!byId.contains(item.id))
            ids.append(item.id);
        byId.insert(item.id, item);
    }
    QList<NavigationItem> ordered;
    for (const QString &id : order) {
        auto it = byId.find(id);
        if (it == byId.end())
            continue;
        ordered.append(*it);
        byId.erase(it);
    }
    for (const QString &id : std::as_const(ids)) {
        auto it = byId.find(id);
        if (it == byId.end())
            continue;
        ordered.append(*it);
        byId.erase(it);
    }
    return ordered;
}

QString DesktopLayoutModel::userRowText() const
{
    return m_args.enterpriseName ? *m_args.enterpriseName : m_args.displayName;
}

QString DesktopLayoutModel::avatarLetter() const
{
    const QString text = userRowText();
    return text.isEmpty() ? QStringLiteral("A") : text.left(1).toUpper();
}

std::optional<QString> DesktopLayoutModel::logoAddress() const
{
    if (m_args.logoUrl && !m_args.logoUrl->trimmed().isEmpty())
        return m_args.logoUrl->trimmed();
    return std::nullopt;
}

QString DesktopLayoutModel::supportMessage() const
{
    const QString enterprise = m_args.enterpriseName ? *m_args.enterpriseName : QStringLiteral("mon entreprise");
    return QStringLiteral("Bonjour, je suis ") + m_args.displayName + QStringLiteral(" de ") + enterprise
           + QStringLiteral(". Mon adresse e-mail est ") + m_args.email
           + QStringLiteral(". Je souhaite obtenir de l\u2019aide concernant mon espace partenaire.");
}

QUrl DesktopLayoutModel::supportChatUrl(const QString &supportPhone) const
{
    QString number = supportPhone.trimmed();
    number.remove(QLatin1Char(' '));
    if (!number.isEmpty() && !number.startsWith(QLatin1Char('+')))
        number.prepend(QLatin1Char('+'));
    // Letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    const QByteArray text = QUrl::toPercentEncoding(supportMessage(), QByteArrayLiteral("!~*'()"));
    const QByteArray address = QByteArrayLiteral("https://wa.me/") + number.toUtf8() + QByteArrayLiteral("?text=") + text;
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

// ================================================================ pieces of the frame

namespace {

const QColor kSidebarBlack(0x0A, 0x0A, 0x0A);
const QColor kEntryGrey(0x9C, 0xA3, 0xAF);
const QColor kLockedFill(0x1F, 0x29, 0x37);
const QColor kLockedText(0x6B, 0x72, 0x80);
const QColor kAccentDark(0x05, 0x96, 0x69);

constexpr int kSidebarWidth = 280;
constexpr int kEntryHeight = 48;
constexpr int kEntrySpacing = 4;

QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(qBound(0.0, a, 1.0));
    return c;
}

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

using theme::drawBrandMark;
using theme::drawIcon;

// Plays a 0-to-1 progress once, then holds it at 1.
QVariantAnimation *progressAnimation(QObject *owner, int durationMs, const std::function<void(qreal)> &apply)
{
    auto *a = new QVariantAnimation(owner);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(durationMs);
    a->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, [apply](const QVariant &v) { apply(v.toReal()); });
    return a;
}

void animateTo(QVariantAnimation *a, qreal from, qreal to)
{
    a->stop();
    a->setStartValue(from);
    a->setEndValue(to);
    a->start();
}

// ---------------------------------------------------------------- sidebar entry

class NavEntry : public QWidget {
public:
    NavEntry(const NavigationItem &item, bool selected, int position, bool entrance, std::function<void(QString)> onTap,
             QWidget *parent = nullptr)
        : QWidget(parent), m_item(item), m_selected(selected), m_onTap(std::move(onTap)), m_entrancePlayed(!entrance)
    {
        setObjectName(QStringLiteral("navEntry"));
        setProperty("entryId", item.id);
        setProperty("label", item.label);
        setProperty("selected", selected);
        setProperty("locked", item.locked);
        setFixedHeight(kEntryHeight);
        setAttribute(Qt::WA_Hover);
        setCursor(item.locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setToolTip(theme::plainTip(item.label));
        m_hoverAnimation = new QVariantAnimation(this);
        m_hoverAnimation->setDuration(350);
        m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_hover = v.toReal();
            update();
        });
        m_entrance = progressAnimation(this, 400 + 50 * position, [this](qreal t) {
            m_shown = t;
            update();
        });
    }

    ~NavEntry() override
    {
        m_hoverAnimation->stop();
        m_entrance->stop();
    }

    bool entranceRunning() const { return m_entrance->state() == QAbstractAnimation::Running; }

    void setSelected(bool selected)
    {
        if (m_selected == selected)
            return;
        m_selected = selected;
        setProperty("selected", selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setOpacity(m_shown);
        // Slides in from 20 pixels to the left; under the pointer it moves 4
        // pixels right and grows to 108 %.
        p.translate(-20 * (1 - m_shown) + 4 * m_hover, 0);
        const QRectF pill = QRectF(rect()).adjusted(16, 3, -16, -3);
        const qreal scale = 1 + 0.08 * m_hover;
        p.translate(pill.center());
        p.scale(scale, scale);
        p.translate(-pill.center());

        if (m_hover > 0) { // soft green glow
            p.setPen(Qt::NoPen);
            for (int i = 1; i <= 5; ++i) {
                p.setBrush(alpha(theme::kAccent, 0.05 * m_hover));
                p.drawRoundedRect(pill.adjusted(-i, -i, i, i), 12 + i, 12 + i);
            }
        }
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent;
        QColor text = kEntryGrey;
        QColor iconColor = kEntryGrey;
        if (m_selected) {
            fill = theme::kAccent;
            border = QColor(0x34, 0xD3, 0x99);
            text = iconColor = Qt::white;
        } else if (m_item.locked) {
            fill = kLockedFill;
            text = iconColor = kLockedText;
        } else {
            fill = alpha(theme::kAccent, 0.14 * m_hover);
            text = mix(kEntryGrey, Qt::white, m_hover * 0.8);
            iconColor = mix(kEntryGrey, theme::kAccent, m_hover);
        }
        p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(pill, 12, 12);

        drawIcon(p, m_item.icon, QRectF(pill.left() + 14, pill.center().y() - 11, 22, 22), iconColor);
        qreal right = pill.right() - 14;
        if (m_item.locked) {
            drawIcon(p, QStringLiteral("lock_outline"), QRectF(right - 14, pill.center().y() - 7, 14, 14), kLockedText);
            right -= 22;
        } else if (m_selected && m_hover > 0.01) {
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(Qt::white, m_hover));
            p.drawEllipse(QPointF(right - 3, pill.center().y()), 3, 3);
            right -= 14;
        }
        const QFont f = theme::font(14, m_selected ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(text);
        const QRectF textBox(pill.left() + 48, pill.top(), right - pill.left() - 48, pill.height());
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(m_item.label, Qt::ElideRight, int(textBox.width())));
    }

    void enterEvent(QEnterEvent *event) override
    {
        animateTo(m_hoverAnimation, m_hover, 1.0);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        animateTo(m_hoverAnimation, m_hover, 0.0);
        QWidget::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || m_item.locked)
            return;
        const QString id = m_item.id;
        const auto tap = m_onTap;
        if (tap)
            tap(id); // may replace the frame: nothing after this
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (!m_entrancePlayed) {
            m_entrancePlayed = true;
            m_shown = 0;
            m_entrance->start();
        }
    }
    void hideEvent(QHideEvent *event) override
    {
        m_hoverAnimation->stop();
        m_hover = 0;
        if (m_entrance->state() == QAbstractAnimation::Running) {
            m_entrance->stop();
            m_shown = 1;
        }
        QWidget::hideEvent(event);
    }

private:
    NavigationItem m_item;
    bool m_selected;
    std::function<void(QString)> m_onTap;
    QVariantAnimation *m_hoverAnimation;
    QVariantAnimation *m_entrance;
    qreal m_hover = 0;
    qreal m_shown = 1;
    bool m_entrancePlayed;
};

// ---------------------------------------------------------------- set-up placeholders

class SetupPlaceholders : public QWidget {
public:
    SetupPlaceholders(const qreal *phase, QWidget *parent = nullptr) : QWidget(parent), m_phase(phase)
    {
        setObjectName(QStringLiteral("setupPlaceholders"));
        setProperty("rows", DesktopLayoutModel::kPlaceholderRows);
        const int rows = DesktopLayoutModel::kPlaceholderRows;
        setFixedHeight(rows * kEntryHeight + (rows - 1) * kEntrySpacing);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width();
        // The dark-light-dark band crosses the rows once per highlight cycle.
        const qreal centre = w * (0.5 + *m_phase);
        QLinearGradient band(QPointF(centre - w * 0.4, 0), QPointF(centre + w * 0.4, 0));
        band.setColorAt(0, alpha(Qt::white, 0));
        band.setColorAt(0.5, alpha(Qt::white, 0.10));
        band.setColorAt(1, alpha(Qt::white, 0));
        for (int i = 0; i < DesktopLayoutModel::kPlaceholderRows; ++i) {
            const QRectF row(16, i * (kEntryHeight + kEntrySpacing) + 3, w - 32, kEntryHeight - 6);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x17, 0x17, 0x1C));
            p.drawRoundedRect(row, 12, 12);
            const bool longer = i % 2 == 0; // rows 1, 3, 5 and 7
            const qreal barWidth = (row.width() - 28) * (longer ? 0.72 : 0.45);
            p.setBrush(QColor(0x33, 0x37, 0x40));
            p.drawRoundedRect(QRectF(row.left() + 14, row.center().y() - 5, barWidth, 10), 5, 5);
            p.setBrush(band);
            p.drawRoundedRect(row, 12, 12);
        }
    }

private:
    const qreal *m_phase;
};

// ---------------------------------------------------------------- user row avatar

class Avatar : public QWidget {
public:
    Avatar(const QString &letter, const std::optional<QString> &address, QWidget *parent = nullptr)
        : QWidget(parent), m_letter(letter)
    {
        setObjectName(QStringLiteral("userAvatar"));
        setFixedSize(40, 40);
        if (address)
            load(*address);
    }

    bool showsLetter() const { return m_logo.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = QRectF(rect());
        if (!m_logo.isNull()) {
            const QSizeF fitted = QSizeF(m_logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                                fitted.height());
            QPainterPath clip;
            clip.addRoundedRect(box, 10, 10);
            p.setClipPath(clip);
            p.drawImage(target, m_logo);
            return;
        }
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, theme::kAccent);
        g.setColorAt(1, kAccentDark);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(box, 10, 10);
        p.setFont(theme::font(17, QFont::Bold));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, m_letter);
    }

private:
    // The logo through the picture source: web addresses and the embedded
    // image folder only, never another local file named by stored data.
    QCoro::Task<void> load(QString address)
    {
        QPointer<Avatar> self(this);
        PictureBytes picture;
        try {
            picture = co_await PictureSource::fetch(address);
        } catch (const std::exception &) {
            co_return; // the letter avatar stays
        }
        if (!self || picture.outcome != PictureBytes::Outcome::Loaded)
            co_return;
        const QImage logo = co_await storedpicture::decodeInBackground(picture.bytes, storedpicture::kScreenBound);
        if (self)
            setLogo(logo);
    }

    void setLogo(const QImage &image)
    {
        // An image that cannot be read leaves the letter avatar.
        if (image.isNull())
            return;
        m_logo = image;
        update();
    }

    QString m_letter;
    QImage m_logo;
};

// ---------------------------------------------------------------- top bar buttons

// A square icon button of the top bar, with an optional red dot.
class ActionButton : public QAbstractButton {
public:
    ActionButton(const QString &icon, bool badge, QWidget *parent = nullptr) : QAbstractButton(parent), m_icon(icon), m_badge(badge)
    {
        setFixedSize(52, 52); // 48 and room to grow under the pointer
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setProperty("badge", badge);
        m_hoverAnimation = new QVariantAnimation(this);
        m_hoverAnimation->setDuration(300);
        m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_hover = v.toReal();
            update();
        });
    }
    ~ActionButton() override { m_hoverAnimation->stop(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(2, 2, 48, 48);
        const qreal scale = 1 + 0.08 * m_hover;
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        const QRectF inner = box.adjusted(1.5, 1.5, -1.5, -1.5);
        if (m_hover > 0) {
            p.setPen(Qt::NoPen);
            for (int i = 1; i <= 3; ++i) {
                p.setBrush(alpha(theme::kAccent, 0.05 * m_hover));
                p.drawRoundedRect(inner.adjusted(-i, -i + 1, i, i + 1), 12 + i, 12 + i);
            }
        }
        p.setPen(QPen(mix(theme::kBorder, alpha(theme::kAccent, 0.45), m_hover), 1));
        p.setBrush(mix(theme::kBackground, QColor(0xEC, 0xFD, 0xF5), m_hover));
        if (isDown())
            p.setBrush(QColor(0xD1, 0xFA, 0xE5));
        p.drawRoundedRect(inner, 12, 12);
        p.save();
        p.translate(inner.center());
        p.rotate(-10 * m_hover);
        drawIcon(p, m_icon, QRectF(-12, -12, 24, 24), mix(QColor(0x47, 0x55, 0x69), kAccentDark, m_hover));
        p.restore();
        if (m_badge) {
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(theme::kError);
            p.drawEllipse(QRectF(inner.right() - 15, inner.top() + 7, 8, 8));
        }
    }
    void enterEvent(QEnterEvent *event) override
    {
        animateTo(m_hoverAnimation, m_hover, 1.0);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        animateTo(m_hoverAnimation, m_hover, 0.0);
        QAbstractButton::leaveEvent(event);
    }
    void hideEvent(QHideEvent *event) override
    {
        m_hoverAnimation->stop();
        m_hover = 0;
        QAbstractButton::hideEvent(event);
    }

private:
    QString m_icon;
    bool m_badge;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
};

// ---------------------------------------------------------------- sidebar host

// Holds the sidebar: it lets the sidebar slide in during the entrance and
// widen under the pointer.
class SidebarHost : public QWidget {
public:
    explicit SidebarHost(QWidget *parent = nullptr) : QWidget(parent) { setFixedWidth(kSidebarWidth); }

    std::function<void(bool)> onHover;

    void setSidebar(QWidget *sidebar)
    {
        // The old sidebar may hold the entry whose click led here: it goes on
        // the next turn of the loop, hidden from now on.
        if (m_sidebar && m_sidebar != sidebar) {
            m_sidebar->hide();
            m_sidebar->deleteLater();
        }
        m_sidebar = sidebar;
        sidebar->setParent(this);
        sidebar->show();
        place();
    }
    void setOffset(qreal offset)
    {
        m_offset = offset;
        place();
    }
    void setWidthFactor(qreal factor)
    {
        setFixedWidth(qRound(kSidebarWidth * factor));
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    void enterEvent(QEnterEvent *event) override
    {
        if (onHover)
            onHover(true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        if (onHover)
            onHover(false);
        QWidget::leaveEvent(event);
    }

private:
    void place()
    {
        if (m_sidebar)
            m_sidebar->setGeometry(qRound(m_offset), 0, width(), height());
    }

    QWidget *m_sidebar = nullptr;
    qreal m_offset = 0;
};

// Covers the frame with its background colour during the entrance.
class FadeVeil : public QWidget {
public:
    explicit FadeVeil(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("fadeVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setCover(qreal cover)
    {
        m_cover = qBound(0.0, cover, 1.0);
        update();
    }
    qreal cover() const { return m_cover; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), alpha(theme::kBackground, m_cover));
    }

private:
    qreal m_cover = 1;
};

// What a press of the refresh button leaves running: the 800 ms hold and
// the reload. The notice waits for both, and goes to the window the frame
// was in, since a completed reload replaces the frame.
struct RefreshRun {
    QPointer<QWidget> window;
    bool held = false;
    bool finished = false;
    bool failed = false;
    bool notified = false;
    QString error;
};

void notifyWhenDone(const std::shared_ptr<RefreshRun> &run)
{
    if (!run->held || !run->finished || run->notified)
        return;
    run->notified = true;
    if (!run->window)
        return;
    if (run->failed)
        theme::showSnackBar(run->window, DesktopLayout::refreshFailedPrefix() + run->error, theme::Notice::Error, 4000);
    else
        theme::showSnackBar(run->window, DesktopLayout::refreshSucceededText(), theme::Notice::Success, 4000);
}

QCoro::Task<void> followReload(std::function<QCoro::Task<void>()> reload, std::shared_ptr<RefreshRun> run)
{
    bool failed = false;
    QString error;
    try {
        QCoro::Task<void> task = reload();
        co_await std::move(task);
    } catch (const std::exception &e) {
        failed = true;
        error = errorText(e);
    } catch (...) {
        failed = true;
        error = QStringLiteral("erreur inconnue");
    }
    run->finished = true;
    run->failed = failed;
    run->error = error;
    notifyWhenDone(run);
}

} // namespace

// ================================================================ the frame

DesktopLayout::DesktopLayout(QWidget *page, DesktopLayoutArgs args, UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_model(std::move(args)), m_ctx(ctx), m_page(page)
{
    setObjectName(QStringLiteral("desktopLayout"));
    // Opaque: while the frame fades in, nothing of the screen it replaces
    // shows through.
    setAutoFillBackground(true);
    QPalette framePalette = palette();
    framePalette.setColor(QPalette::Window, theme::kBackground);
    setPalette(framePalette);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_body = new QWidget(this);
    m_body->setAutoFillBackground(true);
    QPalette pal = m_body->palette();
    pal.setColor(QPalette::Window, theme::kBackground);
    m_body->setPalette(pal);
    outer->addWidget(m_body);

    // The one repeating highlight for the assistant button and the set-up
    // placeholders.
    m_shimmer = new QVariantAnimation(this);
    m_shimmer->setStartValue(-1.0);
    m_shimmer->setEndValue(1.0);
    m_shimmer->setDuration(4000);
    m_shimmer->setLoopCount(-1);

    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *host = new SidebarHost;
    m_sidebarHost = host;
    row->addWidget(host);

    host->setSidebar(buildSidebar(true));

    auto *column = new QVBoxLayout;
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    if (page) {
        // The page fills the rest of the window under the top bar.
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(page, 1);
    }
    else
        column->addStretch(1);
    row->addLayout(column, 1);

    // The highlight's phase lives in the frame; each widget that draws it
    // follows the animation for as long as that widget lives.
    connect(m_shimmer, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { m_shimmerPhase = v.toReal(); });

    // Entrance: the frame fades in while the sidebar slides in from a tenth
    // of its width to the left.
    // The fade is a veil of the background colour drawn over the frame and
    // thinning out: everything under it paints opaquely, so nothing of the
    // screen before can show through.
    m_veil = new FadeVeil(this);
    m_veil->hide();
    m_entrance = progressAnimation(this, 800, [this, host](qreal t) {
        m_slide = 1 - t;
        static_cast<FadeVeil *>(m_veil)->setCover(1 - t);
        host->setOffset(-kSidebarWidth / 10.0 * m_slide);
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this, host] {
        m_slide = 0;
        host->setOffset(0);
        m_veil->hide();
    });

    // The sidebar widens to 102 % under the pointer.
    m_sidebarWidth = new QVariantAnimation(this);
    m_sidebarWidth->setDuration(300);
    m_sidebarWidth->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_sidebarWidth, &QVariantAnimation::valueChanged, this, [this, host](const QVariant &v) {
        m_widthFactor = v.toReal();
        host->setWidthFactor(m_widthFactor);
    });
    host->onHover = [this](bool inside) { animateTo(m_sidebarWidth, m_widthFactor, inside ? 1.02 : 1.0); };
}

DesktopLayout::~DesktopLayout()
{
    m_entrance->stop();
    m_shimmer->stop();
    m_sidebarWidth->stop();
}

QWidget *DesktopLayout::buildSidebar(bool entrance)
{
    m_entries.clear();
    m_placeholders = nullptr;
    m_sidebarScroll = nullptr;
    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setAutoFillBackground(true);
    QPalette pal = sidebar->palette();
    pal.setColor(QPalette::Window, kSidebarBlack);
    sidebar->setPalette(pal);
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 24, 0, 16);
    layout->setSpacing(0);

    // Header: the framed logo, the title and the subtitle.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 16, 0);
    header->setSpacing(12);
    auto *logo = new QLabel;
    logo->setTextFormat(Qt::PlainText);
    logo->setObjectName(QStringLiteral("sidebarLogo"));
    logo->setFixedSize(48, 48);
    {
        const qreal ratio = devicePixelRatioF();
        QPixmap pm(QSize(48, 48) * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::kAccent, 2));
        p.setBrush(QColor(0x11, 0x18, 0x27));
        p.drawRoundedRect(QRectF(1, 1, 46, 46), 12, 12);
        drawBrandMark(p, QRectF(8, 8, 32, 32));
        p.end();
        logo->setPixmap(pm);
    }
    header->addWidget(logo);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("<span style=\"color:%1\">Brivane</span><span style=\"color:#FFFFFF\"> Vedureve</span>")
                                 .arg(theme::kAccent.name()));
    title->setObjectName(QStringLiteral("sidebarTitle"));
    title->setTextFormat(Qt::RichText);
    title->setFont(theme::font(19, QFont::Bold));
    auto *subtitle = new QLabel(QStringLiteral("Votre partenaire de gestion"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(theme::font(12));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(kEntryGrey.name()));
    titles->addStretch(1);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titles->addStretch(1);
    header->addLayout(titles, 1);
    layout->addLayout(header);
    layout->addSpacing(24);

    // The entries: a scrolling list, or under the set-up lock the entries
    // and the placeholder block, without scrolling.
    auto *entries = new QWidget;
    entries->setObjectName(QStringLiteral("sidebarEntries"));
    auto *entriesLayout = new QVBoxLayout(entries);
    entriesLayout->setContentsMargins(0, 0, 0, 8);
    entriesLayout->setSpacing(kEntrySpacing);
    const QList<NavigationItem> items = m_model.navigationItems();
    for (int i = 0; i < items.size(); ++i) {
        auto *nav = new NavEntry(items.at(i), m_model.isSelected(items.at(i)), i, entrance, [this](const QString &id) {
            const auto navigate = onNavigate;
            if (navigate)
                navigate(id);
        });
        m_entries.append(nav);
        entriesLayout->addWidget(nav);
    }
    if (m_model.showsSetupPlaceholders()) {
        entriesLayout->addSpacing(kEntrySpacing);
        auto *placeholders = new SetupPlaceholders(&m_shimmerPhase);
        connect(m_shimmer, &QVariantAnimation::valueChanged, placeholders, [placeholders] { placeholders->update(); });
        m_placeholders = placeholders;
        entriesLayout->addWidget(placeholders);
        entriesLayout->addStretch(1);
        layout->addWidget(entries, 1);
    } else {
        entriesLayout->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sidebarScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral(
            "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 6px; } QScrollBar::handle:vertical { background: #374151; "
            "border-radius: 3px; min-height: 24px; } QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
        scroll->setWidget(entries);
        m_sidebarScroll = scroll;
        layout->addWidget(scroll, 1);
    }

    // The user row under a thin line.
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePal = line->palette();
    linePal.setColor(QPalette::Window, QColor(0x26, 0x26, 0x2B));
    line->setPalette(linePal);
    auto *lineRow = new QHBoxLayout;
    lineRow->setContentsMargins(16, 0, 16, 0);
    lineRow->addWidget(line);
    layout->addLayout(lineRow);
    layout->addSpacing(16);

    auto *user = new QHBoxLayout;
    user->setContentsMargins(20, 0, 12, 0);
    user->setSpacing(12);
    m_avatar = new Avatar(m_model.avatarLetter(), m_model.logoAddress());
    user->addWidget(m_avatar);
    auto *name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("userName"));
    name->setFont(theme::font(14, QFont::DemiBold));
    name->setStyleSheet(QStringLiteral("color: white;"));
    name->setText(QFontMetrics(name->font()).elidedText(m_model.userRowText(), Qt::ElideRight, 160));
    name->setToolTip(theme::plainTip(m_model.userRowText()));
    user->addWidget(name, 1);
    auto *logout = new QToolButton;
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setIcon(theme::icon(QStringLiteral("logout"), 20, kEntryGrey));
    logout->setIconSize(QSize(20, 20));
    logout->setFixedSize(36, 36);
    logout->setCursor(Qt::PointingHandCursor);
    logout->setToolTip(QStringLiteral("Se déconnecter"));
    logout->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: transparent; }"
                                         "QToolButton:hover { background: #1F2937; }"));
    connect(logout, &QToolButton::clicked, this, [this] {
        const auto logoutCallback = onLogout;
        if (logoutCallback)
            logoutCallback();
    });
    m_logoutButton = logout;
    user->addWidget(logout);
    layout->addLayout(user);
    return sidebar;
}

QWidget *DesktopLayout::buildTopBar()
{
    auto *bar = new theme::TopBar;
    auto *layout = new QHBoxLayout(bar);
    // The mode button keeps room for its glow: its green starts 24 pixels in.
    layout->setContentsMargins(24 - theme::GradientButton::kGlowMargin, 12, 24, 12);
    layout->setSpacing(12);

    if (m_model.partnerMode()) {
        auto *support = new theme::GradientButton(QStringLiteral("support_agent"), QStringLiteral("Assistance"),
                                                  QStringLiteral("Un humain vous répondra"), QStringLiteral("open_in_new"));
        support->setObjectName(QStringLiteral("supportButton"));
        connect(support, &QAbstractButton::clicked, this, [this] { openSupportChat(); });
        m_supportButton = support;
        layout->addWidget(support);
    } else {
        auto *assistant = new theme::GradientButton(QString(), QStringLiteral("Brivane AI"),
                                                    QStringLiteral("Assistant Intelligent"), QStringLiteral("auto_awesome"));
        assistant->followHighlight(m_shimmer);
        assistant->setObjectName(QStringLiteral("assistantButton"));
        connect(assistant, &QAbstractButton::clicked, this, [this] { openAssistant(); });
        m_assistantButton = assistant;
        layout->addWidget(assistant);
    }
    layout->addStretch(1);

    m_search = new FeatureSearchField;
    m_search->partnerMode = m_model.partnerMode();
    m_search->entries = [this] { return m_model.navigationItems(); };
    m_search->onSelect = [this](const QString &route) { chooseSearchResult(route); };
    layout->addWidget(m_search);

    m_refreshButton = new RefreshButton([this] { handleRefresh(); }, false, QStringLiteral("Actualiser la page"), 48);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    layout->addWidget(m_refreshButton);

    if (m_model.showsNotificationBell()) {
        auto *bell = new ActionButton(QStringLiteral("notifications_none"), true);
        bell->setObjectName(QStringLiteral("notificationButton"));
        bell->setToolTip(QStringLiteral("Notifications"));
        connect(bell, &QAbstractButton::clicked, this, [this] {
            const auto navigate = onNavigate;
            if (navigate)
                navigate(QStringLiteral("notifications"));
        });
        m_bellButton = bell;
        layout->addWidget(bell);
    }
    auto *profile = new ActionButton(QStringLiteral("account_circle"), false);
    profile->setObjectName(QStringLiteral("profileButton"));
    profile->setToolTip(QStringLiteral("Profil"));
    connect(profile, &QAbstractButton::clicked, this, [this] {
        const auto navigate = onNavigate;
        if (navigate)
            navigate(QStringLiteral("profil"));
    });
    m_profileButton = profile;
    layout->addWidget(profile);
    return bar;
}

void DesktopLayout::showSection(QWidget *page, DesktopLayoutArgs args)
{
    applyValues(std::move(args));
    if (m_page) {
        m_column->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    if (page) {
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_column->addWidget(page, 1);
        page->show();
    }
}

void DesktopLayout::setValues(DesktopLayoutArgs args)
{
    applyValues(std::move(args));
    // The page stays, with what it shows and what is open over it; one that
    // shows values of the main page redraws them.
    if (m_page && m_page->metaObject()->indexOfMethod("frameValuesChanged()") >= 0)
        QMetaObject::invokeMethod(m_page, "frameValuesChanged", Qt::DirectConnection);
}

void DesktopLayout::applyValues(DesktopLayoutArgs args)
{
    const DesktopLayoutModel previous = m_model;
    m_model = DesktopLayoutModel(std::move(args));
    if (sidebarMatches(previous)) {
        // The same entries: only the selection moves; the entries, their
        // entrance and the scroll position stay as they are.
        const QList<NavigationItem> items = m_model.navigationItems();
        for (int i = 0; i < items.size() && i < m_entries.size(); ++i) {
            if (m_entries.at(i))
                static_cast<NavEntry *>(m_entries.at(i).data())->setSelected(m_model.isSelected(items.at(i)));
        }
    } else {
        // Other entries (the partner's space went live, its applications
        // changed): a new sidebar in place, without the entrance, scrolled
        // as the old one was.
        const int scrolled = m_sidebarScroll ? m_sidebarScroll->verticalScrollBar()->value() : 0;
        static_cast<SidebarHost *>(m_sidebarHost)->setSidebar(buildSidebar(false));
        if (m_sidebarScroll) {
            QPointer<QScrollArea> scroll = m_sidebarScroll.data();
            QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
        }
    }
}

bool DesktopLayout::sidebarMatches(const DesktopLayoutModel &previous) const
{
    const QList<NavigationItem> before = previous.navigationItems();
    const QList<NavigationItem> now = m_model.navigationItems();
    if (before.size() != now.size() || before.size() != m_entries.size())
        return false;
    for (int i = 0; i < now.size(); ++i) {
        const NavigationItem &a = before.at(i);
        const NavigationItem &b = now.at(i);
        if (a.id != b.id || a.label != b.label || a.icon != b.icon || a.locked != b.locked || !m_entries.at(i))
            return false;
    }
    return previous.showsSetupPlaceholders() == m_model.showsSetupPlaceholders()
           && previous.userRowText() == m_model.userRowText() && previous.logoAddress() == m_model.logoAddress();
}

QWidget *DesktopLayout::entryWidget(const QString &id) const
{
    for (const QPointer<QWidget> &w : m_entries) {
        if (w && w->property("entryId").toString() == id)
            return w;
    }
    return nullptr;
}

bool DesktopLayout::showsLetterAvatar() const
{
    return m_avatar && static_cast<Avatar *>(m_avatar.data())->showsLetter();
}

bool DesktopLayout::isAnimating() const
{
    return m_entrance->state() == QAbstractAnimation::Running || m_shimmer->state() == QAbstractAnimation::Running
           || m_sidebarWidth->state() == QAbstractAnimation::Running;
}

bool DesktopLayout::isAnimatingEntrance() const
{
    if (m_entrance->state() == QAbstractAnimation::Running)
        return true;
    for (const QPointer<QWidget> &w : m_entries) {
        if (w && static_cast<NavEntry *>(w.data())->entranceRunning())
            return true;
    }
    return false;
}

void DesktopLayout::handleRefresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_refreshButton->setBusy(true);

    auto run = std::make_shared<RefreshRun>();
    run->window = window();
    QPointer<DesktopLayout> self(this);
    QTimer::singleShot(kRefreshHoldMs, run->window.data(), [self, run] {
        run->held = true;
        if (self)
            self->endRefreshHold();
        notifyWhenDone(run);
    });
    // The reload is not awaited here; it may replace this frame before it
    // returns, so nothing of the frame is touched after the call.
    const auto reload = onRefresh;
    if (reload)
        followReload(reload, run);
    else
        run->finished = true;
}

void DesktopLayout::endRefreshHold()
{
    m_refreshing = false;
    m_refreshButton->setBusy(false);
}

void DesktopLayout::openAssistant()
{
    if (!m_ctx.pushPage || !m_ctx.makeAssistantPage)
        return;
    QWidget *assistant = m_ctx.makeAssistantPage();
    if (assistant)
        m_ctx.pushPage(assistant);
}

void DesktopLayout::openSupportChat()
{
    if (!supportPhoneConfigured(m_ctx)) {
        theme::showSnackBar(window(), supportPhoneMissingText(), theme::Notice::Error, 4000);
        return;
    }
    const QString phone = m_ctx.backends->settings.supportPhone;
    // Whether the address could be opened is not checked.
    if (m_ctx.openExternal)
        m_ctx.openExternal(m_model.supportChatUrl(phone));
}

void DesktopLayout::chooseSearchResult(const QString &route)
{
    if (route == QLatin1String("ai")) {
        openAssistant();
        return;
    }
    const auto navigate = onNavigate;
    if (navigate)
        navigate(route);
}

void DesktopLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
}

void DesktopLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_entrancePlayed) {
        m_entrancePlayed = true;
        static_cast<FadeVeil *>(m_veil)->setCover(1);
        m_veil->setGeometry(rect());
        m_veil->raise();
        m_veil->show();
        m_entrance->start();
    }
    if (m_shimmer->state() != QAbstractAnimation::Running)
        m_shimmer->start();
}

void DesktopLayout::hideEvent(QHideEvent *event)
{
    if (m_entrance->state() == QAbstractAnimation::Running) {
        m_entrance->stop();
        m_slide = 0;
        static_cast<SidebarHost *>(m_sidebarHost)->setOffset(0);
        m_veil->hide();
    }
    m_shimmer->stop();
    m_sidebarWidth->stop();
    QWidget::hideEvent(event);
}
