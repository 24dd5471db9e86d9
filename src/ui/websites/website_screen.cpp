/*
 * Builds the partner's website page: a scrolling column, at most 920 wide, holding a dark launch
 * card, the sub-domain configuration panel, the domain and security card, the collapsible
 * technical log and a live preview, all fed by a WebsitePageModel. build() creates every widget
 * once, and refresh() copies the model's state into them; refresh() runs on each of the model's
 * changed signals and each time the page is shown. Images the profile editor chooses are read on a
 * worker thread, and JPEGs are re-encoded upright, before the upload port sends them. Several
 * headers are WidthSwitch boxes that re-parent the same widgets into a new wide or narrow layout.
 * Animations stop when the page hides, and are disconnected before the page is destroyed.
 */
#include "websites/website_screen.h"

#include "base/failure.h"
#include "base/worker_thread.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/frame_clock.h"
#include "kit/keyboard_focus.h"
#include "kit/motion.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/spinner.h"
#include "kit/startup_probe.h"
#include "kit/theme.h"
#include "kit/ui_context.h"
#include "services/r2_service.h"
#include "websites/website_parts.h"
#include "websites/website_preview.h"
#include "websites/website_profile_dialog.h"
#include "websites/website_views.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

using namespace websiteparts;
using websiteview::color;
using websiteview::Tone;

namespace {

// The launch card's dark gradient, from its top left corner to its bottom
// right one.
const QColor kLaunchTop(0x06, 0x2E, 0x23);
// The middle stop sits at 0.55 of the diagonal, so the lighter top colour covers a little over
// half the card.
const QColor kLaunchMiddle(0x04, 0x1B, 0x16);
const QColor kLaunchBottom(0x02, 0x0A, 0x08);
// The page behind its panels, a grey with a hint of green.
const QColor kCanvas(0xF4, 0xF7, 0xF6);
// The frame of the address the site will have.
const QColor kAddressFrame(0xBB, 0xF7, 0xD0);
// The technical details' dark log panel.
const QColor kLogBackground(0x0B, 0x12, 0x10);
// The empty part of a bar or ring on the dark launch card.
const QColor kTrackOnDark = translucent(theme::kWhite, 36);

// Keeps the alpha in #AARRGGBB form, which the style sheets below need for the withAlpha tints;
// the default name() form drops it.
QString hex(const QColor &c) { return c.name(QColor::HexArgb); }

// The fixed size keeps the layout from growing with the pixmap, and the transparent background
// lets the dark launch card or a tinted tile show through.
QLabel *iconLabel(const QString &name, int px, const QColor &c)
{
    auto *l = new QLabel;
    l->setPixmap(theme::icon(name, px, c).pixmap(px, px));
    l->setFixedSize(px, px);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

// Only swaps the pixmap, so callers pass the px the label was made with (15, 16, 20 or 22 in this
// file); the fixed size from iconLabel stays.
void setIcon(QLabel *label, const QString &name, int px, const QColor &c)
{
    label->setPixmap(theme::icon(name, px, c).pixmap(px, px));
}

// The border is the text colour at 45 % alpha. A disabled button keeps its text colour and only
// greys its border, so a tone given for a disabled state still shows.
void styleOutlined(QPushButton *b, const QColor &textColor)
{
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; padding: 8px 14px;"
                       " font-weight: 700; }"
                       "QPushButton:disabled { color: %1; border-color: %3; }")
            .arg(hex(textColor), hex(theme::withAlpha(textColor, 0.45)), theme::hex(theme::kBorder)));
}

// A card's header: its icon, a small caption over the title.
QWidget *cardTitle(QLabel *icon, const QString &caption, const QString &title)
{
    // The icon is aligned to the top, and the titles take the row's stretch, so a long title wraps
    // beside the icon instead of pushing it aside.
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(caption, 10, QFont::Black, color(Tone::Slate)));
    titles->addWidget(text(title, 18, QFont::Bold, theme::kText));
    row->addLayout(titles, 1);
    return box;
}

// The launch card's dark gradient.
class LaunchCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole rectangle on every paint, so the card needs no style sheet background of its
    // own.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, kLaunchTop);
        g.setColorAt(0.55, kLaunchMiddle);
        g.setColorAt(1, kLaunchBottom);
        p.fillRect(rect(), g);
    }
};

// The sheen over the update button: a band 42 wide, white fading in and out,
// shifted from 2.4 widths left to 2.8 widths right each turn. The band
// stands at whole pixels, and a step repaints only the pixels it leaves and
// those it reaches (nothing while it is off the button, most of the turn).
class Sheen : public QWidget {
public:
    // The band's width in pixels, also the gradient's span in paintEvent.
    static constexpr int kBand = 42;
    // Clicks pass through the sheen to the update button under it.
    explicit Sheen(QWidget *button) : QWidget(button) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    // Worked example on the 122 wide update button: t = 0 gives x = -293, t = 1 gives x = 342. The
    // band touches the button only while x lies between -42 and 122, that is for t from about 0.40
    // to 0.65.
    void setTurn(double t)
    {
        const double w = width();
        const int x = int(std::lround(-2.4 * w + (2.4 + 2.8) * w * t));
        // Frames that round to the same pixel repaint nothing.
        if (x == m_x)
            return;
        // Two rectangles, not the one around them: from the end of a turn
        // to the start of the next the band jumps over the whole button.
        const QRegion changed = (QRegion(band(m_x)) + band(x)) & rect();
        m_x = x;
        if (!changed.isEmpty())
            update(changed);
    }

protected:
    // Repaints only the current band; the rest of the widget stays transparent over the button.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = band(m_x);
        QLinearGradient g(r.left(), 0, r.left() + kBand, 0);
        g.setColorAt(0, translucent(theme::kWhite, 0));
        // The peak at the band's centre is about 122 of 255 alpha, fading to nothing at both
        // edges.
        g.setColorAt(0.5, translucent(theme::kWhite, int(0.48 * 255)));
        g.setColorAt(1, translucent(theme::kWhite, 0));
        p.fillRect(r, g);
    }

private:
    QRect band(int x) const { return QRect(x, 0, kBand, height()); }
    // So far left that the first step's old band, clipped to the widget, is empty.
    int m_x = -1000000; // off the button
};

} // namespace

// ---- construction

PartnerWebsiteScreen::PartnerWebsiteScreen(UiContext &ctx, QString enterpriseId, QString enterpriseName,
                                           QWidget *parent)
    : PartnerWebsiteScreen(new WebsitePageModel(ctx, std::move(enterpriseId), std::move(enterpriseName)),
                           Ports{[images = &ctx.services->imgbb()](QByteArray bytes) {
                                     // The lambda keeps a pointer to the application's image
                                     // service, which must stay alive as long as the model may
                                     // call this port.
                                     return images->uploadImageFromBytes(std::move(bytes));
                                 },
                                 ctx.imagesFolder()},
                           parent)
{
    // Started only after the delegated constructor has built the widgets and connected refresh(),
    // so the model's first changes already reach the page.
    m_model->start();
}

