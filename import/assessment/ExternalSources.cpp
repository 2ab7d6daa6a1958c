/*
 * Decides which assessment aspects are taken from an outside tool and whether that tool becomes
 * the definitive source of results, storing both choices in two settings tables. The choose
 * functions open the tables exclusively, hand a dialog object and an open table to a callback, and
 * close the tables again when the callback returns. The dialog objects hold no widgets: they read
 * the lookup lists and settings rows, build texts or check states, and write back through an edit
 * and post. After a post the reload callbacks run, so the lists in memory match what was stored.
 * Source labels such as "PIVATS 4" and row keys such as "PIVATS4" are separate spellings, and
 * externalDataRow leads from the first to the second.
 */
#include "import/assessment/ExternalSources.h"

#include <algorithm>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmSettings.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::assessment {

using ui::MessageKind;

namespace {

// The display name is found by position: a field's index in aspectFields is also its index in
// AspectNames, so both lists must keep the same order. A field that is not listed, or whose index
// lies past the end of the names, is shown as its raw field name.
std::string aspectName(const ExternalSourceParts &parts, const std::string &field) {
    const auto &fields = parts.aspectFields;
    const auto it = std::find(fields.begin(), fields.end(), field);
    const auto i = static_cast<std::size_t>(it - fields.begin());
    return it != fields.end() && i < parts.lookups.AspectNames.size() ? parts.lookups.AspectNames[i] : field;
}

// The key is looked up in the active order, so SOURCE has to be set before the seek; it is set
// again only when another order is active. The result tells whether the row was found, and a
// successful seek leaves the table on it.
bool seekRow(core::TableComponent &t, std::string_view row) {
    if (t.order() != "SOURCE") t.setOrder("SOURCE");
    return t.seek(dbf::Value::text(std::string(row)));
}

// Closes an exclusively opened settings table and returns it to shared use, on every way out.
struct ExclusiveTable {
    explicit ExclusiveTable(core::TableComponent &t) : table(t) {}
    ~ExclusiveTable() {
        // A destructor that lets an exception out ends the program, so an error from close() is
        // swallowed here and the table is still switched back to shared.
        try {
            table.close();
        } catch (...) {
        }
        table.setExclusive(false);
    }
    // The table may already be open in shared mode, so it is closed before the mode changes and
    // then opened anew. A DbfError becomes false, which the callers turn into a message; other
    // exceptions pass through. After a failure the destructor still closes the table and resets
    // the mode.
    bool open() {
        try {
            table.close();
            table.setExclusive(true);
            table.open();
            return true;
        } catch (const dbf::DbfError &) {
            return false;
        }
    }
    core::TableComponent &table;
};

constexpr const char *kSiteRefused =
    "Cannot open SiteSettings table in exclusive mode - process aborted. Please ensure no other users are running "
    "TARLO";
constexpr const char *kExternalRefused =
    "Cannot open ExternalData table in exclusive mode - process aborted. Please ensure no other users are running "
    "TARLO";

}  // namespace

// The match is exact, including case and spaces: "B Squared" gives "BSQUARED", while "b squared"
// gives an empty string.
std::string externalDataRow(std::string_view source) {
    if (source == "PIVATS 4") return "PIVATS4";
    if (source == "PIVATS 5") return "PIVATS5";
    if (source == "B Squared") return "BSQUARED";
    if (source == "BAREonline") return "BAREONLINE";
    return {};
}

// The pointer refers to a list inside lookups, so it must not outlive them. Callers have to check
// for null, which is the answer to a label that is not one of the four.
const std::vector<std::string> *linkedAspectsOf(const core::LookupLists &lookups, std::string_view source) {
    if (source == "PIVATS 4") return &lookups.Pivats4SourceFields;
    if (source == "PIVATS 5") return &lookups.Pivats5SourceFields;
    if (source == "B Squared") return &lookups.BSquaredSourceFields;
    if (source == "BAREonline") return &lookups.BareOnlineSourceFields;
    return nullptr;
}

