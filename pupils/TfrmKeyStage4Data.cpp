#include "pupils/TfrmKeyStage4Data.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "pupils/SetComboDisplay.h"

namespace tarlo::pupils {

TfrmKeyStage4Data::TfrmKeyStage4Data(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent)
    : QWidget(parent), logic_(ctx, ui) {
    setObjectName(QStringLiteral("frmKeyStage4Data"));
    setProperty("helpContext", KeyStage4Data::helpContext());
    setToolTip(qt::toQString(KeyStage4Data::tabHint()));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    outer->addLayout(row);
    outer->addStretch(1);
    const std::pair<const char *, std::array<GcseBox, 2>> groups[] = {
        {"GCSE English", {GcseBox::EnglishPredicted, GcseBox::EnglishResult}},
        {"GCSE Mathematics", {GcseBox::MathsPredicted, GcseBox::MathsResult}}};
    for (const auto &[caption, boxes] : groups) {
        auto *group = new QGroupBox(QString::fromLatin1(caption), this);
        auto *grid = new QGridLayout(group);
        int r = 0;
        for (GcseBox box : boxes) {
            const bool predicted = box == GcseBox::EnglishPredicted || box == GcseBox::MathsPredicted;
            grid->addWidget(new QLabel(predicted ? tr("Predicted grade") : tr("Result"), group), r, 0);
            auto *combo = new QComboBox(group);
            combo->setObjectName(QString::fromLatin1(gcseBoxInfo(box).combo));
            QFont bold = combo->font();
            bold.setBold(true);
            combo->setFont(bold);
            combo->setFixedWidth(56);
            combo->setMaxVisibleItems(8);
            connect(combo, &QComboBox::activated, this, [this, combo, box](int index) {
                if (rendering_) return;
                logic_.choose(box, combo->itemText(index).toStdString());
                render();
            });
            grid->addWidget(combo, r, 1);
            combos_[static_cast<std::size_t>(box)] = combo;
            ++r;
        }
        row->addWidget(group);
    }
    row->addStretch(1);
}

void TfrmKeyStage4Data::initialise(PupilWindowHost &host) {
    logic_.initialise(host);
    for (QComboBox *c : combos_) {
        const QSignalBlocker quiet(c);
        c->clear();
        for (const std::string &item : logic_.items()) c->addItem(qt::toQString(item));
    }
}

void TfrmKeyStage4Data::prepare(const PupilWindowModes &modes) {
    logic_.prepare(modes);
    render();
}

void TfrmKeyStage4Data::showTab(int, YearPage) { render(); }

void TfrmKeyStage4Data::refresh() { render(); }

void TfrmKeyStage4Data::release() { logic_.release(); }

void TfrmKeyStage4Data::render() {
    rendering_ = true;
    for (int b = 0; b < kGcseBoxCount; ++b) {
        QComboBox *c = combos_[static_cast<std::size_t>(b)];
        const QSignalBlocker quiet(c);
        // A value outside the list (an old row) shows no entry until one is chosen.
        c->setCurrentIndex(c->findText(qt::toQString(logic_.value(static_cast<GcseBox>(b)))));
        setComboDisplay(c, logic_.readOnly());
    }
    rendering_ = false;
}

}  // namespace tarlo::pupils