// Takes the model and the image ports from the caller; the other constructor passes the real model
// and services.
PartnerWebsiteScreen::PartnerWebsiteScreen(WebsitePageModel *model, Ports ports, QWidget *parent)
    : QWidget(parent), m_model(model), m_ports(std::move(ports)),
      m_files(std::make_unique<WorkerThread>(QStringLiteral("website images")))
{
    // Parenting the model makes Qt delete it with the page, after the destructor body has run.
    m_model->setParent(this);
    setObjectName(QStringLiteral("partnerWebsiteScreen"));
    // Asks the user for an image path; chooseImage() treats an unset chooser like a cancelled one.
    m_choosePath = section::imageChooser(this, QStringLiteral("Choisir une image"));
    // The four ports: choose and read an image, upload bytes, tell whether a visible preview with
    // a web view exists, and reload that preview.
    m_model->setProfilePorts(WebsitePageModel::ProfilePorts{[this] { return chooseImage(); }, m_ports.uploadImage,
                                                            [this] {
                                                                return m_preview && m_preview->isPreviewVisible()
                                                                       && m_preview->hasWebView();
                                                            },
                                                            [this]() -> QCoro::Task<void> {
                                                                // The preview is held through a QPointer, so a
                                                                // preview already deleted is skipped instead of
                                                                // touched.
                                                                QPointer<WebsitePreview> preview = m_preview;
                                                                if (preview)
                                                                    co_await preview->reloadWebsitePreview();
                                                            }});
    // build() comes first: refresh() dereferences every widget it creates.
    build();
    connect(m_model, &WebsitePageModel::changed, this, &PartnerWebsiteScreen::refresh);
    refresh();
}

PartnerWebsiteScreen::~PartnerWebsiteScreen()
{
    // The animations end with the page and tell nobody: the content they
    // would touch on stopping goes first.
    for (QVariantAnimation *a : findChildren<QVariantAnimation *>())
        a->disconnect();
    // Closes the model while the page's widgets still exist; the model itself goes later with the
    // page's children.
    m_model->close();
    // Deferred deletion lets the dialog finish any event it is handling before it goes.
    if (m_dialog)
        m_dialog->deleteLater();
}

// Lists the animations that are moving now, for callers that check the page is idle.
QList<QVariantAnimation *> PartnerWebsiteScreen::runningAnimations() const
{
    QList<QVariantAnimation *> running;
    for (QVariantAnimation *a : findChildren<QVariantAnimation *>()) {
        // The shimmer is stepped by its FrameClock rather than by its own timer, so it counts as
        // running while that clock runs.
        if (a->state() == QAbstractAnimation::Running
            || (a == m_shimmer && m_shimmerClock->state() == QAbstractAnimation::Running))
            running.append(a);
    }
    return running;
}

void PartnerWebsiteScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The widgets are brought up to date again each time the page is shown.
    refresh();
    // For scripts/idle-cost, which checks that its click opened this page.
    StartupProbe::markPainted(this, "website page");
}

void PartnerWebsiteScreen::hideEvent(QHideEvent *event)
{
    // Stopping the intro here also fires its Stopped state, which removes the entrance effect, so
    // the content is never left half faded.
    QWidget::hideEvent(event);
    // The page is closing or covered: nothing keeps moving behind it.
    for (QVariantAnimation *a : findChildren<QVariantAnimation *>())
        a->stop();
}

// Runs on the worker thread. Files that do not start with the JPEG signature are returned as read.
// A JPEG is decoded with its orientation applied and written again, so the uploaded pixels stand
// upright whatever the viewer does with the orientation tag. Any read, decode or encode failure
// throws a Failure with a message meant for the user.
QByteArray PartnerWebsiteScreen::uploadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Impossible de lire l’image choisie : ") + file.errorString());
    QByteArray bytes = file.readAll();
    // Checks the first three bytes, FF D8 FF, the start of every JPEG file.
    if (!bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return bytes;
    QBuffer source(&bytes);
    QImageReader reader(&source, "jpeg");
    // Applies the file's orientation tag while decoding.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw Failure(QStringLiteral("Image illisible : ") + reader.errorString());
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    QImageWriter writer(&sink, "jpeg");
    // Quality 88 on Qt's 0 to 100 scale.
    writer.setQuality(88);
    if (!writer.write(image))
        throw Failure(QStringLiteral("Image illisible : ") + writer.errorString());
    return out;
}

// Returns nothing when there is no chooser or no path was picked; otherwise the file is read and
// prepared on the "website images" thread, so a large image does not block the page.
QCoro::Task<std::optional<QByteArray>> PartnerWebsiteScreen::chooseImage()
{
    const QString path = m_choosePath ? m_choosePath() : QString();
    if (path.isEmpty())
        co_return std::nullopt;
    std::function<QByteArray()> read = [path] { return uploadBytes(path); };
    QByteArray bytes = co_await m_files->run<QByteArray>(std::move(read));
    co_return bytes;
}

WebsiteProfileDialog *PartnerWebsiteScreen::profileDialog() const { return m_dialog; }

QCoro::Task<void> PartnerWebsiteScreen::showWebsiteProfileDialog()
{
    // One dialog at a time, and none while a profile save runs; m_dialog set below makes a second
    // click return here.
    if (m_model->isSavingProfile() || m_dialog)
        co_return;
    // The QPointer tracks the dialog across the await, since the page's destructor may delete it
    // while it runs.
    QPointer<WebsiteProfileDialog> dialog = new WebsiteProfileDialog(*m_model, this, m_ports.imagesFolder);
    m_dialog = dialog;
    // Resumes when the dialog's run ends; the dialog is then deleted later, only if it still
    // exists.
    co_await dialog->run();
    if (dialog)
        dialog->deleteLater();
}

// ---- the page

void PartnerWebsiteScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("websiteScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content is capped at 920 wide and centred, so a horizontal scroll bar would never be
    // needed.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("websiteCanvas"));
    canvas->setStyleSheet(QStringLiteral("QWidget#websiteCanvas { background: %1; }").arg(theme::hex(kCanvas)));
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(18, 18, 18, 28);
    m_content = new QWidget(canvas);
    m_content->setObjectName(QStringLiteral("websiteContent"));
    m_content->setMaximumWidth(920);
    centre->addWidget(m_content);
    m_scroll->setWidget(canvas);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Created before the launch card, whose builder asks the preview for its device controls.
    m_preview = new WebsitePreview;
    column->addWidget(new HoverLift(buildLaunchHero()));

    // The preview, its height changes animated from the top.
    m_previewSection = new QWidget;
    m_previewSection->setObjectName(QStringLiteral("previewSection"));
    auto *previewBox = new QVBoxLayout(m_previewSection);
    previewBox->setContentsMargins(0, 12, 0, 0);
    previewBox->addWidget(new HoverLift(m_preview, false));
    // Hidden until the preview model reports a visible preview.
    m_previewSection->setVisible(false);
    column->addWidget(m_previewSection);
    // Grows the section's maximum height from the stored "fromHeight" to its size hint. Example:
    // from 0 to 400, t = 0.25 gives a cap of 100. At the end the cap is removed, so later content
    // changes are not clipped.
    m_previewSize = motion::animation(this, websiteview::kPreviewSizeMs, [this](double t) {
        const int target = m_previewSection->sizeHint().height();
        const int from = m_previewSection->property("fromHeight").toInt();
        m_previewSection->setMaximumHeight(t >= 1 ? QWIDGETSIZE_MAX : from + int((target - from) * t));
    });
    // Runs on each preview change: a visible preview grows from its present height, a hidden one
    // goes at once without animation.
    connect(&m_preview->model(), &WebsitePreviewModel::changed, this, [this] {
        const bool visible = m_preview->isPreviewVisible();
        // An unchanged visibility while the animation runs leaves the running grow alone instead
        // of restarting it.
        if (visible == m_previewSection->isVisible() && m_previewSize->state() == QAbstractAnimation::Running)
            return;
        // The height to grow from: the present height if shown, else 0.
        const int from = m_previewSection->isVisible() ? m_previewSection->height() : 0;
        m_previewSection->setVisible(visible);
        // Only animates when the page itself is shown and the height really changes.
        if (visible && from != m_previewSection->sizeHint().height() && isVisible()) {
            m_previewSection->setProperty("fromHeight", from);
            // Capped before starting, so the first frame does not flash the full height.
            m_previewSection->setMaximumHeight(from);
            // Stop, then start, restarts a grow already under way from t = 0.
            m_previewSize->stop();
            m_previewSize->start();
        }
    });

    column->addSpacing(14);
    column->addWidget(new HoverLift(buildConfiguration()));
    column->addSpacing(12);
    column->addWidget(new HoverLift(buildDomainStatus()));
    column->addSpacing(8);
    column->addWidget(new HoverLift(buildTechnicalDetails()));
    column->addStretch();

    // Entrance: 720 ms, fading in while it comes up from 3.5 % of its height.
    m_intro = motion::animation(
        this, websiteview::kIntroMs,
        [this](double t) {
            auto *effect = qobject_cast<motion::EntranceEffect *>(m_content->graphicsEffect());
            // Once the effect is removed, further steps do nothing.
            if (!effect)
                return;
            const double e = motion::easeOutCubic(t);
            effect->set(e, QPoint(0, int(std::lround(m_content->height() * 0.035 * (1 - e)))));
            if (t >= 1)
                m_content->setGraphicsEffect(nullptr);
        },
        QEasingCurve::Linear);
    auto *effect = new motion::EntranceEffect(m_content);
    // Starts invisible and 24 px down, so nothing shows before the first animation step.
    effect->set(0, QPoint(0, 24));
    m_content->setGraphicsEffect(effect);
    // However the intro stops, finished or stopped on hide, the effect goes and the content shows
    // whole.
    connect(m_intro, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Stopped)
            m_content->setGraphicsEffect(nullptr);
    });
    m_intro->start();
}

// Each part reads the model again; the preview gets the live address first.
void PartnerWebsiteScreen::refresh()
{
    const WebsitePageModel &m = *m_model;
    m_preview->setLiveAddress(m.previewAddress());
    refreshLaunchHero();
    refreshConfiguration();
    refreshDomainStatus();
    refreshTechnicalDetails();
}

// ---- the launch card

QWidget *PartnerWebsiteScreen::buildLaunchHero()
{
    auto *card = new LaunchCard;
    card->setObjectName(QStringLiteral("launchHero"));

    auto *texts = new QWidget(card);
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(8);
    auto *overRow = new QHBoxLayout;
    overRow->setSpacing(8);
    auto *bar = new QWidget;
    bar->setFixedSize(18, 3);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(theme::kAccent.name()));
    overRow->addWidget(bar, 0, Qt::AlignVCenter);
    overRow->addWidget(text(QStringLiteral("ESPACE PARTENAIRE  /  PRÉSENCE DIGITALE"), 10, QFont::Black,
                            color(Tone::LightGreen)));
    overRow->addStretch();
    textColumn->addLayout(overRow);
    // The title is empty here; refreshLaunchHero() fills it.
    m_heroTitle = text(QString(), 28, QFont::Black, Qt::white, true);
    m_heroTitle->setObjectName(QStringLiteral("heroTitle"));
    textColumn->addWidget(m_heroTitle);
    m_heroSubtitle = text(QString(), 13, QFont::Normal, theme::kSlate300, true);
    m_heroSubtitle->setObjectName(QStringLiteral("heroSubtitle"));
    textColumn->addWidget(m_heroSubtitle);

    m_ring = new ProgressShape(ProgressShape::Kind::Ring, websiteview::kRingMs, card);
    m_ring->setObjectName(QStringLiteral("progressRing"));
    m_ring->setCaption(QStringLiteral("EN LIGNE"));

    auto *steps = new QWidget(card);
    steps->setObjectName(QStringLiteral("progressSteps"));
    auto *stepRow = new QHBoxLayout(steps);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(12);
    // The steps for no site and no status give only the labels and bar durations;
    // refreshLaunchHero() sets their state. It indexes the first three, so three steps must come
    // out.
    for (const websiteview::LaunchStep &step : websiteview::launchSteps(false, std::nullopt)) {
        auto *box = new QWidget(steps);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(7);
        auto *stepBar = new ProgressShape(ProgressShape::Kind::Bar, step.barMs, box);
        stepBar->setFixedHeight(3);
        stepBar->setColors(color(Tone::LightGreen), kTrackOnDark);
        boxColumn->addWidget(stepBar);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        auto *icon = iconLabel(QStringLiteral("radio_button_unchecked"), 15, theme::kSlate400);
        auto *label = text(step.label, 12, QFont::Bold, theme::kSlate400);
        label->setObjectName(QStringLiteral("launchStep"));
        line->addWidget(icon);
        line->addWidget(label);
        line->addStretch();
        boxColumn->addLayout(line);
        stepRow->addWidget(box, 1);
        // The three lists share one index per step.
        m_stepBars.append(stepBar);
        m_stepIcons.append(icon);
        m_stepLabels.append(label);
    }

    m_heroChip = new StatusChip(false, card);
    m_heroChip->setObjectName(QStringLiteral("heroChip"));

    // Both device controls exist at all times; the width switch shows just one.
    QWidget *wideControls = m_preview->deviceControls(false, card);
    QWidget *compactControls = m_preview->deviceControls(true, card);
    wideControls->setObjectName(QStringLiteral("heroDevicesWide"));
    compactControls->setObjectName(QStringLiteral("heroDevicesCompact"));

    // Called on each switch between wide and narrow. It moves the same widgets into the new box
    // and lays them out there.
    auto *switcher = new WidthSwitch(websiteview::kLaunchWideFrom, [=, this](QWidget *box, bool wide) {
        for (QWidget *w : {texts, steps, static_cast<QWidget *>(m_ring), static_cast<QWidget *>(m_heroChip),
                           wideControls, compactControls})
            w->setParent(box);
        // Exactly one of the two device controls is visible.
        wideControls->setVisible(wide);
        compactControls->setVisible(!wide);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(22, 22, 22, 22);
        column->setSpacing(18);
        if (wide) {
            auto *top = new QHBoxLayout;
            top->setSpacing(18);
            top->addWidget(texts, 1);
            top->addWidget(wideControls, 0, Qt::AlignTop);
            top->addWidget(m_ring, 0, Qt::AlignTop);
            auto *bottom = new QHBoxLayout;
            bottom->setSpacing(18);
            bottom->addWidget(steps, 1);
            bottom->addWidget(m_heroChip, 0, Qt::AlignRight | Qt::AlignVCenter);
            column->addLayout(top);
            column->addLayout(bottom);
        } else {
            column->addWidget(texts);
            column->addWidget(steps);
            auto *row = new QHBoxLayout;
            row->addWidget(compactControls, 0, Qt::AlignVCenter);
            row->addStretch();
            row->addWidget(m_ring);
            column->addLayout(row);
            column->addWidget(m_heroChip, 0, Qt::AlignLeft);
        }
        // Re-parenting hides a widget in Qt, so each moved widget is shown again.
        texts->show();
        steps->show();
        m_ring->show();
        m_heroChip->show();
    });
    switcher->setObjectName(QStringLiteral("launchLayout"));
    auto *cardBox = new QVBoxLayout(card);
    cardBox->setContentsMargins(0, 0, 0, 0);
    cardBox->addWidget(switcher);
    return card;
}