const std::vector<std::string> *supportedAspectsOf(const core::LookupLists &lookups, std::string_view source) {
    if (source == "PIVATS 4") return &lookups.Pivats4ImportFields;
    if (source == "PIVATS 5") return &lookups.Pivats5ImportFields;
    if (source == "B Squared") return &lookups.BSquaredImportFields;
    if (source == "BAREonline") return &lookups.BareOnlineImportFields;
    return nullptr;
}

// ---- TfmExternalDataFieldsDialog -------------------------------------------------------------

ExternalDataFieldsDialog::ExternalDataFieldsDialog(ExternalSourceParts parts, std::string source)
    : parts_(std::move(parts)), source_(std::move(source)) {
    // The parts are held by value, but their lookups member is a reference, so the dialog sees the
    // program's own lists and a later refresh() picks up reloaded ones.
    refresh();
}

void ExternalDataFieldsDialog::refresh() {
    imported_.clear();
    notImported_.clear();
    const std::vector<std::string> *supported = supportedAspectsOf(parts_.lookups, source_);
    const std::vector<std::string> *linked = linkedAspectsOf(parts_.lookups, source_);
    // Each supported field goes to exactly one of the two lists, in the order of the supported
    // list. With READING and WRITING supported and READING linked, READING is imported and WRITING
    // is not. A linked field that is not supported appears in neither. For an unknown source both
    // lists stay empty, and so does the summary.
    if (supported && linked)
        for (const std::string &field : *supported)
            (std::find(linked->begin(), linked->end(), field) != linked->end() ? imported_ : notImported_)
                .push_back(aspectName(parts_, field));
    summary_.clear();
    if (!imported_.empty()) {
        summary_ += "Results will be imported from " + source_ + " for the following subjects:";
        for (const std::string &n : imported_) summary_ += "\r\t" + n;
    }
    if (!notImported_.empty()) {
        // When an imported section stands above, this "\r" and the one that starts the next text
        // make a blank line between the two sections.
        if (!summary_.empty()) summary_ += "\r";
        summary_ += "\rResults will NOT be imported from " + source_ + " for the following subjects:";
        for (const std::string &n : notImported_) summary_ += "\r\t" + n;
        // Without an imported section the text would begin with the "\r" that starts the second
        // heading, so that one character is removed.
        if (imported_.empty()) summary_.erase(0, 1);
    }
}

// Tests the names gathered by the last refresh(), so a change of subjects counts only after
// refresh() has run again.
bool ExternalDataFieldsDialog::btNextClick(ui::UserInterface &ui) const {
    if (!imported_.empty()) return true;
    ui.inform(MessageKind::Error, "The import from " + source_ +
                                      " cannot proceed because no fields are currently selected for import from " +
                                      source_ + "." + "\r\r" + "Please either select one or more fields to import from " +
                                      source_ + ", or click Cancel to abort this import.");
    return false;
}

// ---- TfmExternalDataSourceDialog -------------------------------------------------------------

std::string ExternalDataSourceDialog::note() const {
    return "Select this option to make " + source_ + " your definitive source of results for the subjects to be "
           "imported from " + source_ + "; results for these subjects will be read-only in TARLO.  Note: manual "
           "editing of imported results can be enabled at any time via the menu option 'Options | TARLO "
           "configuration options'.  For more details, please press F1 and refer to the section 'Modes of "
           "operation'.";
}

// Does nothing unless the definitive option is chosen. The name in memory and the aspect flags are
// updated after the post, so an exception while storing leaves both as they were.
void ExternalDataSourceDialog::btNextClick(const ExternalSourceParts &parts, core::TableComponent &site) const {
    if (!definitive) return;
    // edit() works on the current row, so a cursor standing past the end is first moved to the
    // first row. An empty table throws before anything is edited.
    if (site.isEmpty() || (site.eof() && !site.first())) throw dbf::DbfError(dbf::ErrorCode::State, "SiteSettings has no row");
    site.edit();
    core::EditGuard unfinished(site);
    // Every flag is written, not just the chosen one, so that a source chosen earlier is cleared.
    // For "B Squared" the row ends with BSQUARED true and MANUAL, PIVATS and BAREONLINE false.
    site.setField("MANUAL", dbf::Value::logical(false));
    site.setField("BSQUARED", dbf::Value::logical(source_ == "B Squared"));
    site.setField("PIVATS", dbf::Value::logical(source_ == "PIVATS"));
    site.setField("BAREONLINE", dbf::Value::logical(source_ == "BAREonline"));
    site.post();
    parts.definitiveSource = source_;
    if (parts.reloadAspectFlags) parts.reloadAspectFlags();
}

