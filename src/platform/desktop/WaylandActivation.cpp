/*
 * Gets an activation token over a short-lived Wayland connection of its own. It works in two waits
 * under one deadline: first for the compositor's list of globals, from which the activation
 * interface is bound, then for the token. The listeners write what arrives into a Session on the
 * caller's stack, and dispatchUntil() runs them until the awaited field is set.
 */
#include "platform/desktop/WaylandActivation.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "xdg-activation-v1-client-protocol.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Handed to the listeners as their data pointer, so it must stay in place for as long as events
// are dispatched.
struct Session {
    xdg_activation_v1* activation = nullptr;
    bool globalsListed = false;
    bool tokenDone = false;
    QByteArray token;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
    auto* session = static_cast<Session*>(data);
    // Binds the first match only, at version 1; a second announcement would otherwise overwrite
    // the pointer and leak the first object.
    if (session->activation == nullptr &&
        std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        session->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}

// Ignored, but libwayland needs a handler for each event it delivers.
void onGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {.global = onGlobal,
                                                .global_remove = onGlobalRemoved};

// The compositor handles requests in order, so this answer comes after the globals announced for
// the earlier registry request.
void onSynced(void* data, wl_callback* /*callback*/, std::uint32_t /*serial*/) {
    static_cast<Session*>(data)->globalsListed = true;
}

const wl_callback_listener kSyncListener = {.done = onSynced};

void onTokenDone(void* data, xdg_activation_token_v1* /*token*/, const char* token) {
    auto* session = static_cast<Session*>(data);
    // Copied, since the string is valid only during the event.
    session->token = QByteArray(token);
    session->tokenDone = true;
}

const xdg_activation_token_v1_listener kTokenListener = {.done = onTokenDone};

// Reads and dispatches the compositor's events until `reached` holds, the deadline passes or the
// connection fails.
void dispatchUntil(wl_display* display, Clock::time_point deadline,
                   const std::function<bool()>& reached) {
    while (!reached()) {
        // Preparing fails while events are still queued, so those are dispatched first. Once it
        // succeeds, each way out must either cancel the read or carry it out.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return;
            }
        }
        // The dispatching above may have brought the awaited event; polling now could wait for one
        // that never comes.
        if (reached()) {
            wl_display_cancel_read(display);
            return;
        }
        // EAGAIN only means that the socket takes no more for now; other errors end the wait.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return;
        }
        // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as run out.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            wl_display_cancel_read(display);
            return;
        }
        pollfd readable{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
        const int ready = poll(&readable, 1, static_cast<int>(left));
        if (ready <= 0) {
            wl_display_cancel_read(display);
            // A signal cut the wait short. The deadline is a fixed point, so the next round waits
            // only for what remains.
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        // Reading uses up the prepared read even when it fails, so nothing is cancelled here.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return;
        }
    }
}

struct DisplayClosing {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

}  // namespace

QByteArray askActivationToken(const QByteArray& appId, std::chrono::milliseconds within) {
    // Shared by both waits: of 1000 ms, a listing that takes 300 leaves 700 for the token.
    const Clock::time_point deadline = Clock::now() + within;
    const std::unique_ptr<wl_display, DisplayClosing> display(wl_display_connect(nullptr));
    if (!display) {
        return {};
    }
    Session session;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &kRegistryListener, &session);
    wl_callback* synced = wl_display_sync(display.get());
    wl_callback_add_listener(synced, &kSyncListener, &session);
    dispatchUntil(display.get(), deadline, [&session] { return session.globalsListed; });
    wl_callback_destroy(synced);
    // Null when the interface was not announced, or not before the wait ended; the token then
    // stays empty.
    if (session.activation != nullptr) {
        xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(session.activation);
        xdg_activation_token_v1_add_listener(token, &kTokenListener, &session);
        if (!appId.isEmpty()) {
            xdg_activation_token_v1_set_app_id(token, appId.constData());
        }
        // The app id has to be set before this, as the commit is what asks for the token.
        xdg_activation_token_v1_commit(token);
        dispatchUntil(display.get(), deadline, [&session] { return session.tokenDone; });
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(session.activation);
    }
    // The objects go before the display, whose deleter closes the connection on return.
    wl_registry_destroy(registry);
    return session.token;
}

}  // namespace platform