void PartnerWebsiteScreen::refreshLaunchHero()
{
    const WebsitePageModel &m = *m_model;
    const bool site = m.hasPublishedSite();
    // The domain counts as connected by websiteview's reading of the status, which also picks the
    // ring's colour and the chip.
    const bool connected = websiteview::isConnected(m.domainStatus());
    m_heroTitle->setText(site ? QStringLiteral("Votre site prend vie.")
                              : QStringLiteral("Votre entreprise,\nbientôt en ligne."));
    m_heroSubtitle->setText(
        site ? QStringLiteral("Suivez chaque étape jusqu’à l’activation de votre adresse sécurisée.")
             : QStringLiteral("Une adresse à votre nom. Un site publié. Une présence qui vous appartient."));
    m_ring->setColors(connected ? color(Tone::LightGreen) : color(Tone::Green), kTrackOnDark);
    // The ring and the domain card's bar share the same progress value, so both tell the same
    // stage.
    m_ring->setTarget(websiteview::domainProgress(site, m.domainStatus(), m.domainCreated()));
    const auto steps = websiteview::launchSteps(site, m.domainStatus());
    // Three steps, matching the three bars, icons and labels made in buildLaunchHero().
    for (int i = 0; i < 3; ++i) {
        const bool done = steps[i].done;
        m_stepBars[i]->setTarget(done ? 1 : 0);
        setIcon(m_stepIcons[i], done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), 15,
                done ? color(Tone::LightGreen) : theme::kSlate400);
        m_stepLabels[i]->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                           .arg(done ? QStringLiteral("white") : theme::hex(theme::kSlate400)));
        // The done state is also kept as a dynamic property, readable from outside the label.
        m_stepLabels[i]->setProperty("done", done);
    }
    // The chip's text depends on both the published site and the connection.
    m_heroChip->set(websiteview::heroChipText(site, connected), connected);
}

// ---- the configuration panel

