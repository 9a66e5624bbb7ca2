/*
 * A dialog that edits the pairs of sheet column and field for one mapping. m_pairs is the working
 * list, which the add and delete buttons change. showPairs draws it into two parallel lists, which
 * selectPair keeps on the same row. Each redraw imports the first sheet rows through TExcelImport
 * to show a preview with its errors. Only OK writes m_pairs through Save, and Close leaves the
 * stored mapping as it was.
 */
#include "excel/SelectExcelFieldFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "data/KXFun.h"

#include <QColor>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The number of sheet rows the preview imports on each redraw.
constexpr int kPreviewRows = 10;

} // namespace

TSelectExcelFieldForm::TSelectExcelFieldForm(const TImportMapping &mapping, const TFieldDefinitions &definitions,
                                             const TSheet &sheet, const TImportTarget &target, QWidget *parent)
    : QDialog(parent), m_mapping(mapping), m_fields(TImportMapping::Fields(definitions)), m_sheet(sheet),
      m_target(target)
{
    setObjectName(QStringLiteral("SelectExcelFieldForm"));
    setWindowTitle(QStringLiteral("EXCEL导入字段设置窗口"));
    resize(720, 560);

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1StringView(name));
        return w;
    };
    Label1 = static_cast<QLabel *>(named(new QLabel(QStringLiteral("EXCEL字段"), this), "Label1"));
    Label2 = static_cast<QLabel *>(named(new QLabel(QStringLiteral("档案字段"), this), "Label2"));
    Label_Note = static_cast<QLabel *>(named(new QLabel(this), "Label_Note"));
    Label_Note->hide();
    KXComboBox1 = static_cast<TKXComboBox *>(named(new TKXComboBox(this), "KXComboBox1"));
    KXComboBox2 = static_cast<TKXComboBox *>(named(new TKXComboBox(this), "KXComboBox2"));
    KXListBox1 = static_cast<TKXListBox *>(named(new TKXListBox(this), "KXListBox1"));
    KXListBox2 = static_cast<TKXListBox *>(named(new TKXListBox(this), "KXListBox2"));
    auto *buttons = new TButtonRow(this);
    Button_Right1 = buttons->AddLeft("Button_Right1", QStringLiteral("增加导入字段"), [this] { Button_Right1Click(); });
    SpeedButton1 = buttons->AddLeft("SpeedButton1", QStringLiteral("删除导入字段"), [this] { SpeedButton1Click(); });
    Button_ok = buttons->Add("Button_ok", QStringLiteral("确定"), [this] { Button_okClick(); }, Qt::Key_F3);
    Button_Close = buttons->Add("Button_Close", QStringLiteral("关闭"), [this] { Button_CloseClick(); });
    Label_Preview = static_cast<QLabel *>(named(new QLabel(this), "Label_Preview"));
    Grid_Preview = static_cast<QTableWidget *>(named(new QTableWidget(this), "Grid_Preview"));
    Grid_Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List_Errors = static_cast<QListWidget *>(named(new QListWidget(this), "List_Errors"));
    List_Errors->setFixedHeight(90);
    // Its room stays while it is hidden, so that nothing moves under the next click.
    QSizePolicy keepRoom = List_Errors->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    List_Errors->setSizePolicy(keepRoom);

    auto *pairs = new QGridLayout;
    pairs->addWidget(Label1, 0, 0);
    pairs->addWidget(Label2, 0, 1);
    pairs->addWidget(KXComboBox1, 1, 0);
    pairs->addWidget(KXComboBox2, 1, 1);
    pairs->addWidget(KXListBox1, 2, 0);
    pairs->addWidget(KXListBox2, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pairs, 2);
    layout->addWidget(Label_Note);
    layout->addLayout(buttons);
    layout->addWidget(Label_Preview);
    layout->addWidget(Grid_Preview, 2);
    layout->addWidget(List_Errors);

    // The two lists move together.
    connect(KXListBox1, &QListWidget::currentRowChanged, this, &TSelectExcelFieldForm::selectPair);
    connect(KXListBox2, &QListWidget::currentRowChanged, this, &TSelectExcelFieldForm::selectPair);

    // The second combo lists m_fields in order, so its index is an index into m_fields.
    for (const TImportField &f : std::as_const(m_fields))
        KXComboBox2->addItem(f.DisplayName);
    KXComboBox1->addItems(sheet.columns);
    // Nothing is preselected in either combo.
    KXComboBox1->setCurrentIndex(-1);
    KXComboBox2->setCurrentIndex(-1);
    m_pairs = m_mapping.Load(m_fields);
    showPairs();
}

