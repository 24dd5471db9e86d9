// The website profile editor: a dialog over the website page with four tabs
// (identity, contact, networks, images) and a footer with the message, the
// save's progress and the buttons. It keeps nothing of its own: every field
// reads and writes the page's state, so closing it keeps the edits and a
// save writes them.
#pragma once

#include "kit/dialog_sheet.h"

#include <QPointer>

class LinesLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class RemotePicture;
class WebsitePageModel;

namespace websiteparts {
class CompactProgressCard;
class ProgressShape;
class WidthSwitch;
} // namespace websiteparts

class WebsiteProfileDialog : public DialogSheet {
    Q_OBJECT
public:
    // imagesFolder: where the pictures may be read from besides the web.
    WebsiteProfileDialog(WebsitePageModel &model, QWidget *page, QString imagesFolder);

    // Parts that tests look at.
    QTabBar *tabs() const { return m_tabs; }
    QLabel *badge() const { return m_badge; }
    QWidget *closeButton() const { return m_close; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    // The footer's message (its whole text: full()).
    LinesLabel *message() const { return m_message; }
    websiteparts::CompactProgressCard *saveProgress() const { return m_progress; }
    QLineEdit *sloganField() const { return m_slogan; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QList<QLineEdit *> profileFields() const { return m_fields; }
    QPushButton *addGalleryButton() const { return m_addGallery; }
    QLabel *galleryCount() const { return m_galleryCount; }
    QList<QWidget *> galleryThumbnails() const;
    QPushButton *logoButton() const { return m_logoButton; }
    QPushButton *heroButton() const { return m_heroButton; }
    RemotePicture *logoPicture() const { return m_logo; }
    RemotePicture *heroPicture() const { return m_hero; }

private:
    QWidget *editorPanel(QWidget *content, const QString &subtitle, const QString &title);
    QWidget *identityTab();
    QWidget *fieldsTab(int from, int to);
    QWidget *mediaTab();
    QWidget *mediaTile(const QString &subtitle, const QString &kind, const QString &title, RemotePicture **picture,
                       QPushButton **button);
    void refresh();
    void refreshGallery();

    QPointer<WebsitePageModel> m_model;
    QString m_imagesFolder;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_badge = nullptr;
    QWidget *m_close = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    LinesLabel *m_message = nullptr;
    websiteparts::CompactProgressCard *m_progress = nullptr;
    websiteparts::ProgressShape *m_uploadBar = nullptr;
    QLineEdit *m_slogan = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QList<QLineEdit *> m_fields;
    RemotePicture *m_logo = nullptr;
    RemotePicture *m_hero = nullptr;
    QPushButton *m_logoButton = nullptr;
    QPushButton *m_heroButton = nullptr;
    QLabel *m_galleryCount = nullptr;
    QPushButton *m_addGallery = nullptr;
    QWidget *m_gallery = nullptr;
    QStringList m_shownGallery;
};
