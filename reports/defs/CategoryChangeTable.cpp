/*
 * Walks the year table once and turns the pupils whose needs differ into rows, inside nested
 * groups opened and closed as their keys change. RecordReader fetches values of the current record
 * by name, needsDifferFromCensus decides who is listed, and the request's flags decide which group
 * levels exist. The levels declared before the walk and the groups built for a pupil must agree in
 * number and order. The table's position is shared state: reads and group headings depend on it
 * during the walk, and it is put back at the end.
 */
#include "reports/defs/CategoryChangeTable.h"

#include <map>

#include "core/base/Text.h"
#include "core/modules/TableComponent.h"
#include "reports/defs/BasicRepTexts.h"
#include "reports/defs/CategoryChange.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

// A field of the current record by name: its own, a lookup or a calculated one (FULLNAME, SEX);
// else the value of the expression.
class RecordReader {
public:
    // Keeps a reference, so the table must outlive the reader; values follow whatever record the
    // table stands on when asked.
    explicit RecordReader(core::TableComponent &t) : t_(t) {}
    dbf::Value value(const std::string &name) {
        if (t_.schema().indexOf(name) >= 0) return t_.field(name);
        for (const core::DerivedFieldDecl &d : t_.decl().derived) {
            if (d.name != name) continue;
            if (d.kind == core::DerivedKind::Lookup) return t_.lookupField(name);
            return dbf::Value::text(t_.calcField(name));
        }
        // An expression is compiled on first use and kept under its text, so a grouping expression
        // is not compiled again for later pupils.
        auto it = compiled_.find(name);
        if (it == compiled_.end()) it = compiled_.emplace(name, t_.compile(name)).first;
        return t_.evaluate(it->second);
    }
    // As printed: text without trailing blanks, whole numbers without places, logicals "True" or
    // "False"; a group's key likewise.
    std::string text(const std::string &name) { return core::trimmedRight(Cell::fromValue(value(name)).display()); }

private:
    core::TableComponent &t_;
    std::map<std::string, dbf::expr::Expression> compiled_;
};

// With code "K" the entry "K=SA" gives "SA", while "K1=SB" is passed over because "1" stands where
// "=" must. The match is case-sensitive; no list or no match gives an empty string.
std::string senAbbreviation(const std::vector<std::string> *list, const std::string &code) {
    if (!list) return {};
    for (const std::string &e : *list)
        if (e.size() > code.size() && e.compare(0, code.size(), code) == 0 && e[code.size()] == '=')
            return e.substr(code.size() + 1);
    return {};
}

Cell textCell(std::string s) { return s.empty() ? Cell() : Cell::text(std::move(s)); }

}  // namespace

// The sex counts as a page group for the phrase only when the report groups by sex and breaks
// pages per group.
std::string categoryChangeTitle(const CategoryChangeRequest &q, const std::string &sex) {
    return q.title + pupilsPhrase(!q.includesUnselected, q.groupBySex && q.pageBreakPerGroup, sex) + q.filterText;
}

