/*
 * Helpers shared by the windows, and a few small widgets they build on. The colour helpers measure
 * contrast and keep text readable when a dark scheme changes what it stands on: they either keep
 * the scheme's colour or override it, always against kReadableContrast. ShadedButton lets Enter
 * press a focused button. ClickLabel passes button-held drags on to its window, where SurfaceDrag
 * hands the move to the window manager once the left button has gone the drag distance.
 * RowNumberHeader caches section sizes by digit count, and its width never shrinks.
 */
#include "widgets/controls.h"

#include "widgets/pictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// Relative luminance as the web's accessibility guidelines define it.
double luminance(const QColor& colour)
{
    // Turns a gamma-encoded channel in 0..1 into linear light: a straight line below the
    // threshold, a 2.4 power curve above it. 0 gives 0 and 1 gives 1.
    const auto linear = [](float channel) {
        return channel <= 0.03928f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The least contrast the guidelines ask of bold or large text.
constexpr double kReadableContrast = 3.0;

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the arguments does not matter. White on black gives (1 + 0.05) / (0 + 0.05) =
    // 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void setPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void takeColours(QPalette& palette, QPalette::ColorRole role, const QPalette& from,
                 QPalette::ColorRole fromRole)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, role, from.color(group, fromRole));
    }
}

void keepTextReadableOn(QWidget* widget, QPalette::ColorRole textRole, const QColor& background,
                        const QPalette& scheme)
{
    // Judged once, from the Active group's text colour; that one verdict decides every group
    // below.
    const bool readable =
        contrastRatio(scheme.color(QPalette::Active, textRole), background) >= kReadableContrast;
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor dark = group == QPalette::Disabled ? QColor(0x60, 0x60, 0x60) : Qt::black;
        palette.setColor(group, textRole, readable ? scheme.color(group, textRole) : dark);
    }
    widget->setPalette(palette);
}

void keepStyledTextReadableOn(QLabel* caption, const QColor& ground, const QColor& text)
{
    constexpr const char* kDesigned = "designedStyleSheet";
    // The first style sheet seen is kept in a dynamic property. Later calls build from it, not
    // from a sheet that already has a colour appended, so a second call never stacks another color
    // declaration.
    if (!caption->property(kDesigned).isValid()) {
        caption->setProperty(kDesigned, caption->styleSheet());
    }
    const QString designed = caption->property(kDesigned).toString();
    // Only a color declaration at the start or after a semicolon, with a six-digit hex value,
    // matches. "background-color", named colours or short #RGB do not match, and then the caption
    // counts as readable.
    static const QRegularExpression ownColour(
        QStringLiteral("(?:^|;)\\s*color:\\s*(#[0-9A-Fa-f]{6})"));
    const QRegularExpressionMatch own = ownColour.match(designed);
    const bool readable =
        !own.hasMatch() || contrastRatio(QColor(own.captured(1)), ground) >= kReadableContrast;
    // The later declaration of a style sheet wins.
    const QString wanted =
        readable ? designed : designed + QStringLiteral(" color: %1;").arg(text.name());
    // Skips the assignment when nothing changed, so the label is not restyled on every call.
    if (caption->styleSheet() != wanted) {
        caption->setStyleSheet(wanted);
    }
}

void showFirstFitting(QLabel* label, const QStringList& texts)
{
    if (texts.isEmpty()) {
        return;
    }
    // Polishing first applies the style sheet's font and margins, so the measuring below uses what
    // the label will really show.
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width();
    const auto fitting = std::find_if(texts.cbegin(), texts.cend(), [&](const QString& text) {
        return metrics.horizontalAdvance(text) <= room;
    });
    // When none fits, the last text is shown, even though it overflows.
    label->setText(fitting != texts.cend() ? *fitting : texts.last());
}

void setUpFixedWindow(QWidget* window, const QColor& background, bool centred)
{
    // Freezes whatever size the window has now, so its designed size must already be set.
    window->setFixedSize(window->size());
    window->setWindowIcon(norvane::applicationIcon());
    setPaletteColour(window, QPalette::Window, background);
    window->setAutoFillBackground(true);
    // Example: an available centre of (960,520) and a 400x300 window whose rect centre is
    // (199,149) move it to (761,371).
    if (const QScreen* screen = window->screen(); centred && screen) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
}