// ---- Aspect dialogs --------------------------------------------------------------------------

std::vector<std::pair<std::string, bool>> storedLinkedAspects(core::TableComponent &t, std::string_view row,
                                                              const std::vector<std::string> &fields) {
    std::vector<std::pair<std::string, bool>> out;
    // One seek serves all the fields. The result has one entry per requested field, in the same
    // order, and a missing row or column reads as false; the PIVATS dialog relies on this to match
    // values to boxes by index.
    const bool found = seekRow(t, row);
    for (const std::string &f : fields)
        out.emplace_back(f, found && t.fieldIndex(f) >= 0 && t.field(f).asLogical());
    return out;
}

// A missing row throws before the edit starts, whereas a box whose column the table lacks is
// skipped. The row must therefore exist already, as none is added here.
void saveLinkedAspects(const ExternalSourceParts &parts, core::TableComponent &t, std::string_view row,
                       const std::vector<std::pair<std::string, bool>> &boxes) {
    if (!seekRow(t, row))
        throw dbf::DbfError(dbf::ErrorCode::State, "ExternalData has no row " + std::string(row));
    t.edit();
    {
        // The inner block ends the guard's life right after the post, before the reload callback
        // and the second seek use the table.
        core::EditGuard unfinished(t);
        for (const auto &[field, checked] : boxes)
            if (t.fieldIndex(field) >= 0) t.setField(field, dbf::Value::logical(checked));
        t.post();
    }
    if (parts.reloadLinkedLists) parts.reloadLinkedLists();
    // The reload callback may read this same table and move its cursor, so the source's row is
    // sought again for the caller.
    seekRow(t, row);
}

// The order matters: the first seven entries must name the same fields, in the same order, as
// pivats5Fields(), because the PIVATS dialog pairs the two sets by index. New boxes without a twin
// belong after SHAPE.
std::vector<AspectBox> pivats4Boxes() {
    return {{"Reading", "READING", "Language and Literacy"},
            {"Writing", "WRITING", "Language and Literacy"},
            {"Speaking", "SPEAKING", "Language and Literacy"},
            {"Listening", "LISTENING", "Language and Literacy"},
            {"Number", "NUMBER", "Mathematics"},
            {"Using and applying", "USING", "Mathematics"},
            {"Shape, space and measure", "SHAPE", "Mathematics"},
            {"Scientific enquiry", "SCIENQRY", "Science"},
            {"Life processes and living things", "LIFEPROC", "Science"},
            {"Materials", "MATERIALS", "Science"},
            {"Physical processes", "PHYSPROC", "Science"},
            {"Computing", "ICT", "Foundation subjects"},
            {"Interacting and working with others", "INTERACT", "Personal and Social Development"},
            {"Independent and organisational skills", "INDEPEND", "Personal and Social Development"},
            {"Attention", "ATTENTION", "Personal and Social Development"}};
}

// Entry i is the twin of box i in pivats4Boxes(); for example index 4 is NUMBER in both. A change
// here needs the same change there.
std::vector<std::string> pivats5Fields() { return {"READING", "WRITING", "SPEAKING", "LISTENING", "NUMBER", "USING", "SHAPE"}; }

namespace {

// The twelve language, mathematics and science boxes that the B Squared and BAREonline dialogs
// have in common. The PIVATS list is kept apart because it has no DATA box and words some captions
// differently.
std::vector<AspectBox> sharedBoxes() {
    return {{"Reading", "READING", "Language and Literacy"},
            {"Writing", "WRITING", "Language and Literacy"},
            {"Speaking", "SPEAKING", "Language and Literacy"},
            {"Listening", "LISTENING", "Language and Literacy"},
            {"Number", "NUMBER", "Mathematics"},
            {"Using and applying mathematics", "USING", "Mathematics"},
            {"Shape, space and measure", "SHAPE", "Mathematics"},
            {"Handling data", "DATA", "Mathematics"},
            {"Scientific enquiry", "SCIENQRY", "Science"},
            {"Life processes and living things", "LIFEPROC", "Science"},
            {"Materials and their properties", "MATERIALS", "Science"},
            {"Physical processes", "PHYSPROC", "Science"}};
}

}  // namespace

