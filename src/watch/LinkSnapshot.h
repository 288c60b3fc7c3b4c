#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/FileFacts.h"

namespace platform::db {
class Database;
}

namespace watch {

// The links as one read of the store found them, in the table's order: each link's row id,
// description, path and stored length, as the store keeps their bytes. They are kept in blocks,
// so that the files of one block are looked at while the next is read, and kept from one pass
// to the next while the store says that nobody has changed the links.
class LinkSnapshot {
public:
    // Links read at a time.
    static constexpr qsizetype kBlockLinks = 128;

    struct Block {
        Block();
        void append(qint64 id, QByteArrayView description, QByteArrayView path,
                    QByteArrayView storedSize);
        qsizetype size() const { return static_cast<qsizetype>(ids.size()); }
        QByteArrayView description(qsizetype link) const { return part(link, 0); }
        QByteArrayView path(qsizetype link) const { return part(link, 1); }
        QByteArrayView storedSize(qsizetype link) const { return part(link, 2); }

        std::vector<qint64> ids;
        // The numeric value of each stored length.
        std::vector<double> storedValues;
        // What this pass found of each link's file: empty where it could not be measured.
        std::vector<std::optional<platform::FileFacts>> facts;

    private:
        QByteArrayView part(qsizetype link, qsizetype which) const;

        // Each link's description, path and stored length, one after the other.
        std::string bytes;
        std::vector<quint32> ends;  // where each of them ends, three a link
    };

    // Hands every block to `ready` in the table's order, each as soon as it is read. The links
    // are read afresh unless nobody has changed them since the last read; a read that fails
    // throws platform::Error, and the next one reads afresh.
    void read(platform::db::Database& db, const std::function<void(Block&)>& ready);
    void forget() { m_whole = false; }

    bool isEmpty() const { return m_blocks.empty(); }
    const std::vector<std::unique_ptr<Block>>& blocks() const { return m_blocks; }

private:
    std::vector<std::unique_ptr<Block>> m_blocks;
    quint64 m_version = 0;  // the link table's, when it was read
    bool m_whole = false;
};

}  // namespace watch