QWidget *PartnerWebsiteScreen::buildConfiguration()
{
    QWidget *card = section::whitePanel(QStringLiteral("websiteConfiguration"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(12);

    // Header: the title, and once a site is published the update button and
    // the "SITE PUBLIÉ" badge, beside it from 570 wide, under it below.
    QWidget *titleBox = cardTitle(iconLabel(QStringLiteral("public"), 22, theme::kAccent),
                                  QStringLiteral("DOMAINE PUBLIC"), QStringLiteral("Choisir votre sous-domaine"));

    // Holds the update button and the published badge; shown only once a site is published.
    m_profileActions = new QWidget;
    m_profileActions->setObjectName(QStringLiteral("profileActions"));
    auto *actions = new QHBoxLayout(m_profileActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_updateButton = new QPushButton(QStringLiteral("Mettre à jour"));
    m_updateButton->setObjectName(QStringLiteral("updateProfileButton"));
    m_updateButton->setIcon(theme::icon(QStringLiteral("edit"), 16, Qt::white));
    // Fixed size, because the sheen is sized to the button once, here, and never resized.
    m_updateButton->setFixedSize(122, 32);
    m_updateButton->setCursor(Qt::PointingHandCursor);
    m_updateButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; font-weight: 700; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(theme::hex(theme::kAccent600), theme::hex(theme::kSlate400)));
    auto *sheen = new Sheen(m_updateButton);
    sheen->setObjectName(QStringLiteral("updateSheen"));
    sheen->resize(m_updateButton->size());
    // Stepped by its own clock while the button can be seen, not by Qt's
    // animation timer, which would wake the page sixty times a second.
    m_shimmer = motion::animation(
        m_updateButton, websiteview::kShimmerMs, [sheen](double t) { sheen->setTurn(t); }, QEasingCurve::Linear);
    m_shimmerClock = new FrameClock(m_shimmer, websiteview::kShimmerFrameMs, m_updateButton);
    m_shimmerClock->setObjectName(QStringLiteral("sheenClock"));
    // The clock steps the shimmer only while the button can be seen.
    m_shimmerClock->runWhileSeen(m_updateButton);
    // The task returned by the coroutine is not kept; the dialog method itself ignores clicks
    // while a dialog is open or a save runs.
    connect(m_updateButton, &QPushButton::clicked, this, [this] { showWebsiteProfileDialog(); });
    actions->addWidget(m_updateButton);
    auto *badge = new StatusChip(true);
    badge->setObjectName(QStringLiteral("publishedBadge"));
    badge->set(QStringLiteral("SITE PUBLIÉ"), true);
    actions->addWidget(badge);

    // Re-parenting hides m_profileActions, so its visibility is set again from the model on each
    // switch, not simply shown.
    auto *header = new WidthSwitch(websiteview::kPanelHeaderWideFrom, [=, this](QWidget *box, bool wide) {
        titleBox->setParent(box);
        m_profileActions->setParent(box);
        if (wide) {
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(titleBox, 1);
            row->addWidget(m_profileActions, 0, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            auto *col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(9);
            col->addWidget(titleBox);
            col->addWidget(m_profileActions, 0, Qt::AlignRight);
        }
        titleBox->show();
        m_profileActions->setVisible(m_model->hasPublishedSite());
    });
    header->setObjectName(QStringLiteral("configurationHeader"));
    column->addWidget(header);

    column->addWidget(text(QStringLiteral("Personnalisez le nom public de votre présence en ligne et sécurisez le "
                                          "domaine associé à votre marque."),
                           13, QFont::Normal, color(Tone::Slate), true));

    // The sub-domain field and the address box.
    auto *fieldBox = new QWidget;
    fieldBox->setObjectName(QStringLiteral("slugFieldBox"));
    // A plain QWidget paints its style sheet background only with this attribute.
    fieldBox->setAttribute(Qt::WA_StyledBackground);
    // Locked (a created domain, a publishing run), the box is greyed as a
    // whole: nothing invites typing that would go nowhere.
    // Its border turns green while the focus is in the field.
    theme::markFocusWithin(fieldBox);
    // The arguments fill the lowest placeholders in order: the slate border is %1, the disabled
    // background %2, the disabled border %3 and the focus accent %4.
    fieldBox->setStyleSheet(QStringLiteral("QWidget#slugFieldBox { background: white; border: 1px solid %1; }"
                                           "QWidget#slugFieldBox[focusWithin=\"true\"] { border-color: %4; }"
                                           "QWidget#slugFieldBox:disabled { background: %2; border-color: %3; }")
                                .arg(theme::hex(theme::kSlate300), theme::hex(theme::kSlate100),
                                     theme::hex(theme::kBorder), theme::hex(theme::kAccent)));
    m_slugFieldBox = fieldBox;
    auto *fieldColumn = new QVBoxLayout(fieldBox);
    fieldColumn->setContentsMargins(12, 8, 12, 8);
    fieldColumn->setSpacing(2);
    fieldColumn->addWidget(text(QStringLiteral("Nom du sous-domaine"), 11, QFont::Normal, color(Tone::Slate)));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    fieldRow->addWidget(iconLabel(QStringLiteral("language"), 18, theme::kAccent));
    m_slugField = new QLineEdit;
    m_slugField->setObjectName(QStringLiteral("slugField"));
    m_slugField->setFrame(false);
    m_slugField->setFont(theme::font(15, QFont::Bold));
    m_slugField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }"
                                              "QLineEdit:disabled { color: %2; }")
                                   .arg(theme::hex(theme::kText), theme::hex(theme::kSlate400)));
    m_slugField->setAccessibleName(QStringLiteral("Nom du sous-domaine"));
    fieldRow->addWidget(m_slugField, 1);
    // The publishing domain is read once, when the page is built; refresh() does not change it.
    auto *suffix = text(u'.' + m_model->workerSettings().publishingDomain, 13, QFont::Normal, color(Tone::Slate));
    suffix->setObjectName(QStringLiteral("slugSuffix"));
    fieldRow->addWidget(suffix);
    fieldColumn->addLayout(fieldRow);
    // textEdited fires only for the user's typing, not for setText, so showSlug() rewriting the
    // field does not come back here.
    connect(m_slugField, &QLineEdit::textEdited, this, [this](const QString &typed) {
        m_model->onSiteSlugChanged(typed);
        showSlug();
    });

    auto *addressBox = new QWidget;
    addressBox->setObjectName(QStringLiteral("addressPreview"));
    addressBox->setAttribute(Qt::WA_StyledBackground);
    addressBox->setStyleSheet(QStringLiteral("QWidget#addressPreview { background: %1; border: 1px solid %2; }")
                                  .arg(theme::hex(theme::kGreen50), theme::hex(kAddressFrame)));
    addressBox->setMinimumHeight(72);
    auto *addressRow = new QHBoxLayout(addressBox);
    addressRow->setContentsMargins(12, 8, 12, 8);
    addressRow->setSpacing(10);
    addressRow->addWidget(iconLabel(QStringLiteral("travel_explore"), 20, theme::kAccent));
    auto *addressTexts = new QVBoxLayout;
    addressTexts->setSpacing(2);
    addressTexts->addWidget(text(QStringLiteral("DOMAINE PUBLIC"), 10, QFont::Black, color(Tone::Slate)));
    // Whole when the box has room; else cut in its middle, so that the
    // scheme and the port still show, whole in its tooltip and its copy.
    m_addressText = new ElidedLabel(QString(), 14, QFont::Bold, theme::kText);
    m_addressText->setObjectName(QStringLiteral("addressText"));
    m_addressText->setElideMode(Qt::ElideMiddle);
    m_addressText->setSelectable(true);
    // An ignored horizontal size keeps a long address from widening the box; it is cut instead.
    m_addressText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addressTexts->addWidget(m_addressText);
    addressRow->addLayout(addressTexts, 1);
    m_addressCheck = iconLabel(QStringLiteral("check_circle"), 20, theme::kAccent);
    m_addressCheck->setObjectName(QStringLiteral("addressCheck"));
    addressRow->addWidget(m_addressCheck);

    // Wide, the field and address share the row 5 to 6; narrow, they stack with no stretch.
    auto *pair = new WidthSwitch(websiteview::kFieldRowWideFrom, [=](QWidget *box, bool wide) {
        fieldBox->setParent(box);
        addressBox->setParent(box);
        QBoxLayout *l =
            wide ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : static_cast<QBoxLayout *>(new QVBoxLayout(box));
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(wide ? 14 : 10);
        l->addWidget(fieldBox, wide ? 5 : 0);
        l->addWidget(addressBox, wide ? 6 : 0);
        fieldBox->show();
        addressBox->show();
    });
    pair->setObjectName(QStringLiteral("slugRow"));
    column->addWidget(pair);

    // The availability line.
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    // The icon and the spinner share one slot; refresh shows exactly one.
    m_availabilityIcon = iconLabel(QStringLiteral("error"), 16, color(Tone::Red));
    m_availabilitySpinner = new Spinner(nullptr, 14, color(Tone::Grey), 2);
    m_availabilityText = new FadingLabel(websiteview::kLineFadeMs);
    m_availabilityText->setObjectName(QStringLiteral("availabilityText"));
    m_availabilityText->setFont(theme::font(12, QFont::DemiBold));
    m_availabilityText->setWordWrap(true);
    line->addWidget(m_availabilityIcon, 0, Qt::AlignTop);
    line->addWidget(m_availabilitySpinner, 0, Qt::AlignTop);
    line->addWidget(m_availabilityText, 1);
    column->addLayout(line);

    m_hostingLine = text(QString(), 12, QFont::Normal, color(Tone::Slate), true);
    m_hostingLine->setObjectName(QStringLiteral("hostingLine"));
    column->addWidget(m_hostingLine);

    // Shown only while the model publishes.
    m_publishProgress = new CompactProgressCard;
    m_publishProgress->setObjectName(QStringLiteral("publishProgress"));
    m_publishProgress->set(QStringLiteral("Création du site et mise en ligne"),
                           QStringLiteral("Publication de la vitrine"));
    column->addWidget(m_publishProgress);

    m_lockNotice = new QWidget;
    m_lockNotice->setObjectName(QStringLiteral("lockNotice"));
    auto *lockRow = new QHBoxLayout(m_lockNotice);
    lockRow->setContentsMargins(0, 4, 0, 0);
    lockRow->setSpacing(8);
    lockRow->addWidget(iconLabel(QStringLiteral("lock"), 16, color(Tone::Slate)), 0, Qt::AlignTop);
    lockRow->addWidget(text(QStringLiteral("La publication est protégée : un seul site peut être associé à cette "
                                           "entreprise."),
                            12, QFont::Normal, color(Tone::Slate), true),
                       1);
    column->addWidget(m_lockNotice);

    m_publishButton = new QPushButton;
    m_publishButton->setObjectName(QStringLiteral("publishButton"));
    m_publishButton->setIcon(theme::icon(QStringLiteral("rocket_launch"), 18, Qt::white));
    m_publishButton->setMinimumHeight(44);
    m_publishButton->setCursor(Qt::PointingHandCursor);
    m_publishButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                                  "font-weight: 700; font-size: 14px; }"
                                                  "QPushButton:disabled { background: %2; color: %3; }")
                                       .arg(theme::hex(theme::kAccent), theme::hex(theme::kSlate300),
                                            theme::hex(theme::kBackground)));
    // canPublish() is checked again at the click, in case the model changed since the button was
    // enabled.
    connect(m_publishButton, &QPushButton::clicked, this, [this] {
        if (m_model->canPublish())
            m_model->runDebugTest();
    });
    column->addWidget(m_publishButton);
    return card;
}