// The shared boxes come first and ten more follow, 22 in all. Unlike the BAREonline list this one
// has CITIZEN and no MFL.
std::vector<AspectBox> bSquaredBoxes() {
    std::vector<AspectBox> b = sharedBoxes();
    for (AspectBox x : std::vector<AspectBox>{{"Art and design", "ART", "Foundation subjects"},
                                              {"Citizenship", "CITIZEN", "Foundation subjects"},
                                              {"Design and technology", "DESIGN", "Foundation subjects"},
                                              {"Geography", "GEOGRAPHY", "Foundation subjects"},
                                              {"History", "HISTORY", "Foundation subjects"},
                                              {"Computing", "ICT", "Foundation subjects"},
                                              {"Music", "MUSIC", "Foundation subjects"},
                                              {"Physical education", "PE", "Foundation subjects"},
                                              {"Personal, Social and Health Education", "PSHE", "Other subjects"},
                                              {"Religious education", "RE", "Other subjects"}})
        b.push_back(x);
    return b;
}

// Also 22 boxes, with MFL in place of CITIZEN and another caption for PSHE, which is why the tail
// is not shared with the B Squared list.
std::vector<AspectBox> bareOnlineBoxes() {
    std::vector<AspectBox> b = sharedBoxes();
    for (AspectBox x : std::vector<AspectBox>{{"Art and design", "ART", "Foundation subjects"},
                                              {"Design and technology", "DESIGN", "Foundation subjects"},
                                              {"Geography", "GEOGRAPHY", "Foundation subjects"},
                                              {"History", "HISTORY", "Foundation subjects"},
                                              {"Computing", "ICT", "Foundation subjects"},
                                              {"Modern Foreign Languages", "MFL", "Foundation subjects"},
                                              {"Music", "MUSIC", "Foundation subjects"},
                                              {"Physical education", "PE", "Foundation subjects"},
                                              {"Personal and Social Education", "PSHE", "Other subjects"},
                                              {"Religious education", "RE", "Other subjects"}})
        b.push_back(x);
    return b;
}

PivatsAspectsDialog::PivatsAspectsDialog(ExternalSourceParts parts, core::TableComponent &externalData)
    : parts_(std::move(parts)), table_(externalData) {
    // storedLinkedAspects gives one value per field asked for, so pivats4 starts with 15 entries
    // and pivats5 with 7, even when a row is missing. Stored values are taken as they are, so a
    // pair checked in both rows shows up checked twice until a click or save() deals with it.
    std::vector<std::string> fields4;
    for (const AspectBox &b : pivats4Boxes()) fields4.push_back(b.field);
    for (const auto &[f, v] : storedLinkedAspects(table_, "PIVATS4", fields4)) pivats4.push_back(v);
    for (const auto &[f, v] : storedLinkedAspects(table_, "PIVATS5", pivats5Fields())) pivats5.push_back(v);
}

// Checking box 3 (LISTENING) here clears entry 3 of pivats5. Boxes from index 7 on have no twin,
// and unchecking leaves the twin alone, so both may be off. An index out of range is ignored.
void PivatsAspectsDialog::setPivats4(std::size_t i, bool checked) {
    if (i >= pivats4.size()) return;
    pivats4[i] = checked;
    if (checked && i < pivats5.size()) pivats5[i] = false;
}

// The mirror of setPivats4: each writes the other vector directly instead of calling the other
// setter, so a click ends after one step.
void PivatsAspectsDialog::setPivats5(std::size_t i, bool checked) {
    if (i >= pivats5.size()) return;
    pivats5[i] = checked;
    if (checked && i < pivats4.size()) pivats4[i] = false;
}

