/*
 * Supplies parts that let the window's logic be tested without widgets: each widget() returns
 * null, and the frames, list and header write their calls to one shared CallLog. The list and
 * header also work on taMinus0, so paging through the stub list changes what the stub header
 * reports at its next refresh. stubFrames makes the frames and stubParts joins them with the two
 * panels. ManualTimer stands apart from the parts and only remembers whether it is running.
 */
#pragma once
// Stand-ins for the per-pupil window's frames and panels that record what the window asks of
// them, and a timer the test ticks by hand.

#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/pupildata/PupilChecks.h"
#include "pupils/Data2.h"

namespace tarlo::pupils::test {

// One log serves all the stubs, so the order of calls between different frames and panels can be
// checked too. An entry is the stub's name, a colon, the call and sometimes an argument, as in
// "year:showTab 3 results". The stubs keep a reference, so the log must outlive them.
struct CallLog {
    std::vector<std::string> calls;
    // The calls that begin with `prefix`.
    std::vector<std::string> of(const std::string &prefix) const {
        std::vector<std::string> out;
        // A search that may only match at position 0 is a test for the beginning: "year:" finds
        // "year:refresh" but not "list:start".
        for (const auto &c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    void clear() { calls.clear(); }
};

class StubFrame : public PupilFrame {
public:
    StubFrame(std::string name, CallLog &log) : name_(std::move(name)), log_(log) {}
    void initialise(PupilWindowHost &host) override {
        // Kept so that a test can call back into the window through host(), which is null until
        // initialise has run.
        host_ = &host;
        log_.calls.push_back(name_ + ":initialise");
    }
    void prepare(const PupilWindowModes &modes) override {
        log_.calls.push_back(name_ + ":prepare " + modes.PupilDataAccess);
    }
    void yearTabsRebuilt() override { log_.calls.push_back(name_ + ":yearTabsRebuilt"); }
    void showTab(int tab, YearPage page) override {
        // Only Evidence and Results add a word; for another value, such as Keep, the entry ends
        // with the tab number.
        log_.calls.push_back(name_ + ":showTab " + std::to_string(tab) +
                             (page == YearPage::Evidence  ? " evidence"
                              : page == YearPage::Results ? " results"
                                                          : ""));
    }
    void refresh() override { log_.calls.push_back(name_ + ":refresh"); }
    void filterChanged(const FilterRules &r) override {
        // Only the filter number is logged; a change in the other rules leaves no trace here.
        log_.calls.push_back(name_ + ":filterChanged " + std::to_string(r.filter));
    }
    void evidenceChanged() override { log_.calls.push_back(name_ + ":evidenceChanged"); }
    void release() override { log_.calls.push_back(name_ + ":release"); }
    QWidget *widget() override { return nullptr; }
    PupilWindowHost *host() const { return host_; }

private:
    std::string name_;
    CallLog &log_;
    PupilWindowHost *host_ = nullptr;
};

// Indexed by the value of FrameSlot, so the order must be that of the enum: the frame in slot 3
// logs as "year".
inline const char *const kSlotNames[kFrameSlotCount] = {"basic",   "additional", "ks4",        "year",
                                                        "results", "progress",   "target",     "current",
                                                        "aspect",  "subject",    "percentiles"};

// Stub frames in every slot (or in the slots given).
inline PupilFrames stubFrames(CallLog &log, std::vector<FrameSlot> wanted = {}) {
    // An empty list stands for all slots, so this function cannot be used to ask for no frames at
    // all.
    if (wanted.empty())
        for (int s = 0; s < kFrameSlotCount; ++s) wanted.push_back(static_cast<FrameSlot>(s));
    PupilFrames frames;
    // The slot is captured by value, since the factory runs after this loop has ended, but the log
    // only by reference.
    for (FrameSlot s : wanted)
        frames.add(s, [&log, s] { return std::make_unique<StubFrame>(kSlotNames[static_cast<int>(s)], log); });
    return frames;
}

// The list: "All pupils" starts the list at its first pupil; the paging keys move taMinus0.
class StubList : public PupilListPanel {
public:
    StubList(core::AppContext &ctx, CallLog &log) : ctx_(ctx), log_(log) {}
    void initialise(PupilListHost &host) override { host_ = &host; }
    void prepare(const PupilWindowModes &) override { log_.calls.push_back("list:prepare"); }
    // Uses the host without a check, so initialise must have been called first.
    void start() override {
        log_.calls.push_back("list:start");
        core::TableComponent &t = ctx_.dmPupilData.taMinus0;
        if (t.isOpen()) t.first();
        // A closed table counts as no pupils, and is not asked whether it is empty.
        host_->setPupilsListed(t.isOpen() && !t.isEmpty());
    }
    void page(PagingKey key) override {
        core::TableComponent &t = ctx_.dmPupilData.taMinus0;
        switch (key) {
        case PagingKey::Next:
            t.next();
            // Stepping on from the last pupil leaves the table past its end with no record to
            // show, so it goes back to the last one.
            if (t.eof()) t.last();
            break;
        case PagingKey::Prior: t.prev(); break;
        case PagingKey::First: t.first(); break;
        case PagingKey::Last: t.last(); break;
        }
    }
    void release() override { log_.calls.push_back("list:release"); }
    QWidget *widget() override { return nullptr; }
    PupilListHost *host() const { return host_; }

private:
    core::AppContext &ctx_;
    CallLog &log_;
    PupilListHost *host_ = nullptr;
};

// The header: forename and surname of taMinus0's pupil (from the year record's own fields when
// present, else "Pupil <id>").
class StubHeader : public PupilHeaderPanel {
public:
    StubHeader(core::AppContext &ctx, CallLog &log) : ctx_(ctx), log_(log) {}
    void initialise(PupilHeaderHost &host) override { host_ = &host; }
    void prepare(const PupilWindowModes &) override { log_.calls.push_back("header:prepare"); }
    // Resync only marks the log entry; the text is built from the table in the same way with or
    // without it.
    void refresh(bool resync) override {
        log_.calls.push_back(std::string("header:refresh") + (resync ? " resync" : ""));
        core::TableComponent &t = ctx_.dmPupilData.taMinus0;
        // Cleared first, so a closed or empty table, or one past its end, gives an empty header
        // and not the pupil shown before.
        text_.clear();
        if (t.isOpen() && !t.isEmpty() && !t.eof())
            text_ = "Pupil " + std::to_string(static_cast<int>(t.field("PUPIL_ID").asNumber())) + ", Class " +
                    core::fieldText(t.field("CLASS"));
    }
    std::string headerText() const override { return text_; }
    void setCaptionHint(const std::string &caption) override { hint = caption; }
    const BasisNeed &basisNeed() const override { return basis_; }
    // Sets the index alone; the other fields of the basis keep their default values.
    void chooseBasisNeed(int index) override { basis_.index = index; }
    void release() override { log_.calls.push_back("header:release"); }
    QWidget *widget() override { return nullptr; }

    // Holds the caption last passed to setCaptionHint, public so that a test can read it.
    std::string hint;

private:
    core::AppContext &ctx_;
    CallLog &log_;
    PupilHeaderHost *host_ = nullptr;
    std::string text_;
    BasisNeed basis_;
};

// Nothing here ever fires: start and stop only set the fields, and the test itself has to do what
// a tick would. A second start replaces the interval, and stop leaves the last one readable.
class ManualTimer : public ResyncTimer {
public:
    void start(int intervalMs) override {
        on = true;
        interval = intervalMs;
    }
    void stop() override { on = false; }
    bool active() const override { return on; }
    bool on = false;
    int interval = 0;
};

inline PupilWindowParts stubParts(core::AppContext &ctx, CallLog &log, PupilFrames frames) {
    PupilWindowParts parts;
    parts.listPanel = [&ctx, &log] { return std::make_unique<StubList>(ctx, log); };
    parts.headerPanel = [&ctx, &log] { return std::make_unique<StubHeader>(ctx, log); };
    // The frames are taken over from the caller, while the context and the log are only referred
    // to and must outlive the parts.
    parts.frames = std::move(frames);
    return parts;
}

}  // namespace tarlo::pupils::test