void PartnerWebsiteScreen::showSlug()
{
    // The text is replaced (caret at its end) only when what the user typed
    // is not what the name field must show.
    const QString shown = m_model->slugFieldText();
    // Comparing first keeps the caret and undo history while the user types text the model keeps
    // as is.
    if (m_slugField->text() != shown) {
        m_slugField->setText(shown);
        m_slugField->setCursorPosition(int(shown.size()));
    }
}

void PartnerWebsiteScreen::refreshConfiguration()
{
    const WebsitePageModel &m = *m_model;
    const bool site = m.hasPublishedSite();
    m_profileActions->setVisible(site);
    // Disabled while a profile save runs, matching the dialog method's own check.
    m_updateButton->setEnabled(!m.isSavingProfile());

    // Setting a line edit's limit sets its text again (caret at the end, undo
    // lost): only when the limit changes.
    const int maxLength = websiteview::slugMaxLength(m);
    if (m_slugField->maxLength() != maxLength)
        m_slugField->setMaxLength(maxLength);
    showSlug();
    // The whole box is disabled, so its greyed style applies and the field cannot take the focus.
    m_slugFieldBox->setEnabled(websiteview::slugFieldEnabled(m));
    m_addressText->setFullText(m.publicAddressShown());
    // The check shows only when availability equals true and no site is published yet.
    m_addressCheck->setVisible(m.siteAvailable() == true && !site);

    const websiteview::AvailabilityLine line = websiteview::availabilityLine(m);
    using Icon = websiteview::AvailabilityLine::Icon;
    const QColor c = color(line.tone);
    // Exactly one of the spinner and the icon is visible.
    m_availabilitySpinner->setVisible(line.icon == Icon::Spinner);
    m_availabilityIcon->setVisible(line.icon != Icon::Spinner);
    // Error and Verified get their own icons; any other kind falls to check_circle, coloured by
    // the line's tone.
    setIcon(m_availabilityIcon,
            line.icon == Icon::Error      ? QStringLiteral("error")
            : line.icon == Icon::Verified ? QStringLiteral("verified")
                                          : QStringLiteral("check_circle"),
            16, c);
    m_availabilityText->setTextFaded(line.text);
    m_availabilityText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name()));
    // The tone is exposed as an int property alongside the colour.
    m_availabilityText->setProperty("tone", int(line.tone));

    m_hostingLine->setText(websiteview::hostingLine(m));
    m_publishProgress->setVisible(m.isPublishing());
    // The lock notice and the publish button never show together: one with a published site, the
    // other without.
    m_lockNotice->setVisible(site);
    m_publishButton->setVisible(!site);
    m_publishButton->setText(websiteview::publishButtonText(m.isPublishing()));
    // Busy, it keeps the focus as every button does (the application's
    // focus watch): no key presses the next button, the page does not
    // scroll, and the focus comes back to it should the publishing fail.
    m_publishButton->setEnabled(m.canPublish());
}

// ---- the domain and security card

namespace {

// A state tile: its colour tints it at 6 % and borders it at 24 %; the
// title on one line and the value on at most two, both cut with "…".
class StateTileView : public QWidget {
public:
    // Built with a neutral icon and empty texts; set() gives it content and colour.
    StateTileView()
    {
        setObjectName(QStringLiteral("stateTile"));
        setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(4);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        m_icon = iconLabel(QStringLiteral("radio_button_unchecked"), 15, color(Tone::Slate));
        m_title = new LinesLabel(1);
        m_title->setFont(theme::font(12, QFont::Bold));
        m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::hex(theme::kText)));
        row->addWidget(m_icon);
        row->addWidget(m_title, 1);
        column->addLayout(row);
        m_value = new LinesLabel(2);
        m_value->setObjectName(QStringLiteral("tileValue"));
        m_value->setFont(theme::font(12));
        column->addWidget(m_value);
        column->addStretch();
    }
    // The colour comes from the tile's tone, and the whole style sheet is replaced each call, so
    // the tints follow the latest state.
    void set(const websiteview::StateTile &tile)
    {
        const QColor c = color(websiteview::tileTone(tile));
        m_title->setFullText(tile.title);
        m_value->setFullText(tile.value);
        setIcon(m_icon, tile.done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), 15, c);
        m_value->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name()));
        setProperty("tone", int(websiteview::tileTone(tile)));
        setStyleSheet(QStringLiteral("QWidget#stateTile { background: %1; border: 1px solid %2; }")
                          .arg(hex(theme::withAlpha(c, 0.06)), hex(theme::withAlpha(c, 0.24))));
    }

private:
    QLabel *m_icon;
    LinesLabel *m_title;
    LinesLabel *m_value;
};

} // namespace

