/*
 * Picks the cursor's own event object for each CursorEvent and subscribes the handler there; the
 * token that comes back is all the subscription holds, so resetting it ends that one listener.
 */
#include "core/components/binding/CursorListeners.h"

namespace tarlo::components {

namespace {

dbf::Event &eventOf(dbf::Cursor &cursor, CursorEvent event) {
    dbf::CursorEvents &e = cursor.events();
    switch (event) {
    case CursorEvent::BeforeEdit: return e.beforeEdit;
    case CursorEvent::BeforePost: return e.beforePost;
    case CursorEvent::AfterPost: return e.afterPost;
    case CursorEvent::AfterCancel: return e.afterCancel;
    case CursorEvent::AfterScroll: return e.afterScroll;
    case CursorEvent::BeforeClose: return e.beforeClose;
    case CursorEvent::AfterClose: return e.afterClose;
    }
    // Reached only by a value outside the enumeration, since every enumerator returns above.
    return e.afterScroll;
}

}  // namespace

CursorSubscription::CursorSubscription(dbf::Cursor &cursor, CursorEvent event, Handler handler)
    : token_(eventOf(cursor, event).subscribe(std::move(handler))) {}

}  // namespace tarlo::components
