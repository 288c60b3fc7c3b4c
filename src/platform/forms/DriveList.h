#pragma once

#include <QComboBox>

namespace platform::forms {

// A drive list: one entry per drive (see Volumes.h), the drive of the current folder chosen
// at first. Change is raised whenever the drive is set, by the user or by code; the entries
// are read again each time the list drops down, so that media mounted since then show.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    QString Drive() const { return currentText(); }
    // Throws platform::Error for a drive that is not in the list.
    void setDrive(const QString& drive);

    // The entry that holds a path.
    QString driveOf(const QString& path) const;

    void showPopup() override;

signals:
    void Change();

private:
    QStringList entries() const;
    void listDrives();

    int m_chosen = -1;
};

}  // namespace platform::forms