// Builds the domain card; refreshDomainStatus() sets its colours, texts and which parts show.
QWidget *PartnerWebsiteScreen::buildDomainStatus()
{
    m_domainCard = new QWidget;
    m_domainCard->setObjectName(QStringLiteral("domainCard"));
    m_domainCard->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(m_domainCard);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(12);

    m_domainIcon = iconLabel(QStringLiteral("public"), 22, color(Tone::Slate));
    QWidget *titleBox =
        cardTitle(m_domainIcon, QStringLiteral("DOMAINE & SÉCURITÉ"), QStringLiteral("Configuration du site"));
    // A maximum horizontal size keeps the chip at its text's width rather than stretching across
    // the wide header.
    m_domainChip = new FadingLabel(websiteview::kChipFadeMs);
    m_domainChip->setObjectName(QStringLiteral("domainChip"));
    m_domainChip->setFont(theme::font(11, QFont::Bold));
    m_domainChip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *header = new WidthSwitch(websiteview::kDomainHeaderWideFrom, [=, this](QWidget *box, bool wide) {
        titleBox->setParent(box);
        m_domainChip->setParent(box);
        QBoxLayout *l =
            wide ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : static_cast<QBoxLayout *>(new QVBoxLayout(box));
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(10);
        l->addWidget(titleBox, wide ? 1 : 0);
        l->addWidget(m_domainChip, 0, wide ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignLeft);
        titleBox->show();
        m_domainChip->show();
    });
    header->setObjectName(QStringLiteral("domainHeader"));
    column->addWidget(header);

    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    addressRow->addWidget(iconLabel(QStringLiteral("link"), 18, color(Tone::Slate)));
    // Selectable on one line, with the public address's menu: where the
    // card is too narrow it is cut in its middle, whole in its tooltip and
    // its copy.
    m_domainAddress = new ElidedLabel(QString(), 14, QFont::Bold, theme::kText);
    m_domainAddress->setObjectName(QStringLiteral("domainAddress"));
    m_domainAddress->setElideMode(Qt::ElideMiddle);
    m_domainAddress->setSelectable(true);
    m_domainAddress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addressRow->addWidget(m_domainAddress, 1);
    m_domainVerified = iconLabel(QStringLiteral("verified"), 18, color(Tone::Green));
    addressRow->addWidget(m_domainVerified);
    column->addLayout(addressRow);

    m_domainBar = new ProgressShape(ProgressShape::Kind::Bar, websiteview::kDomainBarMs);
    m_domainBar->setObjectName(QStringLiteral("domainBar"));
    column->addWidget(m_domainBar);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // Three tiles, one per entry refreshDomainStatus() reads from stateTiles().
    for (int i = 0; i < 3; ++i) {
        auto *tile = new StateTileView;
        tiles->addWidget(tile, 1);
        m_tiles.append(tile);
    }
    column->addLayout(tiles);

    // Shown only before a site is published.
    m_domainClosing = text(QStringLiteral("Le domaine sera relié automatiquement après la publication du site."), 12,
                           QFont::Normal, color(Tone::Slate), true);
    m_domainClosing->setObjectName(QStringLiteral("domainClosing"));
    column->addWidget(m_domainClosing);
    m_dnsLine = text(QString(), 12, QFont::DemiBold, color(Tone::Amber), true);
    m_dnsLine->setObjectName(QStringLiteral("dnsWaitingLine"));
    column->addWidget(m_dnsLine);
    m_issuesLine = text(QString(), 12, QFont::Normal, color(Tone::Red), true);
    m_issuesLine->setObjectName(QStringLiteral("domainIssues"));
    column->addWidget(m_issuesLine);
    m_domainMessage = text(QString(), 12, QFont::Normal, color(Tone::Red), true);
    m_domainMessage->setObjectName(QStringLiteral("domainMessage"));
    column->addWidget(m_domainMessage);

    m_domainButtons = new QWidget;
    m_domainButtons->setObjectName(QStringLiteral("domainButtons"));
    // The flow layout wraps the buttons onto further lines when the card is narrow.
    auto *flow = new FlowLayout(10, m_domainButtons);
    flow->setContentsMargins(0, 0, 0, 0);
    m_openButton = new QPushButton(QStringLiteral("Ouvrir le site"));
    m_openButton->setObjectName(QStringLiteral("openSiteButton"));
    m_openButton->setIcon(theme::icon(QStringLiteral("open_in_new"), 16, Qt::white));
    m_openButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                               "padding: 9px 16px; font-weight: 700; }")
                                    .arg(theme::hex(theme::kAccent)));
    connect(m_openButton, &QPushButton::clicked, m_model, &WebsitePageModel::openWebsite);
    flow->addWidget(m_openButton);

    auto *configureBox = new QWidget;
    auto *configureRow = new QHBoxLayout(configureBox);
    configureRow->setContentsMargins(0, 0, 0, 0);
    configureRow->setSpacing(6);
    m_configureButton = new QPushButton;
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    connect(m_configureButton, &QPushButton::clicked, this, [this] { m_model->configureDomain(); });
    // The spinner sits beside the configure button; the button's state decides whether it shows.
    m_configureSpinner = new Spinner(nullptr, 14, color(Tone::Slate), 2);
    configureRow->addWidget(m_configureSpinner);
    configureRow->addWidget(m_configureButton);
    flow->addWidget(configureBox);

    auto *refreshBox = new QWidget;
    auto *refreshRow = new QHBoxLayout(refreshBox);
    refreshRow->setContentsMargins(0, 0, 0, 0);
    refreshRow->setSpacing(6);
    m_refreshButton = new QPushButton(QStringLiteral("Actualiser"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setIcon(theme::icon(QStringLiteral("refresh"), 16, color(Tone::Slate)));
    styleOutlined(m_refreshButton, color(Tone::Slate));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_model->refreshDomainStatus(); });
    m_refreshSpinner = new Spinner(nullptr, 14, color(Tone::Slate), 2);
    refreshRow->addWidget(m_refreshSpinner);
    refreshRow->addWidget(m_refreshButton);
    flow->addWidget(refreshBox);
    column->addWidget(m_domainButtons);
    return m_domainCard;
}

