/*
 * Builds the business profile editor sheet: four tabs over a stack of panels (identity texts,
 * contact fields, social fields, images), then a footer with the error message, the save progress
 * and the upload bar, and Cancel and Save buttons. Each user edit is pushed straight into
 * WebsitePageModel. Every changed() signal runs refresh(), which copies the model back into the
 * widgets and writes a field only when its text differs. Saving, uploading and removing gallery
 * images are requests to the model, and the sheet closes itself with result 1 when the model emits
 * profileSaved.
 */
#include "websites/website_profile_dialog.h"

#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/keyboard_focus.h"
#include "kit/remote_picture.h"
#include "kit/theme.h"
#include "websites/website_page_model.h"
#include "websites/website_parts.h"
#include "websites/website_views.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

using namespace websiteparts;
using websiteview::color;
using websiteview::Tone;

namespace {

// One profile text's label, icon name and input hints. kFields is read by the same index as the
// model's profile texts, so its order must match kKeys.
struct FieldInfo {
    const char *label;
    const char *icon;
    Qt::InputMethodHints hints;
};

// The thirteen profile texts, in the order of WebsiteProfileFields::kKeys.
const FieldInfo kFields[] = {
    {"Téléphone", "phone", Qt::ImhDialableCharactersOnly},
    {"WhatsApp", "chat", Qt::ImhDialableCharactersOnly},
    {"E-mail", "mail", Qt::ImhEmailCharactersOnly},
    {"Adresse", "location_on", Qt::ImhNone},
    {"Ville", "location_city", Qt::ImhNone},
    {"Pays", "public", Qt::ImhNone},
    {"Horaires", "schedule", Qt::ImhNone},
    {"Latitude", "my_location", Qt::ImhFormattedNumbersOnly},
    {"Longitude", "my_location", Qt::ImhFormattedNumbersOnly},
    {"Instagram", "photo_camera", Qt::ImhUrlCharactersOnly},
    {"Facebook", "facebook", Qt::ImhUrlCharactersOnly},
    {"TikTok", "music_note", Qt::ImhUrlCharactersOnly},
    {"Snapchat", "camera_front", Qt::ImhUrlCharactersOnly},
};

// Paints an icon, centred in the picture, at 55% of the tile's shorter side; a failed load swaps
// it for the broken-image icon. For a 40 by 40 thumbnail, px is 22 and the icon sits at (9, 9).
void placeholderIcon(RemotePicture *picture)
{
    picture->setBackground(theme::kSlate100);
    picture->setPlaceholder([](QPainter &p, const QRectF &r, RemotePicture::State state) {
        const QString name =
            state == RemotePicture::State::Failed ? QStringLiteral("broken_image") : QStringLiteral("image");
        const int px = int(std::min(r.width(), r.height()) * 0.55);
        p.drawPixmap(QRectF(r.center().x() - px / 2.0, r.center().y() - px / 2.0, px, px).toRect(),
                     theme::icon(name, px, theme::kSlate400).pixmap(px, px));
    });
}

// A 34 px square icon button whose tip is also its accessible name; it turns grey when disabled.
// The caller parents it by adding it to a layout.
QPushButton *smallButton(const QString &icon, const QString &tip)
{
    auto *b = new QPushButton(theme::icon(icon, 18, theme::kAccent), QString());
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedSize(34, 34);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; }"
                                    "QPushButton:disabled { background: %2; }")
                         .arg(theme::hex(theme::kAccent50), theme::hex(theme::kSlate100)));
    return b;
}

} // namespace

