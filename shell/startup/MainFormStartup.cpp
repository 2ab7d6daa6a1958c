#include "shell/startup/MainFormStartup.h"

#include "core/AppContext.h"
#include "core/CrashReport.h"
#include "core/DataPaths.h"
#include "core/audit/AuditTrail.h"
#include "core/conversions/EffectiveYear.h"
#include "core/pupildata/PupilDataHandlers.h"
#include "core/dbf/os/File.h"
#include "core/ui/UserInterface.h"
#include "core/lookups/ContextYearView.h"
#include "core/maintenance/StartupRecovery.h"
#include "core/maintenance/TextWidthConversion.h"
#include "core/lookups/LookupListBuilder.h"
#include "core/analysis/AnalysisServices.h"
#include "core/lookups/ListLoaders.h"
#include "shell/startup/StartupChecks.h"
#include "shell/startup/StartupRefused.h"
#include "core/settings/SettingsTables.h"
#include "shell/startup/WorkingArea.h"
#include "core/maintenance/TextComposition.h"

namespace tarlo::shell {

namespace {

using ui::MessageKind;

}  // namespace

MainFormStartup::MainFormStartup(core::AppContext &ctx, ui::UserInterface &ui, StartupOptions options)
    : ctx_(ctx), ui_(ui), options_(std::move(options)) {
    if (options_.runningVersion.empty()) options_.runningVersion = core::ProgramVersionText();
    yearView_ = std::make_unique<core::ContextYearView>(core::listLoaderParts(ctx_), options_.yearView);
}

MainFormStartup::~MainFormStartup() = default;

std::string MainFormStartup::startupErrorText(const std::string &cause) {
    return "An error has occurred during TARLO's start-up procedure.\r\rPlease make a note of the error message "
           "displayed below and contact your support provider for advice.\r\r" +
           cause + "\r" + "\r" + "TARLO" + " will now terminate.";
}

bool MainFormStartup::FormCreate() {
    // The Windows checks of the short date format and of the program file's name have no
    // meaning here: dates are always dd/MM/yyyy, and updates never replace the program.
    try {
        std::string message;
        if (!core::ReadDataDirectory(ctx_, message)) {
            ui_.inform(MessageKind::Error,
                       message + "\r" + "\r" + "For further advice, please contact your support provider.");
            return false;
        }
        if (!dbf::os::resolveExisting(core::lockTablePath(ctx_.folders))) {
            ui_.inform(MessageKind::Error, std::string("Cannot find ") + "LCK.DBF" + " - please abort, close " +
                                               "TARLO" + " and contact your support provider. ");
            return false;
        }
        if (presence_.holdShared(ctx_.folders.DataDirectory) == core::PresenceLock::Outcome::Refused) {
            ui_.inform(MessageKind::Error, core::kBeingUninstalledText);
            return false;
        }
        if (core::WaitForTarloLock(core::systemLockParts(ctx_), ui_, options_.lockWait)) return false;
        // Work interrupted on any computer is put right before anyone works on the data.
        core::StartupRecovery recovery(core::startupRecoveryParts(ctx_), ui_);
        if (!recovery.beforeLoad()) return false;
        FormCreateCode();
        recovery.afterLoad();
        return true;
    } catch (const StartupRefused &) {
        return false;
    } catch (const std::exception &e) {
        startupError_ = e.what();
    } catch (...) {
        startupError_ = "Unknown error";
    }
    if (options_.crashReporter) options_.crashReporter->writeLog({startupError_, {}, "start-up"});
    ui_.inform(MessageKind::Error, startupErrorText(startupError_));
    return false;
}

void MainFormStartup::FormCreateCode() {
    if (!ValidateStartupSettings(ctx_.dmSettings, ui_)) throw StartupRefused("start-up settings");
    TidyUpAfterUpdate(ctx_.folders, ctx_.dmSettings, ui_, options_.runningVersion);
    CheckUpdateCompletion(ctx_.dmSettings, ui_, options_.runningVersion);
    // Tables of an older tree hold names in bytes: widened once, before anything opens them.
    if (!core::ConvertOlderTextWidths(ctx_, ui_)) throw StartupRefused("table widths");
    // Text stored in decomposed form by older versions: composed once, before anything reads it.
    if (!core::ComposeOlderText(ctx_, ui_)) throw StartupRefused("text composition");
    ctx_.settings.FirstActivationPending = true;

    FindTempFolder(ctx_.folders, ui_, options_.privateFolders);
    CopyWorkingTables(ctx_.folders, ctx_.dmTemporary, ui_);
    RefreshHelpFile(ctx_.folders, ctx_.settings, ui_);
    core::ReadSettingsTables(core::settingsTableParts(ctx_), ui_);
    core::BuildLookupLists(ctx_, yearView_.get());

    // "Take account of category of need" is the default basis of analysis.
    ctx_.analysis.BasisNeedSetting = 1;
    FormCreateAuditCode(ctx_, ui_, options_.computer);
    core::LoadMflLanguageCodes(ctx_.lookups);

    // The year tables are bound now: from here on every edit is checked and audited.
    pupilData_.reset();
    audit_ = std::make_unique<core::AuditTrail>(ctx_);
    pupilData_ = std::make_unique<core::PupilDataHandlers>(core::pupilDataHandlerParts(ctx_), ui_, audit_.get());
}

}  // namespace tarlo::shell
