/*
 * Decides whether a pupil record or a current-year record may be posted, and gives the first rule
 * it breaks as a message with the control to focus; an empty optional means the record passes.
 * Values come in through a FieldReader, are reduced to text by fieldText or trimmedText, and meet
 * the rules in a fixed order, so the order of the tests is also the order in which the user sees
 * the messages. Both year-record checks end in checkOtherNeeds, while the register check asks the
 * PupilUniqueness callbacks about other pupils. No state is kept between calls.
 */
#include "core/pupildata/PupilChecks.h"

#include <algorithm>

#include "core/base/Text.h"

namespace tarlo::core {

namespace {

// Text of blanks alone comes back empty, which lets the required-field tests simply ask for
// empty(). At the front only the blank character is cut, not tabs.
std::string trimmedText(const dbf::Value &value) {
    std::string s = fieldText(value);
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

bool isCode(const std::vector<std::string> &codes, std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

CheckFailure fail(std::string message, PupilField field) { return {std::move(message), field}; }

// The other-need rules of both windows; the basic-data dialog's texts have two blanks after the
// comma.
std::optional<CheckFailure> checkOtherNeeds(const FieldReader &year, const std::vector<std::string> &codes,
                                            std::string_view commaGap) {
    const std::string need1 = trimmedText(year("OTHERNEED1"));
    const std::string need2 = trimmedText(year("OTHERNEED2"));
    const std::string gap(commaGap);
    // The match is exact, case included, and "None" passes only because the list holds it. An
    // empty need is refused too, unless the list has an empty code.
    if (!isCode(codes, need1))
        return fail("Please select a first other category of need," + gap +
                        "or 'None' of no first category of need applies",
                    PupilField::OtherNeed1);
    if (!isCode(codes, need2))
        return fail("Please select a second other category of need," + gap +
                        "or 'None' if no second category of need applies",
                    PupilField::OtherNeed2);
    // "None" is the one code that may stand in both places.
    if (need1 != "None" && need2 != "None" && need1 == need2)
        return fail("Pupils cannot have the same first and second Other Category of Need", PupilField::OtherNeed2);
    return std::nullopt;
}

}  // namespace

// Leading blanks stay, unlike in trimmedText, and a value that is not text gives an empty string.
std::string fieldText(const dbf::Value &value) {
    return value.type() == dbf::ValueType::Text ? trimmedRight(value.asText()) : std::string();
}

bool upnMatchesMask(std::string_view upn) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length goes first: it keeps front() and back() off an empty string and fixes the
    // positions, a letter at 0, digits at 1 to 11, a digit or letter at 12. So "A123456789012" and
    // "A12345678901B" pass, while "1123456789012" fails on its first character.
    if (upn.size() != 13 || !letter(upn.front())) return false;
    for (std::size_t i = 1; i < 12; ++i)
        if (!digit(upn[i])) return false;
    return digit(upn.back()) || letter(upn.back());
}

std::optional<CheckFailure> checkPupilRecord(const FieldReader &pupil, std::string_view mode, dbf::Date today,
                                             const PupilUniqueness &uniqueness, UpnMasks masks) {
    const bool editUpnOnly = mode == kEditUpnMode;
    const double pupilId = pupil("PUPIL_ID").asNumber();
    // A UPN-only edit is not held up by a missing name.
    if (!editUpnOnly) {
        if (trimmedText(pupil("SURNAME")).empty()) return fail("Every pupil must have a surname", PupilField::Surname);
        if (trimmedText(pupil("FORENAME")).empty())
            return fail("Every pupil must have a forename", PupilField::Forename);
    }
    const std::string upn = fieldText(pupil("UPN"));
    if (characterCount(upn) != 13)
        return fail("Every pupil must have a 13 character unique pupil number", PupilField::Upn);
    if (masks.upn && !upnMatchesMask(upn))
        return fail(kUpnMaskText, PupilField::Upn);
    // Asked after the length and mask tests, so a malformed UPN never reaches the lookup. An unset
    // callback drops the rule, and pupilId lets the callback pass over the pupil's own record.
    if (uniqueness.upnTaken && uniqueness.upnTaken(upn, pupilId))
        return fail("A pupil record with this unique pupil number already exists in TARLO", PupilField::Upn);
    const std::string formerUpn = fieldText(pupil("FORMER_UPN"));
    // A former UPN is optional: empty passes, anything else needs the full length.
    if (!formerUpn.empty() && characterCount(formerUpn) != 13)
        return fail("A valid Former UPN requries 13 characters", PupilField::FormerUpn);
    if (masks.formerUpn && !formerUpn.empty() && !upnMatchesMask(formerUpn))
        return fail(kFormerUpnMaskText, PupilField::FormerUpn);
    if (editUpnOnly) return std::nullopt;

    const std::string adno = trimmedText(pupil("ADNO"));
    // The trimmed text only decides whether there is a number to test. The lookup gets the field
    // with its leading blanks, since these are part of the stored value it is compared with.
    if (!adno.empty() && uniqueness.adnoTaken &&
        uniqueness.adnoTaken(fieldText(pupil("ADNO")), fieldText(pupil("SCHOOL_NUM")), pupilId))
        return fail("A pupil record with this admissions number already exists for this school in TARLO",
                    PupilField::Adno);
    if (trimmedText(pupil("SEX")).empty()) return fail("Every pupil must be either Male or Female", PupilField::Sex);
    if (pupil("DOB").asDate().isBlank()) return fail("Every pupil must have a date of birth", PupilField::Dob);
    const dbf::Date doa = pupil("DOA").asDate();
    if (doa.isBlank()) return fail("Every pupil must have a Date of Arrival", PupilField::Doa);
    // Arrival today is accepted.
    if (doa > today) return fail("Date of Arrival cannot be future-dated", PupilField::Doa);
    const dbf::Date dol = pupil("DOL").asDate();
    if (!dol.isBlank() && dol > today) return fail("Date of Leaving cannot be future-dated", PupilField::Dol);
    // Leaving on the day of arrival is refused as well; a blank leaving date means there is
    // nothing to compare.
    if (!dol.isBlank() && dol <= doa)
        return fail("Date of Leaving must be later than Date of Arrival", PupilField::Dol);
    return std::nullopt;
}

std::optional<CheckFailure> checkBasicDataYearRecord(const FieldReader &year, std::string_view ncYear,
                                                     const std::vector<std::string> &otherNeedCodes) {
    // An empty text also gives npos, so empty and all-blank boxes are refused alike.
    if (ncYear.find_first_not_of(' ') == std::string_view::npos)
        return fail("Every pupil must be assigned to a National Curriculum year group", PupilField::NcYear);
    if (trimmedText(year("PROVISION")).empty())
        return fail("Every pupil must be assigned a type of provision", PupilField::Provision);
    const std::string plasc1 = trimmedText(year("PLASCNEED1"));
    const std::string plasc2 = trimmedText(year("PLASCNEED2"));
    const std::string plasc3 = trimmedText(year("PLASCNEED3"));
    // Empty ranks may repeat, and gaps between ranks are allowed. With "A", "", "A" the first
    // group catches the pair; with "", "A", "A" the last comparison does.
    if ((!plasc1.empty() && (plasc1 == plasc2 || plasc1 == plasc3)) || (!plasc2.empty() && plasc2 == plasc3))
        return fail("Pupils cannot have the same PLASC (School Census) category of need with different ranking",
                    PupilField::PlascNeed);
    return checkOtherNeeds(year, otherNeedCodes, "  ");
}

std::optional<CheckFailure> checkPupilWindowYearRecord(const FieldReader &year,
                                                       const std::vector<std::string> &otherNeedCodes) {
    if (trimmedText(year("PROVISION")).empty())
        return fail("Every pupil must be assigned a type of provision", PupilField::Provision);
    return checkOtherNeeds(year, otherNeedCodes, " ");
}

}  // namespace tarlo::core
