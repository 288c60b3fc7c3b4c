#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/forms/Form.h"

namespace platform::forms {

// Owns every window, knows which are loaded and gives navigation one place.
class FormRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<Form*(FormRegistry&)>;

    // mainWindow: the window that BackToMain returns to.
    explicit FormRegistry(QString mainWindow, QObject* parent = nullptr);
    ~FormRegistry() override;

    void define(const QString& name, Factory factory);
    bool isDefined(const QString& name) const { return m_factories.contains(name); }

    // Loads the window if it is not loaded (its load handler runs), then shows it. A load that
    // fails throws platform::Error and leaves no half-loaded window behind.
    Form* show(const QString& name);
    Form* load(const QString& name);
    void hide(const QString& name);
    // Runs the unload handler once; an unload from inside that handler does nothing more.
    void unload(Form* form);
    void unload(const QString& name);

    bool isLoaded(const QString& name) const;
    Form* loaded(const QString& name) const;
    bool anyLoaded() const { return !m_loaded.isEmpty(); }

    // Unloads the current window, then shows the main window, loading it first if need be.
    void BackToMain(Form* from);
    const QString& mainWindow() const { return m_mainWindow; }

    // Ends the program at once: no unload handler runs.
    void End(int status = 0);

signals:
    // No window is loaded any more, once the handler that unloaded the last one has ended.
    void noWindowLoaded();

private:
    void unloadNow(Form* form);

    QString m_mainWindow;
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<Form>> m_loaded;
    bool m_ended = false;
};

}  // namespace platform::forms
