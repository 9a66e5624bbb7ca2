/*
 * Builds the small list-choice windows from TSelectItemQueryForm and TSelectItemForm and turns the
 * answer into a number or an ORDER BY clause.
 */
#include "controls/PrintChoiceUnit.h"

#include "controls/ModalUnit.h"
#include "controls/SelectItemFormUnit.h"

#include <QGroupBox>

namespace {
constexpr int kMaxSortOptions = 12;
constexpr int kOneColumnOptions = 8;
constexpr int kTallGroupHeight = 166;
} // namespace

int SelectQueryOption2(QWidget *owner, const QString &first, const QString &second, const QString &caption)
{
    TSelectItemQueryForm form(owner);
    form.setWindowTitle(caption);
    form.SetItems({first, second});
    ExecModal(&form);
    return form.Choice();
}

QString SelectSortOrder(QWidget *owner, const QStringList &captions, const QStringList &fieldNames,
                        const QString &alias, const QString &caption)
{
    TSelectItemForm form(owner);
    form.setWindowTitle(caption);
    // Options stop at the shorter of the two lists and at twelve, so every shown option has a
    // field name.
    const int count = int(qMin(qMin(captions.size(), fieldNames.size()), qsizetype(kMaxSortOptions)));
    for (int i = 0; i < count; ++i)
        form.AddItem(QStringLiteral("按") + captions[i] + QStringLiteral("排序"));
    if (count > kOneColumnOptions) {
        form.SetColumns(2);
        form.RadioGroup->setFixedHeight(kTallGroupHeight);
    }
    // Choice is 1-based and below 1 means none. Example: the second option with alias t and field
    // Name gives " ORDER BY t.Name".
    if (ExecModal(&form) != QDialog::Accepted || form.Choice() < 1)
        return {};
    const QString &field = fieldNames[form.Choice() - 1];
    return QStringLiteral(" ORDER BY ") + (alias.isEmpty() ? field : alias + u'.' + field);
}
