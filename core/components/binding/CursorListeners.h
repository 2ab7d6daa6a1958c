#pragma once
// Many listeners on one cursor event. A cursor holds a single handler per event, which its data
// module sets; a subscription puts a relay in that place which calls the module's handler and
// every listener, so that any number of controls can follow one cursor.
//
// Order: at before-post the listeners run first (controls write their values into the buffer
// before the module checks it); at every other event the module's handler runs first.
// A handler assigned to the event after a subscription replaces the relay and silences it.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::components {

enum class CursorEvent { BeforeEdit, BeforePost, AfterPost, AfterCancel, AfterScroll, BeforeClose, AfterClose };

class CursorSubscription {
public:
    using Handler = std::function<void(dbf::Cursor &)>;

    CursorSubscription() = default;
    CursorSubscription(dbf::Cursor &cursor, CursorEvent event, Handler handler);
    ~CursorSubscription() { reset(); }
    CursorSubscription(CursorSubscription &&other) noexcept;
    CursorSubscription &operator=(CursorSubscription &&other) noexcept;
    CursorSubscription(const CursorSubscription &) = delete;
    CursorSubscription &operator=(const CursorSubscription &) = delete;

    // Stops listening; the cursor gets its own handler back when no listener is left.
    void reset();
    bool active() const { return !relay_.expired(); }

    struct Relay;

private:
    dbf::Cursor *cursor_ = nullptr;
    CursorEvent event_ = CursorEvent::AfterScroll;
    std::weak_ptr<Relay> relay_;
    std::uint64_t id_ = 0;
};

}  // namespace tarlo::components
