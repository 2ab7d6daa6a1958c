/*
 * Holds the options dialog's state between the settings tables and the program's settings in
 * memory. FormCreate and then FormShow fill it from the open tables. Folder and year changes go
 * straight into a pending edit of the site record, while the boxes, the source and the tab order
 * stay in members until bbOKClick writes them. OK posts both tables first, then updates the
 * settings in memory and has the year tables and menus follow. runOptions supplies the tables
 * opened exclusively and puts them back afterwards.
 */
#include "settings/OptionsDialog.h"

#include <algorithm>
#include <filesystem>

#include "core/DataPaths.h"
#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/actions/ActionFrames.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TdmSettings.h"
#include "core/settings/SettingsTables.h"
#include "core/ui/UserInterface.h"

namespace tarlo::settings {

namespace Site = fields::SiteSettings;
namespace Local = fields::LocalSettings;
using ui::MessageKind;

namespace {

// Lower end of the years offered as the earliest historic year; an effective year below it would
// give an empty list.
constexpr int kEarliestHistoricYear = 2000;

// Pairs the site settings field that stores a folder with the title of the dialog that asks for
// it.
struct FolderDef {
    std::string_view field;
    std::string_view caption;
};

// Outbox leaves the switch and takes the final return, so every path gives a definition.
FolderDef folderDef(OptionsDialog::Folder f) {
    switch (f) {
    case OptionsDialog::Folder::LaExport:
        return {Site::LA_EXP_DIR.name,
                "Select default directory in which to create TARLO export files containing data for transfer to "
                "organisations outside your school"};
    case OptionsDialog::Folder::Inbox:
        return {Site::IMP_DIR.name,
                "Select default directory in which to look for import files when importing assessment data into "
                "TARLO from other systems"};
    case OptionsDialog::Folder::Outbox: break;
    }
    return {Site::EXP_DIR.name,
            "Select default directory in which to create assessment data export files for transfer to your school "
            "MIS."};
}

// This text is also what bbOKClick stores as DefinitiveSourceName and what the aspect choice
// receives, so a change here reaches beyond the caption. NoExternal gives an empty text.
std::string sourceName(OptionsDialog::Source s) {
    switch (s) {
    case OptionsDialog::Source::BSquared: return "B Squared";
    case OptionsDialog::Source::Pivats: return "PIVATS";
    case OptionsDialog::Source::BareOnline: return "BAREonline";
    case OptionsDialog::Source::NoExternal: break;
    }
    return "";
}

}  // namespace

// site_ and local_ are bound through parts_, not through the moved-from parameter, so parts_ must
// stay declared before them in the class.
OptionsDialog::OptionsDialog(OptionsParts parts, ui::UserInterface &ui, SettingsRefresh refresh)
    : parts_(std::move(parts)), ui_(ui), refresh_(std::move(refresh)), site_(parts_.dmSettings.taSiteSettings),
      local_(parts_.dmSettings.taLocalSettings) {}

// Needs the settings tables open. It sets what stays fixed while the dialog is shown, such as
// visible boxes, captions and layout, and takes the source and tab order from the records;
// FormShow adds the ticks.
void OptionsDialog::FormCreate() {
    externalPage_ = !parts_.installation.LaModule;
    site_.first();
    local_.first();

    earliestYears_.clear();
    // Newest first: an effective year of 2003 gives 2003, 2002, 2001, 2000.
    for (int year = parts_.years.EffectiveYear; year >= kEarliestHistoricYear; --year)
        earliestYears_.push_back(std::to_string(year));

    const core::SettingsGlobals &s = parts_.settings;
    boxes_[Targets1].visible = s.SystemTargets1;
    // An expected-levels box needs its targets box as well as the automatic targets switch, so it
    // is not shown alone. layoutTargetBoxes relies on this.
    boxes_[AutoTargets1].visible = s.SystemTargets1 && s.SystemAutoTargets;
    boxes_[Targets2].visible = s.SystemTargets2;
    boxes_[AutoTargets2].visible = s.SystemTargets2 && s.SystemAutoTargets;
    layoutTargetBoxes();
    boxes_[Targets1].caption = "Maintain and display targets for " + parts_.years.yearText();
    boxes_[Targets2].caption = "Maintain and display targets for " + parts_.years.yearText(1);
    boxes_[AutoTargets1].caption = "Enable generation of expected outcome levels for " + parts_.years.yearText();
    boxes_[AutoTargets2].caption = "Enable generation of expected outcome levels for " + parts_.years.yearText(1);

    // The first flag found set wins, in the order PIVATS, BSQUARED, BAREONLINE; with none set the
    // source is NoExternal. OK later writes the flags back with exactly one source chosen.
    selectSource(core::logicalField(site_, Site::PIVATS.name)       ? Source::Pivats
                 : core::logicalField(site_, Site::BSQUARED.name)   ? Source::BSquared
                 : core::logicalField(site_, Site::BAREONLINE.name) ? Source::BareOnline
                                                                    : Source::NoExternal);
    // A value other than "Horizontal", an empty one included, counts as vertical.
    tabOrder_ = core::trimmedText(local_, Local::DE_TABPREF.name) == "Horizontal" ? 1 : 0;
}

void OptionsDialog::layoutTargetBoxes() {
    // Starts from the full design, with tops at 20, 44, 68 and 92, so the moves below do not add
    // up over repeated calls.
    for (int b = 0; b < 4; ++b) boxes_[b].top = kFirstBoxTop + b * kBoxStep;
    // The next year's boxes close the gap the current year's hidden boxes leave.
    if (boxes_[Targets2].visible) {
        if (!boxes_[Targets1].visible) {
            // A hidden Targets1 means AutoTargets1 is hidden too, so two rows are free: 68 becomes
            // 20 and 92 becomes 44.
            boxes_[Targets2].top -= 2 * kBoxStep;
            boxes_[AutoTargets2].top -= 2 * kBoxStep;
        } else if (!boxes_[AutoTargets1].visible) {
            // AutoTargets1 is hidden here because automatic targets are off, which hides
            // AutoTargets2 as well; Targets2 alone has to move, from 68 to 44.
            boxes_[Targets2].top -= kBoxStep;
        }
    }
    const int hidden =
        static_cast<int>(std::count_if(boxes_.begin(), boxes_.end(), [](const Box &b) { return !b.visible; }));
    // Two hidden boxes take away 48 pixels: the group shrinks from 124 to 76 and the window from
    // 541 to 493. With all four hidden the window would come to 445, and the minimum holds it at
    // 469.
    hiddenHeight_ = hidden * kBoxStep;
    targetGroupHeight_ = kTargetGroupHeight - hiddenHeight_;
    clientHeight_ = std::max(kClientHeight - hiddenHeight_, kMinimumClientHeight);
}

// Sets the ticks directly instead of through setChecked, so it must also derive which
// expected-levels boxes are enabled.
void OptionsDialog::FormShow() {
    boxes_[Targets1].checked = core::logicalField(site_, Site::TARGETS1.name);
    boxes_[Targets2].checked = core::logicalField(site_, Site::TARGETS2.name);
    boxes_[AutoTargets1].checked = core::logicalField(site_, Site::AUTOTGT1.name);
    boxes_[AutoTargets2].checked = core::logicalField(site_, Site::AUTOTGT2.name);
    boxes_[AutoTargets1].enabled = boxes_[Targets1].checked;
    boxes_[AutoTargets2].enabled = boxes_[Targets2].checked;
}

std::string OptionsDialog::earliestYear() const { return core::trimmedText(site_, Site::LOWHISTYR.name); }

void OptionsDialog::setEarliestYear(const std::string &year) {
    // Choosing the year already in the record must not open an edit. The comparison sees a pending
    // change too, because earliestYear reads the same field.
    if (year == earliestYear()) return;
    editSite();
    site_.setField(Site::LOWHISTYR.name, dbf::Value::text(year));
}

// Unticking a targets box disables its expected-levels box but leaves that box's own tick as it
// was, and bbOKClick stores the tick in that state.
void OptionsDialog::setChecked(TargetBox b, bool checked) {
    boxes_[b].checked = checked;
    if (b == Targets1) boxes_[AutoTargets1].enabled = checked;
    if (b == Targets2) boxes_[AutoTargets2].enabled = checked;
}

// Reads the record itself, so a folder just browsed to shows before OK has posted it.
std::string OptionsDialog::folder(Folder f) const { return core::fieldText(site_, folderDef(f).field); }

std::string OptionsDialog::dataReturnsAddress() const {
    const std::string address = core::dataReturnsAddress(parts_.folders.IniDirectory);
    return address.empty() ? "(not set - please contact your support provider)" : address;
}

// The title, the starting folder and the target field all follow from `f`. A trailing slash is
// cut, so "/data/out/" is stored as "/data/out", but a lone "/" stays.
void OptionsDialog::browse(Folder f) {
    const FolderDef def = folderDef(f);
    ui::FolderChoice choice;
    choice.title = std::string(def.caption);
    choice.folder = folder(f);
    // With no folder stored, the choice starts in the program's own folder for that purpose; this
    // start is not written unless the user picks it.
    if (choice.folder.empty())
        choice.folder = f == Folder::LaExport ? parts_.folders.OutboxFolder
                        : f == Folder::Inbox  ? parts_.folders.InboxFolder
                                              : parts_.folders.SavedReportsFolder;
    choice.allowNewFolders = true;
    const std::string chosen = ui_.chooseFolder(choice);
    // An empty answer is a cancelled choice; returning here leaves the record without a new edit.
    if (chosen.empty()) return;
    // Kept as a plain absolute path, which every computer of the tree resolves alike.
    std::string path = std::filesystem::absolute(chosen).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The limit comes from the table's own field definition, so it follows the column. A path
    // exactly as long as the field fits. The test stands before editSite so that a refused path
    // leaves the record as it was.
    const std::size_t width =
        static_cast<std::size_t>(site_.fields().at(static_cast<std::size_t>(site_.fieldIndex(def.field))).width);
    if (path.size() > width) {
        ui_.inform(MessageKind::Warning, "The folder \"" + path + "\" cannot be stored: its name is longer than " +
                                             std::to_string(width) + " characters. Please choose another folder.");
        return;
    }
    editSite();
    site_.setField(def.field, dbf::Value::text(path));
}

// Changes the dialog's state alone; the source flags in the table wait for bbOKClick.
void OptionsDialog::selectSource(Source s) {
    source_ = s;
    aspectsEnabled_ = s != Source::NoExternal;
    aspectsCaption_ = "Select assessment aspects for which to import results";
    if (aspectsEnabled_) aspectsCaption_ += " from " + sourceName(s);
}

void OptionsDialog::btSelectAspectsClick() {
    // Without an external source the button is disabled: there is nothing to choose.
    if (source_ == Source::NoExternal) return;
    refresh_.selectAspects(sourceName(source_));
}

// Begins an edit only from browsing, so several folder and year changes gather in one pending
// edit, which a single post or cancel then ends.
void OptionsDialog::editSite() {
    if (site_.state() == dbf::CursorState::Browse) site_.edit();
}

// The order matters: both records are posted first, then the settings in memory are set from them
// and from the dialog, and last come the steps that read those settings.
bool OptionsDialog::bbOKClick() {
    {
        core::EditGuard guard(local_);
        local_.edit();
        local_.setField(Local::DE_TABPREF.name, dbf::Value::text(tabOrder_ == 1 ? "Horizontal" : "Vertical"));
        local_.post();
    }
    parts_.settings.DataEntryTabPreference = core::fieldText(local_, Local::DE_TABPREF.name);

    {
        core::EditGuard guard(site_);
        // Joins a pending folder or year edit if there is one, so those changes are posted
        // together with the flags below.
        editSite();
        site_.setField(Site::TARGETS1.name, dbf::Value::logical(boxes_[Targets1].checked));
        site_.setField(Site::TARGETS2.name, dbf::Value::logical(boxes_[Targets2].checked));
        site_.setField(Site::AUTOTGT1.name, dbf::Value::logical(boxes_[AutoTargets1].checked));
        site_.setField(Site::AUTOTGT2.name, dbf::Value::logical(boxes_[AutoTargets2].checked));
        site_.setField(Site::BSQUARED.name, dbf::Value::logical(source_ == Source::BSquared));
        site_.setField(Site::PIVATS.name, dbf::Value::logical(source_ == Source::Pivats));
        site_.setField(Site::BAREONLINE.name, dbf::Value::logical(source_ == Source::BareOnline));
        // The four source flags are compared with one value, so exactly one of them is written as
        // true.
        site_.setField(Site::MANUAL.name, dbf::Value::logical(source_ == Source::NoExternal));
        site_.post();
    }

    // Read back from the posted record, so memory holds what was stored.
    parts_.folders.ImportFolder = folder(Folder::Inbox);
    parts_.folders.ExportFolder = folder(Folder::Outbox);
    parts_.folders.LaExportFolder = core::laExportFolderOf(parts_.folders, folder(Folder::LaExport));
    parts_.settings.SiteTargets1 = boxes_[Targets1].checked;
    parts_.settings.SiteTargets2 = boxes_[Targets2].checked;
    parts_.settings.SiteAutoTargets1 = boxes_[AutoTargets1].checked;
    parts_.settings.SiteAutoTargets2 = boxes_[AutoTargets2].checked;
    // Works from the settings, so it must follow the site switches set just above.
    core::DeriveTargetSwitches(parts_.targets, parts_.settings);
    parts_.settings.DefinitiveSourceName = sourceName(source_);
    // Must be set before applyToYears, which binds the year tables to this history depth.
    parts_.settings.LowHistoryYear = earliestYear();
    // The source and the history depth may have changed.
    parts_.applyToYears(refresh_.yearView);
    if (refresh_.configureMainMenus) refresh_.configureMainMenus();
    return true;
}

// Drops pending folder and year changes; without an edit there is nothing to undo. Box, source and
// tab order changes never reached the table and vanish with the dialog.
void OptionsDialog::bbCancelClick() {
    if (site_.state() != dbf::CursorState::Browse) site_.cancel();
}

bool runOptions(OptionsParts parts, ui::UserInterface &ui, SettingsRefresh refresh, const RunOptionsDialog &run) {
    core::TdmSettings &dmSettings = parts.dmSettings;
    const std::array<core::TableComponent *, 4> tables = {&dmSettings.taSystemSettings, &dmSettings.taSiteSettings,
                                                          &dmSettings.taLocalSettings, &dmSettings.taExternalData};
    core::TableComponent &external = dmSettings.taExternalData;
    // Whatever happens, the tables end closed and open shared again next time.
    struct Restore {
        // Its destructor also runs when opening fails or an exception passes through. Each table
        // is closed before its exclusive flag is cleared, and the last entry, tables[3], is
        // ExternalData, whose index name gets its former value back.
        std::array<core::TableComponent *, 4> tables;
        std::string externalOrder;
        ~Restore() {
            for (core::TableComponent *t : tables) {
                t->close();
                t->setExclusive(false);
            }
            tables[3]->setIndexName(externalOrder);
        }
    } restore{tables, external.indexName()};
    const bool opened = actions::openExclusively(ui, kOptionsTablesInUseText, [&] {
        // All four tables are closed before the first is opened again, because the exclusive flag
        // and the index name are set for the opening that follows.
        for (core::TableComponent *t : tables) {
            t->close();
            t->setExclusive(true);
        }
        external.setIndexName(std::string(fields::ExternalData::SOURCE.name));
        for (core::TableComponent *t : tables) t->open();
    });
    if (!opened) return false;
    OptionsDialog dialog(std::move(parts), ui, std::move(refresh));
    dialog.FormCreate();
    dialog.FormShow();
    // An empty `run` counts as a cancel. The cancel comes before Restore closes the tables, so a
    // pending edit is dropped while its table is still open.
    const bool ok = run && run(dialog);
    if (!ok) dialog.bbCancelClick();
    return ok;
}

}  // namespace tarlo::settings
