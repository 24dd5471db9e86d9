// The sections of the main page, one row each: its id, the name of its page,
// its sidebar entry in each mode (place, label, icon, search words), whether
// only the enterprise's owner opens it, the modes whose router shows it, the
// catalogue rows of the feature search that lead to it, and the factory of
// its page. The sidebar, the feature search, the navigation rules and the
// router all read this table; a new section is one row of it.
#pragma once

#include "kit/home_data.h"
#include "kit/ui_context.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Builds a section's page for the main page.
using SectionPageFactory = std::function<QWidget *(UiContext &ctx, HomeData &home)>;

// The modes of the main page, as flags.
enum SectionModes : unsigned { kNoMode = 0, kEnterpriseMode = 1, kPartnerMode = 2, kBothModes = 3 };

// A section's entry in one mode's sidebar.
struct SectionEntry {
    int place = 0;        // from 1 among the mode's fixed entries; 0: no entry
    QStringList keywords; // words beyond its label and id that the feature search finds it by
};

// A row of the feature search's catalogue, leading to its section.
struct SectionFeature {
    QString title;
    QString icon;
    QStringList keywords;
};

struct Section {
    QString id;
    QString title; // the name of its page ("Répartitions")
    QString label; // its sidebar entry
    QString icon;
    SectionEntry enterprise;
    SectionEntry partner;
    bool ownerOnly = false;      // others see its entry locked, under lockedLabel, and cannot open it
    QString lockedLabel;         // "Rapports • Bloqués"
    bool needsWebsite = false;   // its entry shows only with the show-website flag
    unsigned routedIn = kNoMode; // the modes whose router shows its page
    unsigned homeOf = kNoMode;   // the modes that start on it and route unknown ids to it
    bool pushed = false;         // a search result pushes its page above the main page
    QList<SectionFeature> features;
    SectionPageFactory page; // none: a placeholder names the section
};

namespace sections {

// The table, in the order of the feature search's catalogue.
const QList<Section> &all();
// The row of that id, or null.
const Section *find(const QString &id);
// The section a mode starts on.
const Section &home(bool partnerMode);
// The icon of a locked entry.
inline QString lockedIcon() { return QStringLiteral("lock_outline"); }

} // namespace sections
