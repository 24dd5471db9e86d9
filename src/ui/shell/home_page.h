// The main page: the page of the current section inside the desktop frame,
// in enterprise or partner mode. Its logic is HomePageModel.
#pragma once

#include "kit/keyboard_focus.h"
#include "shell/home_page_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DesktopLayout;

class HomePage : public QWidget {
    Q_OBJECT
public:
    HomePage(UiContext &ctx, bool partnerMode, QWidget *parent = nullptr);
    ~HomePage() override;
    HomePageModel &model() { return m_model; }
    // The model as the sections' pages see it.
    HomeData &homeData() { return m_model; }
    DesktopLayout *frame() const { return m_frame; }

    // The page that the router gives for the current section.
    QWidget *sectionPage();
    // Which page that is: the section's id, "<id>-locked" for an owner's
    // section reached by someone else, or "loading" for the skeleton.
    // The frame keeps its page while this and the refresh key stay.
    QString route() const;

    // Asks "Confirmer la déconnexion" and signs out on "Se déconnecter".
    QCoro::Task<void> logout();

private:
    void rebuild();
    void openApplication(const ApplicationConfig &application);

    UiContext &m_ctx;
    HomePageModel m_model;
    QPointer<DesktopLayout> m_frame;
    quint64 m_frameKey = 0;
    QString m_route;
    // Whether the frame has shown anything but the loading skeleton.
    bool m_frameHasShownData = false;
    // The focus in a frame built anew (a reload's), on the same control of
    // the new one.
    theme::RebuiltFocus m_focus;
};

// A page pushed above the main page for a page that comes later: it names
// it and closes back to the main page.
QWidget *makePlaceholderRoute(UiContext &ctx, const QString &title);

// Stands for a section whose page comes later: it names the section.
class SectionPlaceholder : public QWidget {
    Q_OBJECT
public:
    SectionPlaceholder(const QString &sectionId, const QString &title, QWidget *parent = nullptr);
    QString sectionId() const { return m_sectionId; }
    static QString titleFor(const QString &sectionId, bool partnerMode);

private:
    QString m_sectionId;
};