// The sheet is 24 px narrower than the window, kept between 280 and 620: a 500 wide window gives
// 476, a 1000 wide one gives 620 and a 200 wide one gives 280. Without a page the width is 596.
WebsiteProfileDialog::WebsiteProfileDialog(WebsitePageModel &model, QWidget *page, QString imagesFolder)
    : DialogSheet(page, QStringLiteral("Profil de l’entreprise"),
                  std::min(620, std::max(280, (page ? page->window()->width() : 620) - 24))),
      m_model(&model), m_imagesFolder(std::move(imagesFolder))
{
    setObjectName(QStringLiteral("websiteProfileDialog"));
    setTitleIcon(QStringLiteral("storefront"));
    // A press outside never closes the editor; Escape only while no save runs.
    setOutsidePressDismisses(false);

    // Header: the caption over the title, the badge, the close button.
    if (auto *heading = findChild<QLabel *>(QStringLiteral("dialogTitle"))) {
        // Moves the base sheet's title label into a column under a small caption and keeps its
        // place in the row; if no such label is found, the header keeps its plain title.
        const int at = titleRow()->indexOf(heading);
        titleRow()->removeWidget(heading);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *caption = websiteparts::text(QStringLiteral("SITE VITRINE"), 10, QFont::Black, color(Tone::Green));
        titles->addWidget(caption);
        titles->addWidget(heading);
        titleRow()->insertLayout(at, titles, 1);
    }
    m_badge = text(QString(), 11, QFont::Bold, color(Tone::Slate));
    m_badge->setObjectName(QStringLiteral("profileBadge"));
    titleRow()->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_close = addCloseIcon();

    const int windowHeight = page ? page->window()->height() : 800;
    // The content area is 560 in a window at least 680 tall, otherwise 80% of the window; 190 is
    // added, and the result is capped at 84% of the window. An 800 tall window gives min(672, 750)
    // = 672, and a 600 tall one gives min(504, 670) = 504.
    const int contentHeight = windowHeight >= 680 ? 560 : int(windowHeight * 0.8);
    setSheetHeight(std::min(int(windowHeight * 0.84), contentHeight + 190));

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("profileTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    // The keyboard's mark: a dark frame round the chosen tab.
    theme::markKeyboardFocus(m_tabs);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 10px; color: %1; font-weight: 600; "
                                         "border: 2px solid transparent; border-bottom: 2px solid %2; }"
                                         "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %4; }"
                                         "QTabBar[keyFocus=\"true\"]::tab:selected { border: 2px solid %5; }")
                              .arg(theme::hex(theme::kMutedText), theme::hex(theme::kBorder),
                                   theme::hex(theme::kAccent700), theme::hex(theme::kAccent),
                                   theme::hex(theme::kText)));
    for (const char *name : {"Identité", "Contact", "Réseaux", "Images"})
        m_tabs->addTab(QString::fromUtf8(name));
    body()->addWidget(m_tabs);
    m_pages = new QStackedWidget;
    m_pages->addWidget(editorPanel(identityTab(), QStringLiteral("La présentation affichée en premier sur votre site."),
                                   QStringLiteral("Identité")));
    // Texts 0 to 8 (phone to longitude) go in Contact and 9 to 12 (the four networks) in Réseaux;
    // each range indexes kFields and the model's texts together.
    m_pages->addWidget(editorPanel(fieldsTab(0, 9),
                                   QStringLiteral("Les moyens par lesquels vos visiteurs peuvent vous joindre."),
                                   QStringLiteral("Contact")));
    m_pages->addWidget(editorPanel(fieldsTab(9, 13),
                                   QStringLiteral("Ajoutez les comptes que vos visiteurs peuvent consulter."),
                                   QStringLiteral("Réseaux sociaux")));
    m_pages->addWidget(editorPanel(mediaTab(), QStringLiteral("Le logo, la couverture et les photos de votre galerie."),
                                   QStringLiteral("Images")));
    body()->addWidget(m_pages, 1);
    // currentChanged passes the tab's index straight to the stack, so the tab names must stay in
    // the same order as the pages added above.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // Footer.
    m_message = new LinesLabel(2);
    m_message->setObjectName(QStringLiteral("profileMessage"));
    m_message->setFont(theme::font(12));
    m_message->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color(Tone::Red).name()));
    body()->addWidget(m_message);
    m_progress = new CompactProgressCard;
    m_progress->setObjectName(QStringLiteral("profileSaveProgress"));
    body()->addWidget(m_progress);
    m_uploadBar = new ProgressShape(ProgressShape::Kind::Bar, 200);
    m_uploadBar->setObjectName(QStringLiteral("uploadBar"));
    m_uploadBar->setFixedHeight(3);
    m_uploadBar->setIndeterminate(true);
    body()->addWidget(m_uploadBar);

    buttonRow()->addStretch();
    m_cancel = addButton(QStringLiteral("Annuler"), ButtonStyle::Secondary, -1);
    m_cancel->setObjectName(QStringLiteral("profileCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancel does nothing while a save runs, which matches the disabled state refresh() gives
        // it.
        if (!m_model || !m_model->isSavingProfile())
            done(kDismissed);
    });
    m_save = addButton(QStringLiteral("Mettre à jour"), ButtonStyle::Filled, -1, QStringLiteral("save"));
    m_save->setObjectName(QStringLiteral("profileSave"));
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The sheet does not close here; it closes only on profileSaved, so a save that does not
        // succeed leaves it open.
        if (m_model)
            m_model->saveWebsiteProfile();
    });

    connect(&model, &WebsitePageModel::changed, this, &WebsiteProfileDialog::refresh);
    connect(&model, &WebsitePageModel::profileSaved, this, [this] { done(1); });
    // The first refresh fills the widgets from the model before the sheet is shown.
    refresh();
}

