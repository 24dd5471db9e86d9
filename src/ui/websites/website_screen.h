// The website page: the launch card, the preview, the configuration panel
// where the sub-domain is chosen and the site published, the domain and
// security card, and the technical details with the log. Its logic is
// WebsitePageModel; the page paints the values of websiteview and starts
// the model's actions. The profile editor opens from the panel.
#pragma once

#include "websites/website_page_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ElidedLabel;
class FrameClock;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class UiContext;
class WebsitePreview;
class WebsiteProfileDialog;
class WorkerThread;

namespace websiteparts {
class CompactProgressCard;
class FadingLabel;
class ProgressShape;
class StatusChip;
class WidthSwitch;
} // namespace websiteparts

class PartnerWebsiteScreen : public QWidget {
    Q_OBJECT
public:
    // What the page needs beyond its logic: the image host and the folder
    // the pictures may be read from (PageServices::imagesFolder).
    struct Ports {
        std::function<QCoro::Task<std::optional<QString>>(QByteArray)> uploadImage;
        QString imagesFolder;
    };

    // The page of the main page, over the run's services.
    PartnerWebsiteScreen(UiContext &ctx, QString enterpriseId, QString enterpriseName, QWidget *parent = nullptr);
    // Over a page logic made elsewhere (adopted), not started yet.
    PartnerWebsiteScreen(WebsitePageModel *model, Ports ports, QWidget *parent = nullptr);
    ~PartnerWebsiteScreen() override;

    WebsitePageModel &model() { return *m_model; }
    WebsitePreview *preview() const { return m_preview; }

    // Opens the profile editor; ends when it closes. Nothing while a save
    // runs.
    QCoro::Task<void> showWebsiteProfileDialog();
    WebsiteProfileDialog *profileDialog() const;

    // The file dialog that picks an image (tests give their own).
    void setImagePathChooser(std::function<QString()> choose) { m_choosePath = std::move(choose); }

    // The bytes of a chosen image as they go to the image host: a JPEG
    // decoded and written again at quality 88, any other file as it is.
    // Raises a Failure when the file cannot be read.
    static QByteArray uploadBytes(const QString &path);

    // The animations of the page that are running (tests: none once it
    // has closed).
    QList<QVariantAnimation *> runningAnimations() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void refresh();
    QWidget *buildLaunchHero();
    QWidget *buildConfiguration();
    QWidget *buildDomainStatus();
    QWidget *buildTechnicalDetails();
    void refreshLaunchHero();
    void refreshConfiguration();
    void showSlug();
    void refreshDomainStatus();
    void refreshTechnicalDetails();
    QCoro::Task<std::optional<QByteArray>> chooseImage();

    WebsitePageModel *m_model;
    Ports m_ports;
    std::function<QString()> m_choosePath;
    std::unique_ptr<WorkerThread> m_files;
    QPointer<WebsiteProfileDialog> m_dialog;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    WebsitePreview *m_preview = nullptr;
    QWidget *m_previewSection = nullptr;
    QVariantAnimation *m_previewSize = nullptr;
    QVariantAnimation *m_intro = nullptr;
    QVariantAnimation *m_shimmer = nullptr; // the sheen, stepped by m_shimmerClock
    FrameClock *m_shimmerClock = nullptr;

    // launch card
    QLabel *m_heroTitle = nullptr;
    QLabel *m_heroSubtitle = nullptr;
    websiteparts::ProgressShape *m_ring = nullptr;
    QList<websiteparts::ProgressShape *> m_stepBars;
    QList<QLabel *> m_stepIcons;
    QList<QLabel *> m_stepLabels;
    websiteparts::StatusChip *m_heroChip = nullptr;

    // configuration panel
    QWidget *m_profileActions = nullptr;
    QPushButton *m_updateButton = nullptr;
    QWidget *m_slugFieldBox = nullptr;
    QLineEdit *m_slugField = nullptr;
    ElidedLabel *m_addressText = nullptr;
    QLabel *m_addressCheck = nullptr;
    QLabel *m_availabilityIcon = nullptr;
    QWidget *m_availabilitySpinner = nullptr;
    websiteparts::FadingLabel *m_availabilityText = nullptr;
    QLabel *m_hostingLine = nullptr;
    websiteparts::CompactProgressCard *m_publishProgress = nullptr;
    QWidget *m_lockNotice = nullptr;
    QPushButton *m_publishButton = nullptr;

    // domain card
    QWidget *m_domainCard = nullptr;
    QLabel *m_domainIcon = nullptr;
    websiteparts::FadingLabel *m_domainChip = nullptr;
    ElidedLabel *m_domainAddress = nullptr;
    QLabel *m_domainVerified = nullptr;
    websiteparts::ProgressShape *m_domainBar = nullptr;
    QList<QWidget *> m_tiles;
    QLabel *m_domainClosing = nullptr;
    QLabel *m_dnsLine = nullptr;
    QLabel *m_issuesLine = nullptr;
    QLabel *m_domainMessage = nullptr;
    QWidget *m_domainButtons = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_configureButton = nullptr;
    QWidget *m_configureSpinner = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QWidget *m_refreshSpinner = nullptr;

    // technical details
    QToolButton *m_detailsHeader = nullptr;
    QLabel *m_detailsSubtitle = nullptr;
    QWidget *m_detailsPanel = nullptr;
    QLabel *m_logText = nullptr;
};
