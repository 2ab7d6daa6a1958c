#pragma once
// The program's one progress form: its state, the nesting of shows and hides, and the bar
// arithmetic of operations that run in stages. A ProgressView renders it (the Qt form, or the
// record a test keeps).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarlo::ui {

// What the form shows.
struct ProgressFormState {
    std::string caption;
    std::string heading;  // shown above the status line while hasHeading
    bool hasHeading = false;
    std::string status;
    bool barVisible = false;
    int position = 0;  // 0..100
};

// Geometry of the form, which is shorter by 36 pixels without a heading.
struct ProgressLayout {
    bool headingVisible;
    int statusTop;
    int barTop;
    int clientHeight;
};
ProgressLayout progressLayout(bool hasHeading);
inline constexpr int kProgressClientWidth = 422;

class ProgressView {
public:
    // Shows the form modelessly, disables every other window of the program and shows the
    // busy cursor. The view remembers which windows it disabled.
    virtual void progressOpen(const ProgressFormState &state) = 0;
    // Shows the state at once (the caller keeps the event loop busy).
    virtual void progressRefresh(const ProgressFormState &state) = 0;
    // Re-enables the windows that progressOpen disabled, restores the cursor, closes the form.
    virtual void progressClose() = 0;

protected:
    ~ProgressView() = default;
};

// What ShowProgress returns: the outer show's claim on the form, or nothing for a show while the
// form is already up. Only HideProgress with the outer show's handle closes the form.
class ProgressHandle {
public:
    ProgressHandle() = default;
    explicit operator bool() const { return id_ != 0; }

private:
    friend class Progress;
    explicit ProgressHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

struct ProgressShow {
    std::string caption;
    std::string heading;  // empty: no heading line
    std::string status;
    std::uint16_t stepDivisor = 1;
    bool barVisible = false;
};

class Progress {
public:
    explicit Progress(ProgressView &view) : view_(view) {}
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Arguments by name, so that callers written for either argument order read the same:
    //   ShowProgress({.caption = ..., .heading = ..., .status = ..., .barVisible = true})
    // While the form is up, only the status, the bar's visibility and (when a heading is shown)
    // the heading change, and the result is nothing.
    [[nodiscard]] ProgressHandle ShowProgress(const ProgressShow &show);
    // Empty texts leave their line as it is.
    void UpdateProgress(std::string_view heading, std::string_view status);
    void SetProgressCaption(std::string_view caption);
    // Closes the form for the outer show's handle; nothing for any other.
    void HideProgress(ProgressHandle handle);

    // What callers also set directly.
    void setStatus(std::string_view status);
    void setBarVisible(bool visible);
    int GetProgressPosition() const { return state_.position; }
    void SetProgressPosition(int position);  // clamped to 0..100

    // Number of stages of an operation that runs in stages; set to 1 by every outer show.
    std::uint16_t ProgressStepDivisor = 1;
    // The stage under way, from 0; set and advanced by the callers only.
    std::uint16_t ProgressStageIndex = 0;

    // Bar for a percentage done within the current stage, so that the bar runs once from 0 to
    // 100 over all stages; with one stage, the percentage rounded.
    static int stageBarPosition(double percentWithinStage, std::uint16_t divisor, std::uint16_t stageIndex);
    void setStagePercent(double percentWithinStage);
    // A callback for the data engine's long operations (done out of total within the stage).
    std::function<void(std::uint32_t done, std::uint32_t total)> engineProgress();

    bool isShown() const { return shown_; }
    const ProgressFormState &state() const { return state_; }

private:
    void refresh();

    ProgressView &view_;
    ProgressFormState state_;
    bool shown_ = false;
    std::uint64_t showId_ = 0;
};

// Shows the form for a scope and hides it on the way out, also after an error.
class ProgressScope {
public:
    ProgressScope(Progress &progress, const ProgressShow &show)
        : progress_(progress), handle_(progress.ShowProgress(show)) {}
    ~ProgressScope() { progress_.HideProgress(handle_); }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    Progress &progress_;
    ProgressHandle handle_;
};

}  // namespace tarlo::ui
