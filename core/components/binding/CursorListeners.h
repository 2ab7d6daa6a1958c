#pragma once
// Many listeners on one cursor event, for the controls of this layer: a subscription is the
// engine's own token (dbf::Subscription) on the event named here. The module's handler and the
// listeners run in the engine's order: at before-post the listeners first (controls write their
// values into the buffer before the module checks it), at every other event the handler first.
// Setting the module's handler never silences a listener.

#include <functional>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::components {

enum class CursorEvent { BeforeEdit, BeforePost, AfterPost, AfterCancel, AfterScroll, BeforeClose, AfterClose };

class CursorSubscription {
public:
    using Handler = std::function<void(dbf::Cursor &)>;

    CursorSubscription() = default;
    CursorSubscription(dbf::Cursor &cursor, CursorEvent event, Handler handler);

    // Stops listening.
    void reset() { token_.reset(); }
    bool active() const { return token_.active(); }

private:
    dbf::Subscription token_;
};

}  // namespace tarlo::components
