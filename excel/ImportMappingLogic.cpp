/*
 * Reads and writes the sheet-column-to-field pairs stored for one category, in one of two tables
 * picked by the detail flag. Fields offers the defined fields. Load keeps only the stored pairs
 * whose field is still defined, in stored order. Save replaces the category's rows with the given
 * list and numbers them in list order, so Load returns that order. Clash and ClashMessage check a
 * new pair against the working list before it is added.
 */
#include "excel/ImportMappingLogic.h"

#include "data/EngineUnit.h"

#include <QSqlQuery>

TImportMapping::TImportMapping(bool detail, const QString &category) : m_detail(detail), m_category(category) {}

QString TImportMapping::table() const
{
    return m_detail ? QStringLiteral("KX_INTO_ARCHIVE_DETAIL_FIELD_TABLE") : QStringLiteral("KX_INTO_ARCHIVE_FIELD_TABLE");
}

QList<TImportField> TImportMapping::Fields(const TFieldDefinitions &definitions)
{
    QList<TImportField> fields;
    for (const TFieldDefinition &d : definitions) {
        // Compared without case, so ARCHIVE_TYPE_NAME is left out however it is spelled.
        if (d.FieldName.compare(QStringLiteral("ARCHIVE_TYPE_NAME"), Qt::CaseInsensitive) != 0)
            fields << TImportField{d.FieldName, d.DisplayName};
    }
    return fields;
}

QList<TImportPair> TImportMapping::Load(const QList<TImportField> &fields) const
{
    QList<TImportPair> pairs;
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("SELECT TABLE_FIELD_NAME, EXCEL_FIELD_NAME FROM ") + table()
              + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ? ORDER BY FIELD_ORDER"));
    q.addBindValue(m_category);
    // A failed query gives an empty list, the same as a category with no stored mapping.
    if (!q.exec())
        return pairs;
    while (q.next()) {
        const QString field = q.value(0).toString();
        for (const TImportField &f : fields) {
            // Matched without case. The pair takes its spelling from fields, and a stored field
            // that is no longer defined is dropped.
            if (f.FieldName.compare(field, Qt::CaseInsensitive) == 0) {
                pairs << TImportPair{q.value(1).toString(), f.FieldName};
                break;
            }
        }
    }
    return pairs;
}

QString TImportMapping::Save(const QList<TImportPair> &pairs) const
{
    Engine::TTransaction transaction;
    QSqlQuery q(Engine::Database());
    if (!transaction.active())
        return QStringLiteral("旧的要导入的字段设置删除过程发生错误");
    q.prepare(QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ?"));
    q.addBindValue(m_category);
    if (!q.exec())
        return QStringLiteral("旧的要导入的字段设置删除过程发生错误");
    const QString failed = QStringLiteral("要导入的字段设置保存过程发生错误");
    if (!q.prepare(QStringLiteral("INSERT INTO ") + table()
                   + QStringLiteral("(TABLE_FIELD_NAME, EXCEL_FIELD_NAME, ARCHIVE_TYPE_ID, FIELD_ORDER) "
                                    "VALUES(?, ?, ?, ?)")))
        return failed;
    // FIELD_ORDER is the list index (0, 1, 2, ...), which the ORDER BY in Load reads back. The
    // four values are bound again for each row.
    for (int i = 0; i < pairs.size(); ++i) {
        q.addBindValue(pairs.at(i).FieldName);
        q.addBindValue(pairs.at(i).ExcelName);
        q.addBindValue(m_category);
        q.addBindValue(i);
        if (!q.exec())
            return failed;
    }
    // Commit is reached only here, after every insert has succeeded. An empty list leaves the
    // category with no stored pairs.
    return transaction.commit() ? QString() : failed;
}

TImportMapping::TClash TImportMapping::Clash(const QList<TImportPair> &pairs, const QString &excelName,
                                             const QString &fieldName)
{
    for (const TImportPair &p : pairs) {
        // Columns compare with case and fields without. A pair that clashes on both reports
        // Column, because columns are checked first.
        if (p.ExcelName == excelName)
            return TClash::Column;
    }
    for (const TImportPair &p : pairs) {
        if (p.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return TClash::Field;
    }
    return TClash::None;
}

QString TImportMapping::ClashMessage(TClash clash) const
{
    switch (clash) {
    case TClash::Column:
        return QStringLiteral("已有此项EXCEL导入字段");
    case TClash::Field:
        return m_detail ? QStringLiteral("已有此项学生导入字段") : QStringLiteral("已有此项档案导入字段");
    case TClash::None:
        break;
    }
    // None gives an empty message.
    return {};
}
