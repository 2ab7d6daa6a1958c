#include "pupils/ClassDlg.h"

#include <vector>

#include "pupils/EngineMessage.h"
#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/lookups/ListLoaders.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TableFile.h"
#include "core/ui/UserInterface.h"

namespace tarlo::pupils {

namespace Classes = fields::ClassList;
namespace Year = fields::Year;
using ui::MessageKind;

namespace {

constexpr const char *kRecordLocked = "Record is locked by another user.";

// The pupils' rows of one class of one school in the effective year's table, locked before any
// is written. A cursor of its own: the window's cursor keeps its place, order and filter, and
// no filter on the field being changed can make the walk skip a row.
class ClassPupils {
public:
    ClassPupils(core::TableComponent &year, const std::string &school, const std::string &code) {
        core::openTableFile(cursor_, year);
        cursor_.setOrder(Year::CLASS.name);
        // A typed seek on the code, padded as the key is; then the rows of the class in order.
        if (!cursor_.seek(dbf::Value::text(code))) return;
        for (; !cursor_.eof() && core::trimmedRight(cursor_.field(Year::CLASS.name).asText()) == code; cursor_.next())
            if (core::trimmedText(cursor_, Year::SCHOOL_NUM.name) == school) records_.push_back(cursor_.recno());
    }
    ~ClassPupils() {
        try {
            if (cursor_.state() != dbf::CursorState::Browse && cursor_.isOpen()) cursor_.cancel();
            for (std::uint32_t r : locked_) cursor_.unlockRecord(r);
            cursor_.close();
        } catch (...) {}
    }
    ClassPupils(const ClassPupils &) = delete;
    ClassPupils &operator=(const ClassPupils &) = delete;

    // Every record lock, or none: false when another user holds one.
    bool lockAll() {
        for (std::uint32_t r : records_) {
            if (!cursor_.lockRecord(r)) {
                for (std::uint32_t held : locked_) cursor_.unlockRecord(held);
                locked_.clear();
                return false;
            }
            locked_.push_back(r);
        }
        return true;
    }

    // Writes `code` into every row; after an error the rows already written get `back` again
    // before the error goes on.
    void write(const std::string &code, const std::string &back) {
        std::vector<std::uint32_t> written;
        try {
            for (std::uint32_t r : records_) {
                setClass(r, code);
                written.push_back(r);
            }
        } catch (...) {
            undo(written, back);
            throw;
        }
    }
    void undo(const std::vector<std::uint32_t> &written, const std::string &back) {
        try {
            if (cursor_.state() != dbf::CursorState::Browse) cursor_.cancel();
            for (std::uint32_t r : written) setClass(r, back);
        } catch (...) {}
    }
    void undoAll(const std::string &back) { undo(records_, back); }

    std::size_t size() const { return records_.size(); }

private:
    void setClass(std::uint32_t r, const std::string &code) {
        cursor_.goTo(r);
        cursor_.edit();
        cursor_.setField(Year::CLASS.name, dbf::Value::text(code));
        cursor_.post();
    }