void PartnerWebsiteScreen::refreshDomainStatus()
{
    const WebsitePageModel &m = *m_model;
    const std::optional<WebsiteDomainStatus> status = m.domainStatus();
    const bool site = m.hasPublishedSite();
    const bool connected = websiteview::isConnected(status);
    const Tone accent = websiteview::domainAccent(status);
    const QColor a = color(accent);

    // The accent is also kept as an int property on the card.
    m_domainCard->setProperty("accent", int(accent));
    // Connected, the border turns green at 55 % alpha; otherwise it is the neutral border.
    m_domainCard->setStyleSheet(QStringLiteral("QWidget#domainCard { background: white; border: 1px solid %1; }")
                                    .arg(connected ? hex(theme::withAlpha(color(Tone::Green), 0.55))
                                                   : theme::hex(theme::kBorder)));
    setIcon(m_domainIcon, connected ? QStringLiteral("verified") : QStringLiteral("public"), 22, a);
    m_domainChip->setTextFaded(websiteview::domainChipText(site, status));
    m_domainChip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; "
                                               "padding: 4px 10px; }")
                                    .arg(a.name(), hex(theme::withAlpha(a, 0.08)), hex(theme::withAlpha(a, 0.3))));
    m_domainAddress->setFullText(m.publicAddressShown());
    m_domainVerified->setVisible(connected);
    m_domainBar->setColors(connected ? color(Tone::DarkGreen) : color(Tone::Green), theme::kBorder);
    m_domainBar->setTarget(websiteview::domainProgress(site, status, m.domainCreated()));
    const auto tiles = websiteview::stateTiles(status);
    for (int i = 0; i < 3; ++i)
        static_cast<StateTileView *>(m_tiles[i])->set(tiles[i]);

    m_domainClosing->setVisible(!site);
    // The DNS line shows only when websiteview returns one.
    const std::optional<QString> dns = websiteview::dnsWaitingLine(site, status);
    m_dnsLine->setVisible(dns.has_value());
    m_dnsLine->setText(dns.value_or(QString()));
    // Issues show only with a published site and a status listing any, one per line.
    const bool issues = site && status && !status->issues.isEmpty();
    m_issuesLine->setVisible(issues);
    m_issuesLine->setText(issues ? status->issues.join(u'\n') : QString());
    // The model's domain message shows only once a site is published.
    m_domainMessage->setVisible(site && m.domainMessage().has_value());
    m_domainMessage->setText(m.domainMessage().value_or(QString()));

    // The buttons appear with a published site; opening the site also needs a connected domain.
    m_domainButtons->setVisible(site);
    m_openButton->setVisible(connected);
    // One value decides the configure button's text, whether it is enabled, its check icon, tone
    // and spinner.
    const websiteview::DomainButton button =
        websiteview::domainButton(status, m.isConfiguringDomain(), m.siteIdError());
    m_configureButton->setText(button.text);
    m_configureButton->setEnabled(button.enabled);
    m_configureButton->setIcon(button.check ? theme::icon(QStringLiteral("check_circle"), 16, color(Tone::Green))
                                            : QIcon());
    // Enabled, the button is in the accent colour; disabled, in the state's tone.
    styleOutlined(m_configureButton, button.enabled ? theme::kAccent : color(button.tone));
    m_configureButton->setProperty("tone", int(button.tone));
    m_configureSpinner->setVisible(button.spinner);
    m_refreshButton->setEnabled(!m.isRefreshingDomain());
    // While refreshing, the icon is removed and the spinner shows instead, so only one sign of
    // work is visible.
    m_refreshButton->setIcon(m.isRefreshingDomain() ? QIcon()
                                                    : theme::icon(QStringLiteral("refresh"), 16, color(Tone::Slate)));
    m_refreshSpinner->setVisible(m.isRefreshingDomain());
}

// ---- the technical details

QWidget *PartnerWebsiteScreen::buildTechnicalDetails()
{
    QWidget *card = section::whitePanel(QStringLiteral("technicalDetails"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A checkable button holding its own layout, so the whole header row toggles the log.
    m_detailsHeader = new QToolButton;
    m_detailsHeader->setObjectName(QStringLiteral("detailsHeader"));
    m_detailsHeader->setCheckable(true);
    m_detailsHeader->setAutoRaise(true);
    m_detailsHeader->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"
                                                  "QToolButton:hover { background: %1; }")
                                       .arg(theme::hex(theme::kBackground)));
    m_detailsHeader->setCursor(Qt::PointingHandCursor);
    m_detailsHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *headerRow = new QHBoxLayout(m_detailsHeader);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(10);
    headerRow->addWidget(iconLabel(QStringLiteral("terminal"), 20, color(Tone::Slate)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(text(QStringLiteral("Détails techniques"), 14, QFont::Bold, theme::kText));
    m_detailsSubtitle = text(QString(), 12, QFont::Normal, color(Tone::Slate));
    m_detailsSubtitle->setObjectName(QStringLiteral("detailsSubtitle"));
    titles->addWidget(m_detailsSubtitle);
    headerRow->addLayout(titles, 1);
    auto *chevron = iconLabel(QStringLiteral("expand_more"), 20, color(Tone::Slate));
    headerRow->addWidget(chevron);
    m_detailsHeader->setMinimumHeight(62);
    // The labels let the mouse through, so a click anywhere on the header reaches the button.
    for (QLabel *l : m_detailsHeader->findChildren<QLabel *>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_detailsHeader);

    m_detailsPanel = new QWidget;
    m_detailsPanel->setObjectName(QStringLiteral("logPanel"));
    m_detailsPanel->setAttribute(Qt::WA_StyledBackground);
    m_detailsPanel->setStyleSheet(
        QStringLiteral("QWidget#logPanel { background: %1; }").arg(theme::hex(kLogBackground)));
    auto *logBox = new QVBoxLayout(m_detailsPanel);
    logBox->setContentsMargins(14, 12, 14, 12);
    m_logText = new QLabel;
    m_logText->setObjectName(QStringLiteral("logText"));
    // Plain text, so log lines are never read as rich text.
    m_logText->setTextFormat(Qt::PlainText);
    m_logText->setWordWrap(true);
    m_logText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Any monospace family will do; the style hint picks one where the name is not found.
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_logText->setFont(mono);
    m_logText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::hex(theme::kAccent200)));
    logBox->addWidget(m_logText);
    // Collapsed until the header is toggled.
    m_detailsPanel->setVisible(false);
    auto *panelBox = new QVBoxLayout;
    panelBox->setContentsMargins(12, 0, 12, 12);
    panelBox->addWidget(m_detailsPanel);
    column->addLayout(panelBox);
    // The panel and the chevron follow the header's checked state.
    connect(m_detailsHeader, &QToolButton::toggled, this, [this, chevron](bool open) {
        m_detailsPanel->setVisible(open);
        setIcon(chevron, open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20, color(Tone::Slate));
    });
    return card;
}

void PartnerWebsiteScreen::refreshTechnicalDetails()
{
    // The whole log is joined again on every refresh, and the subtitle is given its count of
    // lines.
    const QStringList logs = m_model->logs();
    m_detailsSubtitle->setText(websiteview::logSubtitle(int(logs.size())));
    // With no lines, a placeholder shows instead of an empty panel.
    m_logText->setText(logs.isEmpty() ? QStringLiteral("Aucune activité pour le moment.") : logs.join(u'\n'));
}
