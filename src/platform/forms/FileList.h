#pragma once

#include <QSet>

#include "platform/forms/ListBox.h"

namespace platform::forms {

// A file list: the files of one folder (not its subfolders) by name, as a list box whose
// entries are the names without their folder. Pointing it at a folder lists that folder and
// leaves no entry chosen.
class FileList : public ListBox {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    const QString& Path() const { return m_path; }
    // Throws platform::Error when the folder cannot be read; the list then stays as it was.
    void setPath(const QString& folder);

    // The chosen entry's name, empty when none is chosen.
    QString FileName() const;

    // Whether an entry shows the file's name as it is. A name whose bytes are not valid text
    // in the system's encoding is listed all the same, but a path made from what it shows
    // would name another file or none.
    bool isNameText(int index) const { return !m_namesNotText.contains(index); }

private:
    QString m_path;
    QSet<qsizetype> m_namesNotText;
};

}  // namespace platform::forms