QList<QWidget *> WebsiteProfileDialog::galleryThumbnails() const
{
    // Looks only at the gallery's direct children, so the remove buttons inside each thumbnail are
    // not returned.
    return m_gallery->findChildren<QWidget *>(QStringLiteral("galleryThumbnail"), Qt::FindDirectChildrenOnly);
}

QWidget *WebsiteProfileDialog::editorPanel(QWidget *content, const QString &subtitle, const QString &title)
{
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    column->addWidget(text(title, 16, QFont::Bold, theme::kText));
    column->addWidget(text(subtitle, 12, QFont::Normal, color(Tone::Slate), true));
    column->addSpacing(8);
    column->addWidget(content);
    column->addStretch();
    return frame;
}

QWidget *WebsiteProfileDialog::identityTab()
{
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_slogan = new QLineEdit;
    m_slogan->setObjectName(QStringLiteral("sloganField"));
    column->addWidget(new FieldBox(QStringLiteral("Slogan"), QStringLiteral("short_text"), m_slogan));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 14);
    // Four lines and no more: the box keeps its height, so that its label
    // stays on the first line beside its icon.
    m_description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(new FieldBox(QStringLiteral("Présentation de l’entreprise"), QStringLiteral("notes"),
                                   m_description));
    column->addStretch(1);
    // textEdited fires only when the user types, not when refresh() calls setText, so the model's
    // own values are not sent back to it.
    connect(m_slogan, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (m_model)
            m_model->setSlogan(t);
    });
    // QPlainTextEdit has no signal for user edits alone, so textChanged also fires when refresh()
    // calls setPlainText. Comparing with the model first keeps that write from going back to the
    // model.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (m_model && m_description->toPlainText() != m_model->profile().description)
            m_model->setDescription(m_description->toPlainText());
    });
    return tab;
}

QWidget *WebsiteProfileDialog::fieldsTab(int from, int to)
{
    QList<QWidget *> boxes;
    for (int i = from; i < to; ++i) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("profileField_") + WebsiteProfileFields::kKeys.at(i));
        edit->setInputMethodHints(kFields[i].hints);
        boxes.append(new FieldBox(QString::fromUtf8(kFields[i].label), QString::fromLatin1(kFields[i].icon), edit));
        m_fields.append(edit);
        // Capturing i ties each edit to its profile text. m_fields is filled in the same order,
        // Contact before Réseaux, so refresh() finds the edit for text i at m_fields[i].
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &t) {
            if (m_model)
                m_model->setProfileText(i, t);
        });
    }
    // Two by two from 280 wide, else one per row.
    auto *grid = new WidthSwitch(websiteview::kEditorTabWideFrom, [boxes](QWidget *box, bool wide) {
        auto *layout = new QGridLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(8);
        layout->setVerticalSpacing(7);
        for (int i = 0; i < boxes.size(); ++i) {
            boxes[i]->setParent(box);
            if (wide)
                layout->addWidget(boxes[i], i / 2, i % 2);
            else
                layout->addWidget(boxes[i], i, 0);
            boxes[i]->show();
        }
        if (wide) {
            layout->setColumnStretch(0, 1);
            layout->setColumnStretch(1, 1);
        }
    });
    grid->setObjectName(QStringLiteral("profileFieldGrid"));
    return grid;
}

