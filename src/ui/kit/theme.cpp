#include "kit/theme.h"
#include "kit/keyboard_focus.h"
#include "kit/menu_look.h"
#include "kit/dialog_sheet.h"

#include "base/french.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QHBoxLayout>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTimer>

#include <mutex>
#include <optional>

namespace theme {

namespace {
const QString kIconFamily = QStringLiteral("Material Icons");
const QString kTextFamily = QStringLiteral("Inter");

// The icons font is registered once, by loadFonts() or else when the first
// icon is drawn (reading its glyph table is a measurable step, kept off the
// start-up's main thread). It is always taken from its TrueType file: a
// system that also installs it compressed (WOFF2) would otherwise have it
// decompressed each time it is loaded.
void registerIconFont()
{
    static const bool registered = [] {
        const QString path =
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        if (QFontDatabase::addApplicationFont(path) >= 0)
            return true;
        qWarning().noquote() << QStringLiteral("The icons font %1 cannot be loaded").arg(path);
        return false;
    }();
    Q_UNUSED(registered);
}
} // namespace

void setApplicationFont()
{
    QFont base(kTextFamily);
    base.setPixelSize(14);
    QApplication::setFont(base);
}

void loadFonts()
{
    QFontDatabase::families();
    registerIconFont();
}

QString hex(const QColor &color) { return color.name().toUpper(); }

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(qBound(0.0, alpha, 1.0));
    return color;
}

QString hexAlpha(const QColor &color, int alpha)
{
    QColor seen = color;
    seen.setAlpha(qBound(0, alpha, 255));
    return seen.name(QColor::HexArgb).toUpper();
}

namespace {

// The tooltips' box: dark text on white, framed.
QString tipDeclarations()
{
    return QStringLiteral("color: %1; background: white; border: 1px solid %2; border-radius: 0px; padding: 4px 6px;")
        .arg(hex(kText), hex(kBorder));
}

// Qt makes a tooltip a child window of the widget it is for, so the
// widget's style sheet and its parents' reach the tooltip too, before the
// application's: a "background: transparent" meant for a label would make
// its tooltips see-through (black where no compositor draws them), and its
// colour would colour them. Set on the application, this gives every
// tooltip the tooltips' rules as its own, which win over any it inherits
// (without a selector: Qt matches a tooltip as QToolTip, not as the label
// it is).
class TipStyle : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sets the tooltip a style sheet of its own (an empty one) each
        // time it places it, then measures it: the rules go back in its
        // place before that.
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
            auto *label = qobject_cast<QLabel *>(watched);
            if (label && label->windowType() == Qt::ToolTip) {
                static const QString rules = tipDeclarations();
                if (label->styleSheet() != rules)
                    label->setStyleSheet(rules);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool install()
{
    bool ok = true;
    if (!QFontDatabase::families().contains(kTextFamily)) {
        for (const char *path :
             {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
              "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf", "/usr/share/fonts/opentype/inter/Inter-Bold.otf"}) {
            if (QFontDatabase::addApplicationFont(QLatin1String(path)) < 0)
                ok = false;
        }
    }
    setApplicationFont();
    useFrenchLocale();
    loadQtFrench();
    static const bool styled = [] {
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
            app->setStyleSheet(applicationStyleSheet());
            app->installEventFilter(new TipStyle(app));
        }
        watchFocus();
        return true;
    }();
    Q_UNUSED(styled);
    // Qt bounds the sane bearings of every font by four em squares of the
    // first font whose bearings it is asked (once for the process): had the
    // icons font (512 units) come first, Inter's (2816 units) would be out
    // of that bound and each Inter size would then load glyphs to measure
    // them (about 1.5 ms at start-up). Inter is asked first.
    QFontMetricsF(font(14)).minRightBearing();
    return ok;
}

QString applicationStyleSheet()
{
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; border: none; }"
               "QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px; border: none; }"
               "QScrollBar::handle { background: %1; border-radius: 3px; }"
               "QScrollBar::handle:vertical { min-height: 28px; }"
               "QScrollBar::handle:horizontal { min-width: 28px; }"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
               // The program's own mark shows the keyboard's focus
               // (keyboard_focus): the style's focus box would be a second.
               "QAbstractButton, QTabBar { outline: none; }"
               "QCheckBox { spacing: 10px; }"
               "QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; border-radius: 4px;"
               " background: white; }"
               "QCheckBox::indicator:hover { border-color: %3; }"
               "QCheckBox::indicator:checked { background: %3; border-color: %3; image: url(:/kit/check.svg); }"
               "QCheckBox::indicator:disabled { background: %4; border-color: %5; }"
               "QCheckBox::indicator:checked:disabled { background: %2; border-color: %2; }"
               "QToolTip { %6 }")
        .arg(hex(kSlate300), hex(kSlate400), hex(kAccent), hex(kSlate100), hex(kBorder), tipDeclarations());
}

