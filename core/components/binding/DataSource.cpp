/*
 * Passes a cursor's events on to the data links attached to a source. listen() turns the cursor's
 * scroll, post, cancel and close into calls of notify(), which hands the event to the links, and
 * it has the links write their values before a post. Source and link point at each other without
 * owning, so whichever is destroyed first clears the other's pointer or list entry.
 */
#include "core/components/binding/DataSource.h"

#include <algorithm>

#include "core/dbf/DbfError.h"

namespace tarlo::components {

DataSource::DataSource(dbf::Cursor *dataSet) : dataSet_(dataSet) { listen(); }

DataSource::~DataSource() {
    subscriptions_.clear();
    for (DataLink *link : links_) link->source_ = nullptr;
}

void DataSource::setDataSet(dbf::Cursor *dataSet) {
    if (dataSet == dataSet_) return;
    dataSet_ = dataSet;
    listen();
    notify(DataEvent::DataSetChanged);
}

void DataSource::listen() {
    // The old subscriptions go first, even when there is no new cursor, so that the previous
    // cursor no longer drives these links.
    subscriptions_.clear();
    if (!dataSet_) return;
    auto on = [this](CursorEvent e, DataEvent d) {
        subscriptions_.emplace_back(*dataSet_, e, [this, d](dbf::Cursor &) { notify(d); });
    };
    on(CursorEvent::AfterScroll, DataEvent::Scrolled);
    on(CursorEvent::AfterPost, DataEvent::Posted);
    on(CursorEvent::AfterCancel, DataEvent::Cancelled);
    on(CursorEvent::AfterClose, DataEvent::Closed);
    // Goes around notify(), so that values are collected while the controls are disabled too.
    subscriptions_.emplace_back(*dataSet_, CursorEvent::BeforePost, [this](dbf::Cursor &) {
        const std::vector<DataLink *> links = links_;
        for (DataLink *link : links)
            if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->updateData();
    });
}

void DataSource::enableControls() {
    // A call without a matching disableControls() leaves the count at 0. However many events were
    // missed, the links get one ControlsEnabled.
    if (disabled_ > 0 && --disabled_ == 0 && missed_) {
        missed_ = false;
        notify(DataEvent::ControlsEnabled);
    }
}

void DataSource::notify(DataEvent event) {
    if (disabled_ > 0) {
        missed_ = true;
        return;
    }
    // Walks a copy, as a handler may attach or detach links; one detached meanwhile may be gone,
    // so it is looked up again before the call.
    const std::vector<DataLink *> links = links_;
    for (DataLink *link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->dataEvent(event);
}

void DataSource::attach(DataLink *link) { links_.push_back(link); }

void DataSource::detach(DataLink *link) { std::erase(links_, link); }

DataLink::~DataLink() {
    if (source_) source_->detach(this);
}

void DataLink::setDataSource(DataSource *source) {
    if (source == source_) return;
    if (source_) source_->detach(this);
    source_ = source;
    if (source_) source_->attach(this);
    // Sent for a null source too, so that the control can empty itself.
    dataEvent(DataEvent::DataSetChanged);
}

bool DataLink::active() const {
    const dbf::Cursor *c = dataSet();
    return c && c->isOpen();
}

bool DataLink::editing() const {
    const dbf::Cursor *c = dataSet();
    return c && (c->state() == dbf::CursorState::Edit || c->state() == dbf::CursorState::Insert);
}

bool DataLink::edit() {
    lastError_.clear();
    if (editing()) return true;
    dbf::Cursor *c = dataSet();
    if (!c || !c->isOpen()) {
        lastError_ = "No open table to edit";
        return false;
    }
    try {
        c->edit();
    } catch (const dbf::DbfError &e) {
        lastError_ = e.what();
        return false;
    }
    return editing();
}

}  // namespace tarlo::components
