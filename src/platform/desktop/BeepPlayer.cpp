#include "platform/desktop/BeepPlayer.h"

#include <QApplication>

#include "platform/desktop/LibraryOnDemand.h"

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

#ifdef MORVICK_HAVE_CANBERRA
// The sound library and the calls the player makes, found when the first bell is asked for: a
// program that never beeps never loads it.
struct BeepPlayer::SoundLibrary {
    QLibrary library{QStringLiteral("canberra"), 0};
    decltype(&ca_context_create) contextCreate = nullptr;
    decltype(&ca_context_change_props_full) changeProps = nullptr;
    decltype(&ca_context_play_full) play = nullptr;
    decltype(&ca_context_destroy) contextDestroy = nullptr;
    decltype(&ca_proplist_create) proplistCreate = nullptr;
    decltype(&ca_proplist_sets) proplistSets = nullptr;
    decltype(&ca_proplist_destroy) proplistDestroy = nullptr;
    ca_context* context = nullptr;

    bool open() {
        if (!openOnDemand(library, named(contextCreate, "ca_context_create"),
                          named(changeProps, "ca_context_change_props_full"),
                          named(play, "ca_context_play_full"),
                          named(contextDestroy, "ca_context_destroy"),
                          named(proplistCreate, "ca_proplist_create"),
                          named(proplistSets, "ca_proplist_sets"),
                          named(proplistDestroy, "ca_proplist_destroy"))) {
            return false;
        }
        if (contextCreate(&context) != CA_SUCCESS) {
            context = nullptr;
            return false;
        }
        ca_proplist* properties = nullptr;
        proplistCreate(&properties);
        proplistSets(properties, CA_PROP_APPLICATION_NAME, "Morvick Viewer");
        proplistSets(properties, CA_PROP_APPLICATION_ID, "morvick-viewer");
        changeProps(context, properties);
        proplistDestroy(properties);
        return true;
    }

    ~SoundLibrary() {
        if (context != nullptr) {
            // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): see openOnDemand
            contextDestroy(context);
        }
    }
};
#else
struct BeepPlayer::SoundLibrary {};
#endif

BeepPlayer::BeepPlayer(QObject* parent) : QObject(parent) {
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, [this] {
        m_playing = false;
        playNext();
    });
}

BeepPlayer::~BeepPlayer() {
    m_closing = true;
    // The library's own thread may still report a bell's end until its context is gone.
    m_sound.reset();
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

bool BeepPlayer::openSound() {
#ifdef MORVICK_HAVE_CANBERRA
    if (!m_soundTried) {
        m_soundTried = true;
        auto sound = std::make_unique<SoundLibrary>();
        if (sound->open()) {
            m_sound = std::move(sound);
        }
    }
#endif
    return m_sound != nullptr;
}

void BeepPlayer::playBell() {
    const std::uint32_t id = ++m_lastId;
#ifdef MORVICK_HAVE_CANBERRA
    if (m_soundResumes.hasExpired() && openSound()) {
        ca_proplist* properties = nullptr;
        m_sound->proplistCreate(&properties);
        m_sound->proplistSets(properties, CA_PROP_EVENT_ID, "bell");
        m_sound->proplistSets(properties, CA_PROP_EVENT_DESCRIPTION, "New updates");
        m_sound->proplistSets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent");
        const int result = m_sound->play(m_sound->context, id, properties, &bellFinished, this);
        m_sound->proplistDestroy(properties);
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
