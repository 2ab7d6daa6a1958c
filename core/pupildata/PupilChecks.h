#pragma once
// The checks made before a pupil record or a current-year record is posted from the basic-data
// dialog or the per-pupil window: each gives the first failure, with the control to focus.
// They read values through a reader, so the caller decides where the values come from (a
// record being edited, or a form's controls).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Text.h"
#include "core/dbf/Value.h"

namespace tarlo::core {

// The control a failed check moves the focus to.
enum class PupilField {
    Surname,
    Forename,
    Upn,
    FormerUpn,
    Adno,
    Sex,
    Dob,
    Doa,
    Dol,
    NcYear,
    Provision,
    PlascNeed,
    OtherNeed1,
    OtherNeed2,
};

struct CheckFailure {
    std::string message;
    PupilField field;
};

// A field's value by name.
using FieldReader = std::function<dbf::Value(std::string_view field)>;

// Whether another pupil (another PUPIL_ID) already has this UPN, or this admission number at
// this school.
struct PupilUniqueness {
    std::function<bool(std::string_view upn, double pupilId)> upnTaken;
    std::function<bool(std::string_view adno, std::string_view schoolNumber, double pupilId)> adnoTaken;
};

inline constexpr std::string_view kEditUpnMode = "EditUpn";
inline constexpr const char *kUpnMaskText =
    "A unique pupil number is a letter, then 11 digits, then a digit or (for a temporary UPN) a letter";
inline constexpr const char *kFormerUpnMaskText =
    "A valid Former UPN is a letter, then 11 digits, then a digit or (for a temporary UPN) a letter";

// The UPN's mask: a check letter, eleven digits (authority, school, year of issue and serial
// number), and a last digit, or a letter for a temporary UPN. Letters in either case.
bool upnMatchesMask(std::string_view upn);

// Which values are held to the UPN's mask as well as to its length.
struct UpnMasks {
    bool upn = false, formerUpn = false;
};

// Pupils.dbf from the basic-data dialog. In mode "EditUpn" only the UPN and former UPN rules
// apply.
std::optional<CheckFailure> checkPupilRecord(const FieldReader &pupil, std::string_view mode, dbf::Date today,
                                             const PupilUniqueness &uniqueness, UpnMasks masks = {});

// The current-year record from the basic-data dialog; `ncYear` is the text of its NC-year box.
std::optional<CheckFailure> checkBasicDataYearRecord(const FieldReader &year, std::string_view ncYear,
                                                     const std::vector<std::string> &otherNeedCodes);

// The current-year record from the per-pupil window.
std::optional<CheckFailure> checkPupilWindowYearRecord(const FieldReader &year,
                                                       const std::vector<std::string> &otherNeedCodes);

// Text without trailing blanks, as a character field holds it.
std::string fieldText(const dbf::Value &value);

}  // namespace tarlo::core
