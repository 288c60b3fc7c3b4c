#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

// The audible alert. Beeps asked for in a row are queued and played one after the other, so
// each is heard and the caller never waits. It plays the sound theme's bell where the desktop
// can play sounds, and falls back on the window system's bell; with no sound device at all
// the beeps pass silently. The sound library is opened at the first bell, not at start.
class BeepPlayer : public QObject {
    Q_OBJECT
public:
    explicit BeepPlayer(QObject* parent = nullptr);
    ~BeepPlayer() override;
    BeepPlayer(const BeepPlayer&) = delete;
    BeepPlayer& operator=(const BeepPlayer&) = delete;

    void beep();
    // A longer silence after the beeps asked for so far, so that groups of beeps are heard as
    // groups.
    void pause();
    // Beeps and pauses still to come.
    qsizetype waiting() const { return m_queue.size(); }

    // Called from the sound library's own thread when a bell has ended.
    static void postSoundEnded(void* player, std::uint32_t id);

private:
    enum class Sound { Bell, Silence };

    void enqueue(Sound sound);
    void playNext();
    void playBell();
    void soundEnded(std::uint32_t id);
    bool openSound();

    QQueue<Sound> m_queue;
    bool m_playing = false;
    std::uint32_t m_lastId = 0;
    QTimer m_next;
    struct SoundLibrary;
    std::unique_ptr<SoundLibrary> m_sound;
    bool m_soundTried = false;
    // After the sound library failed, the plain bell serves for a while before it is tried again.
    QDeadlineTimer m_soundResumes;
    std::atomic<bool> m_closing{false};
};

}  // namespace platform
