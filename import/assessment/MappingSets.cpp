#include "import/assessment/MappingSets.h"

#include <algorithm>

#include "core/base/CursorReading.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"

namespace tarlo::imports::assessment {

const char *setTypeOf(SetSource source) { return source == SetSource::Am7 ? "AM7" : "XLS"; }

std::vector<MappingSet> listMappingSets(core::TableComponent &headers, SetSource source) {
    std::vector<MappingSet> out;
    core::OpenedTable t(headers);
    t->clearFilter();
    t->setOrder("");
    const std::string type = setTypeOf(source);
    core::forEachRow(*t, [&] {
        MappingSet s;
        s.type = core::trimmedText(*t, "TYPE");
        if (!s.type.empty() && s.type != type) return;
        s.id = core::integerField(*t, "TXFRMID");
        s.name = core::rightTrimmedText(*t, "NAME");
        s.description = core::rightTrimmedText(*t, "DESCRIPT");
        out.push_back(std::move(s));
    });
    std::stable_sort(out.begin(), out.end(), [](const MappingSet &a, const MappingSet &b) { return a.name < b.name; });
    return out;
}

std::optional<MappingSet> findMappingSet(core::TableComponent &headers, SetSource source, const std::string &name) {
    std::string wanted = name;
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    for (MappingSet &s : listMappingSets(headers, source))
        if (s.name == wanted) return std::move(s);
    return std::nullopt;
}

namespace {

template <class Visit>
void forEachRowOfSet(core::TableComponent &rows, int id, Visit visit) {
    core::OpenedTable t(rows);
    t->clearFilter();
    t->setOrder("");
    core::forEachRow(*t, [&] {
        if (core::integerField(*t, "TXFRMID") == id) visit(*t);
    });
}

}  // namespace

SetRows readFieldSetRows(core::TableComponent &rows, int id) {
    SetRows out;
    forEachRowOfSet(rows, id, [&](core::TableComponent &t) {
        out.emplace_back(core::trimmedText(t, "TARLO_VAL"), core::rightTrimmedText(t, "IMPORT_VAL"));
    });
    return out;
}

std::vector<std::string> readScoredFields(core::TableComponent &rows, int id) {
    std::vector<std::string> out;
    forEachRowOfSet(rows, id, [&](core::TableComponent &t) {
        if (core::logicalField(t, "IS_SCORED")) out.push_back(core::trimmedText(t, "TARLO_VAL"));
    });
    return out;
}

SetRows readValueSetRows(core::TableComponent &rows, int id) {
    SetRows out;
    forEachRowOfSet(rows, id, [&](core::TableComponent &t) {
        out.emplace_back(core::trimmedText(t, "TARLO_VAL"), core::rightTrimmedText(t, "IMPORT_VAL"));
    });
    return out;
}

}  // namespace tarlo::imports::assessment
