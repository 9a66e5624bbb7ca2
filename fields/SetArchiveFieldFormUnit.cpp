/*
 * Lays out one button and one read-only preview per slot and keeps them in step with the stored
 * definitions. ShowSlots reloads every definition and writes each slot's title, or kUndefined,
 * together with its pool column's choice text. A slot click reads that slot's current definition
 * and opens the dialog made by the virtual CreateSlotForm. After the dialog closes, the window is
 * marked changed and reloaded, whatever the dialog did. m_detail chooses between archive and item
 * definitions for both loading and editing.
 */
#include "fields/SetArchiveFieldFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "fields/SelectArchiveFieldFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace FieldDefinitions;

TSetArchiveFieldForm::TSetArchiveFieldForm(const QString &rootCode, QWidget *parent)
    : TSetArchiveFieldForm(rootCode, false, parent)
{
}

TSetArchiveFieldForm::TSetArchiveFieldForm(const QString &rootCode, bool detail, QWidget *parent)
    : QDialog(parent), m_rootCode(rootCode), m_detail(detail)
{
    setObjectName(QStringLiteral("SetArchiveFieldForm"));
    setWindowTitle(QStringLiteral("字段设置窗口"));

    // The slots in the places they take on the entry window: five rows of four, the remark below.
    auto *grid = new QGridLayout;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(slot));
        button->setAutoDefault(false);
        button->setMinimumWidth(90);
        auto *preview = new QLineEdit(this);
        preview->setObjectName(QStringLiteral("Preview%1").arg(slot));
        preview->setReadOnly(true);
        preview->setFocusPolicy(Qt::NoFocus);
        preview->setMinimumWidth(90);
        // Slots before the last fill four per row: slot 7 gives row (7 - 1) / 4 = 1 and column (7
        // - 1) % 4 = 2, so its button goes to grid column 4 and its preview to column 5. The last
        // slot starts row 5, and its preview spans 7 columns, the width of a full row.
        const int row = slot == kSlotCount ? 5 : (slot - 1) / 4;
        const int column = slot == kSlotCount ? 0 : (slot - 1) % 4;
        grid->addWidget(button, row, column * 2);
        grid->addWidget(preview, row, column * 2 + 1, 1, slot == kSlotCount ? 7 : 1);
        // slot is captured by value, so each button reports its own number.
        connect(button, &QPushButton::clicked, this, [this, slot] { SpeedButtonClick(slot); });
        SpeedButtons << button;
        Previews << preview;
    }
    auto *hint = new QLabel(kHint, this);
    hint->setObjectName(QStringLiteral("Label_Hint"));
    m_buttons = new TButtonRow(this);
    // Closing accepts, but ShowFor ignores the dialog result and reports only Changed.
    button_close = m_buttons->Add("button_close", QStringLiteral("关闭"), [this] { accept(); }, Qt::Key_F4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(hint);
    layout->addLayout(m_buttons);

    ShowSlots();
}

bool TSetArchiveFieldForm::MayOpen(const QString &rootCode)
{
    if (!IsSystemUser) {
        ShowInfo(QStringLiteral("只有系统管理员才能设置"));
        return false;
    }
    // A code of only spaces counts as no category.
    if (rootCode.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return false;
    }
    return true;
}

bool TSetArchiveFieldForm::ShowFor(QWidget *owner, const QString &rootCode)
{
    if (!MayOpen(rootCode))
        return false;
    TSetArchiveFieldForm form(rootCode.left(3), owner);
    ExecModal(&form);
    // True whenever any slot dialog was opened, even if it was closed without saving.
    return form.Changed();
}

void TSetArchiveFieldForm::ShowSlots()
{
    const QList<TFieldDefinition> defs = LoadFieldDefinitions(m_rootCode, m_detail);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const TFieldDefinition d = InSlot(defs, m_rootCode, m_detail, slot);
        SpeedButtons[slot - 1]->setText(d.isDefined() ? d.DisplayName : kUndefined);
        const TPoolColumn *column = PoolColumn(d.FieldName);
        // When PoolColumn finds no column for the field name, the preview is cleared.
        Previews[slot - 1]->setText(column ? column->ChoiceText : QString());
    }
}

TSelectArchiveFieldForm *TSetArchiveFieldForm::CreateSlotForm(int slot, const TFieldDefinition &current)
{
    return new TSelectArchiveFieldForm(m_rootCode, slot, current, this);
}

void TSetArchiveFieldForm::SpeedButtonClick(int slot)
{
    // Numbers outside 1..kSlotCount are ignored.
    if (slot < 1 || slot > kSlotCount)
        return;
    // A fresh editor reads the slot's definition at click time, so the dialog always starts from
    // what is stored.
    const TFieldDefinition current = TFieldSlotEditor(m_rootCode, m_detail).Definition(slot);
    // The dialog has this window as parent, but the unique_ptr deletes it as soon as it returns.
    std::unique_ptr<TSelectArchiveFieldForm> form(CreateSlotForm(slot, current));
    ExecModal(form.get());
    // Set on every return from the dialog, including a plain close.
    m_changed = true;
    ShowSlots();
}
