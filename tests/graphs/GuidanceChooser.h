#pragma once
// The key stage transition window's choices as its boxes make them, without the boxes: the
// options, held by value as the window holds them, take each choice, the logic is handed them
// with what the choice asks, and the analysis is run with them when the logic asks for the charts
// (TfmProgressionGuidance::choose and draw do the same).

#include <functional>
#include <string>

#include "analysis/GuidanceOptions.h"
#include "graphs/kinds/ProgressionGuidance.h"
#include "graphs/kinds/ProgressionGuidanceRun.h"

namespace tarlo::graphs::test {

class GuidanceChooser {
public:
    GuidanceChooser(ProgressionGuidance &w, ui::UserInterface &ui) : options(w.options()), w_(w), ui_(ui) {}

    void keyStage(int i) { take(options.chooseTransition(i, w_.yearPupils())); }
    void ncYear(int i) { take(options.chooseNcYear(i, w_.yearPupils())); }
    void period(int i) { take(options.choosePeriod(i)); }
    void filter(int i) { take(options.chooseFilter(i)); }
    void condition(int i) { take(options.chooseCondition(i)); }
    void group(int i) { take(options.chooseGroup(i)); }
    void subject(int i) { take(options.chooseSubject(i)); }
    void basisNeed(int i) { take(options.chooseBasisNeed(i)); }
    void graphType(int i) { take(options.chooseGraphType(i)); }
    void plotBy(bool groups) { take(options.plotBy(groups)); }
    void ofsted(bool on) { take(options.setOfstedFilter(on)); }
    void toggleTarlo() {
        options.showTarlo(!options.tarloShown());
        take({});
    }
    // "Select pupils": the browser (`select`) over the NC year's pupils, its ticks taken.
    void browse(const std::function<void(const std::string &)> &select) {
        if (options.customBaseCondition().empty()) return;
        take(options.chooseCustom(w_.browsePupils(select)));
    }

    // What the window does when the thresholds or a closed drill-down ask for the charts again:
    // `draw(w.drillDownClosed(true))`.
    void draw(bool wanted) {
        if (wanted) runGuidanceAnalysis(w_, ui_, options);
    }

    analysis::GuidanceOptions options;

private:
    void take(const analysis::GuidanceStep &step) { draw(w_.update(options, step)); }
    ProgressionGuidance &w_;
    ui::UserInterface &ui_;
};

}  // namespace tarlo::graphs::test