// The pairs are checked again because both vectors are public and are also filled from the stored
// rows, so the setters alone do not rule out a double selection. The check runs before either row
// is written, so a refusal stores nothing. focus may be null; otherwise it receives the index of
// the first clashing pair.
bool PivatsAspectsDialog::save(ui::UserInterface &ui, std::size_t *focus) {
    const std::vector<AspectBox> boxes = pivats4Boxes();
    for (std::size_t i = 0; i < pivats5.size() && i < pivats4.size(); ++i)
        if (pivats4[i] && pivats5[i]) {
            ui.inform(MessageKind::Error,
                      "It is not possible to select to import the same subject from both PIVATS 4 and PIVATS 5 - "
                      "please uncheck one of the selections for " +
                          aspectName(parts_, boxes[i].field));
            if (focus) *focus = i;
            return false;
        }
    std::vector<std::pair<std::string, bool>> four, five;
    // The vectors are indexed without a bounds check here, so pivats4 must still have an entry for
    // each box and pivats5 one for each of its fields.
    for (std::size_t i = 0; i < boxes.size(); ++i) four.emplace_back(boxes[i].field, pivats4[i]);
    const std::vector<std::string> fields5 = pivats5Fields();
    for (std::size_t i = 0; i < fields5.size(); ++i) five.emplace_back(fields5[i], pivats5[i]);
    // Each call posts its own row and runs the reload callback, so the lists are rebuilt after
    // PIVATS4 and once more after PIVATS5.
    saveLinkedAspects(parts_, table_, "PIVATS4", four);
    saveLinkedAspects(parts_, table_, "PIVATS5", five);
    return true;
}

// ---- The import actions' choices -------------------------------------------------------------

bool chooseSource(const ExternalSourceParts &parts, ui::UserInterface &ui, const std::string &offered,
                  const std::function<bool(ExternalDataSourceDialog &, core::TableComponent &)> &show) {
    // Being a local object, this returns SiteSettings to shared use on each return below,
    // including the one where ExternalData cannot be opened.
    ExclusiveTable site(parts.settings.taSiteSettings);
    if (!site.open()) {
        ui.inform(MessageKind::Error, kSiteRefused);
        return false;
    }
    // The dialog's Next edits the current row of this table, so the cursor is put on the first one
    // beforehand.
    site.table.first();
    ExclusiveTable external(parts.settings.taExternalData);
    if (!external.open()) {
        ui.inform(MessageKind::Error, kExternalRefused);
        return false;
    }
    external.table.setOrder("SOURCE");
    ExternalDataSourceDialog dialog(offered);
    // The callback receives SiteSettings alone, while ExternalData stays open exclusively until it
    // returns. An empty callback counts as a cancel. On return ExternalData is released first,
    // then SiteSettings.
    return show && show(dialog, site.table);
}

bool chooseSubjects(const ExternalSourceParts &parts, ui::UserInterface &ui, const std::string &source,
                    const std::function<bool(ExternalDataFieldsDialog &, core::TableComponent &)> &show) {
    ExclusiveTable external(parts.settings.taExternalData);
    if (!external.open()) {
        ui.inform(MessageKind::Error, kExternalRefused);
        return false;
    }
    // The label is turned into its row key before the seek. The outcome is not tested here; saving
    // the aspects does its own seek and throws if the row is missing.
    seekRow(external.table, externalDataRow(source));
    ExternalDataFieldsDialog dialog(parts, source);
    // The dialog lives only for this call, so the callback must copy whatever it wants to keep
    // from it.
    return show && show(dialog, external.table);
}

bool oneOffImportConfirmed(const std::string &source, const std::string &what, int helpContext,
                           ui::UserInterface &ui) {
    // An empty name means that no tool is the definitive source, so the import goes ahead without
    // a question. Otherwise any answer but Yes stops it.
    if (source.empty()) return true;
    return ui.ask(ui::MessageKind::Confirmation,
                  "TARLO is currently configured for " + source +
                      " to be the definitive source of results for subjects selected for import from " + source +
                      ".\r\rAre you sure you want to carry out a one-off import of data " + what,
                  ui::Button::Yes | ui::Button::No, ui::Button::None, helpContext) == ui::Button::Yes;
}

}  // namespace tarlo::imports::assessment
