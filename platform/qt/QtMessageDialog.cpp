#include "platform/qt/QtMessageDialog.h"
#include "platform/qt/QtText.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace tarlo::qt {

namespace {

// Sizes in dialog units, as Windows lays out its message boxes: a unit is a quarter of the
// font's average character width across and an eighth of its height down.
constexpr int kHorzMargin = 8, kVertMargin = 8, kHorzSpacing = 10, kVertSpacing = 10;
constexpr int kButtonWidth = 50, kButtonHeight = 14, kButtonSpacing = 4;
constexpr int kIconSize = 32;

int mulDiv(int a, int b, int c) { return static_cast<int>(std::lround(double(a) * b / c)); }

QString withoutMnemonic(const QString &caption) {
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;  // "&&" shows one ampersand; "&x" shows x
        out += caption[i];
    }
    return out;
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
    int iconTextWidth = textRect.width() + 2;
    int iconTextHeight = textRect.height();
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
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("Message"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(iconTextWidth - textRect.width() - 2 + horzMargin, vertMargin, textRect.width() + 2,
                       textRect.height());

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

void QtMessageDialog::reject() {
    answer_ = ui::dismissAnswerOf(message_.buttons);
    QDialog::reject();
}

}  // namespace tarlo::qt
