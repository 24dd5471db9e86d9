// The founders section: a top bar with the founder report and the way to
// add a founder, the linked partner's project when there is one, and one
// card per founder with what the partners' payments owe it. Only the
// enterprise's owner may act; anyone else sees the figures with every
// action locked. Every write goes through the model, which reloads; the
// notices last 3 seconds.
#pragma once

#include "founders/founders_model.h"
#include "kit/ui_context.h"
#include "kit/window_size.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QScrollArea;
namespace section {
class States;
}

class FoundersPage : public QWidget {
    Q_OBJECT
public:
    FoundersPage(UiContext &ctx, QWidget *parent = nullptr);
    // The page's width in the program's window on a usual 1280 x 800
    // screen (1264 px inside its frame, less the sidebar): the list keeps
    // its full gaps from there on.
    static constexpr int kDefaultWidth = window_size::kUsualSectionWidth;

    FoundersModel &model() { return m_model; }
    // The card of a founder as shown, or null.
    QWidget *card(const QString &founderId) const;

    // The choosers of a document and of an image, the folder of the copies
    // opened for viewing (empty: the user's private viewing folder) and the
    // opening of a file; tests put their own.
    std::function<QString()> chooseDocument;
    std::function<QString()> chooseImage;
    QString documentFolder;
    std::function<bool(const QString &path)> openFile;

    // The actions, as the top bar and the cards start them.
    QCoro::Task<void> addFounder();
    QCoro::Task<void> editFounder(Employee founder);
    QCoro::Task<void> removeFounder(Employee founder);
    QCoro::Task<void> pay(Employee founder);
    QCoro::Task<void> editDetails(Employee founder);
    QCoro::Task<void> changePhoto(Employee founder);
    QCoro::Task<void> addDocument(Employee founder);
    QCoro::Task<void> editDocument(Employee founder, ValueMap document);
    QCoro::Task<void> deleteDocument(Employee founder, ValueMap document);
    QCoro::Task<void> viewDocument(ValueMap document);
    QCoro::Task<void> showReportDialog();

private:
    void rebuild();
    QWidget *buildTopBar();
    QWidget *buildProjectSummary();
    QWidget *buildFoundersSection();
    void enter(QWidget *card, int position);

    UiContext &m_ctx;
    FoundersModel m_model;
    section::States *m_states = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_entered = false;
    // Open cards, by card key: a changed founder comes back closed.
    QSet<QString> m_open;
};
