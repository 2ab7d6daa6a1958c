// Multicast cursor events.

#include <algorithm>
#include <utility>
#include <vector>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::dbf {

// Listeners removed while the event runs keep their place (id 0) until it has finished, so
// that the walk over them stays valid; each callable is shared so that one being called
// outlives its removal.
struct Event::Listeners {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const Handler>>> entries;
    std::uint64_t nextId = 1;
    int running = 0;
    bool holes = false;

    void remove(std::uint64_t id) {
        auto it = std::find_if(entries.begin(), entries.end(), [id](const auto &e) { return e.first == id; });
        if (it == entries.end()) return;
        if (running > 0) {
            it->first = 0;
            holes = true;
        } else {
            entries.erase(it);
        }
    }
};

Event::~Event() = default;

Event &Event::operator=(Handler handler) {
    handler_ = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
    return *this;
}

Event::operator bool() const { return handler_ || (listeners_ && !listeners_->entries.empty()); }

Subscription Event::subscribe(Handler listener) {
    if (!listeners_) listeners_ = std::make_shared<Listeners>();
    Subscription s;
    s.id_ = listeners_->nextId++;
    s.listeners_ = listeners_;
    listeners_->entries.emplace_back(s.id_, std::make_shared<const Handler>(std::move(listener)));
    return s;
}

void Event::operator()(Cursor &cursor) const {
    // Copies: a handler may re-bind the handler or end the last subscription while it runs.
    const std::shared_ptr<Handler> handler = handler_;
    if (order_ == Order::HandlerFirst && handler) (*handler)(cursor);
    if (listeners_ && !listeners_->entries.empty()) {
        const std::shared_ptr<Listeners> keep = listeners_;
        struct Running {
            Listeners &l;
            explicit Running(Listeners &l) : l(l) { ++l.running; }
            ~Running() {
                if (--l.running == 0 && l.holes) {
                    std::erase_if(l.entries, [](const auto &e) { return e.first == 0; });
                    l.holes = false;
                }
            }
        } running(*keep);
        // Listeners that come while the event runs wait for its next time.
        const std::size_t n = keep->entries.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (keep->entries[i].first == 0) continue;
            const std::shared_ptr<const Handler> call = keep->entries[i].second;
            (*call)(cursor);
        }
    }
    if (order_ == Order::ListenersFirst && handler) (*handler)(cursor);
}

Subscription::Subscription(Subscription &&other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {
    other.listeners_.reset();
}

Subscription &Subscription::operator=(Subscription &&other) noexcept {
    if (this != &other) {
        reset();
        listeners_ = std::move(other.listeners_);
        other.listeners_.reset();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Subscription::reset() {
    // Gone with its cursor: nothing to end.
    if (const std::shared_ptr<Event::Listeners> l = listeners_.lock()) l->remove(id_);
    listeners_.reset();
    id_ = 0;
}

bool Subscription::active() const {
    const std::shared_ptr<Event::Listeners> l = listeners_.lock();
    return l && std::any_of(l->entries.begin(), l->entries.end(), [this](const auto &e) { return e.first == id_; });
}

}  // namespace tarlo::dbf
