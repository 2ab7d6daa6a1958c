#pragma once
// What the value added window's boxes chose, without the boxes: the category of need, the NC year
// the cohort is in now, the subject, the start and end points of its progress, and whether one
// class alone is looked at. The rules give each box's items and the chosen value's place, and
// apply a choice with what follows from it: an NC year offers its own start and end points (the
// years chosen before are found again by the year they stand for) and its classes; a filter kind
// offers the classes; the years chosen are checked, and a current result as a start or end point
// brings its caution.
//
// The window holds one by value, applies the user's choices to it, tells the user the step's
// notices and hands choice() to the graph, drawn when the step says so:
//   ValueAddedStep step = options.chooseStart(index);
//   tellNotices(ui, step.notices);
//   graph.apply(options.choice(), step.draw);

#include <functional>
#include <string>
#include <vector>

#include "analysis/OptionNotice.h"
#include "core/GlobalVariables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::analysis {

// A start or end point: its text, the year it stands for (0 while the effective year is unknown)
// and the engine's offset of it (0 or less: a result that many years back; 1 the current-year
// target, 2 the year-ahead target).
struct ValueAddedYearItem {
    std::string text;  // "Summer 2010 (Y04) - Result"
    int year = 0;
    int offset = 0;
};

struct ValueAddedChoice {
    std::string basisNeed;  // "Ignore" or a need code
    std::string ncYear;     // "Y05"
    std::string subject;    // the subject's name as the box lists it
    ValueAddedYearItem start, end;  // empty texts until chosen
    bool byClass = false;   // "Class equals"
    std::string cls;        // the class, when byClass
    // Every box holds a choice: the graph can be drawn (the years still to be checked).
    bool complete() const {
        return !basisNeed.empty() && !ncYear.empty() && !subject.empty() && !start.text.empty() &&
               !end.text.empty();
    }
};

// What the boxes offer.
struct ValueAddedSources {
    std::vector<std::string> subjects;
    int basisNeedSetting = 0;
    std::vector<std::string> basisNeedChoices;
    std::vector<std::string> schoolNcYears;  // the NC year box's items, youngest first
    std::vector<std::string> ncYearList;     // every NC year in order, N1 to Y14
    core::YearGlobals years;
    bool currentTargetsOn = false, yearAheadTargetsOn = false;
    bool school = false;  // a school's installation: its classes can be chosen
    // The classes of the pupils in an NC year, in order.
    std::function<std::vector<std::string>(const std::string &ncYear)> classesOf;
};

// What follows from a choice: what to tell the user, the box to put the focus in (its object
// name; empty: where it is), and whether the graph is drawn (else cleared).
struct ValueAddedStep {
    std::vector<OptionNotice> notices;
    std::string focus;
    bool draw = false;
};

class ValueAddedOptions {
public:
    // The first subject, the first NC year and, where basis needs are used, the installation's
    // second choice (the first after "Default") to begin with; no start or end point.
    explicit ValueAddedOptions(ValueAddedSources sources);

    static int helpContext() { return 3630; }

    const ValueAddedChoice &choice() const { return choice_; }

    const std::vector<std::string> &basisNeedItems() const { return basisNeeds_; }
    int basisNeedIndex() const { return basisNeedIndex_; }
    // Basis needs not used: the box shows "Ignore" and takes no choice.
    bool basisNeedReadOnly() const { return sources_.basisNeedSetting == 0; }
    const std::vector<std::string> &ncYearItems() const { return sources_.schoolNcYears; }
    int ncYearIndex() const { return ncYearIndex_; }
    const std::vector<std::string> &subjectItems() const { return sources_.subjects; }
    int subjectIndex() const { return subjectIndex_; }
    const std::vector<ValueAddedYearItem> &yearItems() const { return yearItems_; }
    int startIndex() const { return startIndex_; }
    int endIndex() const { return endIndex_; }
    const std::vector<std::string> &filterItems() const { return filters_; }
    int filterIndex() const { return filterIndex_; }
    bool filterReadOnly() const { return filters_.size() < 2; }
    const std::vector<std::string> &classItems() const { return classes_; }
    int classIndex() const { return classIndex_; }
    bool classShown() const { return filterIndex_ > 0; }

    ValueAddedStep chooseBasisNeed(int index);
    // The NC year's start and end points (the years chosen before found again) and its classes.
    ValueAddedStep chooseNcYear(int index);
    ValueAddedStep chooseSubject(int index);
    // A start or end point chosen in its box: checked against the other at once, with the caution
    // of a current result.
    ValueAddedStep chooseStart(int index);
    ValueAddedStep chooseEnd(int index);
    ValueAddedStep chooseFilter(int index);
    ValueAddedStep chooseClass(int index);

    // Why the chosen points cannot be compared; empty when they can (or one is not chosen).
    std::string yearRefusal() const;

private:
    void buildYearItems();
    void chooseYear(bool start, int index);
    void classesChanged();
    ValueAddedStep settle() const;
    std::string itemOf(const std::vector<std::string> &items, int index) const;

    ValueAddedSources sources_;
    std::vector<std::string> basisNeeds_, filters_, classes_;
    std::vector<ValueAddedYearItem> yearItems_;
    int basisNeedIndex_ = -1, ncYearIndex_ = -1, subjectIndex_ = -1, filterIndex_ = 0, classIndex_ = -1;
    int startIndex_ = -1, endIndex_ = -1;
    int keptStart_ = 0, keptEnd_ = 0;  // the years chosen, found again in another NC year's items
    ValueAddedChoice choice_;
};

}  // namespace tarlo::analysis
