// The frame a section that lists records in rows shares with the others:
// the page over white, its row list inside the loading / failed / loaded
// states, the choosers of a document and of an image, and the model it
// follows ("Réessayer" and the first show load it, each change rebuilds the
// page, a later failure is said on it). Actions wait through attempt(),
// which shows their failure.
#pragma once

#include "kit/load_state.h"
#include "kit/section_flows.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class LazyRowList;
class R2Service;

namespace section {
class States;
}

class ListSection : public QWidget {
public:
    LazyRowList *list() const { return m_list; }

    // The choosers of a file and of an image; tests put their own.
    std::function<QString()> chooseDocument;
    std::function<QString()> chooseImage;

protected:
    struct Names {
        QString page;       // the page's object name ("section-employees")
        QString list;       // the row list's
        QString loading;    // the loading indicator's
        QString imageTitle; // the image chooser's title
    };
    ListSection(const Names &names, QWidget *parent);

    // Follows model: loads it now and on "Réessayer", rebuilds on each of
    // its changes and says its later failures.
    template <typename Model>
    void follow(Model &model)
    {
        m_reload = [&model] { model.load(); };
        connect(&model, &Model::changed, this, [this] { rebuild(); });
        section::sayLaterFailures(model.loadState(), this);
        model.load();
    }
    // Shows the model's state and records.
    virtual void rebuild() = 0;

    void showError(const QString &text);
    // Waits for an action's work and shows its failure, if any.
    QCoro::Task<void> attempt(QCoro::Task<void> work);

    // The sheets of a document that a row's record (an employee, a partner)
    // holds: the name and description edited, or the document deleted,
    // through the page's model while the page lives; width is the edit
    // sheet's.
    template <typename Model>
    QCoro::Task<void> editHeldDocument(Model &model, QString ownerId, ValueMap document, int width)
    {
        QPointer<ListSection> self(this);
        const section::DocumentWrite save = [self, &model, ownerId](QString documentId, QString name,
                                                                    QString description) -> QCoro::Task<void> {
            if (self)
                co_await model.editDocument(ownerId, documentId, name, description);
        };
        co_await section::editDocument(this, document, width, save);
    }
    template <typename Model>
    QCoro::Task<void> deleteHeldDocument(Model &model, QString ownerId, ValueMap document)
    {
        QPointer<ListSection> self(this);
        const std::function<QCoro::Task<bool>(ValueMap)> remove = [self, &model,
                                                                   ownerId](ValueMap d) -> QCoro::Task<bool> {
            if (!self)
                co_return true;
            co_return co_await model.deleteDocument(ownerId, d);
        };
        const QPointer<QWidget> page(this);
        co_await section::deleteDocument(page, document, remove);
    }
    // Opens a document's stored address outside the program.
    QCoro::Task<void> openHeldDocument(R2Service &files, std::function<bool(const QUrl &)> openExternal,
                                       ValueMap document);

    section::States *m_states = nullptr;
    LazyRowList *m_list = nullptr;

private:
    std::function<void()> m_reload;
};
