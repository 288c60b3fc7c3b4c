#pragma once

#include <QObject>
#include <functional>

namespace platform::forms {

// The one way in to the windows from outside the handler that runs. Qt delivers events whenever
// an event loop runs, and a handler runs one of its own twice over: a modal box's exec(), and
// the nested event loop it spins while its store work runs on Qt's thread pool (runOffGuiThread),
// during which a pool thread uses the shared connection. Whatever arrives then is re-entrant:
// the close box, a press or a choice made by a screen reader through the accessibility bus
// (which no modality and no input filter holds back), a timer's tick, the tray icon, the
// notification's click, a second start's request through the local socket, a signal. Each
// reaches the windows through dispatch(), which runs it, holds it until the outermost handler
// has ended, or refuses it, by this table; no entry point reads the handlers' state itself.
//
//   entry         no handler  inside a handler's   in a modal box        in a handler's nested
//                             own steps                                  event loop
//   Press         runs        runs                 refused               held
//   Choice        runs        runs                 refused (reverted)    runs
//   Tick          runs        refused (skipped)    refused (skipped)     held (owed once)
//   QuickTick     runs        held (owed once)     held (owed once)      held (owed once)
//   Close         runs        runs                 held                  held
//   Request       runs        runs                 held                  held
//   ShowWindow    runs        runs                 refused: the box is   runs
//                                                  raised instead
//   ViewUpdates   runs        refused              refused               refused
//   Exit          runs        runs                 runs                  runs
//
// Held steps enter the door again once the outermost handler has ended, and run then unless a
// new wait holds or refuses them; they are dropped when their context has gone. Input events
// (keys, clicks) that the window system delivers during a nested event loop are held apart from
// this, by the loop itself (HandlerScope::execNestedLoop), and given out in order after it.
// For ShowWindow and ViewUpdates "in a modal box" means any application-modal widget is shown; a
// box opened inside a nested event loop refuses a Press or a Choice and owes a Tick.
enum class Entry {
    Press,        // a button's handler, pressed or run by the program's own timers
    Choice,       // a list, option or drive chosen other than by the window's code
    Tick,         // a periodic timer's tick
    QuickTick,    // a tick of a timer that runs "as soon as possible"
    Close,        // a window's close box, or an unload asked for while a handler may wait
    Request,      // any other request from outside that acts on the windows or the store
    ShowWindow,   // show the window the operator was in (the tray, a second start)
    ViewUpdates,  // the Updates window, from the notification's click or the tray
    Exit,         // end the program at once, as the tray's Exit
};

enum class Verdict { Run, Hold, Refuse };

// What the entry may do at this moment, by the table above.
Verdict verdict(Entry entry);

// Runs the steps now, holds them, or refuses them, by the table above, and says which. A refused
// ShowWindow raises the modal box instead; `refused`, where given, runs when the entry is
// refused (a choice puts back what was chosen, a View Updates shows the window instead).
Verdict dispatch(Entry entry, QObject* context, std::function<void()> steps,
                 const std::function<void()>& refused = {});

// A handler of the program is running (its steps, a modal box or its nested event loop), so that
// work on the store goes off the GUI thread; false at the program's start, before any handler.
bool handlerRunning();

}  // namespace platform::forms