// Rows keep the order of the table, and a group closes as soon as its key changes. The table must
// therefore be ordered by the grouping keys, or the same group is opened more than once.
ReportTable categoryChangeTable(const CategoryChangeRequest &q, core::TableComponent &year) {
    ReportTable t;
    t.title = categoryChangeTitle(q, "");
    // Widths in the shares the portrait page has always given them.
    t.columns = {Column::text("Name", 150),
                 Column::text("SEN Status", 40, false),
                 Column::text("PLASC Need 1", 45, false),
                 Column::text("PLASC Need 2", 45, false),
                 Column::text("PLASC Need 3", 45, false),
                 Column::text("TARLO Degree of Learning Difficulty", 80, false),
                 Column::text("TARLO Need 1", 50, false),
                 Column::text("TARLO Need 2", 50, false),
                 Column::text("NC Year", 40, false),
                 Column::text("Class", 60, false)};
    const bool grouped = !q.groupField.empty();
    // Pages of their own: by sex, and by the grouping field in page-break mode.
    const bool pages = q.groupBySex || (grouped && q.pageBreakPerGroup);
    const bool groupRows = grouped && !q.pageBreakPerGroup;
    // The levels are added in the order in which the row loop pushes its groups: page group,
    // header row, selection. Change both together.
    if (pages)
        t.levels.push_back(GroupLevel{.name = q.groupBySex ? "Sex" : "Group",
                                      .newPage = true,
                                      .restartPageNumbers = true,
                                      .footer = false});
    if (groupRows) t.levels.push_back(GroupLevel{.name = "Group", .footer = false});
    if (q.includesUnselected) t.levels.push_back(GroupLevel{.name = "Selected", .footer = false});
    // A closed or empty table still yields the title, columns and levels, just no rows.
    if (!year.isOpen() || year.isEmpty()) return t;

    RecordReader r(year);
    const std::uint32_t at = year.recno();
    // The keys of the open groups, outermost first; only groups with a listed pupil are opened.
    std::vector<std::string> open;
    for (year.first(); !year.eof(); year.next()) {
        const std::string sex = core::trimmed(r.text("SEX"));
        // A missing code list is treated as empty: its codes are then not recognised and the
        // derived need stays "NONE".
        const bool needsDiffer =
            needsDifferFromCensus({r.text("PLASCNEED1"), r.text("PLASCNEED2"), r.text("PLASCNEED3")},
                                  {r.text("LEARN_DIFF"), r.text("OTHERNEED1"), r.text("OTHERNEED2")},
                                  q.learningDifficultyCodes ? *q.learningDifficultyCodes : std::vector<std::string>{},
                                  q.otherNeedCodes ? *q.otherNeedCodes : std::vector<std::string>{});
        if (!needsDiffer) continue;
        // This pupil's groups: key, caption and (for the page groups) title.
        struct Group {
            std::string key, caption, title;
        };
        std::vector<Group> groups;
        const std::string groupKey = grouped ? r.text(q.groupField) : std::string();
        // The heading function takes no argument, so it has to be called while the table stands on
        // this pupil.
        const std::string heading = grouped && q.groupHeading ? q.groupHeading() : std::string();
        if (pages) {
            std::string caption;
            if (q.pageBreakPerGroup && grouped)
                caption = heading;
            else if (q.groupBySex)
                caption = core::trimmedRight(sexGroupName(sex));
            // The separator keeps sex and group value apart in the key, so "M" with "X1" cannot
            // equal "MX" with "1". An empty caption falls back to the sex's group name.
            groups.push_back({(q.groupBySex ? sex : std::string()) + '\x1f' + groupKey,
                              caption.empty() ? sexGroupName(sex) : caption, categoryChangeTitle(q, sex)});
        }
        if (groupRows) groups.push_back({groupKey, heading, {}});
        if (q.includesUnselected) {
            const bool selected = r.value("SELECTED").asLogical();
            groups.push_back({selected ? "T" : "F",
                              selected ? "Pupils selected for TARLO assessment"
                                       : "Pupils not selected for TARLO assessment",
                              {}});
        }
        // Close the groups from the first that changed, open the new ones.
        std::size_t same = 0;
        while (same < open.size() && same < groups.size() && open[same] == groups[same].key) ++same;
        // With open keys A, 3, T and new keys A, 4, T, same is 1: the two inner groups are closed
        // and reopened although T itself did not change.
        while (open.size() > same) {
            t.endGroup();
            open.pop_back();
        }
        for (std::size_t i = same; i < groups.size(); ++i) {
            t.beginGroup(groups[i].key, groups[i].caption, groups[i].title);
            open.push_back(groups[i].key);
        }
        // Stays blank without a conversion table or when the pupil has no year group.
        std::string ncYear;
        if (q.ncYears) {
            if (const std::string group = r.text("YEAR_GRP"); !group.empty())
                ncYear = core::YearGroupToNcYear(*q.ncYears, group);
        }
        t.addRow({textCell(r.text("FULLNAME")), textCell(senAbbreviation(q.senStatusAbbreviations, core::trimmed(r.text("SEN_STATUS")))),
                  textCell(r.text("PLASCNEED1")), textCell(r.text("PLASCNEED2")), textCell(r.text("PLASCNEED3")),
                  textCell(r.text("LEARN_DIFF")), textCell(r.text("OTHERNEED1")), textCell(r.text("OTHERNEED2")),
                  textCell(std::move(ncYear)), textCell(r.text("CLASS"))});
    }
    t.finish();
    // Returns the table to the record it stood on at entry, unless that record number was 0.
    if (at != 0) year.goTo(at);
    return t;
}

}  // namespace tarlo::reports
