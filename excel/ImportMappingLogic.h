#pragma once
// Which sheet column goes into which field: the pairs the mapping window shows, the rules for
// adding one, and the stored mapping of a category (replaced as a whole on every OK).
#include "fields/FieldDefinitionLogic.h"

#include <QList>
#include <QString>

// A field offered for mapping.
struct TImportField {
    QString FieldName;
    QString DisplayName;
};

// One mapped pair, in the order of the mapping list.
struct TImportPair {
    QString ExcelName;
    QString FieldName;
};

class TImportMapping {
public:
    // detail: items (KX_INTO_ARCHIVE_DETAIL_FIELD_TABLE) rather than archives; category: the key
    // the mapping is stored under.
    TImportMapping(bool detail, const QString &category);

    // The defined fields in their order, the category name column left out.
    static QList<TImportField> Fields(const TFieldDefinitions &definitions);
    // The stored pairs in their order whose field is among fields.
    QList<TImportPair> Load(const QList<TImportField> &fields) const;
    // Replaces the stored mapping in one transaction; the message to show when it failed.
    QString Save(const QList<TImportPair> &pairs) const;

    // Why a pair cannot be added: the column or the field is already mapped; empty when it can.
    enum class TClash { None, Column, Field };
    static TClash Clash(const QList<TImportPair> &pairs, const QString &excelName, const QString &fieldName);
    QString ClashMessage(TClash clash) const;

private:
    QString table() const;

    bool m_detail;
    QString m_category;
};