    dbf::Cursor cursor_{"the current year's table"};
    std::vector<std::uint32_t> records_;
    std::vector<std::uint32_t> locked_;
};

}  // namespace

ClassDlg::ClassDlg(PupilRecordParts parts, ui::UserInterface &ui, ClassDialogMode mode)
    : parts_(parts), ui_(ui), mode_(mode) {
    core::TableComponent &classes = parts_.lists.dmPupilData.taClassList;
    if (mode_ == ClassDialogMode::Edit && classes.isOpen() && !classes.eof() && classes.recno() != 0) {
        original_ = core::trimmedRight(classes.field(Classes::CLASS.name).asText());
        record_ = classes.recno();
    }
    text_ = original_;
}

ClassDlg::~ClassDlg() = default;

std::string ClassDlg::caption() const {
    const auto &y = parts_.years;
    return std::string(mode_ == ClassDialogMode::Add ? "Add" : "Edit") + " a class for " + y.yearText(-1) + "/" +
           y.yearText() + " for " + "DfE" + " " + parts_.lists.installation.SchoolNumber + ", " +
           parts_.lists.installation.SchoolName;
}

std::string ClassDlg::label() const {
    return "Class (registration group) code for the academic year " + parts_.years.yearText(-1) + "/" +
           parts_.years.yearText();
}

int ClassDlg::maxBytes() { return Classes::CLASS.width; }

void ClassDlg::edClassChange(std::string text) {
    text_ = core::cutUtf8(text, static_cast<std::size_t>(maxBytes()));
    saveEnabled_ = !text_.empty();
}

bool ClassDlg::bbOKClick() {
    const std::string code = core::trimmedRight(text_);
    if (code.empty()) {
        ui_.inform(MessageKind::Error, kClassCodeMissing, helpContext());
        return false;
    }
    try {
        return mode_ == ClassDialogMode::Add ? add(code) : rename(code);
    } catch (const std::exception &e) {
        // Nothing was kept: the class row's edit is dropped and the pupils' rows are as they were.
        ui_.inform(MessageKind::Error, userMessage(e), helpContext());
        return false;
    }
}

void ClassDlg::bbCancelClick() {
    core::TableComponent &classes = parts_.lists.dmPupilData.taClassList;
    if (classes.isOpen() && classes.state() != dbf::CursorState::Browse) classes.cancel();
}

bool ClassDlg::add(const std::string &code) {
    for (const std::string &c : parts_.lists.lookups.ClassCodeList)
        if (core::equalsIgnoringCase(core::trimmedRight(c), code)) {
            ui_.inform(MessageKind::Error, kClassCodeExists, helpContext());
            return false;
        }
    core::TableComponent &classes = parts_.lists.dmPupilData.taClassList;
    core::EditGuard guard(classes);
    classes.append();
    classes.setField(Classes::SCHOOL_NUM.name, dbf::Value::text(parts_.lists.installation.SchoolNumber));
    classes.setField(Classes::YEAR.name, dbf::Value::text(parts_.years.yearText()));
    classes.setField(Classes::CLASS.name, dbf::Value::text(code));
    classes.post();
    saved_ = code;
    finish();
    return true;
}

bool ClassDlg::rename(const std::string &code) {
    if (code == original_) {
        ui_.inform(MessageKind::Information, kClassCodeUnchanged, helpContext());
        saved_ = original_;
        finish();
        return true;
    }
    // Another class with this code, in any case; the class's own code in another case is a
    // change of case, not a clash.
    for (const std::string &c : parts_.lists.lookups.ClassCodeList) {
        const std::string other = core::trimmedRight(c);
        if (other != original_ && core::equalsIgnoringCase(other, code)) {
            ui_.inform(MessageKind::Error, kClassCodeRenameExists, helpContext());
            return false;
        }
    }
    core::TableComponent &classes = parts_.lists.dmPupilData.taClassList;
    if (record_ == 0 || !classes.isOpen()) throw dbf::DbfError(dbf::ErrorCode::State, "There is no class to rename");

    // First every lock (the pupils' rows, then the class's own), then the writes.
    ClassPupils pupils(parts_.lists.dmPupilData.taMinus0, parts_.lists.installation.SchoolNumber, original_);
    if (!pupils.lockAll()) {
        ui_.inform(MessageKind::Error, kRecordLocked, helpContext());
        return false;
    }
    core::EditGuard guard(classes);
    try {
        classes.goTo(record_);
        classes.edit();
    } catch (const dbf::DbfError &e) {
        if (e.code() != dbf::ErrorCode::Locked) throw;
        ui_.inform(MessageKind::Error, kRecordLocked, helpContext());
        return false;
    }
    classes.setField(Classes::CLASS.name, dbf::Value::text(code));
    pupils.write(code, original_);
    try {
        classes.post();
    } catch (...) {
        pupils.undoAll(original_);
        throw;
    }
    saved_ = code;
    finish();
    return true;
}

void ClassDlg::finish() { core::LoadSchoolGroupLists(parts_.lists, true, true, true); }

}  // namespace tarlo::pupils
