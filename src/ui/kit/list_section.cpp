/*
 * Builds the section's frame and choosers once, then sends the row actions through the section
 * helpers. Each helper gets a QPointer to this page, so work that finishes after the page is gone
 * leaves it alone. The retry reaches m_reload, which follow() sets; before that, retrying does
 * nothing.
 */
#include "kit/list_section.h"

#include "kit/section_chrome.h"
#include "kit/section_flows.h"

#include <QPointer>

ListSection::ListSection(const Names &names, QWidget *parent) : QWidget(parent)
{
    m_list = section::rowList(names.list);
    m_states = section::frame(this, names.page, m_list, names.loading, [this] {
        if (m_reload)
            m_reload();
    });
    chooseDocument = section::documentChooser(this);
    chooseImage = section::imageChooser(this, names.imageTitle);
}

void ListSection::showError(const QString &text) { section::showError(this, text); }

QCoro::Task<void> ListSection::openHeldDocument(R2Service &files, std::function<bool(const QUrl &)> openExternal,
                                                ValueMap document)
{
    const QPointer<QWidget> page(this);
    const QString url = document.value(QStringLiteral("url")).textForm();
    co_await section::openDocument(page, files, openExternal, url);
}

QCoro::Task<void> ListSection::attempt(QCoro::Task<void> work)
{
    const QPointer<QWidget> page(this);
    co_await section::attempt(page, std::move(work));
}