void TSelectExcelFieldForm::showPairs()
{
    // Clearing both lists drops the selection, so callers that change the pairs select a row
    // again.
    KXListBox1->clear();
    KXListBox2->clear();
    for (const TImportPair &pair : std::as_const(m_pairs)) {
        KXListBox1->addItem(pair.ExcelName);
        for (const TImportField &f : std::as_const(m_fields)) {
            // Load and the add button both take field names from m_fields, so the same row of both
            // lists shows one pair.
            if (f.FieldName == pair.FieldName)
                KXListBox2->addItem(f.DisplayName);
        }
    }
    showPreview();
}

void TSelectExcelFieldForm::showPreview()
{
    // Each call imports the first kPreviewRows rows again with the current pairs.
    const TImportPreview preview = TExcelImport(m_sheet, m_pairs, m_target).Preview(kPreviewRows);
    Label_Preview->setText(preview.Summary());
    Grid_Preview->clear();
    Grid_Preview->setColumnCount(int(preview.titles.size()));
    Grid_Preview->setHorizontalHeaderLabels(preview.titles);
    Grid_Preview->setRowCount(int(preview.rows.size()));
    QStringList numbers;
    for (int r = 0; r < preview.rows.size(); ++r) {
        // The vertical header shows each row's number in the sheet, not its position in the
        // preview.
        numbers << QString::number(preview.sheetRows.at(r));
        for (int c = 0; c < preview.rows.at(r).size(); ++c) {
            auto *item = new QTableWidgetItem(preview.rows.at(r).at(c));
            // A row that cannot be stored stands out.
            if (preview.failed.at(r))
                item->setBackground(QColor(255, 200, 200));
            Grid_Preview->setItem(r, c, item);
        }
    }
    Grid_Preview->setVerticalHeaderLabels(numbers);
    List_Errors->clear();
    List_Errors->addItems(preview.errors);
    List_Errors->setVisible(!preview.errors.isEmpty());
}

void TSelectExcelFieldForm::selectPair(int row)
{
    for (TKXListBox *list : {KXListBox1, KXListBox2}) {
        // The blocker stops the change from re-entering selectPair through the other list. A row
        // of -1 clears both lists.
        if (list->currentRow() != row) {
            const QSignalBlocker block(list);
            list->setCurrentRow(row);
        }
    }
}

void TSelectExcelFieldForm::Button_Right1Click()
{
    // The choices may also be typed.
    const int column = KXComboBox1->findText(KXComboBox1->currentText());
    // Typed text that names no item gives -1 and is refused like an empty choice.
    const int field = KXComboBox2->findText(KXComboBox2->currentText());
    if (column < 0 || field < 0) {
        ShowInfo(QStringLiteral("必须选择一个EXCEL字段和一个要导入的字段"));
        return;
    }
    const TImportPair pair{KXComboBox1->currentText(), m_fields.at(field).FieldName};
    const TImportMapping::TClash clash = TImportMapping::Clash(m_pairs, pair.ExcelName, pair.FieldName);
    // On a clash the pair is not added, and focus goes to the combo whose choice clashed.
    if (clash != TImportMapping::TClash::None) {
        ShowInfo(m_mapping.ClashMessage(clash));
        (clash == TImportMapping::TClash::Column ? KXComboBox1 : KXComboBox2)->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_pairs << pair;
    showPairs();
    // The new pair is last, and both lists select it.
    selectPair(int(m_pairs.size()) - 1);
}

void TSelectExcelFieldForm::SpeedButton1Click()
{
    const int row = KXListBox1->currentRow();
    if (row < 0 || row >= m_pairs.size())
        return;
    m_pairs.removeAt(row);
    showPairs();
    // The same row stays selected, or the new last row. When the list becomes empty this is -1 and
    // nothing is selected.
    selectPair(std::min(row, int(m_pairs.size()) - 1));
}

void TSelectExcelFieldForm::Button_okClick()
{
    // An empty list is refused, so OK never leaves the category with no stored pairs.
    if (m_pairs.isEmpty()) {
        ShowInfo(QStringLiteral("没有设置要导入的字段"));
        return;
    }
    const QString failure = m_mapping.Save(m_pairs);
    // On a failed save the dialog stays open with its pairs unchanged.
    if (!failure.isEmpty()) {
        ShowInfo(failure);
        return;
    }
    accept();
}

// The working pairs are dropped and nothing is saved.
void TSelectExcelFieldForm::Button_CloseClick() { reject(); }
