#pragma once
// What the percentile graph window's boxes chose, without the boxes: the subject whose national
// percentile curves are drawn and, in the school view, the basis need they are fitted for. The
// rules give each box's items and the chosen value's place among them; the window holds one by
// value, applies the user's choice to it and hands choice() to the graph.

#include <string>
#include <vector>

namespace tarlo::analysis {

struct PercentileChoice {
    std::string subject;  // the subject's name as the box lists it; empty until one is chosen
    std::string need;     // "Ignore", "Default" or a need code; empty when none is chosen
};

// How the curves are shown, as the tool bar's toggles set it.
struct PercentileView {
    bool scaled = true;    // axes scaled to the values shown, else fixed over the whole range
    bool trend = true;     // best-fit trend lines, else smoothed lines
    bool points = false;   // each year's percentile points
    bool targets = false;  // the pupil's targets (the pupil view)
    bool school = false;   // the current results of the school's pupils (the school view)
};

class PercentileOptions {
public:
    // `subjects` in the order the box lists them. Basis needs not used (`basisNeedSetting` 0) or
    // a single choice leave "Ignore" alone; otherwise the installation's choices, the second
    // (the first after "Default") chosen to begin with. No subject is chosen to begin with.
    PercentileOptions(std::vector<std::string> subjects, int basisNeedSetting,
                      const std::vector<std::string> &needChoices);

    const PercentileChoice &choice() const { return choice_; }

    const std::vector<std::string> &subjectItems() const { return subjects_; }
    int subjectIndex() const;
    const std::vector<std::string> &needItems() const { return needs_; }
    int needIndex() const;
    // Basis needs not used: the need box shows "Ignore" and takes no choice.
    bool needReadOnly() const { return needReadOnly_; }

    // An index outside the items chooses nothing (the graph then shows no curves).
    void chooseSubject(int index);
    void chooseNeed(int index);

private:
    std::vector<std::string> subjects_, needs_;
    bool needReadOnly_ = false;
    int subjectIndex_ = -1;
    PercentileChoice choice_;
};

}  // namespace tarlo::analysis