ShadedButton::ShadedButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "ShadedButton { border: 1px solid #7A8A99; border-radius: 3px; padding: 2px 6px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FDFDFD, stop:0.5 #E8EDF2,"
        " stop:0.51 #D9E1E8, stop:1 #EEF2F5); color: #1B2733; font: bold 8pt 'Tahoma'; }"
        "ShadedButton:hover { border-color: #3C7FB1; background: qlineargradient(x1:0, y1:0,"
        " x2:0, y2:1, stop:0 #EAF6FD, stop:0.5 #D9F0FC, stop:0.51 #BEE6FD, stop:1 #A7D9F5); }"
        "ShadedButton:pressed { background: #C4E5F6; }"
        "ShadedButton:focus { border-color: #3C7FB1; }"
        "ShadedButton:disabled { color: #8A949E; }"));
}

bool pressFocusedButtonOnEnter(QWidget* window, const QKeyEvent* event)
{
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    // Any modifier but the keypad's refuses the key, so Shift+Enter is left to the default
    // handling. Keypad Enter carries KeypadModifier and is still taken.
    if (!button || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
        event->modifiers() & ~Qt::KeypadModifier) {
        return false;
    }
    button->click();
    return true;
}

void ShadedButton::keyPressEvent(QKeyEvent* event)
{
    if (!pressFocusedButtonOnEnter(window(), event)) {
        QPushButton::keyPressEvent(event);
    }
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    // Without tracking, moves with no button held would never reach mouseMoveEvent, and
    // pointerMoved would not be sent.
    setMouseTracking(true);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label emits nothing, so dragging off it cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

// The label takes the pointer's movement itself: what lies under it must not
// see it too. A drag with a button held goes on to the window, which moves.
void ClickLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton) {
        // Ignoring the event passes it on to the parent widget, and so on to the window's
        // SurfaceDrag.
        event->ignore();
        return;
    }
    emit pointerMoved();
    event->accept();
}

SurfaceDrag::SurfaceDrag(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool SurfaceDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // The press is kept in global coordinates, which stay meaningful even while the window
            // itself moves.
            m_pressedAt = press->globalPosition();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The left button must be the only one held. The Manhattan distance decides: with a drag
        // distance of 10, a move of (6,5) sums to 11 and starts the move.
        if (m_pressedAt && move->buttons() == Qt::LeftButton &&
            (move->globalPosition() - *m_pressedAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Clearing the press first means one press starts at most one system move; further
            // moves are ignored until the next press.
            m_pressedAt.reset();
            emit moveStarted();
            if (QWindow* handle = m_window->windowHandle()) {
                handle->startSystemMove();
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressedAt.reset();
        break;
    default:
        break;
    }
    // The filter only watches; each event still reaches the window.
    return false;
}

RowNumberHeader::RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    // Keeps the largest row count ever seen, so narrowing the rows never narrows the header.
    connect(this, &QHeaderView::sectionCountChanged, this,
            [this](int, int rows) { m_mostRows = std::max(m_mostRows, rows); });
}

QSize RowNumberHeader::sizeHint() const
{
    const int rows = std::max(m_mostRows, count());
    // The size hint is the size of the last row's number, the widest one. With no rows, Qt's own
    // hint is used.
    return rows == 0 ? QHeaderView::sizeHint() : sectionSizeFromContents(rows - 1);
}

QSize RowNumberHeader::sectionSizeFromContents(int logicalIndex) const
{
    // The digits counted are those of the number shown, index + 1: index 99 shows "100", so it
    // counts 3 digits.
    const auto digits = static_cast<int>(QString::number(logicalIndex + 1).size());
    auto known = m_sizeByDigits.constFind(digits);
    if (known == m_sizeByDigits.cend()) {
        // Qt measures only the first index of each digit count; later ones reuse that size. The
        // cache is mutable because this method is const.
        known = m_sizeByDigits.insert(digits, QHeaderView::sectionSizeFromContents(logicalIndex));
    }
    return *known;
}

void RowNumberHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The cached sizes depend on the font and the style, so any change to either clears them.
        m_sizeByDigits.clear();
    }
    QHeaderView::changeEvent(event);
}
