#pragma once
// `TfrmKeyStage4Data`: the "Key Stage 4" tab of the per-pupil window, two group boxes of two
// grade combos each over KeyStage4Data. Read-only combos show their grade in blue and do not
// open.

#include <array>

#include <QWidget>

#include "pupils/KeyStage4Data.h"

class QComboBox;

namespace tarlo::pupils {

class TfrmKeyStage4Data : public QWidget, public PupilFrame {
    Q_OBJECT
public:
    TfrmKeyStage4Data(core::TdmPupilData &pupilData, const core::LookupLists &lookups, ui::UserInterface &ui,
                      QWidget *parent = nullptr);

    KeyStage4Data &logic() { return logic_; }
    QComboBox *combo(GcseBox box) const { return combos_[static_cast<std::size_t>(box)]; }

    // PupilFrame
    void initialise(PupilWindowHost &host) override;
    void prepare(const PupilWindowModes &modes) override;
    void showTab(int tab, YearPage page) override;
    void refresh() override;
    void release() override;
    QWidget *widget() override { return this; }

    // Shows the grades and the read-only look.
    void render();

private:
    KeyStage4Data logic_;
    std::array<QComboBox *, kGcseBoxCount> combos_{};
    bool rendering_ = false;
    bool choosing_ = false;
};

}  // namespace tarlo::pupils
