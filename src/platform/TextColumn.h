#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "platform/Error.h"

namespace platform {

// Many texts, each found by its place, kept as UTF-8 in one block. A list of a million entries
// costs its bytes and eight more for each entry, in a few large blocks that go back to the
// system when they are freed, on whichever thread; a million small texts would each stay in the
// free lists of the thread that made them. Copies share the block until one of them adds to it.
class TextColumn {
public:
    TextColumn() = default;
    explicit TextColumn(const QStringList& texts) {
        reserve(texts.size());
        for (const QString& text : texts) {
            append(text);
        }
    }

    qsizetype size() const { return static_cast<qsizetype>(m_spans.size()); }
    bool isEmpty() const { return m_spans.empty(); }
    void reserve(qsizetype count) { m_spans.reserve(static_cast<std::size_t>(count)); }

    // The text as the store keeps it; bytes that are no UTF-8 read as one U+FFFD each.
    QString at(qsizetype index) const { return QString::fromUtf8(bytes(index)); }
    QByteArrayView bytes(qsizetype index) const {
        const Span span = m_spans[static_cast<std::size_t>(index)];
        return {m_bytes.constData() + span.offset, static_cast<qsizetype>(span.length)};
    }

    void append(QByteArrayView utf8) { m_spans.push_back(stored(utf8)); }
    void append(const QString& text) { append(QByteArrayView(text.toUtf8())); }
    // The first texts, up to the count, sharing this column's block.
    TextColumn first(qsizetype count) const {
        TextColumn head;
        head.m_bytes = m_bytes;
        head.m_spans.assign(m_spans.begin(), m_spans.begin() + count);
        return head;
    }
    // Appends the other column's texts from the place given on.
    void appendFrom(const TextColumn& other, qsizetype from) {
        for (qsizetype index = from; index < other.size(); ++index) {
            append(other.bytes(index));
        }
    }

    // The texts after the place move down one; the last place keeps its text.
    void moveDownOver(qsizetype index) {
        const auto place = m_spans.begin() + index;
        m_unused += place->length;
        std::move(place + 1, m_spans.end(), place);
        compactIfSparse();
    }
    void removeAt(qsizetype index) {
        moveDownOver(index);
        m_spans.pop_back();
    }
    void replace(qsizetype index, QByteArrayView utf8) {
        Span& span = m_spans[static_cast<std::size_t>(index)];
        m_unused += span.length;
        span = stored(utf8);
        compactIfSparse();
    }
    void clear() { *this = TextColumn(); }

private:
    struct Span {
        quint32 offset;
        quint32 length;
    };

    Span stored(QByteArrayView utf8) {
        const qsizetype offset = m_bytes.size();
        if (offset + utf8.size() > std::numeric_limits<quint32>::max()) {
            throw Error(QStringLiteral("The list's texts take more than 4 GiB."));
        }
        m_bytes.append(utf8);
        return {static_cast<quint32>(offset), static_cast<quint32>(utf8.size())};
    }

    // Once most of the block is texts removed or replaced, it is written anew without them.
    void compactIfSparse() {
        if (m_unused < 4096 || m_unused * 2 < m_bytes.size()) {
            return;
        }
        TextColumn compact;
        compact.m_spans.reserve(m_spans.size());
        compact.m_bytes.reserve(m_bytes.size() - m_unused);
        for (qsizetype index = 0; index < size(); ++index) {
            compact.append(bytes(index));
        }
        *this = std::move(compact);
    }

    QByteArray m_bytes;
    std::vector<Span> m_spans;
    qsizetype m_unused = 0;
};

}  // namespace platform
