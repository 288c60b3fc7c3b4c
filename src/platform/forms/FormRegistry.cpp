#include "platform/forms/FormRegistry.h"

#include <QCoreApplication>
#include <QTimer>

#include "platform/Error.h"
#include "platform/forms/Dispatcher.h"
#include "platform/forms/HandlerScope.h"

namespace platform::forms {

FormRegistry::FormRegistry(QString mainWindow, QObject* parent)
    : QObject(parent), m_mainWindow(std::move(mainWindow)) {}

FormRegistry::~FormRegistry() {
    // Ending the program closes what is still loaded without its unload handlers.
    for (const QPointer<Form>& form : std::as_const(m_loaded)) {
        delete form.data();
    }
}

void FormRegistry::define(const QString& name, Factory factory) {
    m_factories.emplace(name, std::move(factory));
}

Form* FormRegistry::load(const QString& name) {
    if (Form* form = loaded(name)) {
        return form;
    }
    const auto factory = m_factories.constFind(name);
    if (factory == m_factories.constEnd()) {
        throw Error(QStringLiteral("There is no window named %1.").arg(name));
    }
    Form* form = (*factory)(*this);
    m_loaded.insert(name, form);
    try {
        form->runLoad();
    } catch (...) {
        if (m_loaded.value(name) == form) {
            m_loaded.remove(name);
        }
        form->hide();
        form->deleteLater();
        throw;
    }
    return form;
}

Form* FormRegistry::show(const QString& name) {
    Form* form = load(name);
    if (m_ended || !m_loaded.contains(name)) {
        return form;
    }
    form->show();
    // Raising or activating a window asks the window manager to restore it: one shown
    // minimised stays so.
    if (!form->isWindowMinimised()) {
        form->raise();
        form->activateWindow();
    }
    return form;
}

void FormRegistry::hide(const QString& name) {
    if (Form* form = loaded(name)) {
        form->hide();
    }
}

void FormRegistry::unload(const QString& name) {
    unload(loaded(name));
}

void FormRegistry::unload(Form* form) {
    // Asked for while a handler waits, as by the close box: the window goes once that handler
    // has ended, never from under it.
    dispatch(Entry::Close, this, [this, target = QPointer<Form>(form)] { unloadNow(target); });
}

void FormRegistry::unloadNow(Form* form) {
    if (form == nullptr || m_ended || form->isUnloading() || loaded(form->objectName()) != form) {
        return;
    }
    form->runUnload();
    m_loaded.remove(form->objectName());
    HandlerScope::deleteLaterWhenHandlersEnd(form);
    // Checked once the handler has run on: a BackToMain unloads one window before it shows the
    // next.
    QTimer::singleShot(0, this, [this] {
        if (!m_ended && m_loaded.isEmpty()) {
            emit noWindowLoaded();
        }
    });
}

bool FormRegistry::isLoaded(const QString& name) const {
    return loaded(name) != nullptr;
}

Form* FormRegistry::loaded(const QString& name) const {
    return m_loaded.value(name).data();
}

void FormRegistry::BackToMain(Form* from) {
    unload(from);
    show(m_mainWindow);
}

void FormRegistry::End(int status) {
    m_ended = true;
    for (const QPointer<Form>& form : std::as_const(m_loaded)) {
        if (form) {
            form->hide();
        }
    }
    QCoreApplication::exit(status);
}

}  // namespace platform::forms
