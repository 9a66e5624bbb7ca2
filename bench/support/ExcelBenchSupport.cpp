/*
 * Writes the import benchmark workbook with libxlsxwriter and says where its columns go. Column c
 * of the sheet carries kImportPairs[c], and its header is written in row 0. The order of
 * kImportPairs therefore fixes both the header order and the field mapping the import uses.
 */
#include "support/ExcelBenchSupport.h"

#include "fields/FieldDefinitionLogic.h"

#include <QFile>
#include <xlsxwriter.h>

const QList<TImportPair> kImportPairs{{"档案编号", "ARCHIVE_ID"},   {"档案名称", "ARCHIVE_NAME"},
                                      {"档案日期", "DATE_FIELD1"}, {"归档日期", "DATE_FIELD2"},
                                      {"页数", "NUMBER_FIELD1"},   {"份数", "NUMBER_FIELD2"},
                                      {"保密等级", "TEXT_FIELD1"}, {"存放位置", "TEXT_FIELD2"},
                                      {"责任者", "TEXT_FIELD3"},   {"文号", "TEXT_FIELD4"},
                                      {"主题词", "TEXT_FIELD5"},   {"备注", "TEXT_NOTE"}};

bool WriteImportWorkbook(const QString &path, int rows)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < kImportPairs.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kImportPairs.at(c).ExcelName.toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        auto text = [&](int c, const QString &value) {
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), value.toUtf8().constData(), nullptr);
        };
        text(0, QString("WS-%1").arg(r, 8, 10, QChar('0')));
        text(1, QString("第%1号关于某项工作的文件材料").arg(r));
        // Month 1 + r % 12 and day 1 + r % 28 always form a valid date. Row 13 gives 2023-02-14, a
        // filing date of 2024-02-14, 13 pages, 4 copies and 公开, because 13 % 3 is not 0.
        lxw_datetime day{2023, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, lxw_row_t(r), 2, &day, date);
        lxw_datetime filed{2024, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, lxw_row_t(r), 3, &filed, date);
        worksheet_write_number(sheet, lxw_row_t(r), 4, r % 300, nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 5, 1 + r % 5, nullptr);
        text(6, r % 3 == 0 ? "秘密" : "公开");
        text(7, QString("库房%1柜").arg(r % 50));
        text(8, QString("办公室%1").arg(r % 20));
        text(9, QString("文〔2023〕%1号").arg(r));
        text(10, QString("主题%1").arg(r % 100));
        text(11, "备注内容");
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

TImportTarget ImportIntakeTarget()
{
    TFieldDefinitions definitions = FieldDefinitions::Defaults("001", false);
    // Adds TEXT_FIELD3 to TEXT_FIELD5 to the defaults of category 001, titled with the headers of
    // pairs 8 to 10, which are the pairs that name those fields.
    for (int i = 2; i <= 4; ++i) {
        TFieldDefinition d;
        d.FieldName = "TEXT_FIELD" + QString::number(i + 1);
        d.DisplayName = kImportPairs.at(6 + i).ExcelName;
        definitions << d;
    }
    return TImportTarget::Intake("001", false, definitions);
}
