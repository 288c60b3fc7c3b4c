#include "platform/system/desktop/BeepPlayer.h"

#include <QApplication>

#ifdef MORVICK_HAVE_CANBERRA
#include <canberra.h>
#endif

namespace platform {

namespace {

// A short gap keeps two bells of a group apart; a pause parts the groups. The fallback bell has
// no end to wait for, so it is given the length of a bell as well.
constexpr int kGapMs = 80;
constexpr int kPauseMs = 600;
constexpr int kFallbackSpacingMs = 300;
// A bell that never reports its end does not hold the queue for ever.
constexpr int kLongestBellMs = 2000;
constexpr int kRetrySoundAfterMs = 60000;

#ifdef MORVICK_HAVE_CANBERRA
void bellFinished(ca_context* /*context*/, std::uint32_t id, int /*error*/, void* player) {
    BeepPlayer::postSoundEnded(player, id);
}
#endif

}  // namespace

BeepPlayer::BeepPlayer(QObject* parent) : QObject(parent) {
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, [this] {
        m_playing = false;
        playNext();
    });
#ifdef MORVICK_HAVE_CANBERRA
    ca_context* context = nullptr;
    if (ca_context_create(&context) == CA_SUCCESS) {
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Morvick Viewer",
                                CA_PROP_APPLICATION_ID, "morvick-viewer", nullptr);
        m_canberra = context;
    }
#endif
}

BeepPlayer::~BeepPlayer() {
    m_closing = true;
#ifdef MORVICK_HAVE_CANBERRA
    if (m_canberra != nullptr) {
        ca_context_destroy(static_cast<ca_context*>(m_canberra));
    }
#endif
}

void BeepPlayer::beep() {
    enqueue(Sound::Bell);
}

void BeepPlayer::pause() {
    enqueue(Sound::Silence);
}

void BeepPlayer::enqueue(Sound sound) {
    m_queue.enqueue(sound);
    if (!m_playing) {
        playNext();
    }
}

void BeepPlayer::playNext() {
    if (m_queue.isEmpty()) {
        return;
    }
    m_playing = true;
    if (m_queue.dequeue() == Sound::Silence) {
        m_next.start(kPauseMs);
        return;
    }
    playBell();
}

void BeepPlayer::playBell() {
    const std::uint32_t id = ++m_lastId;
#ifdef MORVICK_HAVE_CANBERRA
    if (m_canberra != nullptr && m_soundResumes.hasExpired()) {
        ca_proplist* properties = nullptr;
        ca_proplist_create(&properties);
        ca_proplist_sets(properties, CA_PROP_EVENT_ID, "bell");
        ca_proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, "New updates");
        ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent");
        const int result = ca_context_play_full(static_cast<ca_context*>(m_canberra), id,
                                                properties, &bellFinished, this);
        ca_proplist_destroy(properties);
        if (result == CA_SUCCESS) {
            m_next.start(kLongestBellMs);
            return;
        }
        m_soundResumes.setRemainingTime(kRetrySoundAfterMs);
    }
#endif
    QApplication::beep();
    m_next.start(kFallbackSpacingMs);
}

void BeepPlayer::soundEnded(std::uint32_t id) {
    if (id == m_lastId && m_playing) {
        m_next.start(kGapMs);
    }
}

void BeepPlayer::postSoundEnded(void* player, std::uint32_t id) {
    // Hand the news to the event loop; the player itself lives on the window thread.
    auto* self = static_cast<BeepPlayer*>(player);
    if (self->m_closing) {
        return;
    }
    QMetaObject::invokeMethod(
        self, [self, id] { self->soundEnded(id); }, Qt::QueuedConnection);
}

}  // namespace platform