QString menuStyleSheet()
{
    return QStringLiteral("QMenu { background: white; color: %1; border: 1px solid %2; padding: 4px 0; }"
                          "QMenu::item { background: transparent; color: %1; padding: 6px 24px; }"
                          "QMenu::item:selected { background: %3; color: %1; }"
                          "QMenu::separator { height: 1px; background: %2; margin: 4px 0; }")
        .arg(hex(kText), hex(kBorder), hex(kSlate100));
}

bool loadQtFrench()
{
    static const bool loaded = [] {
        auto *app = QCoreApplication::instance();
        if (!app)
            return false;
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        auto *base = new QTranslator(app);
        if (!base->load(frenchLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            delete base;
            qWarning().noquote() << QStringLiteral("Qt's French texts (qtbase_fr) are missing from %1").arg(folder);
            return false;
        }
        QCoreApplication::installTranslator(base);
        // The web engine's own texts (its context menu), when installed.
        auto *web = new QTranslator(app);
        if (web->load(frenchLocale(), QStringLiteral("qtwebengine"), QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(web);
        else
            delete web;
        return true;
    }();
    return loaded;
}

QImage logoImage()
{
    static std::mutex guard;
    static std::optional<QImage> image;
    const std::lock_guard lock(guard);
    if (!image) {
        QImageReader reader(QStringLiteral(":/images/logo.png"), "png");
        reader.setAutoDetectImageFormat(false);
        image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return *image;
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f(kTextFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont iconFont(int pixelSize)
{
    registerIconFont();
    QFont f(kIconFamily);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

bool fontHasIcon(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, bool> known;
    const QMutexLocker lock(&mutex);
    const auto it = known.constFind(name);
    if (it != known.constEnd())
        return *it;
    QTextLayout layout(name, iconFont(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    return *known.insert(name, glyphs == 1);
}

QString iconText(const QString &name)
{
    for (const QLatin1String variant : {QLatin1String("_rounded"), QLatin1String("_outlined")}) {
        if (name.endsWith(variant))
            return fontHasIcon(name) ? name : name.chopped(variant.size());
    }
    return name;
}

QIcon icon(const QString &name, int pixelSize, const QColor &color)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(pixelSize, pixelSize) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFont(pixelSize));
    p.setPen(color);
    p.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconText(name));
    return QIcon(pm);
}

IconLabel::IconLabel(const QString &name, int pixelSize, const QColor &color, QWidget *parent)
    : QLabel(parent), m_size(pixelSize)
{
    setFont(iconFont(pixelSize));
    setAlignment(Qt::AlignCenter);
    setFixedSize(pixelSize, pixelSize);
    setIcon(name);
    setColor(color);
}

void IconLabel::setIcon(const QString &name) { setText(iconText(name)); }

void IconLabel::setColor(const QColor &color)
{
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

namespace {

// The buttons of a notice follow its bar: hidden with it.
class NoticeControls : public QObject {
public:
    NoticeControls(QWidget *controls, QObject *bar) : QObject(bar), m_controls(controls) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_controls && (event->type() == QEvent::Hide || event->type() == QEvent::Show))
            m_controls->setVisible(event->type() == QEvent::Show);
        return false;
    }

private:
    QPointer<QWidget> m_controls;
};

struct PendingNotice {
    QString text;
    Notice kind;
    int durationMs;
    SnackAction action;
};

// The one notice of a window: a new notice replaces the one shown, so the
// screen always reads the latest.
class SnackQueue : public QObject {
public:
    explicit SnackQueue(QWidget *window) : QObject(window) { setObjectName(QStringLiteral("snackQueue")); }

    static SnackQueue *of(QWidget *window)
    {
        if (auto *q = window->findChild<SnackQueue *>(QStringLiteral("snackQueue"), Qt::FindDirectChildrenOnly))
            return q;
        return new SnackQueue(window);
    }

    void post(QWidget *window, PendingNotice notice)
    {
        if (m_shown) {
            m_shown->hide();
            m_shown->deleteLater();
        }
        show(window, std::move(notice));
    }

private:
    void show(QWidget *window, PendingNotice notice);

    QPointer<QLabel> m_shown;
};

void SnackQueue::show(QWidget *window, PendingNotice notice)
{
    auto *bar = new QLabel(notice.text, window);
    bar->setTextFormat(Qt::PlainText);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setWordWrap(true);
    bar->setFont(font(14, QFont::Medium));
    const QString background = notice.kind == Notice::Success                                 ? kAccent.name()
                               : notice.kind == Notice::Error || notice.kind == Notice::Alert ? kError.name()
                               : notice.kind == Notice::Check                                 ? kBlack.name()
                                                                                              : kSlate800.name();
    const bool sticky = !notice.action.label.isEmpty();
    const bool withIcon = notice.kind == Notice::Check || notice.kind == Notice::Alert;
    const int buttonsWidth = sticky ? 150 : 0;
    bar->setStyleSheet(QStringLiteral("QLabel#snackBar { background: %1; color: white; border-radius: 10px; "
                                      "padding: 12px %2px 12px %3px; font-size: 13px; }")
                           .arg(background)
                           .arg(18 + buttonsWidth)
                           .arg(withIcon ? 50 : 18));
    const int width = qMin(560, window->width() - 48);
    bar->setFixedWidth(width);
    bar->adjustSize();
    bar->move((window->width() - width) / 2, window->height() - bar->height() - 24);
    if (withIcon) {
        auto *mark =
            new IconLabel(notice.kind == Notice::Check ? QStringLiteral("check_circle") : QStringLiteral("error"), 20,
                          notice.kind == Notice::Check ? kAccent : theme::kError200, bar);
        mark->setObjectName(QStringLiteral("snackIcon"));
        mark->move(18, (bar->height() - mark->height()) / 2);
    }
    m_shown = bar;
    // Clicks pass through the bar; its buttons stand beside it in the
    // window, over its right end, and go with it.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget *controls = nullptr;
    if (sticky) {
        controls = new QWidget(window);
        controls->setObjectName(QStringLiteral("snackControls"));
        auto *action = new QPushButton(notice.action.label, controls);
        action->setObjectName(QStringLiteral("snackAction"));
        action->setCursor(Qt::PointingHandCursor);
        action->setFont(font(13, QFont::Bold));
        action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                             "padding: 4px 8px; }")
                                  .arg(kAccent.lighter(130).name()));
        auto *dismiss = new QPushButton(iconText(QStringLiteral("close")), controls);
        dismiss->setObjectName(QStringLiteral("snackDismiss"));
        dismiss->setToolTip(QStringLiteral("Fermer"));
        dismiss->setCursor(Qt::PointingHandCursor);
        dismiss->setFont(iconFont(18));
        dismiss->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; }"));
        action->adjustSize();
        dismiss->setFixedSize(28, 28);
        const int controlsHeight = qMax(action->height(), dismiss->height());
        const int controlsWidth = action->width() + 6 + dismiss->width();
        controls->setGeometry(bar->x() + width - 12 - controlsWidth, bar->y() + (bar->height() - controlsHeight) / 2,
                              controlsWidth, controlsHeight);
        action->move(0, (controlsHeight - action->height()) / 2);
        dismiss->move(action->width() + 6, (controlsHeight - dismiss->height()) / 2);
        QObject::connect(bar, &QObject::destroyed, controls, &QObject::deleteLater);
        bar->installEventFilter(new NoticeControls(controls, bar));
        auto onPressed = notice.action.onPressed;
        QObject::connect(action, &QPushButton::clicked, bar, [bar, onPressed] {
            bar->hide();
            bar->deleteLater();
            if (onPressed)
                onPressed();
        });
        QObject::connect(dismiss, &QPushButton::clicked, bar, [bar] {
            bar->hide();
            bar->deleteLater();
        });
    }
    bar->show();
    bar->raise();
    if (controls) {
        controls->show();
        controls->raise();
    }
    if (!sticky)
        holdNotice(bar, notice.text, notice.durationMs);
}

} // namespace

int noticeDurationMs(const QString &text, int atLeastMs)
{
    constexpr int kFindMs = 1000;
    constexpr int kWordMs = 300; // 200 words a minute
    constexpr int kLongestMs = 60000;
    const qsizetype words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
    const qint64 reading = kFindMs + qint64(kWordMs) * words;
    return int(qMax<qint64>(atLeastMs, qMin<qint64>(reading, kLongestMs)));
}

void holdNotice(QWidget *bar, const QString &text, int atLeastMs)
{
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *timer = new QTimer(bar);
    timer->setObjectName(QStringLiteral("noticeTimer"));
    timer->setSingleShot(true);
    timer->setInterval(noticeDurationMs(text, atLeastMs));
    QObject::connect(timer, &QTimer::timeout, bar, &QObject::deleteLater);
    timer->start();
}

void showSnackBar(QWidget *anchor, const QString &text, Notice kind, int durationMs, SnackAction action)
{
    // Over a sheet open on the window, the notice shows on the sheet: drawn
    // in the window, it would stay hidden behind the sheet until it closes.
    QWidget *window = DialogSheet::noticeHost(anchor);
    if (!window)
        return;
    SnackQueue::of(window)->post(window, PendingNotice{text, kind, durationMs, std::move(action)});
}

} // namespace theme
