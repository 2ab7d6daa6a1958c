/*
 * Reads the whole of CompResults.dbf into plain structs in one pass. Field positions are looked up
 * by name once, before the loop, and every record is then copied through them. The pass moves the
 * table's own cursor, so a caller's position in the table is lost.
 */
#include "analysis/CompResultsRows.h"

#include <cstdlib>

#include "core/base/Text.h"
#include "core/modules/TableComponent.h"

namespace tarlo::analysis {

std::vector<CompResultsRow> readCompResultsRows(core::TableComponent &t) {
    std::vector<CompResultsRow> out;
    auto at = [&t](const std::string &name) { return t.fieldIndex(name); };
    // A negative index stands for an absent column and gives 0 instead of a read, so a table
    // without that column still loads. The cast drops any fraction: 12.9 becomes 12.
    auto whole = [&t](int i) { return i >= 0 ? static_cast<int>(t.field(i).asNumber()) : 0; };
    auto real = [&t](int i) { return i >= 0 ? t.field(i).asNumber() : 0.0; };
    const int value = at("GROUP_VAL"), key = at("GROUP_KEY"), index = at("BAR_INDEX"), count = at("GROUP_CNT"),
              belowRes = at("BELOW_RES"), aboveRes = at("ABOVE_RES"), belowPct = at("BELOW_PCT"),
              meetsPct = at("MEETS_PCT"), abovePct = at("ABOVE_PCT"), belowResMk = at("BEL_R_MK_Y"),
              aboveResMk = at("ABV_R_MK_Y"), belowPctMk = at("BEL_P_MK_Y"), meetsPctMk = at("MTS_P_MK_Y"),
              abovePctMk = at("ABV_P_MK_Y"), progCount = at("PROG_CNT"), qtlCount = at("QTL_CNT");
    std::array<int, 5> prog{}, progMk{};
    std::array<int, 4> qtl{}, qtlMk{};
    for (int i = 0; i < 5; ++i) {
        // Builds the numbered column names, so i = 3 looks up PROG_3 for the count and PROG_MK_3
        // for its mark; the array position is the band number.
        prog[static_cast<std::size_t>(i)] = at("PROG_" + std::to_string(i));
        progMk[static_cast<std::size_t>(i)] = at("PROG_MK_" + std::to_string(i));
    }
    for (int i = 0; i < 4; ++i) {
        qtl[static_cast<std::size_t>(i)] = at("QTL_" + std::to_string(i));
        qtlMk[static_cast<std::size_t>(i)] = at("QTL_MK_" + std::to_string(i));
    }
    // When first() finds no record the loop body is skipped and the result is an empty vector.
    for (bool on = t.first(); on && !t.eof(); on = t.next()) {
        CompResultsRow b;
        b.groupValue = core::trimmed(t.field(value).asText());
        // GROUP_KEY is a character field: its number is read from its text.
        b.groupKey = key >= 0 ? std::atoi(core::trimmed(t.field(key).asText()).c_str()) : 0;
        b.barIndex = whole(index);
        b.groupCount = whole(count);
        b.belowRes = whole(belowRes);
        b.aboveRes = whole(aboveRes);
        b.belowPct = whole(belowPct);
        b.meetsPct = whole(meetsPct);
        b.abovePct = whole(abovePct);
        b.belowResMark = real(belowResMk);
        b.aboveResMark = real(aboveResMk);
        b.belowPctMark = real(belowPctMk);
        b.meetsPctMark = real(meetsPctMk);
        b.abovePctMark = real(abovePctMk);
        b.progCount = whole(progCount);
        b.qtlCount = whole(qtlCount);
        for (std::size_t i = 0; i < 5; ++i) {
            b.prog[i] = whole(prog[i]);
            b.progMark[i] = real(progMk[i]);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            b.qtl[i] = whole(qtl[i]);
            b.qtlMark[i] = real(qtlMk[i]);
        }
        out.push_back(std::move(b));
    }
    // The loop has run off the end by now, so the cursor is brought back for the next reader.
    t.first();
    return out;
}

}  // namespace tarlo::analysis