// Builds one image tile and returns its thumbnail and upload button through the out-parameters,
// which refresh() updates later. kind names both the upload request and the object names.
QWidget *WebsiteProfileDialog::mediaTile(const QString &subtitle, const QString &kind, const QString &title,
                                         RemotePicture **picture, QPushButton **button)
{
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("mediaTile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("QWidget#mediaTile { background: white; border: 1px solid %1; }")
                            .arg(theme::hex(theme::kBorder)));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto *thumb = new RemotePicture(m_imagesFolder);
    thumb->setObjectName(QStringLiteral("mediaThumbnail_") + kind);
    thumb->setFixedSize(40, 40);
    // The logo is shown whole; other kinds fill the square and are cropped.
    thumb->setFit(kind == QLatin1String("logo") ? RemotePicture::Fit::Contain : RemotePicture::Fit::Cover);
    placeholderIcon(thumb);
    row->addWidget(thumb);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(text(title, 13, QFont::Bold, theme::kText));
    auto *sub = text(subtitle, 11, QFont::Normal, color(Tone::Slate), true);
    // Limits the subtitle to two lines, with 2 px of slack.
    sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto *choose = smallButton(QStringLiteral("upload"), QStringLiteral("Choisir une image"));
    choose->setObjectName(QStringLiteral("chooseImage_") + kind);
    connect(choose, &QPushButton::clicked, this, [this, kind] {
        if (m_model)
            m_model->uploadWebsiteMedia(kind);
    });
    row->addWidget(choose);
    *picture = thumb;
    *button = choose;
    return tile;
}

QWidget *WebsiteProfileDialog::mediaTab()
{
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    tiles->addWidget(mediaTile(QStringLiteral("Identité de l’entreprise"), QStringLiteral("logo"),
                               QStringLiteral("Logo"), &m_logo, &m_logoButton),
                     1);
    tiles->addWidget(mediaTile(QStringLiteral("Image principale du site"), QStringLiteral("hero"),
                               QStringLiteral("Couverture"), &m_hero, &m_heroButton),
                     1);
    column->addLayout(tiles);

    auto *galleryRow = new QHBoxLayout;
    galleryRow->setSpacing(8);
    galleryRow->addWidget(text(QStringLiteral("Galerie"), 13, QFont::Bold, theme::kText));
    m_galleryCount = text(QString(), 12, QFont::Normal, color(Tone::Slate));
    m_galleryCount->setObjectName(QStringLiteral("galleryCount"));
    galleryRow->addWidget(m_galleryCount);
    galleryRow->addStretch();
    m_addGallery = new QPushButton(QStringLiteral("Ajouter"));
    m_addGallery->setObjectName(QStringLiteral("addGalleryImage"));
    styleButton(m_addGallery, ButtonStyle::Text);
    m_addGallery->setIcon(theme::icon(QStringLiteral("add_photo_alternate"), 16, theme::kAccent));
    connect(m_addGallery, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->uploadWebsiteMedia(QStringLiteral("gallery"));
    });
    galleryRow->addWidget(m_addGallery);
    column->addLayout(galleryRow);

    m_gallery = new QWidget;
    m_gallery->setObjectName(QStringLiteral("gallery"));
    // The gallery widget owns this flow layout, and refreshGallery reaches it through layout().
    new FlowLayout(7, m_gallery);
    column->addWidget(m_gallery);
    return tab;
}

