/*
 * Sets up four file viewers as data and runs them all through one piece of logic. A load reads the
 * mapping file, then the chosen file, ties each grid to its record set and to the earlier grid
 * that is its master, applies the default sorts and then picks the current rows. From there a
 * change of row runs down from master to detail grids. The grids share one set of loaded records
 * and point straight into it, so views and current rows must be dropped before those records are.
 */
#include "import/viewers/XmlFileViewer.h"

#include "core/ui/UserInterface.h"

namespace tarlo::imports {

namespace {

// Leaves each title empty, so the grid shows the field's own name.
std::vector<ViewerColumn> columns(std::initializer_list<const char *> fields) {
    std::vector<ViewerColumn> out;
    for (const char *f : fields) out.push_back({f, {}});
    return out;
}

ViewerConfig makeCtfPupilViewer() {
    ViewerConfig c;
    c.action = "acCTFViewer";
    c.helpContext = 4910;
    c.caption = "CTF pupil data viewer";
    c.loadButton = "Select CTF export file for display";
    c.dialogTitle = "Select CTF data export file";
    c.mappingFile = "CtfPupilData.xtr";
    c.width = 1073;
    c.height = 700;
    // Pupils come first in this viewer, whereas the default of 1 suits the viewers that put a
    // school or file grid before them.
    c.focusGrid = 0;
    c.parseAdvice = "Please verify the integrity of this Common Transfer File before attempting to view pupil data again";
    // A master's grid must stand before the grids of its details, because load() looks for a
    // master only among earlier grids. After the default sort the values are, in order:
    // descending, title click, hand cursor, filter.
    c.grids = {
        {"taXmlPupilData", "Pupils",
         columns({"UPN", "Surname", "Forename", "DOB", "Gender", "FormerUPN", "NCyearActual", "Ethnicity", "Language",
                  "InCare"}),
         "Surname", false, true, false, {}},
        {"taXmlSenData", "SEN history", columns({"StartDate", "EndDate", "SENprovision"}), "StartDate", true},
        {"taXmlSenNeedsData", "Special Educational Needs",
         columns({"NeedStartDate", "NeedEndDate", "SENtypeRank", "SENtype"}), "SENtypeRank", false},
        {"taXmlSchoolHistory", "School history", columns({"LEA", "Estab", "EntryDate", "LeavingDate", "LastSchool"}),
         "EntryDate", true},
        {"taXmlFsmHistory", "FSM history", columns({"FSMstartDate", "FSMendDate"}), "FSMstartDate", true},
    };
    return c;
}

ViewerConfig makeCtfResultsViewer() {
    ViewerConfig c;
    c.action = "acCTFDataViewer";
    c.helpContext = 4920;
    c.caption = "CTF results viewer";
    c.loadButton = "Select CTF export file for display";
    c.dialogTitle = "Select CTF data export file";
    c.mappingFile = "CtfAssessmentData.xtr";
    c.fitWidthToResults = true;
    c.parseAdvice =
        "Please verify the integrity of this Common Transfer File before attempting to view assessment data again";
    const char *stages =
        "Stage assessments -  note: only Teacher Assessments are shown as only Teacher Assessments can be imported "
        "into TARLO";
    // The results grid has an empty box caption and so shares the box of the stages. Its filter on
    // Method "TA" is what makes the note in that box's caption true.
    c.grids = {
        {"taCTFSchool", "CTF  information",
         columns({"CTFversion", "DateTime", "DocumentQualifier", "DataQualifier", "SupplierID", "LEA", "Estab",
                  "SchoolName", "AcademicYear"}),
         "", false, false, true, {}},
        {"taCTFPupils", "Pupils", columns({"UPN", "Surname", "Forename", "DOB", "Gender"}), "Surname"},
        {"taCTFKeyStage", stages, columns({"Stage"}), "Stage"},
        {"taCTFResults", "",
         columns({"Year", "Component", "Locale", "Method", "Subject", "Result", "ResultDate", "ResultQualifier",
                  "ResultStatus"}),
         "Year", false, true, true, {{"Method", "TA"}}},
    };
    return c;
}

ViewerConfig makeBSquaredViewer() {
    ViewerConfig c;
    c.action = "acBSQViewer";
    c.helpContext = 4930;
    c.caption = "B Squared results viewer";
    c.loadButton = "Select B Squared export file for display";
    c.dialogTitle = "Select B Squared data export file";
    c.mappingFile = "BSquared.xtr";
    c.width = 785;
    c.parseSeparator = "'- process ";
    c.parseAdvice = "Please verify the integrity of this B Squared Achievement Export file before attempting to view "
                    "assessment data again";
    // The years grid is sorted by Date but refuses title clicks, so the user can only drop or
    // restore that sort with the reset button.
    c.grids = {
        {"taBSquaredSchool", "Schools",
         {{"Name", ""}, {"LeaNumber", ""}, {"DfesNumber", "DfE Number"}, {"CompletionPercentage", ""}}, "", false,
         false, true, {}},
        {"taBSquaredPupils", "Pupils", columns({"LastName", "FirstName", "Gender", "DOB", "UPN"}), "LastName"},
        {"taBSquaredYears", "Results", columns({"Date"}), "Date", false, false, true, {}},
        {"taBSquaredResults", "", columns({"Name", "Subject", "Value", "Book"}), "Name"},
    };
    return c;
}

ViewerConfig makeBareOnlineViewer() {
    ViewerConfig c;
    c.action = "acBareOnlineViewer";
    c.helpContext = 4940;
    c.caption = "BareOnline results viewer";
    c.loadButton = "Select BareOnline export file for display";
    c.dialogTitle = "Select BareOnline data export file";
    c.mappingFile = "BareOnline.xtr";
    c.parseAdvice =
        "Please verify the integrity of this BAREonline export file before attempting to view data again";
    // Field names must match the mapping file, or load() fails; the titles are only for display,
    // which is why "year" can be shown as "Year".
    c.grids = {
        {"taBareOnlineSchool", "Schools",
         columns({"SourceSchool_LEA", "SourceSchool_Estab", "DestSchool_LEA", "DestSchool_Estab"}), "", false, false,
         true, {}},
        {"taBareOnlinePupils", "Pupils", columns({"UPN", "Surname", "Forename", "Gender", "DOB"}), "Surname"},
        {"taBareOnlineYears", "Results", {{"year", "Year"}}, "year"},
        {"taBareOnlineResults", "",
         {{"subjectRoot", "Subject Root"}, {"subject", "Subject"}, {"curriculum", "Curriculum"}, {"Achievement", ""}},
         "subject"},
    };
    return c;
}

}  // namespace

// Built on the first call and kept until the program ends. That matters because a viewer holds its
// configuration by reference.
const ViewerConfig &ctfPupilViewer() {
    static const ViewerConfig c = makeCtfPupilViewer();
    return c;
}
const ViewerConfig &ctfResultsViewer() {
    static const ViewerConfig c = makeCtfResultsViewer();
    return c;
}
const ViewerConfig &bSquaredViewer() {
    static const ViewerConfig c = makeBSquaredViewer();
    return c;
}
const ViewerConfig &bareOnlineViewer() {
    static const ViewerConfig c = makeBareOnlineViewer();
    return c;
}
const std::vector<const ViewerConfig *> &allViewers() {
    static const std::vector<const ViewerConfig *> all = {&ctfPupilViewer(), &ctfResultsViewer(), &bSquaredViewer(),
                                                         &bareOnlineViewer()};
    return all;
}

// The fallback reads the member mappingFolder_, not the parameter, which has been moved from by
// then. It relies on mappingFolder_ being declared before iniFolder_. The grids are sized once
// here, so a grid's index is the same in config_.grids and grids_.
XmlFileViewer::XmlFileViewer(const ViewerConfig &config, ui::UserInterface &ui, std::string mappingFolder,
                             std::string iniFolder)
    : config_(config),
      ui_(ui),
      mappingFolder_(std::move(mappingFolder)),
      iniFolder_(iniFolder.empty() ? mappingFolder_ : std::move(iniFolder)),
      grids_(config.grids.size()) {}

const RecordSetView *XmlFileViewer::view(std::size_t grid) const {
    return grid < grids_.size() ? grids_[grid].view.get() : nullptr;
}

// Finds the current record by its address, not by a stored row number, so the same record stays
// current when a sort moves it. The search is linear in the number of rows.
std::optional<std::size_t> XmlFileViewer::currentRow(std::size_t grid) const {
    const Grid &g = grids_.at(grid);
    if (!g.view || !g.current) return std::nullopt;
    for (std::size_t i = 0; i < g.view->rowCount(); ++i)
        if (&g.view->row(i) == g.current) return i;
    return std::nullopt;
}

// A row past the end, or a call before a file is loaded, changes nothing; a grid index out of
// range throws.
void XmlFileViewer::setCurrentRow(std::size_t grid, std::size_t row) {
    Grid &g = grids_.at(grid);
    if (!g.view || row >= g.view->rowCount()) return;
    g.current = &g.view->row(row);
    follow(grid);
}

// Hands each direct detail grid the records under the new current row, selects its first row and
// goes on to that grid's own details. The recursion ends because a master always has a lower index
// than its detail.
void XmlFileViewer::follow(std::size_t grid) {
    for (std::size_t i = 0; i < grids_.size(); ++i) {
        Grid &d = grids_[i];
        if (d.masterGrid != static_cast<int>(grid) || !d.view) continue;
        const Grid &m = grids_[grid];
        // Without a current master row the detail gets no record list, and the recursion still
        // runs on, so deeper grids don't keep rows of the former master.
        d.view->setRecords(m.current ? &sets_->detailsOf(*m.current, d.set) : nullptr);
        d.current = d.view->rowCount() > 0 ? &d.view->row(0) : nullptr;
        follow(i);
    }
}

// The views and current rows point into sets_, so they go first.
void XmlFileViewer::close() {
    for (Grid &g : grids_) {
        g.view.reset();
        g.current = nullptr;
    }
    sets_.reset();
}

void XmlFileViewer::Button1Click(const CancelCheck &cancel) {
    fileLabel_ = kPleaseSelectAFile;
    removeSorts();
    close();
    ui::FileChoice choice;
    choice.title = config_.dialogTitle;
    choice.defaultExtension = "xml";
    choice.filter = "XML files|*.xml";
    choice.mustExist = true;
    const auto answer = ui_.chooseFile(choice);
    if (!answer) return;
    load(answer->path, cancel);
}

// Starts by closing the old file, so a failure at any later step can't leave its rows on show.
// After a failure the label keeps the path, but after a cancel it returns to the prompt.
bool XmlFileViewer::load(const std::string &path, const CancelCheck &cancel) {
    close();
    fileLabel_ = path;
    try {
        mapping_ = RecordMapping::load(mappingFolder_ + "/" + config_.mappingFile);
        sets_ = XmlRecordSets::read(path, readImportFileLimitMb(iniFolder_), mapping_, cancel);
        for (std::size_t i = 0; i < grids_.size(); ++i) {
            const ViewerGrid &spec = config_.grids[i];
            Grid &g = grids_[i];
            g.set = mapping_.setIndex(spec.set);
            // A mapping that doesn't fit the configuration is thrown as an error here, so it ends
            // in the same message as an unreadable file.
            if (g.set < 0) throw ImportError("The mapping file has no record set '" + spec.set + "'.");
            const RecordSetMapping &set = mapping_.sets()[static_cast<std::size_t>(g.set)];
            g.fields.clear();
            for (const auto &col : spec.columns) {
                const int f = set.fieldIndex(col.field);
                if (f < 0) throw ImportError("The mapping file's set '" + spec.set + "' has no field '" + col.field + "'.");
                g.fields.push_back(f);
            }
            // A top-level set has a negative master, which matches no earlier grid since those
            // hold indexes from 0 up; its grid stays at -1.
            g.masterGrid = -1;
            for (std::size_t m = 0; m < i; ++m)
                if (grids_[m].set == set.master) g.masterGrid = static_cast<int>(m);
            // Top-level sets get their records at once; nested ones wait for follow().
            g.view = std::make_unique<RecordSetView>(set, set.master < 0 ? &sets_->top(g.set) : nullptr);
            g.view->setFilter(spec.filter);
        }
    } catch (const ImportCancelled &) {
        close();
        fileLabel_ = kPleaseSelectAFile;
        return false;
    } catch (const std::exception &e) {
        close();
        // With the default separator, a.xml gives "Unable to parse file 'a.xml' - process
        // aborted.", then the error text and the advice as separate paragraphs.
        ui_.inform(ui::MessageKind::Error, "Unable to parse file '" + path + config_.parseSeparator + "aborted." +
                                               "\r\r" + e.what() + "\r\r" + config_.parseAdvice,
                   config_.helpContext);
        return false;
    }
    // Sorting comes before the choice of current rows, so that row 0 below is the first in sorted
    // order and not in file order.
    applyDefaultSorts();
    resetCaption_ = kRemoveIndexing;
    for (std::size_t i = 0; i < grids_.size(); ++i)
        if (grids_[i].masterGrid < 0) {
            grids_[i].current = grids_[i].view->rowCount() > 0 ? &grids_[i].view->row(0) : nullptr;
            follow(i);
        }
    return true;
}

// For Surname, an unsorted view gets "Surname__IdxA", the next call "Surname__IdxD" and a third
// "Surname__IdxA" again. A sort by another field counts as not ascending, so the new field starts
// ascending. Also returns false when the view refuses the index.
bool XmlFileViewer::SortCustomClientDataSet(RecordSetView &view, const std::string &field) {
    const int f = view.set().fieldIndex(field);
    if (f < 0) return false;
    const std::string name = view.set().fields[static_cast<std::size_t>(f)].name;
    const std::string next = view.indexName() == name + "__IdxA" ? name + "__IdxD" : name + "__IdxA";
    return view.setIndexName(next);
}

void XmlFileViewer::GridTitleButtonClick(std::size_t grid, std::size_t column) {
    Grid &g = grids_.at(grid);
    if (!g.view || !config_.grids[grid].titleClick || column >= g.fields.size()) return;
    if (!SortCustomClientDataSet(*g.view, config_.grids[grid].columns[column].field))
        ui_.inform(ui::MessageKind::Error, kCannotSort, config_.helpContext);
}

bool XmlFileViewer::titleRed(std::size_t grid, std::size_t column) const { return titleArrow(grid, column) != TitleArrow::None; }

// Compares field indexes, since the sort is known by field and a column's position may differ from
// its field's.
TitleArrow XmlFileViewer::titleArrow(std::size_t grid, std::size_t column) const {
    const Grid &g = grids_.at(grid);
    if (!g.view || column >= g.fields.size()) return TitleArrow::None;
    const auto sort = g.view->sortField();
    if (!sort || sort->first != g.fields[column]) return TitleArrow::None;
    return sort->second ? TitleArrow::Descending : TitleArrow::Ascending;
}

// The index is cleared first because the sort toggles: a grid already ascending by its default
// field would otherwise come out descending. Grids without a default sort are skipped.
void XmlFileViewer::applyDefaultSorts() {
    for (std::size_t i = 0; i < grids_.size(); ++i) {
        const ViewerGrid &spec = config_.grids[i];
        Grid &g = grids_[i];
        if (!g.view || spec.defaultSort.empty()) continue;
        // As the user would reach it: one click ascending, a second descending.
        g.view->clearIndex();
        SortCustomClientDataSet(*g.view, spec.defaultSort);
        if (spec.defaultDescending) SortCustomClientDataSet(*g.view, spec.defaultSort);
    }
}

void XmlFileViewer::removeSorts() {
    for (Grid &g : grids_)
        if (g.view) g.view->clearIndex();
}

// The caption doubles as the state that decides what the next press does. A title click leaves it
// alone, so after a removal the next press restores the defaults even if the user has sorted by
// hand since.
void XmlFileViewer::btnResetSortClick() {
    if (resetCaption_ == kRemoveIndexing) {
        removeSorts();
        resetCaption_ = kDefaultIndexing;
    } else {
        applyDefaultSorts();
        resetCaption_ = kRemoveIndexing;
    }
}

}  // namespace tarlo::imports
