#pragma once
// A per-pupil window for frames under test: it shows no year tab unless told, offers no go-to
// places, and records what the frames tell it (save-state changes, the basis needs chosen).

#include <string>
#include <vector>

#include "pupils/PupilFrame.h"

namespace tarlo::test {

class StubPupilWindowHost : public pupils::PupilWindowHost {
public:
    void UpdateSaveState() override { ++saveStates; }
    const pupils::PupilWindowModes &modes() const override { return m; }
    int yearShown() const override { return year; }
    void yearPageChanged(pupils::YearPage) override {}
    void evidenceChanged() override {}
    void stopResync() override {}
    void startResync() override {}
    std::vector<std::string> goToCaptions() const override { return {}; }
    void goTo(int) override {}
    const pupils::BasisNeed &basisNeed() const override { return basis; }
    void chooseBasisNeed(int index) override { chosen.push_back(index); }

    pupils::PupilWindowModes m;
    pupils::BasisNeed basis;
    int year = -1;
    int saveStates = 0;
    std::vector<int> chosen;
};

}  // namespace tarlo::test