void WebsiteProfileDialog::refreshGallery()
{
    const QStringList gallery = m_model->profile().galleryImageUrls;
    // Thumbnails are rebuilt only when the list of addresses changes, so model changes that do not
    // touch the gallery do not reload every picture.
    if (gallery == m_shownGallery)
        return;
    m_shownGallery = gallery;
    for (QWidget *old : galleryThumbnails())
        delete old;
    for (int i = 0; i < gallery.size(); ++i) {
        auto *thumb = new RemotePicture(m_imagesFolder, m_gallery);
        thumb->setObjectName(QStringLiteral("galleryThumbnail"));
        thumb->setFixedSize(44, 44);
        thumb->setFit(RemotePicture::Fit::Cover);
        placeholderIcon(thumb);
        thumb->setAddress(gallery.at(i));
        auto *remove = new QPushButton(theme::icon(QStringLiteral("close"), 12, Qt::white), QString(), thumb);
        remove->setObjectName(QStringLiteral("removeGalleryImage"));
        remove->setToolTip(QStringLiteral("Retirer cette photo"));
        remove->setAccessibleName(QStringLiteral("Retirer cette photo"));
        remove->setFixedSize(16, 16);
        // Puts the 16 px button in the thumbnail's top right corner with a 1 px margin: x = 44 -
        // 17 = 27.
        remove->move(44 - 17, 1);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; }").arg(theme::hexAlpha(theme::kText, 170)));
        // Removes by position in the list used to build the thumbnails; any change to the list
        // rebuilds every button, so the indexes stay in step with the model.
        connect(remove, &QPushButton::clicked, this, [this, i] {
            if (m_model)
                m_model->removeGalleryImage(i);
        });
        m_gallery->layout()->addWidget(thumb);
    }
}

void WebsiteProfileDialog::refresh()
{
    if (!m_model)
        return;
    const WebsitePageModel &m = *m_model;
    const WebsiteProfileFields &fields = m.profile();
    const bool saving = m.isSavingProfile();
    const bool uploading = m.isUploadingMedia();

    // The badge's text and tone come from whether a profile exists and from its fields; only the
    // green tone gets the accent background.
    const websiteview::Badge badge = websiteview::profileBadge(m.hasWebsiteProfile(), fields);
    m_badge->setText(badge.text);
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 4px 9px;")
                               .arg(color(badge.tone).name(),
                                    theme::hex(badge.tone == Tone::Green ? theme::kAccent50 : theme::kSlate100)));
    m_close->setEnabled(!saving);
    // While a save runs, neither the close icon nor dismissal can close the sheet.
    setDismissible(!saving);

    // Writing only changed texts keeps the cursor of a field the user is editing, and it keeps the
    // description's textChanged handler from firing for nothing.
    if (m_slogan->text() != fields.slogan)
        m_slogan->setText(fields.slogan);
    if (m_description->toPlainText() != fields.description)
        m_description->setPlainText(fields.description);
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i]->text() != fields.texts.value(i))
            m_fields[i]->setText(fields.texts.value(i));
    }

    m_logo->setAddress(fields.logoUrl.value_or(QString()));
    m_hero->setAddress(fields.heroImageUrl.value_or(QString()));
    m_logoButton->setEnabled(!uploading);
    m_heroButton->setEnabled(!uploading);
    m_galleryCount->setText(websiteview::galleryCount(fields));
    // The add button is hidden when the gallery can take no more, and disabled while an upload
    // runs.
    m_addGallery->setVisible(websiteview::canAddToGallery(fields));
    m_addGallery->setEnabled(!uploading);
    refreshGallery();

    const std::optional<QString> message = m.profileMessage();
    // With no message, the label is hidden and emptied, so old text does not return when it shows
    // again.
    m_message->setVisible(message.has_value());
    m_message->setFullText(message.value_or(QString()));
    m_progress->setVisible(saving);
    // Progress texts are computed only while saving, because the card is hidden at other times.
    if (saving) {
        const websiteview::SaveProgress progress =
            websiteview::saveProgress(m.profileSaveStep(), m.saveIncludesPreview());
        m_progress->set(progress.line, progress.title, progress.stepLabel, progress.value);
    }
    m_uploadBar->setVisible(uploading);
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
}
