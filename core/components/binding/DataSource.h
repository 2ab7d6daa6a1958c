#pragma once
// The link between a cursor and the controls that show it. A form binds its controls to a data
// source, not to a cursor, so that pointing the source at another cursor (a frame changing its
// year) moves every control with it. Each control keeps a data link to the source.

#include <string>
#include <vector>

#include "core/components/binding/CursorListeners.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::components {

class DataLink;

enum class DataEvent {
    Scrolled,         // another record became current, or the view was opened or changed
    Posted,           // the edit buffer was written
    Cancelled,        // the edit buffer was dropped
    Closed,           // the cursor was closed
    DataSetChanged,   // the source now shows another cursor, or none
    ControlsEnabled,  // the controls come back after enableControls(); show the record again
};

class DataSource {
public:
    explicit DataSource(dbf::Cursor *dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    dbf::Cursor *dataSet() const { return dataSet_; }
    void setDataSet(dbf::Cursor *dataSet);

    // While disabled (calls nest), the controls hear of no move; a bulk walk over the cursor
    // then costs nothing in the user interface. Posting still collects their values.
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // Closed when there is no cursor.
    dbf::CursorState state() const { return dataSet_ ? dataSet_->state() : dbf::CursorState::Closed; }

private:
    friend class DataLink;
    void attach(DataLink *link);
    void detach(DataLink *link);
    void listen();
    void notify(DataEvent event);

    dbf::Cursor *dataSet_ = nullptr;
    std::vector<DataLink *> links_;
    std::vector<CursorSubscription> subscriptions_;
    int disabled_ = 0;
    bool missed_ = false;
};

class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *dataSource() const { return source_; }
    void setDataSource(DataSource *source);
    // The source's cursor; null without a source or when the source has none.
    dbf::Cursor *dataSet() const { return source_ ? source_->dataSet() : nullptr; }
    bool active() const;   // the cursor is open
    bool editing() const;  // the cursor is in edit or insert state

    // Puts the cursor into edit state (nothing to do while inserting). False when it cannot
    // (no open cursor, no current record, read-only, the record locked by another user);
    // lastError() then says why in the engine's words.
    bool edit();
    const std::string &lastError() const { return lastError_; }

protected:
    virtual void dataEvent(DataEvent event) {}
    // Before a post: write what the control holds into the edit buffer.
    virtual void updateData() {}

private:
    friend class DataSource;
    DataSource *source_ = nullptr;
    std::string lastError_;
};

}  // namespace tarlo::components
