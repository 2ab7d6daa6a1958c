#include "diagnostics/DiagnosticsActions.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "diagnostics/TfmDiagnostics.h"
#include "shell/actions/ActionRegistry.h"

namespace tarlo::diagnostics {

namespace {

class MainProgramHost : public DiagnosticsHost {
public:
    MainProgramHost(core::AppContext &ctx, std::function<void()> terminate)
        : ctx_(ctx), terminate_(std::move(terminate))
    {
    }
    bool readDataDirectory(std::string &message) override { return core::ReadDataDirectory(ctx_, message); }
    const core::DataFolders &folders() const override { return ctx_.folders; }
    std::string tablePassword() const override { return ctx_.tablePassword(); }
    int lowestYear() const override { return ctx_.years.LowestYear; }
    std::string effectiveYear() const override { return ctx_.years.EffectiveYear; }
    // The version of the program in the application folder: empty when it is not there.
    std::string programVersion() const override
    {
        const std::string program = ctx_.folders.AppDirectory + "/Tarlo";
        std::error_code ec;
        if (!std::filesystem::exists(program, ec))
            return {};
        std::uint16_t major = 0, minor = 0, release = 0, build = 0;
        if (!core::GetFileVersion(program, major, minor, release, build))
            return "Not identified";
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", major, minor, release, build);
        return text;
    }
    void terminate() override
    {
        if (terminate_)
            terminate_();
    }

private:
    core::AppContext &ctx_;
    std::function<void()> terminate_;
};

}  // namespace

void registerDiagnosticsActions(shell::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                core::MailComposer &mail, std::function<void()> terminate,
                                std::function<QWidget *()> parent)
{
    actions.setHandler("acDiagnostics", [&ctx, &ui, &mail, terminate, parent] {
        MainProgramHost host(ctx, terminate);
        TfmDiagnostics window(host, ui, mail, parent ? parent() : nullptr);
        if (window.created())
            window.exec();
    });
}

}  // namespace tarlo::diagnostics
