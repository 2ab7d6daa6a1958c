/*
 * Refills single groups of lookup lists from the database tables and builds the fixed subject
 * trees. Each loader receives a small bundle of references by value, so what it writes lands in
 * the program's own lists. It empties its target first and can therefore be called again whenever
 * the data or settings change. Two loaders depend on earlier work: the group lists convert years
 * through NcYears, and the external-source flags are matched by position to AspectResultFields, so
 * both of those must be filled beforehand.
 */
#include "core/lookups/ListLoaders.h"

#include <algorithm>

#include "core/AppContext.h"
#include "core/base/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/TableAccess.h"

namespace tarlo::core {

namespace {

// Makes one branch with a single level of children; a deeper level comes from pushing another
// branch onto its children, as CreateComboTreeNodes does below "Other subjects".
SubjectTreeNode leafs(const char *text, std::initializer_list<const char *> children) {
    SubjectTreeNode node{text, {}};
    for (const char *c : children) node.children.push_back({c, {}});
    return node;
}

}  // namespace

SubjectTreeNode CreateComboTreeNodes(bool evidenceTree) {
    SubjectTreeNode root{evidenceTree ? "All aspects and subjects" : "Overall average", {}};
    SubjectTreeNode core{"Core subjects", {}};
    core.children.push_back(leafs("Language and Literacy", {"Reading", "Writing", "Speaking", "Listening"}));
    core.children.push_back(
        leafs("Mathematics", {"Number", "Using and applying", "Shape, space and measure", "Handling data"}));
    core.children.push_back(leafs("Science", {"Scientific enquiry", "Life processes and living things",
                                              "Materials and their properties", "Physical processes"}));
    root.children.push_back(std::move(core));
    root.children.push_back(
        leafs("Foundation subjects", {"Art and design", "Citizenship", "Design and technology", "Geography", "History",
                                      "Computing", "Modern foreign language", "Music", "Physical education"}));
    SubjectTreeNode other = leafs("Other subjects", {"PSHE", "Religious education"});
    other.children.push_back(
        leafs("Personal and Social Development",
              {"Interacting and working with others", "Independent and organisational skills", "Attention"}));
    root.children.push_back(std::move(other));
    return root;
}

ListLoaderParts listLoaderParts(AppContext &ctx) {
    return {ctx.dmPupilData, ctx.dmLookup, ctx.dmSettings, ctx.installation, ctx.settings, ctx.lookups, ctx.aspects};
}

void LoadSchoolGroupLists(ListLoaderParts parts, bool keyStages, bool ncYears, bool classes) {
    // One pass in record order, then the rows in the orders of the YEAR_GRP and CLASS tags
    // (their key texts, ties in record order): the same lists as walking the tags, without
    // reading every record of a large LA table once per list.
    struct Row {
        // Padded to two characters so that text order equals number order: " 3" sorts before "10",
        // whereas "3" would sort after it.
        std::string yearKey;  // STR(YEAR_GRP,2,0)
        std::string yearGroup;
        std::string classKey;  // CLASS as stored
    };
    std::vector<Row> rows;
    {
        TableComponent &table = parts.dmPupilData.taLookupLists;
        OpenedTable open(table);
        table.setFilter("SCHOOL_NUM=" + dbf::expr::quoteLiteral(parts.installation.SchoolNumber));
        // Record order is what lets the stable sorts below settle ties as an index would.
        table.setOrder("");
        table.setSequential(true);
        for (table.first(); !table.eof(); table.next()) {
            const dbf::Value year = table.field("YEAR_GRP");
            const std::string yearGroup =
                year.isBlank() ? std::string() : std::to_string(integerField(table, "YEAR_GRP"));
            // A row with a blank year is kept, with both year texts empty, because its class still
            // counts for the class list.
            rows.push_back({year.isBlank() ? std::string() : core::padLeft(yearGroup, 2), yearGroup,
                            table.field("CLASS").asText()});
        }
        // The table component is shared, so the read mode and the filter are put back for its next
        // user.
        table.setSequential(false);
        table.clearFilter();
    }

    // Converts each year group through NcYears in year order and drops a value equal to the one
    // before it. Years 1 and 2, if both convert to KS1, give one entry. Only neighbours are
    // compared, so a value that came back after a different one would be listed twice.
    auto byYearGroup = [&](StringList &list, std::string (*convert)(const NcYearTable &, std::string_view)) {
        list.clear();
        std::vector<const Row *> ordered;
        for (const Row &r : rows)
            if (!r.yearGroup.empty()) ordered.push_back(&r);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Row *a, const Row *b) { return a->yearKey < b->yearKey; });
        for (const Row *r : ordered) {
            const std::string value = convert(parts.lookups.NcYears, r->yearGroup);
            if (list.empty() || list.back() != value) list.push_back(value);
        }
    };
    if (keyStages) byYearGroup(parts.lookups.SchoolKeyStages, &YearGroupToKeyStage);
    if (ncYears) byYearGroup(parts.lookups.SchoolNcYears, &YearGroupToNcYear);
    if (classes) {
        parts.lookups.SchoolClasses.clear();
        std::vector<const Row *> ordered;
        for (const Row &r : rows) ordered.push_back(&r);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Row *a, const Row *b) { return a->classKey < b->classKey; });
        // Equal classes are neighbours after the sort, so comparing with the last entry is enough.
        // Records without a class yield one empty entry.
        for (const Row *r : ordered) {
            const std::string value = trimmed(r->classKey);
            if (parts.lookups.SchoolClasses.empty() || parts.lookups.SchoolClasses.back() != value)
                parts.lookups.SchoolClasses.push_back(value);
        }
    }
}

void LoadQualificationTypes(ListLoaderParts parts) {
    parts.lookups.QualificationTypes.clear();
    // The standard types come first, and a type present in both tables is listed twice.
    for (TableComponent *t : {&parts.dmLookup.taStdQualTypes, &parts.dmPupilData.taUserQualTypes}) {
        OpenedTable open(*t);
        forEachRow(*t, [&] { parts.lookups.QualificationTypes.push_back(fieldText(*t, "TYPE")); });
    }
}

void LoadExternalSourceAspectFlags(ListLoaderParts parts) {
    // Cleared before the source is examined, so changing to an unknown or empty source leaves no
    // flags of the previous one.
    parts.aspects.ExternalSourceAspectFlags.fill(false);
    const std::string &source = parts.settings.DefinitiveSourceName;
    const char *row = source == "PIVATS"       ? "PIVATS4"
                      : source == "B Squared"  ? "BSQUARED"
                      : source == "BAREonline" ? "BAREONLINE"
                                               : nullptr;
    if (!row) return;
    TableComponent &table = parts.dmSettings.taExternalData;
    OpenedTable open(table);
    table.setOrder("SOURCE");
    // Only sets flags and never clears them, so calls for several rows add up: an aspect marked in
    // either row ends up true. An absent row or column changes nothing.
    auto addFlags = [&](const char *name) {
        if (!table.seek(dbf::Value::text(name))) return;
        for (std::size_t i = 0;
             i < parts.aspects.ExternalSourceAspectFlags.size() && i < parts.aspects.AspectResultFields.size(); ++i)
            if (table.fieldIndex(parts.aspects.AspectResultFields[i]) >= 0 &&
                logicalField(table, parts.aspects.AspectResultFields[i]))
                parts.aspects.ExternalSourceAspectFlags[i] = true;
    };
    addFlags(row);
    if (source == "PIVATS") addFlags("PIVATS5");
    // The index order was needed for the seeks only; later users of the table get record order
    // again.
    table.setOrder("");
}

}  // namespace tarlo::core
