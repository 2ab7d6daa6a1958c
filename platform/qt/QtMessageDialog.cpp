#include "platform/qt/QtMessageDialog.h"
#include "platform/qt/QtText.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QStyle>

namespace tarlo::qt {

namespace {

// Sizes in dialog units, as Windows lays out its message boxes: a unit is a quarter of the
// font's average character width across and an eighth of its height down.
constexpr int kHorzMargin = 8, kVertMargin = 8, kHorzSpacing = 10, kVertSpacing = 10;
constexpr int kButtonWidth = 50, kButtonHeight = 14, kButtonSpacing = 4;
constexpr int kIconSize = 32;
// Pixels kept free above a box for the window manager's title bar and frame.
constexpr int kTitleBarAllowance = 48;

int mulDiv(int a, int b, int c) { return static_cast<int>(std::lround(double(a) * b / c)); }

QString withoutMnemonic(const QString &caption) {
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;  // "&&" shows one ampersand; "&x" shows x
        out += caption[i];
    }
    return out;
}

// The letter a caption is answered by: its access key, or its first letter when it has none ("OK",
// "Cancel").
QChar answerKeyOf(const QString &caption) {
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return caption[i + 1].toUpper();
        ++i;
    }
    const QString shown = withoutMnemonic(caption);
    return shown.isEmpty() ? QChar() : shown[0].toUpper();
}

QStyle::StandardPixmap iconOf(ui::MessageKind kind) {
    switch (kind) {
    case ui::MessageKind::Warning: return QStyle::SP_MessageBoxWarning;
    case ui::MessageKind::Error: return QStyle::SP_MessageBoxCritical;
    case ui::MessageKind::Information: return QStyle::SP_MessageBoxInformation;
    case ui::MessageKind::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case ui::MessageKind::Custom: break;
    }
    return QStyle::SP_CustomBase;
}

}  // namespace

QtMessageDialog::QtMessageDialog(const ui::Message &message, QWidget *parent, const ui::ButtonCaptions &captions,
                                 HelpHandler help)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), message_(message), help_(std::move(help)) {
    // F1 in the box opens the same topic as its Help button.
    setProperty("helpContext", message_.helpContext);
    build(captions);
}

