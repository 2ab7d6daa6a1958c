#pragma once
// The settings of the outside assessment tools (PIVATS 4 and 5, B Squared, BAREonline), without
// Qt: which aspects each supplies ("linked", ExternalData.dbf, one row per source), whether a tool
// is the definitive source of results (SiteSettings.dbf), the subjects summary shown before an
// import (TfmExternalDataFieldsDialog), the offer to make a tool definitive
// (TfmExternalDataSourceDialog), and the aspect dialogs' Save (TfmPivatsDialog,
// TfmBSquaredDialog, TfmBareOnlineDialog). The import actions' source and subject choices open the
// tables exclusively around the dialogs.
//
// The linked lists are the lookup lists Pivats4SourceFields ... BareOnlineSourceFields; the aspects a
// tool can supply at all are Pivats4ImportFields ... BareOnlineImportFields (PAspects.dbf).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::core {
class TableComponent;
class TdmSettings;
struct LookupLists;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::assessment {

// What the dialogs use of the program's data: put together from the context once, by the action
// that shows them (AssessmentContext.h).
struct ExternalSourceParts {
    core::TdmSettings &settings;                   // SiteSettings.dbf and ExternalData.dbf
    const core::LookupLists &lookups;              // the linked and supported lists, the aspects' names
    const std::vector<std::string> &aspectFields;  // the result field of every aspect, in aspect order
    std::string &definitiveSource;                 // the site's DefinitiveSourceName
    // Read again from the tables after a save: the linked lists (with the read-only aspect flags),
    // and the read-only aspect flags alone.
    std::function<void()> reloadLinkedLists;
    std::function<void()> reloadAspectFlags;
};

// "PIVATS 4", "PIVATS 5", "B Squared" or "BAREonline" to its ExternalData row ("PIVATS4" ...);
// empty for anything else.
std::string externalDataRow(std::string_view source);
// The linked and supported lists of a source label; null for an unknown one.
const std::vector<std::string> *linkedAspectsOf(const core::LookupLists &lookups, std::string_view source);
const std::vector<std::string> *supportedAspectsOf(const core::LookupLists &lookups, std::string_view source);

// TfmExternalDataFieldsDialog's logic.
class ExternalDataFieldsDialog {
public:
    static constexpr const char *kCaption = "Select subjects for import...";

    ExternalDataFieldsDialog(ExternalSourceParts parts, std::string source);
    // Rebuilds the summary from the source's lists (after a Change subjects that saved).
    void refresh();
    std::string heading() const { return "Results will be imported from " + source_ + " as follows:"; }
    std::string changeCaption() const { return "Change subjects for which results will be imported from " + source_; }
    // Lines separated by "\r".
    const std::string &summary() const { return summary_; }
    const std::vector<std::string> &imported() const { return imported_; }
    const std::string &source() const { return source_; }
    // True when the dialog may close with OK; otherwise the refusal was shown.
    bool btNextClick(ui::UserInterface &ui) const;

private:
    ExternalSourceParts parts_;
    std::string source_;
    std::vector<std::string> imported_, notImported_;
    std::string summary_;
};

// TfmExternalDataSourceDialog's logic.
class ExternalDataSourceDialog {
public:
    static constexpr const char *kCaption = "Data import options...";

    explicit ExternalDataSourceDialog(std::string offered) : source_(std::move(offered)) {}
    std::string heading() const {
        return "TARLO is not currently configured for the import of results from " + source_;
    }
    std::string groupCaption() const { return "Options for the import of data from " + source_; }
    std::string oneOffCaption() const { return "Allow a one-off import of results from " + source_; }
    std::string definitiveCaption() const { return "Make " + source_ + " my definitive source of results"; }
    std::string note() const;
    const std::string &source() const { return source_; }

    bool definitive = false;  // the second radio button
    // Next: the definitive choice is stored in SiteSettings' row (the caller holds it open) and in
    // DefinitiveSourceName, and the read-only aspect flags follow.
    void btNextClick(const ExternalSourceParts &parts, core::TableComponent &siteSettings) const;

private:
    std::string source_;
};

// The aspect dialogs' Save over ExternalData.dbf (held open by the caller): the boxes given by
// field name are stored in the source's row; columns without a box keep their values; the
// linked lists are rebuilt. `source` is the ExternalData row ("PIVATS4", "BSQUARED", ...).
void saveLinkedAspects(const ExternalSourceParts &parts, core::TableComponent &externalData, std::string_view row,
                       const std::vector<std::pair<std::string, bool>> &boxes);
// The stored value of each field of the source's row.
std::vector<std::pair<std::string, bool>> storedLinkedAspects(core::TableComponent &externalData, std::string_view row,
                                                              const std::vector<std::string> &fields);

// A box of an aspect dialog: its caption and ExternalData column.
struct AspectBox {
    std::string caption;
    std::string field;
    std::string group;
};
// The PIVATS dialog: 15 PIVATS 4 boxes, and the 7 PIVATS 5 boxes of their first seven twins.
std::vector<AspectBox> pivats4Boxes();
std::vector<std::string> pivats5Fields();
// The B Squared or BAREonline boxes, grouped.
std::vector<AspectBox> bSquaredBoxes();
std::vector<AspectBox> bareOnlineBoxes();

// TfmPivatsDialog's logic: two columns of boxes, twins exclusive.
class PivatsAspectsDialog {
public:
    static constexpr const char *kCaption = "Select aspects to import from PIVATS";
    PivatsAspectsDialog(ExternalSourceParts parts, core::TableComponent &externalData);
    std::vector<bool> pivats4, pivats5;  // by pivats4Boxes() / pivats5Fields()
    // A click on a box: checking one of a twin pair unchecks the other.
    void setPivats4(std::size_t i, bool checked);
    void setPivats5(std::size_t i, bool checked);
    // False (after the refusal naming the aspect) when a twin pair is both checked; `focus` gets
    // the PIVATS 4 box to focus.
    bool save(ui::UserInterface &ui, std::size_t *focus = nullptr);

private:
    ExternalSourceParts parts_;
    core::TableComponent &table_;
};

// The one-off question of an import (CTF, Excel, AM7) while a tool is the definitive source of
// results: true when none is or the user answers Yes. `what` ends the question ("exported from
// your school MIS to Common Transfer File?").
bool oneOffImportConfirmed(const std::string &definitiveSource, const std::string &what, int helpContext,
                           ui::UserInterface &ui);

// The import actions' source choice: SiteSettings.dbf and ExternalData.dbf opened exclusively
// (their refusals shown), the dialog shown, both closed and shared again. False when the tables
// could not be opened or the dialog was cancelled.
bool chooseSource(const ExternalSourceParts &parts, ui::UserInterface &ui, const std::string &offered,
                  const std::function<bool(ExternalDataSourceDialog &, core::TableComponent &siteSettings)> &show);
// The subject choice: ExternalData.dbf exclusive, positioned on the source's row, the fields
// dialog shown, closed again. False when it could not be opened or was cancelled.
bool chooseSubjects(const ExternalSourceParts &parts, ui::UserInterface &ui, const std::string &source,
                    const std::function<bool(ExternalDataFieldsDialog &, core::TableComponent &externalData)> &show);

}  // namespace tarlo::imports::assessment
