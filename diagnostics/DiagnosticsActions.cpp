#include "diagnostics/DiagnosticsActions.h"

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "diagnostics/TfmDiagnostics.h"
#include "core/actions/ActionRegistry.h"

namespace tarlo::diagnostics {

namespace {

class MainProgramHost : public DiagnosticsHost {
public:
    MainProgramHost(core::AppContext &ctx, std::function<void()> terminate)
        : ctx_(ctx), terminate_(std::move(terminate)) {}
    bool readDataDirectory(std::string &message) override { return core::ReadDataDirectory(ctx_, message); }
    const core::DataFolders &folders() const override { return ctx_.folders; }
    std::string tablePassword() const override { return ctx_.tablePassword(); }
    int lowestYear() const override { return ctx_.years.LowestYear; }
    std::string effectiveYear() const override { return ctx_.years.yearText(); }
    std::string programVersion() const override { return installedProgramVersion(ctx_.folders.AppDirectory); }
    void terminate() override {
        if (terminate_) terminate_();
    }

private:
    core::AppContext &ctx_;
    std::function<void()> terminate_;
};

}  // namespace

void registerDiagnosticsActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                core::MailComposer &mail, std::function<void()> terminate,
                                std::function<QWidget *()> parent) {
    actions.setHandler("acDiagnostics", [&ctx, &ui, &mail, terminate, parent] {
        MainProgramHost host(ctx, terminate);
        TfmDiagnostics window(host, ui, mail, parent ? parent() : nullptr);
        if (window.created()) window.exec();
    });
}

}  // namespace tarlo::diagnostics
