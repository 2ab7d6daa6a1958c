#include "core/components/binding/CursorListeners.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarlo::components {

struct CursorSubscription::Relay {
    Handler original;
    bool listenersFirst = false;
    std::vector<std::pair<std::uint64_t, Handler>> listeners;
    std::uint64_t nextId = 1;
    int dispatching = 0;
};

namespace {

using Relay = CursorSubscription::Relay;

// The callable stored in the cursor's event; found again through std::function::target.
struct RelayCall {
    std::shared_ptr<Relay> relay;

    void operator()(dbf::Cursor &cursor) const
    {
        const std::shared_ptr<Relay> keep = relay;  // a listener may unsubscribe the last one
        ++keep->dispatching;
        struct Done {
            Relay &r;
            ~Done() { --r.dispatching; }
        } done{*keep};
        if (!keep->listenersFirst && keep->original)
            keep->original(cursor);
        std::vector<std::uint64_t> ids;
        ids.reserve(keep->listeners.size());
        for (const auto &l : keep->listeners)
            ids.push_back(l.first);
        for (std::uint64_t id : ids) {
            auto it = std::find_if(keep->listeners.begin(), keep->listeners.end(),
                                   [id](const auto &l) { return l.first == id; });
            if (it == keep->listeners.end())
                continue;
            const CursorSubscription::Handler handler = it->second;
            handler(cursor);
        }
        if (keep->listenersFirst && keep->original)
            keep->original(cursor);
    }
};

CursorSubscription::Handler &slotOf(dbf::Cursor &cursor, CursorEvent event)
{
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
    return e.afterScroll;
}

}  // namespace

CursorSubscription::CursorSubscription(dbf::Cursor &cursor, CursorEvent event, Handler handler)
    : cursor_(&cursor), event_(event)
{
    Handler &slot = slotOf(cursor, event);
    std::shared_ptr<Relay> relay;
    if (const RelayCall *call = slot.target<RelayCall>()) {
        relay = call->relay;
    } else {
        relay = std::make_shared<Relay>();
        relay->original = std::move(slot);
        relay->listenersFirst = event == CursorEvent::BeforePost;
        slot = RelayCall{relay};
    }
    id_ = relay->nextId++;
    relay->listeners.emplace_back(id_, std::move(handler));
    relay_ = relay;
}

CursorSubscription::CursorSubscription(CursorSubscription &&other) noexcept
    : cursor_(std::exchange(other.cursor_, nullptr)), event_(other.event_), relay_(std::move(other.relay_)),
      id_(std::exchange(other.id_, 0))
{
    other.relay_.reset();
}

CursorSubscription &CursorSubscription::operator=(CursorSubscription &&other) noexcept
{
    if (this != &other) {
        reset();
        cursor_ = std::exchange(other.cursor_, nullptr);
        event_ = other.event_;
        relay_ = std::move(other.relay_);
        other.relay_.reset();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CursorSubscription::reset()
{
    // The relay lives in the cursor's event: when it is gone, so is the cursor or our place in it.
    if (std::shared_ptr<Relay> relay = relay_.lock()) {
        std::erase_if(relay->listeners, [this](const auto &l) { return l.first == id_; });
        // Never while the relay runs: replacing it would destroy the handler being called.
        if (relay->listeners.empty() && relay->dispatching == 0) {
            Handler &slot = slotOf(*cursor_, event_);
            const RelayCall *call = slot.target<RelayCall>();
            if (call && call->relay == relay)
                slot = relay->original;
        }
    }
    relay_.reset();
    cursor_ = nullptr;
    id_ = 0;
}

}  // namespace tarlo::components
