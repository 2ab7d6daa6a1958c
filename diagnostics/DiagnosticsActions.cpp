/*
 * Makes the action `acDiagnostics` open the diagnostics window inside the running program.
 * Registration only stores a handler; each trigger builds a host and a window on the stack, shows
 * the window modally and then drops both. The host answers the window from the program's own
 * folders, table password and years, and passes a re-read of the data folder or a request to end
 * to two callbacks.
 */
#include "diagnostics/DiagnosticsActions.h"

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/base/Year.h"
#include "diagnostics/TfmDiagnostics.h"
#include "core/actions/ActionRegistry.h"

namespace tarlo::diagnostics {

namespace {

// The running program's folders, table password and years, read when the window asks; reading the
// data folder again writes the folders and both passwords of the program.
class MainProgramHost : public DiagnosticsHost {
public:
    MainProgramHost(const core::DataFolders &folders, const std::string &tablePassword, const core::YearGlobals &years,
                    std::function<bool(std::string &message)> readDataDirectory, std::function<void()> terminate)
        : folders_(folders), tablePassword_(tablePassword), years_(years),
          readDataDirectory_(std::move(readDataDirectory)), terminate_(std::move(terminate)) {}
    bool readDataDirectory(std::string &message) override { return readDataDirectory_(message); }
    const core::DataFolders &folders() const override { return folders_; }
    std::string tablePassword() const override { return tablePassword_; }
    core::Year lowestYear() const override { return core::Year(years_.LowestYear); }
    core::Year effectiveYear() const override { return core::Year(years_.EffectiveYear); }
    std::string programVersion() const override { return installedProgramVersion(folders_.AppDirectory); }
    void terminate() override {
        // The callback is optional: without one, a request to end does nothing here.
        if (terminate_) terminate_();
    }

private:
    const core::DataFolders &folders_;
    const std::string &tablePassword_;
    const core::YearGlobals &years_;
    std::function<bool(std::string &message)> readDataDirectory_;
    std::function<void()> terminate_;
};

}  // namespace

// The stored handler refers to the context, `ui` and `mail`, so these must outlive the last
// trigger of the action; the callbacks are kept as copies.
void registerDiagnosticsActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                core::MailComposer &mail, std::function<void()> terminate,
                                std::function<QWidget *()> parent) {
    // Reading the data folder again is the one step that writes the program's settings as a whole.
    auto readDataDirectory = [&ctx](std::string &message) { return core::ReadDataDirectory(ctx, message); };
    const core::DataFolders &folders = ctx.folders;
    const std::string &tablePassword = ctx.tablePassword();
    const core::YearGlobals &years = ctx.years;
    actions.setHandler("acDiagnostics",
                       [&folders, &tablePassword, &years, readDataDirectory, &ui, &mail, terminate, parent] {
                           // Declared before the window and so destroyed after it: the window's
                           // logic keeps a reference to its host.
                           MainProgramHost host(folders, tablePassword, years, readDataDirectory, terminate);
                           // `parent` is asked anew at each trigger; without it the window has no
                           // parent.
                           TfmDiagnostics window(host, ui, mail, parent ? parent() : nullptr);
                           // A failed creation has already been reported to the user, so the
                           // window is not shown.
                           if (window.created()) window.exec();
                       });
}

}  // namespace tarlo::diagnostics
