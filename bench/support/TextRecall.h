#pragma once
// How much of a text OCR read: the share of the characters of expected found in read in their
// order (the longest common subsequence), blanks left out of both. The OCR benchmark and the
// tests of the text of attached files measure by it.
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <utility>

inline double Recall(QString expected, QString read)
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    expected.remove(blanks);
    read.remove(blanks);
    QList<int> row(read.size() + 1, 0), previous(read.size() + 1, 0);
    for (const QChar c : std::as_const(expected)) {
        for (qsizetype j = 1; j <= read.size(); ++j)
            row[j] = c == read[j - 1] ? previous[j - 1] + 1 : qMax(row[j - 1], previous[j]);
        std::swap(row, previous);
    }
    return expected.isEmpty() ? 1.0 : double(previous[read.size()]) / double(expected.size());
}
