#include "platform/forms/DriveList.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QDir>
#include <QSignalBlocker>

#include "platform/Error.h"
#include "platform/forms/Dispatcher.h"
#include "platform/forms/Volumes.h"

namespace platform::forms {

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kDriveCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kDriveCase = Qt::CaseSensitive;
#endif

// Qt's own combo box is named by the entry it shows on Linux, where a screen reader is to find
// its name through a label; the drive list has no label of its own, so it is named by its
// accessible name, "Drive", and shows its entry as its value.
class AccessibleDriveList : public QAccessibleWidget {
public:
    explicit AccessibleDriveList(DriveList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return list()->currentText();
        }
        return QAccessibleWidget::text(kind);
    }

    // The entries that drop down.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == list()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            list()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    DriveList* list() const { return static_cast<DriveList*>(widget()); }
};

QAccessibleInterface* accessibleDriveList(const QString& /*className*/, QObject* object) {
    if (auto* list = qobject_cast<DriveList*>(object)) {
        return new AccessibleDriveList(list);
    }
    return nullptr;
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleDriveList);
        return true;
    }();
    Q_UNUSED(installed);
    listDrives();
    setCurrentIndex(findText(driveOf(QDir::currentPath())));
    m_chosen = currentIndex();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (verdict(Entry::Choice) == Verdict::Refuse) {
            // While a handler's box is open a screen reader can still pick a drive, but the
            // list takes no action then.
            const QSignalBlocker quiet(*this);
            setCurrentIndex(m_chosen);
            return;
        }
        m_chosen = index;
        emit Change();
    });
}

QStringList DriveList::entries() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i) {
        texts << itemText(i);
    }
    return texts;
}

void DriveList::listDrives() {
    const QString chosen = currentText();
    const QSignalBlocker quiet(this);
    clear();
    addItems(drives());
    // A drive that has gone stays while it is the chosen one, so that the list still says
    // where the folder list stands.
    if (!chosen.isEmpty() && findText(chosen) < 0) {
        addItem(chosen);
    }
    setCurrentIndex(findText(chosen));
    m_chosen = currentIndex();
}

void DriveList::setDrive(const QString& drive) {
    int index = -1;
    for (int i = 0; i < count() && index < 0; ++i) {
        if (itemText(i).compare(drive, kDriveCase) == 0) {
            index = i;
        }
    }
    if (index < 0) {
        throw Error(QStringLiteral("There is no drive %1.").arg(drive));
    }
    if (index == currentIndex()) {
        emit Change();  // a drive set again is a change all the same
        return;
    }
    setCurrentIndex(index);
}

QString DriveList::driveOf(const QString& path) const {
    return platform::forms::driveOf(path, entries());
}

void DriveList::showPopup() {
    listDrives();
    QComboBox::showPopup();
}

}  // namespace platform::forms
