#pragma once
// The behaviour TdmPupilData gives its tables through their events: the checks before a pupil
// or current-year record is posted, the audit of every year-table edit, the earlier year tables
// following the current pupil, and the register closing with the current year.
//
// The checks depend on the window the edit comes from, which the caller states
// (setEditingContext or an EditingScope) instead of the module asking which window is active.

#include <functional>
#include <stdexcept>
#include <string>

#include "core/base/DayNumber.h"
#include "core/pupildata/PupilChecks.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;
class TableComponent;
class TdmPupilData;
struct AspectVocabulary;
struct AuditGlobals;
struct SettingsGlobals;
struct YearGlobals;

// What the handlers read: the pupil data module, the years, the audit method in force, the
// aspects' need codes and whether the school keeps its pupils in no management system.
struct PupilDataHandlerParts {
    PupilDataHandlerParts(TdmPupilData &dmPupilData, const YearGlobals &years, const AuditGlobals &audit,
                          const AspectVocabulary &aspects, const SettingsGlobals &settings)
        : dmPupilData(dmPupilData), years(years), audit(audit), aspects(aspects), settings(settings) {}

    TdmPupilData &dmPupilData;
    const YearGlobals &years;
    const AuditGlobals &audit;
    const AspectVocabulary &aspects;
    const SettingsGlobals &settings;
};
// The handlers' parts of a program's context.
PupilDataHandlerParts pupilDataHandlerParts(AppContext &ctx);

enum class EditingWindow {
    None,         // no window: nothing is checked, everything is audited
    BasicData,    // the basic-data dialog (Pupils.dbf and taMinus0Edit)
    PupilWindow,  // the per-pupil window (taMinus0)
    Import,       // an importer, which validates its own data
};

struct EditingContext {
    EditingWindow window = EditingWindow::None;
    std::string mode;                     // BasicData: "Add", "Edit" or "EditUpn"
    std::function<std::string()> ncYear;  // BasicData: the text of the NC-year box
    int helpContext = 0;                  // goes with every message
    std::function<void(PupilField)> focus;
};

// A post abandoned after its message was shown; the record stays in edit for the user to
// correct.
class PostAbandoned : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The audit trail as the year tables' events drive it (implemented by AuditTrail).
class YearTableAudit {
public:
    virtual ~YearTableAudit() = default;
    // An edit begins: keep the values the audit compares with.
    virtual void captureOldValues(TableComponent &table, int slot) = 0;
    // Before the post: prepare the rows; an error here fails the post with nothing written.
    virtual void AuditBeforePost(TableComponent &table, int slot) = 0;
    // The year record is written: write what was prepared.
    virtual void postSucceeded(TableComponent &table, int slot) = 0;
    // The edit was cancelled: forget what was prepared.
    virtual void editCancelled(TableComponent &table) = 0;
    // A current-year record was posted (taMinus0AfterPost).
    virtual void currentYearPosted(TableComponent &taMinus0) = 0;
};

// The per-pupil window, told when taMinus0 moves to another pupil so that it repaints its
// header and visible page.
class PupilWindowObserver {
public:
    virtual ~PupilWindowObserver() = default;
    virtual void currentPupilChanged(TableComponent &taMinus0) = 0;
};

class PupilDataHandlers {
public:
    // Binds the handlers to the pupil data module's components and links the earlier year tables
    // and the per-pupil tables to taMinus0. `audit` may be null (nothing is audited).
    PupilDataHandlers(PupilDataHandlerParts parts, ui::UserInterface &ui, YearTableAudit *audit,
                      DayClock clock = localDayNumberNow);
    ~PupilDataHandlers();
    PupilDataHandlers(const PupilDataHandlers &) = delete;
    PupilDataHandlers &operator=(const PupilDataHandlers &) = delete;

    void setEditingContext(EditingContext context) { editing_ = std::move(context); }
    const EditingContext &editingContext() const { return editing_; }

    // States the editing context while it lives, then restores the one before.
    class EditingScope {
    public:
        EditingScope(PupilDataHandlers &handlers, EditingContext context);
        ~EditingScope();
        EditingScope(const EditingScope &) = delete;
        EditingScope &operator=(const EditingScope &) = delete;

    private:
        PupilDataHandlers &handlers_;
        EditingContext previous_;
    };

    // The per-pupil window while it is open; null when it closes.
    void setPupilWindow(PupilWindowObserver *window) { pupilWindow_ = window; }

    // The record-lock test, then the edit: false, after the warning "Record is locked by
    // another user.", when another user holds the record.
    bool BeginEdit(dbf::Cursor &table);

    // The event handlers, as bound.
    void taPupilsBeforePost(TableComponent &table);
    void taMinus0EditBeforePost(TableComponent &table);
    void taMinusBeforeEdit(TableComponent &table);
    void taMinusBeforePost(TableComponent &table);
    void taMinusAfterPost(TableComponent &table);
    void taMinus0AfterScroll(TableComponent &table);
    void taMinus0EditAfterScroll(TableComponent &table);
    void YearDataSetAfterClose(TableComponent &table);

private:
    void bind();
    void unbind();
    [[noreturn]] void refuse(const CheckFailure &failure);
    std::optional<CheckFailure> basicDataYearChecks(TableComponent &year) const;
    PupilUniqueness uniqueness();
    UpnMasks typedUpns(const TableComponent &table);
    dbf::Date today() const;

    PupilDataHandlerParts parts_;
    ui::UserInterface &ui_;
    YearTableAudit *audit_;
    DayClock clock_;
    EditingContext editing_;
    PupilWindowObserver *pupilWindow_ = nullptr;
};

}  // namespace tarlo::core
