/*
 * Shows the validation error list as a fixed-size modal window and hands the user's choices to the
 * shared ErrorList. The constructor makes the widgets and wires their signals, but leaves
 * positions and list contents to refresh(), which therefore has to run before the window is shown.
 * Row changes and clicks go to ErrorList, and what it returns for Continue, Cancel or Close ends
 * the dialog. QtErrorListView ties this together: it refreshes the window, runs it, and reduces
 * the result to Ok or Cancel.
 */
#include "validation/TfmErrorList.h"

#include <algorithm>

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/QtText.h"

namespace tarlo::validation {

namespace {
constexpr int kMargin = 16;
constexpr int kTextWidth = 457;
// 457 for the texts and the list plus 16 at each side makes 489, the width refresh() fixes for the
// window.
constexpr int kClientWidth = kTextWidth + 2 * kMargin;
constexpr int kBottomHeight = 40;
constexpr int kButtonsWidth = 275;
}  // namespace

// The window keeps a reference to the list, not a copy, so the ErrorList must outlive it.
TfmErrorList::TfmErrorList(ErrorList &list, QWidget *parent) : QDialog(parent), list_(list) {
    setObjectName(QStringLiteral("TfmErrorList"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", kErrorListHelpContext);

    paMain_ = new QWidget(this);
    paMain_->setObjectName(QStringLiteral("paMain"));
    auto label = [&](const char *name) {
        auto *l = new QLabel(paMain_);
        l->setObjectName(QLatin1String(name));
        // Word wrap is also what lets refresh() ask a label for its height at a given width.
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    lblIntroText1_ = label("lblIntroText1");
    lblIntroText2_ = label("lblIntroText2");
    lblIntroText3_ = label("lblIntroText3");
    ListBox1_ = new QListWidget(paMain_);
    ListBox1_->setObjectName(QStringLiteral("ListBox1"));
    QFont bold = ListBox1_->font();
    bold.setBold(true);
    ListBox1_->setFont(bold);
    // A line longer than the list ("... targets for 2011") wraps onto the next line instead of
    // being cut short.
    ListBox1_->setWordWrap(true);
    ListBox1_->setTextElideMode(Qt::ElideNone);
    ListBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1_->setResizeMode(QListView::Adjust);
    btViewSelected_ = new QPushButton(tr("View selected error report"), paMain_);
    btViewSelected_->setObjectName(QStringLiteral("btViewSelected"));
    btPrintAll_ = new QPushButton(tr("Print all error reports"), paMain_);
    btPrintAll_->setObjectName(QStringLiteral("btPrintAll"));

    paBottom_ = new QWidget(this);
    paBottom_->setObjectName(QStringLiteral("paBottom"));
    paButtons_ = new QWidget(paBottom_);
    paButtons_->setObjectName(QStringLiteral("paButtons"));
    bbOK_ = new QPushButton(tr("Continue"), paButtons_);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    bbClose_ = new QPushButton(tr("Close"), paButtons_);
    bbClose_->setObjectName(QStringLiteral("bbClose"));
    bbCancel_ = new QPushButton(tr("Cancel"), paButtons_);
    bbCancel_->setObjectName(QStringLiteral("bbCancel"));

    connect(ListBox1_, &QListWidget::currentRowChanged, this, [this](int row) { list_.setSelectedIndex(row); });
    connect(ListBox1_, &QListWidget::itemDoubleClicked, this, [this] { viewSelected(); });
    connect(btViewSelected_, &QPushButton::clicked, this, [this] { viewSelected(); });
    connect(btPrintAll_, &QPushButton::clicked, this, [this] { list_.btPrintAllClick(); });
    // The dialog result is the button value ErrorList returns, cast to int; showErrorList()
    // compares it with Ok on the way out.
    connect(bbOK_, &QPushButton::clicked, this, [this] { done(static_cast<int>(list_.bbOKClick())); });
    connect(bbCancel_, &QPushButton::clicked, this, [this] { done(static_cast<int>(list_.bbCancelClick())); });
    connect(bbClose_, &QPushButton::clicked, this, [this] { done(static_cast<int>(list_.bbCloseClick())); });
}

void TfmErrorList::viewSelected() {
    // The index is taken from the list box again just before the click is passed on, so the report
    // opened is that of the highlighted row; with no current row it is -1.
    list_.setSelectedIndex(ListBox1_->currentRow());
    list_.btViewSelectedClick();
}

void TfmErrorList::refresh() {
    const ErrorListLayout &l = list_.layout();
    setWindowTitle(qt::toQString(list_.caption()));
    lblIntroText1_->setText(qt::toQString(l.introText1));
    lblIntroText2_->setText(qt::toQString(l.introText2));
    lblIntroText3_->setText(qt::toQString(l.introText3));
    lblIntroText3_->setVisible(l.introText3Visible);

    // The texts take the height they need at the list's width; the list and everything below it
    // move down when this font needs more room than the designed layout gave.
    int y = 8;
    for (QLabel *label : {lblIntroText1_, lblIntroText2_, lblIntroText3_}) {
        // A hidden third text must not take up height, or the list would be pushed down by a blank
        // gap.
        if (label == lblIntroText3_ && !l.introText3Visible) continue;
        const int h = label->heightForWidth(kTextWidth);
        label->setGeometry(kMargin, y, kTextWidth, h);
        y += h + 4;
    }
    // With texts 30, 15 and 15 high, y runs 8, 42, 61, 80. A listTop of 76 then gives a shift of
    // 84 - 76 = 8, while a listTop of 120 gives 0: the list moves down when needed, never up.
    const int shift = std::max(0, y + 4 - l.listTop);
    const int clientHeight = l.clientHeight + shift;
    const int mainHeight = clientHeight - kBottomHeight;
    setFixedSize(kClientWidth, clientHeight);
    paMain_->setGeometry(0, 0, kClientWidth, mainHeight);
    paBottom_->setGeometry(0, mainHeight, kClientWidth, kBottomHeight);
    // Centres the 275-wide button panel: (489 - 275) / 2 = 107 from the left.
    paButtons_->setGeometry((kClientWidth - kButtonsWidth) / 2, 0, kButtonsWidth, kBottomHeight);
    ListBox1_->setGeometry(kMargin, l.listTop + shift, kTextWidth, 189);
    btViewSelected_->setGeometry(kMargin, l.buttonsTop + shift, 225, 25);
    btPrintAll_->setGeometry(kMargin + kTextWidth - 225, l.buttonsTop + shift, 225, 25);

    bbOK_->setGeometry(55, 8, 75, 25);
    bbCancel_->setGeometry(145, 8, 75, 25);
    // Close spans 100 to 175 and so overlaps both OK (55 to 130) and Cancel (145 to 220). The
    // layout's flags must show either Close alone or the other two.
    bbClose_->setGeometry(100, 8, 75, 25);
    bbOK_->setVisible(l.okVisible);
    bbCancel_->setVisible(l.cancelVisible);
    bbClose_->setVisible(l.closeVisible);
    (l.closeVisible ? bbClose_ : bbOK_)->setDefault(true);

    ListBox1_->clear();
    for (const std::string &line : list_.lines) ListBox1_->addItem(qt::toQString(line));
    if (list_.selectedIndex() >= 0) ListBox1_->setCurrentRow(list_.selectedIndex());
}

QtErrorListView::QtErrorListView(ErrorList &list, QWidget *parent) : form_(list, parent) {}

// The argument is ignored: the window shows the list it was constructed with.
ui::Button QtErrorListView::showErrorList(ErrorList &) {
    form_.refresh();
    const int result = form_.exec();
    // The window's close box answers Cancel, as the Cancel button does.
    return result == static_cast<int>(ui::Button::Ok) ? ui::Button::Ok : ui::Button::Cancel;
}

}  // namespace tarlo::validation
