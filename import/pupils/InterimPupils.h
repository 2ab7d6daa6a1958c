#pragma once
// The load step of the pupil imports after their reader has staged the file in INTERIM.DBF: NC
// year "X" replaced by the pupil's chronological year, and the pupils the import must not touch
// dropped (left before 15 August of the year the academic year began, not yet admitted, early
// years, beyond Y14). The conditions are tested on typed values, never written into a filter.

#include <cstddef>
#include <string>
#include <vector>

#include "core/conversions/NcYears.h"
#include "core/dbf/Value.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::pupils {

struct InterimFacts {
    int effectiveYear = 0;     // the calendar year in which the academic year ends
    std::string previousYear;  // the year before it, four digits
    dbf::Date today;
    const core::NcYearTable *ncYears = nullptr;
    const std::vector<std::string> *ncYearComboItems = nullptr;  // NC_YEAR <TAB> YEAR
    std::string sourceTag;                                        // "CSV", "CTF", "SIMS .net"
};

// Empties INTERIM.DBF (exclusive; open or not, and open afterwards), its tags left to be built
// when first read; false after telling the user it could not.
bool zapInterim(core::TableComponent &interim, ui::UserInterface &ui);

// Drops the staged pupils no import touches: left before 15 August of the year the academic year
// began, not admitted by today, early years, and beyond Y14 by date of birth when the file gives
// no usable NC year. The number of pupils left (0: none).
std::size_t dropPupilsOffRoll(core::TableComponent &interim, const InterimFacts &facts);

// Steps after the reader; `ncYearXUsed` tells whether any pupil came with NC year "X". False
// after the message when no pupil is left. Leaves the table in NAME order.
bool filterInterimPupils(core::TableComponent &interim, ui::UserInterface &ui, const InterimFacts &facts,
                         bool &ncYearXUsed);

}  // namespace tarlo::imports::pupils
