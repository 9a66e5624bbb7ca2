/*
 * Works out the lending rules without widgets. StateOf derives a lending's state from its dates,
 * and CellColours maps that state to colours. FieldList, ListSql and SetUpQuery describe the
 * per-archive lending query. SetUpQuery installs the insert rules once; SetArchive must then run
 * before each add to put the archive key and working date into them. CheckBeforeSave gives the
 * edit form the first failing field and its message.
 */
#include "lending/LendLogic.h"

#include "data/EngineUnit.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "fields/NumberingLogic.h"

#include <QDate>

namespace Lending {

namespace {

// The hidden key that ties a lending to its archive. It is also both a key column and an insert
// rule of the query.
const QString kArchiveKey = QStringLiteral("ARCHIVE_RECORD_ID");
const QString kLendDate = QStringLiteral("LEND_DATE");

// The colours of the lending list as 0xRRGGBB.
constexpr int kOpenEndedBackground = 0xFFD2FF;
constexpr int kOverdue = 0xFFCACA;
constexpr int kBlack = 0x000000;
// On a selected row the pale colours would fade into the selection: the same hues, deep enough
// to read there.
constexpr int kOpenEndedSelectedText = 0x9C009C;
constexpr int kOverdueSelectedText = 0xB00000;

// An explicit search kind wins. Otherwise date columns ("D") search with "D" and all others with
// "T". For example, LEND_NAME passes "DT", and LEND_DATE with type "D" gets "D".
TFieldsData Column(const QString &field, const QString &label, const QString &type = QStringLiteral("C"),
                   const QString &search = QString())
{
    TFieldsData f = QuerySetup::Field(field, label, type);
    f.EditorKind = search.isEmpty() ? (type == QStringLiteral("D") ? QStringLiteral("D") : QStringLiteral("T")) : search;
    return f;
}

} // namespace

TLendState StateOf(const QString &returnDate, const QString &limitDate, const QString &today)
{
    // Any return date ends the checks, so a returned lending is Returned even when its due date
    // has passed.
    if (!returnDate.trimmed().isEmpty())
        return TLendState::Returned;
    if (limitDate.trimmed().isEmpty())
        return TLendState::OpenEnded;
    const QDate limit = Engine::ParseDate(limitDate);
    const QDate now = Engine::ParseDate(today);
    // Example: due 2023-05-01 and today 2023-05-01 give Overdue, while today 2023-04-30 gives
    // InTime. If either date fails to parse, the lending counts as in time.
    return limit.isValid() && now.isValid() && now >= limit ? TLendState::Overdue : TLendState::InTime;
}

TCellColours CellColours(TLendState state, bool selected)
{
    TCellColours c;
    // Returned and InTime fall through with both flags false, so those cells keep their default
    // colours. A selected cell gets no background, only the deep text colour.
    if (state == TLendState::OpenEnded) {
        c.HasText = true;
        c.Text = selected ? kOpenEndedSelectedText : kBlack;
        c.HasBackground = !selected;
        c.Background = kOpenEndedBackground;
    } else if (state == TLendState::Overdue) {
        c.HasText = true;
        c.Text = selected ? kOverdueSelectedText : kBlack;
        c.HasBackground = !selected;
        c.Background = kOverdue;
    }
    return c;
}

TFieldsDataArray FieldList()
{
    // The archive key column is hidden and comes after the stamp fields, so it is always last in
    // the list.
    TFieldsData archive = QuerySetup::Field(kArchiveKey, QString());
    archive.Visible = false;
    return TFieldsDataArray{Column(QStringLiteral("LEND_ID"), QStringLiteral("借阅编号")),
                            Column(kLendDate, QStringLiteral("借阅日期"), QStringLiteral("D")),
                            Column(QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), QStringLiteral("C"),
                                   QStringLiteral("DT")),
                            Column(QStringLiteral("RETURN_LIMIT_DATE"), QStringLiteral("归还期限"), QStringLiteral("D")),
                            Column(QStringLiteral("RETURN_DATE"), QStringLiteral("归还日期"), QStringLiteral("D")),
                            Column(QStringLiteral("NOTE"), QStringLiteral("备注"))}
           + QuerySetup::StampFields() + TFieldsDataArray{archive};
}

QString ListSql(const QString &archiveKey)
{
    // The key is quoted by Engine::QuotedStr, and the lendings come back in lending-number order.
    return QStringLiteral("SELECT * FROM KX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = ") + Engine::QuotedStr(archiveKey)
           + QStringLiteral("  ORDER BY LEND_ID");
}

void SetUpQuery(TKXQuery &query, bool autoNumber)
{
    // Updates go to the lending table, keyed on both LEND_ID and ARCHIVE_RECORD_ID.
    QuerySetup::WritesTable(query, kLendTable, {QStringLiteral("LEND_ID"), kArchiveKey});
    query.SetFieldsData(FieldList());
    TCheckData number = QuerySetup::Duplicate(kLendTable, QStringLiteral("LEND_ID"), QStringLiteral("借阅编号重复"));
    // The duplicate check on LEND_ID takes autoNumber as its CheckInBatch flag.
    number.CheckInBatch = autoNumber;
    query.SetCheckData({number});
    TInsertDataArray rules = QuerySetup::CreateStamps();
    // These two rules start with the working date and an empty key; SetArchive replaces both
    // values before each add.
    rules << QuerySetup::Fixed(kLendDate, QStringLiteral("借阅日期"), WorkDate)
          << QuerySetup::Fixed(kArchiveKey, kArchiveKey, QString());
    if (autoNumber)
        rules << Numbering::LendNumberRule();
    query.SetInsertData(rules);
    query.SetEditData(QuerySetup::EditStamps());
}

void SetArchive(TKXQuery &query, const QString &archiveKey)
{
    QuerySetup::RenewStamps(query);
    QuerySetup::SetRuleValue(query, kLendDate, WorkDate);
    QuerySetup::SetRuleValue(query, kArchiveKey, archiveKey);
}

TRefusal CheckBeforeSave(const QString &lendId, const QString &lendDate, const QString &lendName)
{
    // The checks run in order: number, then date, then borrower. Only the first failure is
    // returned, so a blank number and a blank borrower report only the number.
    if (lendId.trimmed().isEmpty())
        return {QStringLiteral("LEND_ID"), QStringLiteral("必须输入借阅编号")};
    if (lendDate.trimmed().isEmpty())
        return {kLendDate, QStringLiteral("必须选择借阅日期")};
    if (lendName.trimmed().isEmpty())
        return {QStringLiteral("LEND_NAME"), QStringLiteral("必须输入借阅人员")};
    return {};
}

} // namespace Lending
