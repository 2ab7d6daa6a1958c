/*
 * Runs one caller-supplied conversion over the four data areas and then the working-table
 * templates, folder by folder. Names of tables in use are gathered across the folders and shown
 * together at the end, while a table that cannot be read or written ends the run at once. The
 * result is true only when neither happened, so the caller can tell whether to go on.
 */
#include "core/maintenance/OlderTableConversion.h"

#include <filesystem>

#include "core/AppContext.h"
#include "core/modules/CatalogueSchema.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

bool ConvertOlderTables(AppContext &ctx, ui::UserInterface &ui, const ConvertTableFolder &convert,
                        const std::string &whyOne, const std::string &whyMany) {
    const std::string root = ctx.folders.DataDirectory + "/";
    struct Area {
        DataModuleId module;
        std::string folder;
    };
    std::vector<Area> areas;
    for (DataModuleId m : {DataModuleId::Settings, DataModuleId::Import, DataModuleId::PupilData, DataModuleId::Audit})
        areas.push_back({m, root + std::string(*dataFolder(m))});
    areas.push_back({DataModuleId::Temporary, root + std::string(kWorkingTableTemplateFolder)});
    std::vector<std::string> inUse;
    try {
        for (const Area &a : areas) {
            std::error_code ec;
            // A folder that is absent, or whose state cannot be read, is passed over without an
            // exception and does not make the result false.
            if (!std::filesystem::is_directory(a.folder, ec)) continue;
            const std::vector<std::string> open = convert(a.folder, a.module, ctx.tablePassword());
            inUse.insert(inUse.end(), open.begin(), open.end());
        }
    } catch (const OlderTableFailure &e) {
        // Names gathered in inUse so far are not shown here; folders converted earlier stay
        // converted.
        ui.inform(ui::MessageKind::Error,
                  "TARLO cannot convert the table " + e.file + " so that " + whyOne +
                      ": the table cannot be read or written.\r\rThe table has been left as it was. Please make a "
                      "note of this message and contact your support provider.");
        return false;
    }
    if (inUse.empty()) return true;
    std::string list;
    for (const std::string &name : inUse) list += "\r     " + name;
    ui.inform(ui::MessageKind::Error,
              "TARLO needs to convert these tables so that " + whyMany + ", but another user has them open:" + list +
                  "\r\rPlease ensure no other users are running TARLO, then start TARLO again.");
    return false;
}

}  // namespace tarlo::core