void QtMessageDialog::build(const ui::ButtonCaptions &captions) {
    QString title = QString::fromStdString(message_.caption);
    if (title.isEmpty())
        title = message_.kind == ui::MessageKind::Custom ? applicationTitle()
                                                         : QString::fromUtf8(ui::standardCaption(message_.kind));
    setWindowTitle(title);

    const QFontMetrics fm(font());
    const int unitX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int unitY = fm.height();
    const int horzMargin = mulDiv(kHorzMargin, unitX, 4), vertMargin = mulDiv(kVertMargin, unitY, 8);
    const int horzSpacing = mulDiv(kHorzSpacing, unitX, 4), vertSpacing = mulDiv(kVertSpacing, unitY, 8);
    const int buttonWidth = mulDiv(kButtonWidth, unitX, 4), buttonHeight = mulDiv(kButtonHeight, unitY, 8);
    const int buttonSpacing = mulDiv(kButtonSpacing, unitX, 4);

    const QString text = QString::fromStdString(ui::withLineFeeds(message_.text));
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int maxTextWidth = (screen ? screen->geometry().width() : 800) / 2;
    const QRect textRect = fm.boundingRect(QRect(0, 0, maxTextWidth, 0), Qt::TextWordWrap | Qt::AlignLeft, text);

    const bool hasIcon = iconOf(message_.kind) != QStyle::SP_CustomBase;
    // The box with its title bar must fit the screen's free area (a 768-line screen less a panel).
    const int availableHeight = screen ? screen->availableGeometry().height() : 728;
    const int maxTextHeight =
        std::max(4 * unitY, availableHeight - kTitleBarAllowance - buttonHeight - vertSpacing - 2 * vertMargin);
    const bool scrolls = textRect.height() > maxTextHeight;
    const int scrollBarWidth = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    int iconTextWidth = textRect.width() + 2 + scrollBarWidth;
    int iconTextHeight = scrolls ? maxTextHeight : textRect.height();
    if (hasIcon) {
        iconTextWidth += kIconSize + horzSpacing;
        iconTextHeight = std::max(iconTextHeight, kIconSize);
    }

    kinds_ = message_.buttons.inOrder();
    const int count = static_cast<int>(kinds_.size());
    const int groupWidth = count == 0 ? 0 : count * buttonWidth + (count - 1) * buttonSpacing;
    int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * horzMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vertSpacing + 2 * vertMargin;

    if (hasIcon) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("Image"));
        icon->setPixmap(style()->standardIcon(iconOf(message_.kind), nullptr, this).pixmap(kIconSize, kIconSize));
        icon->setGeometry(horzMargin, vertMargin, kIconSize, kIconSize);
    }
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("Message"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int textLeft = iconTextWidth - (textRect.width() + 2 + scrollBarWidth) + horzMargin;
    if (scrolls) {
        // A text taller than the screen (a long list of pupils) scrolls in a box that fits, so the
        // buttons stay on the screen.
        auto *area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("MessageScroller"));
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setFocusPolicy(Qt::TabFocus);  // Tab reaches it, and the arrow and page keys scroll it
        label->setFixedSize(textRect.width() + 2, textRect.height());
        area->setWidget(label);
        area->setGeometry(textLeft, vertMargin, textRect.width() + 2 + scrollBarWidth, iconTextHeight);
    } else {
        label->setParent(this);
        label->setGeometry(textLeft, vertMargin, textRect.width() + 2, textRect.height());
    }

    const ui::Button defaultButton = ui::defaultButtonOf(message_);
    std::vector<int> captionWidths;
    const int buttonTop = iconTextHeight + vertMargin + vertSpacing;
    for (ui::Button kind : kinds_) {
        const QString caption = QString::fromStdString(ui::buttonCaption(kind, captions));
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromStdString(ui::buttonCaption(kind, ui::standardButtonCaptions())).remove(u'&'));
        b->setDefault(kind == defaultButton);
        captionWidths.push_back(fm.horizontalAdvance(withoutMnemonic(caption)));
        connect(b, &QPushButton::clicked, this, [this, kind] {
            if (kind == ui::Button::Help) {
                if (help_) help_(message_.helpContext);
                return;
            }
            answer_ = kind;
            accept();
        });
        buttons_.push_back(b);
    }

    // Captions longer than the designed width widen every button alike and re-centre the row.
    const ui::ButtonRowLayout row = ui::layoutButtonRow(captionWidths, buttonWidth, buttonSpacing, clientWidth);
    clientWidth += row.dialogGrowth;
    for (int i = 0; i < count; ++i)
        buttons_[std::size_t(i)]->setGeometry(row.lefts[std::size_t(i)], buttonTop, row.width, buttonHeight);
    if (QPushButton *b = button(defaultButton)) b->setFocus();

    setFixedSize(clientWidth, clientHeight);
}

QPushButton *QtMessageDialog::button(ui::Button b) const {
    const auto it = std::find(kinds_.begin(), kinds_.end(), b);
    return it == kinds_.end() ? nullptr : buttons_[std::size_t(it - kinds_.begin())];
}

ui::Button QtMessageDialog::execute() {
    answer_ = ui::Button::None;
    exec();
    return answer_;
}

void QtMessageDialog::keyPressEvent(QKeyEvent *event) {
    // A message box is answered by the plain letter of a button (Y, N, C) as well as by Alt and the
    // letter: a box has no text to type into, so the letter cannot mean anything else.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString typed = event->text();
    if ((mods == Qt::NoModifier || mods == Qt::AltModifier) && typed.size() == 1 && typed[0].isLetter()) {
        QPushButton *match = nullptr;
        int matches = 0;
        for (QPushButton *b : buttons_)
            if (answerKeyOf(b->text()) == typed[0].toUpper()) {
                match = b;
                ++matches;
            }
        if (matches == 1) {
            match->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void QtMessageDialog::reject() {
    answer_ = ui::dismissAnswerOf(message_.buttons);
    QDialog::reject();
}

}  // namespace tarlo::qt
