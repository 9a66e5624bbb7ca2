/*
 * Qt Test suite for the program's input controls, button rows, date picker, progress windows,
 * folder chooser, message boxes and the Chinese texts of Qt's own dialogs. Each test slot builds
 * its own widgets, usually inside a TestEnv and a Window that is shown and activated before focus
 * changes and key clicks are sent. Modal windows are driven by OnNextModal callbacks registered
 * before the call that opens them, and cleanup runs CheckModalAnswersUsed after every slot.
 * LatinTexts and WindowManagerTitle read visible texts back for the translation and caption
 * checks.
 */
#include "controls/ButtonRowUnit.h"
#include "controls/ControlTagUnit.h"
#include "controls/InputMethodUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXKeyMoveUnit.h"
#include "controls/KXThreadUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "controls/ModalUnit.h"
#include "controls/OpenDirFormUnit.h"
#include "controls/QtChineseUnit.h"
#include "controls/SelectDateUnit.h"
#include "controls/WidgetUiSeam.h"
#include "data/SessionUnit.h"
#include "support/TestSupport.h"
#include "app/StartupUnit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Returns the Base palette colour as 0xRRGGBB; the mask drops the alpha byte that rgb() always
// sets, so the value compares directly with literals such as 0x445566.
int background(const QWidget *w) { return int(w->palette().color(QPalette::Base).rgb() & 0xFFFFFF); }

// A shown, active window holding the given controls one under the other.
struct Window {
    // Declared before layout, so it is constructed first; the layout's initializer takes its
    // address and installs itself as the widget's layout.
    QWidget widget;
    QVBoxLayout *layout = new QVBoxLayout(&widget);
    // Creates a T owned by the window, names it and stacks it under the controls added before it.
    template <class T> T *add(const QString &name)
    {
        auto *control = new T(&widget);
        control->setObjectName(name);
        layout->addWidget(control);
        return control;
    }
    // Tests check the result because focus changes and key clicks need an active window.
    bool show()
    {
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    }
};

// The texts of a window and its controls that hold a word in Latin letters (a file type in a
// filter, "PDF" and "HTML" are no English).
QStringList LatinTexts(QWidget *window)
{
    // The window title is checked along with the texts of every descendant.
    QStringList texts{window->windowTitle()};
    // findChildren is recursive, so controls nested in group boxes, tabs and button boxes are
    // included.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        else if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        else if (auto *header = qobject_cast<QHeaderView *>(w); header && header->model())
            for (int i = 0; i < header->model()->columnCount(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        // Actions are read from every widget, which covers menu entries and context-menu items.
        for (QAction *action : w->actions())
            texts << action->text();
    }
    // A word is three or more ASCII letters in a row; "OK" passes, "Open" is reported.
    static const QRegularExpression word("[A-Za-z]{3,}");
    QStringList latin;
    for (QString text : std::as_const(texts)) {
        // Removes everything from the first "(" to the last ")" and the words PDF and HTML first;
        // "文本 (*.txt)" becomes "文本 " and is not reported.
        text.remove(QRegularExpression("\\(.*\\)|PDF|HTML"));
        if (text.contains(word))
            latin << text;
    }
    return latin;
}

// The title the window manager was given for a window (empty offscreen).
QString WindowManagerTitle(QWidget *window)
{
    // Asks xprop for the _NET_WM_NAME property of the native window; if it cannot start or takes
    // more than 5 seconds, the result is empty.
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
    if (!xprop.waitForFinished(5000))
        return {};
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    // xprop prints the name between double quotes after an "="; the text after the first quote,
    // minus its last character (the closing quote), is the title, and no quote gives an empty
    // string.
    const qsizetype quote = out.indexOf(u'"');
    return quote < 0 ? QString() : out.mid(quote + 1).chopped(1);
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls cleanup after every test function, so an unused modal answer from one test is
    // caught before the next test starts.
    void cleanup() { CheckModalAnswersUsed(); }
    void focusColour();
    void focusColourOnlyWhereTheFocusIs();
    void dropDownsReadable();
    void keyFilter_data();
    void keyFilter();
    void inputMethodByKind();
    void applyInputMethod();
    void enterAndArrowsMoveFocus();
    void buttonRow();
    void comboEditKeysAndButton();
    void invalidDateOnLeave();
    void datePicker();
    void pickDate_data();
    void pickDate();
    void progressWindowStop();
    void progressWindowOnDemand();
    void directoryChooser();
    void directoryChooserTakesTypedPathsAndStartsWhereLeft();
    void widgetSeamMessageBoxes();
    void qtDialogsSpeakChinese();
    void desktopSaysWhetherAProgramOpenedTheFile();
    void captionsStayWhole();
};

// The first edit has its own normal and focus colours, the second keeps the defaults and the third
// has focus colouring turned off.
void TestControls::focusColour()
{
    TestEnv env(false);
    Window w;
    auto *edit = w.add<TKXEdit>("KXEdit1");
    auto *other = w.add<TKXEdit>("KXEdit2");
    auto *plain = w.add<TKXEdit>("KXEdit3");
    plain->setFocusColorChange(false);
    edit->setColor(0x112233);
    edit->setColorOnFocus(0x445566);
    QVERIFY(w.show());

    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(background(edit), 0x445566);
    // color() keeps reporting the stored colour, not the focus colour on screen.
    QCOMPARE(edit->color(), 0x112233);
    // A colour given while focused (state change of the data source) is what leaving brings back.
    edit->setColor(0x778899);
    // The new colour is stored but not shown while the edit still has the focus.
    QCOMPARE(background(edit), 0x445566);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(background(edit), 0x778899);
    // An edit with no focus colour set shows clAqua when focused.
    QCOMPARE(background(other), clAqua);

    // Read before focusing, so the check proves that focus leaves this edit's colour untouched.
    const int before = background(plain);
    plain->setFocus();
    QTRY_VERIFY(plain->hasFocus());
    QCOMPARE(background(plain), before);
}

// A message box takes the focus away without the input leaving (its colour stays while the box is
// up); when the focus comes back somewhere else, or a pick list's input takes it, only the input
// that has the focus shows the colour.
void TestControls::focusColourOnlyWhereTheFocusIs()
{
    TestEnv env(false);
    Window w;
    auto *first = w.add<TKXEdit>("KXEdit1");
    auto *second = w.add<TKXEdit>("KXEdit2");
    for (TKXEdit *e : {first, second}) {
        e->setColor(0x112233);
        e->setColorOnFocus(0x445566);
    }
    QVERIFY(w.show());
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());

    // A dialog over the window takes activation while first keeps the window's focus, so first
    // stays in its focus colour.
    QDialog box(&w.widget);
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QCOMPARE(background(first), 0x445566);
    second->setFocus(); // where the refusal sends the focus once the box is gone
    box.close();
    // Reactivating the window lets the focus land on second, which must take the focus colour
    // while first goes back to 0x112233.
    w.widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.widget));
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(background(second), 0x445566);
    QCOMPARE(background(first), 0x112233);

    // An input in another window takes the focus; only that input shows the focus colour, and
    // second loses it.
    QDialog list(&w.widget);
    auto *listInput = new TKXEdit(&list);
    listInput->setColorOnFocus(0x445566);
    list.show();
    list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    listInput->setFocus();
    QTRY_VERIFY(listInput->hasFocus());
    QCOMPARE(background(listInput), 0x445566);
    QCOMPARE(background(second), 0x112233);
    list.close();
    w.widget.activateWindow();
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(background(second), 0x445566);
    // After the dialog closes, its input shows its normal colour and second has the focus colour
    // again.
    QCOMPARE(background(listInput), listInput->color());
}

void TestControls::dropDownsReadable()
{
    TestEnv env(false);
    Window w;
    auto *combo = w.add<TKXComboBox>("KXComboBox1");
    combo->addItems({"档案编号", "old_root"});
    combo->setColor(0xFFFFFF);
    combo->setColorOnFocus(clAqua);
    auto *list = w.add<TKXListBox>("KXListBox1");
    list->addItems({"档案编号", "old_root"});
    QVERIFY(w.show());
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    // clAqua is the focus colour set above, so the combo itself shows it.
    QCOMPARE(background(combo), clAqua);
    // Its list is not in the focus colour: that reads as every row chosen.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // The popup list keeps a white base even while the combo is in its focus colour.
    QCOMPARE(combo->view()->palette().color(QPalette::Base).rgb() & 0xFFFFFF, 0xFFFFFFu);
    combo->hidePopup();
    // Rows hold their text whole, the tops of the characters and the underscores.
    const int needed = QFontMetrics(combo->view()->font()).boundingRect("old_root档").height() + 4;
    // On failure the message prints the height actually measured.
    QVERIFY2(combo->view()->sizeHintForRow(1) >= needed, qPrintable(QString::number(combo->view()->sizeHintForRow(1))));
    QVERIFY(list->sizeHintForRow(1) >= needed);
}

// Each row sets an edit type, start text, whether that text is selected, the keys typed, the
// expected text, the expected maximum length and whether upper case is forced.
void TestControls::keyFilter_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // For example, a date row expects a maximum length of 10, the length of "YYYY-MM-DD".
    QTest::addColumn<int>("maxLength"); // 0: no limit
    QTest::addColumn<bool>("upper");

    // With "1-2-" typed, the first minus is kept and the second refused, leaving "1-2".
    QTest::newRow("integer second minus refused") << int(etInteger) << "" << false << "1-2-" << "1-2" << 11 << false;
    QTest::newRow("integer letters and space refused") << int(etInteger) << "" << false << "1a 2'#3" << "123" << 0 << false;
    QTest::newRow("integer whole text selected: no filter") << int(etInteger) << "12" << true << "x" << "x" << 0 << false;
    // The comma counts as a point, so both ",." are refused because "3.5" already has one.
    QTest::newRow("float second point refused") << int(etFloat) << "3.5" << false << ",." << "3.5" << 16 << false;
    QTest::newRow("float comma becomes point") << int(etFloat) << "35" << false << ",2" << "35.2" << 16 << false;
    QTest::newRow("date with slashes") << int(etDate) << "" << false << "2024/01/02" << "2024/01/02" << 10 << false;
    QTest::newRow("date at most ten") << int(etDate) << "" << false << "2024-01-02x9" << "2024-01-02" << 10 << false;
    // Even with "2024" selected the date filter applies: "a" is refused and "1" replaces the
    // selection.
    QTest::newRow("date filtered even when selected") << int(etDate) << "2024" << true << "a1" << "1" << 10 << false;
    QTest::newRow("text takes anything") << int(etString) << "" << false << "a b'#-" << "a b'#-" << 0 << false;
    QTest::newRow("upper case") << int(etString) << "" << false << "ab-1" << "AB-1" << 0 << true;
}

void TestControls::keyFilter()
{
    QFETCH(int, kind);
    QFETCH(QString, start);
    QFETCH(bool, selectAll);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, maxLength);
    QFETCH(bool, upper);

    TestEnv env(false);
    Window w;
    auto *edit = w.add<TKXEdit>("KXEdit1");
    auto *combo = w.add<TKXComboBox>("KXComboBox1");
    edit->setEditType(TEditTypes(kind));
    combo->setEditType(TEditTypes(kind));
    if (upper) {
        edit->setCharCase(ecUpperCase);
        combo->setCharCase(ecUpperCase);
    }
    QVERIFY(w.show());
    for (QWidget *control : {static_cast<QWidget *>(edit), static_cast<QWidget *>(combo)}) {
        // For the combo box the text and selection live in its line edit.
        QLineEdit *line = control == edit ? edit : combo->lineEdit();
        line->setText(start);
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        // Either the whole text is selected, so typing replaces it, or the cursor sits at the end
        // with nothing selected.
        if (selectAll)
            line->selectAll();
        else
            line->end(false);
        QTest::keyClicks(control, typed);
        QCOMPARE(line->text(), expected);
        // 32767 is QLineEdit's default maximum length and is mapped to 0, the data table's "no
        // limit".
        QCOMPARE(line->maxLength() >= 32767 ? 0 : line->maxLength(), maxLength);
    }
}

void TestControls::inputMethodByKind()
{
    TestEnv env(false);
    // Global input method name that the text kinds should take on focus.
    ImeName = QStringLiteral("中文 - 拼音");
    Window w;
    auto *text = w.add<TKXEdit>("KXEdit1");
    auto *number = w.add<TKXEdit>("KXEdit2");
    auto *date = w.add<TKXComboEdit>("KXComboEdit1");
    auto *masked = w.add<TKXMEdit>("KXMEdit1");
    number->setEditType(etInteger);
    date->setEditType(etDate);
    // The masked edit is given a date type too, to show that the input method stays on even for
    // dates.
    masked->setEditType(etDate); // the masked edit always takes the input method
    QVERIFY(w.show());

    // Each control gets the focus in turn before its input method state is checked.
    for (TKXInputControl *c : std::initializer_list<TKXInputControl *>{text, number, date, masked}) {
        c->widget()->setFocus();
        QTRY_VERIFY(c->widget()->hasFocus());
    }
    QVERIFY(text->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(text->imeName(), ImeName);
    // Number and date inputs switch the input method off and give digit or date hints instead, and
    // a number clears its input method name.
    QVERIFY(!number->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(number->inputMethodHints() & Qt::ImhDigitsOnly);
    QCOMPARE(number->imeName(), QString());
    QVERIFY(!date->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(date->inputMethodHints() & Qt::ImhDate);
    QVERIFY(masked->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(masked->imeName(), ImeName);
}

void TestControls::applyInputMethod()
{
    TestEnv env(false);
    Window w;
    auto *text = w.add<TKXEdit>("KXEdit1");
    auto *number = w.add<TKXEdit>("KXEdit2");
    auto *skipped = w.add<TKXEdit>("KXEdit3");
    auto *grid = w.add<QTableView>("DBGrid1");
    number->setEditType(etFloat);
    // Tag 100 marks an input that ApplyInputMethod must leave alone; its "old" name survives.
    SetControlTag(skipped, 100);
    skipped->setImeName(QStringLiteral("old"));

    // Applies the name to the window's inputs: text inputs take it, numbers get an empty name, the
    // grid does not get the input method enabled.
    ApplyInputMethod(&w.widget, QStringLiteral("五笔"));
    QCOMPARE(text->imeName(), QString("五笔"));
    QCOMPARE(number->imeName(), QString());
    QCOMPARE(skipped->imeName(), QString("old"));
    QVERIFY(!grid->testAttribute(Qt::WA_InputMethodEnabled));
}

void TestControls::enterAndArrowsMoveFocus()
{
    TestEnv env(false);
    Window w;
    auto *first = w.add<TKXEdit>("KXEdit1");
    auto *second = w.add<TKXEdit>("KXEdit2");
    auto *memo = w.add<QPlainTextEdit>("Memo1");
    auto *third = w.add<TKXEdit>("KXEdit3");
    // The key mover works for the whole window; its options are changed later through this object.
    TKXKeyMover mover(&w.widget);
    bool keep = false;
    int asked = 0;
    // The handler is asked on Enter; setting the flag to true keeps the focus where it is.
    second->OnSelect = [&](bool &value) {
        ++asked;
        value = keep;
    };
    QVERIFY(w.show());

    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Return);
    QVERIFY(second->hasFocus());
    keep = true; // the handler acted on Enter itself
    QTest::keyClick(second, Qt::Key_Return);
    QVERIFY(second->hasFocus());
    // Enter on the first edit did not run second's handler, so after the first Enter on second the
    // count is 1.
    QCOMPARE(asked, 1);
    keep = false;
    QTest::keyClick(second, Qt::Key_Return);
    // Enter moves past second to the memo, the next control in the layout.
    QVERIFY(memo->hasFocus());
    QCOMPARE(asked, 2);

    // A memo keeps Enter and the arrows for itself.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Down);
    QVERIFY(memo->hasFocus());
    // The memo received a newline from Enter, and Down did not move the focus.
    QCOMPARE(memo->toPlainText(), QString("\n"));

    third->setFocus();
    // Up from the third edit goes back to the control above it, the memo.
    QTest::keyClick(third, Qt::Key_Up);
    QVERIFY(memo->hasFocus());
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Down);
    QVERIFY(second->hasFocus());

    // Enter only, as while a row is edited.
    mover.setOptions(TKXKeyMover::EnterMoves);
    // With only EnterMoves set, Down leaves the focus on the edit.
    QTest::keyClick(second, Qt::Key_Down);
    QVERIFY(second->hasFocus());
}

void TestControls::buttonRow()
{
    TestEnv env(false);
    Window w;
    auto *edit = w.add<TKXEdit>("KXEdit1");
    // The row is a layout added under the edit, not a widget.
    auto *row = new TButtonRow(&w.widget);
    w.layout->addLayout(row);
    QStringList pressed;
    // F3 presses this button from anywhere in the window.
    auto *ok = row->Add("button_ok", "确定", [&] { pressed << "ok"; }, Qt::Key_F3);
    auto *close = row->Add("button_close", "关闭", [&] { pressed << "close"; });
    // Inserted just before close, so it sits between ok and close.
    auto *title = row->AddBefore(close, "BitBtn1", "修改标题", [&] { pressed << "title"; });
    // Added left of the stretch, so it stands apart from the other buttons.
    auto *all = row->AddLeft("AllDataButton", "全部数据", [&] { pressed << "all"; });
    // Owned by the window, so no variable is kept.
    new TKXKeyMover(&w.widget);
    QVERIFY(w.show());

    // Left of the stretch the added-left one, right of it the others in their order.
    const auto at = [&](int i) { return row->itemAt(i)->widget(); };
    // Five items in order: the left button, the stretch spacer, then ok, title and close.
    QCOMPARE(row->count(), 5);
    QCOMPARE(at(0), all);
    QVERIFY(!at(1) && row->itemAt(1)->spacerItem());
    QCOMPARE(at(2), ok);
    QCOMPARE(at(3), title);
    QCOMPARE(at(4), close);
    QCOMPARE(ok->objectName(), QString("button_ok"));
    QVERIFY(ok->x() > all->x() && close->x() > title->x() && title->x() > ok->x());
    // No button is auto-default, so Enter in an input never presses one.
    for (QPushButton *b : {ok, close, title, all})
        QVERIFY(!b->autoDefault());

    // Enter in an input presses nothing; the key presses its button from anywhere in the window;
    // Enter on a focused button presses it.
    edit->setFocus();
    // Enter here presses nothing; F3 presses ok, giving the first entry in the expected list.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_F3);
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());
    QTest::keyClick(title, Qt::Key_Return);
    close->click();
    // Enter on the focused title button and the direct click on close complete the order.
    QCOMPARE(pressed, QStringList({"ok", "title", "close"}));
}

void TestControls::comboEditKeysAndButton()
{
    TestEnv env(false);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new TKXComboEdit(&dialog);
    edit->setObjectName("KXComboEdit1");
    auto *ok = new QPushButton("确定", &dialog);
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(ok);
    // The dialog's default button is watched to see whether Enter in the combo edit reaches it.
    QSignalSpy okSpy(ok, &QPushButton::clicked);
    QSignalSpy buttonSpy(edit, &TKXComboEdit::OnButtonClick);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    edit->setText("abc");
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter passes on to the dialog's default button and leaves the text unchanged.
    QCOMPARE(okSpy.count(), 1);
    QCOMPARE(edit->text(), QString("abc"));

    // Alt+Down acts as a click of the edit's own button.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(buttonSpy.count(), 1);
    // The right text margin is wider than the button, so typed text never runs under it.
    QVERIFY(edit->textMargins().right() > edit->buttonWidth());

    // A disabled button is hidden and the click key does nothing.
    edit->setButtonEnabled(false);
    QCOMPARE(edit->shownButtonWidth(), 0);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(buttonSpy.count(), 1);

    // Without direct input the text is the program's, but the button still works.
    edit->setButtonEnabled(true);
    edit->setDirectInput(false);
    // With direct input off, typed keys are refused and the text stays "abc".
    QTest::keyClicks(edit, "xyz");
    QCOMPARE(edit->text(), QString("abc"));
    edit->button()->click();
    QCOMPARE(buttonSpy.count(), 2);
    edit->setDirectInput(true);
    // Read-only input is reported by isReadOnly.
    edit->setInputReadOnly(true);
    QVERIFY(edit->isReadOnly());
}

void TestControls::invalidDateOnLeave()
{
    TestEnv env(false);
    Window w;
    auto *date = w.add<TKXEdit>("KXEdit1");
    auto *next = w.add<TKXEdit>("KXEdit2");
    date->setEditType(etDate);
    QVERIFY(w.show());

    const QString message = QStringLiteral("请按格式YYYY-MM-DD 输入日期");
    // An impossible day and unreadable text each raise the format message when the focus leaves.
    for (const QString &text : {QStringLiteral("2024-02-30"), QStringLiteral("20x4")}) {
        // Cleared on each pass so each text must produce exactly one message.
        env.ui.clear();
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        date->setText(text);
        next->setFocus();
        QTRY_COMPARE(env.ui.texts(), QStringList{message});
        QCOMPARE(date->text(), text); // nothing the user typed is lost
    }

    env.ui.clear();
    // A date with slashes and single digits and an empty text both pass; the emptiness check at
    // the end covers them too.
    for (const QString &text : {QStringLiteral("2024/2/29"), QString()}) {
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        date->setText(text);
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
    }
    // A read-only date input is not checked when the focus leaves it.
    date->setReadOnly(true);
    date->setText("bad");
    date->setFocus();
    QTRY_VERIFY(date->hasFocus());
    next->setFocus();
    // With no message expected there is nothing to poll for, so a short wait gives a message the
    // chance to appear before the check.
    QTest::qWait(20);
    QVERIFY(env.ui.texts().isEmpty());
}

void TestControls::datePicker()
{
    TDateForm form;
    QCOMPARE(form.windowTitle(), QString("日期选择窗口"));
    QCOMPARE(form.button_ok->text(), QString("确定[F3]"));
    QCOMPARE(form.button_close->text(), QString("关闭[F4]"));
    form.setDate(QDate(2024, 2, 29));
    QCOMPARE(form.TitleLabel->text(), QString("2024-02-29"));
    // One year on from 2024-02-29 gives 2025-02-28, as there is no 29 February in 2025.
    form.SpeedButton2->click();
    QCOMPARE(form.date(), QDate(2025, 2, 28));
    // The previous month keeps the day: 2025-01-28.
    form.PrevMonthBtn->click();
    QCOMPARE(form.date(), QDate(2025, 1, 28));
    // Back one year gives 2024-01-28, and the next month gives 2024-02-28.
    form.SpeedButton1->click();
    form.NextMonthBtn->click();
    QCOMPARE(form.date(), QDate(2024, 2, 28));
    QCOMPARE(form.TitleLabel->text(), QString("2024-02-28"));
    // Picking a day in the calendar updates the title label at once.
    form.Calendar->setSelectedDate(QDate(2024, 2, 3));
    QCOMPARE(form.TitleLabel->text(), QString("2024-02-03"));

    // F3 in the window confirms.
    bool shown = false;
    // Registered before ExecModal so it runs while the form is modal; F3 accepts it.
    OnNextModal([&](QDialog *d) {
        shown = true;
        QTest::keyClick(d, Qt::Key_F3);
    });
    QCOMPARE(ExecModal(&form), int(QDialog::Accepted));
    QVERIFY(shown);
}

void TestControls::pickDate_data()
{
    // Columns: the input text, the fallback date text, the date the picker should open on, whether
    // OK is pressed and the returned text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QDate>("opensOn");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("result");

    // The time part is dropped: the picker opens on 2005-03-04 and returns that date alone.
    QTest::newRow("date with time") << "2005-03-04 10:20:30" << "2020-01-01" << QDate(2005, 3, 4) << true
                                    << "2005-03-04";
    QTest::newRow("empty uses default") << "" << "2019-12-31" << QDate(2019, 12, 31) << true << "2019-12-31";
    QTest::newRow("unreadable opens today") << "soon" << "2019-12-31" << QDate::currentDate() << true
                                            << QDate::currentDate().toString("yyyy-MM-dd");
    // Cancel returns an empty string even though the text was a readable date.
    QTest::newRow("cancel gives empty") << "2005/3/4" << "" << QDate(2005, 3, 4) << false << "";
}

void TestControls::pickDate()
{
    QFETCH(QString, text);
    QFETCH(QString, fallback);
    QFETCH(QDate, opensOn);
    QFETCH(bool, confirm);
    QFETCH(QString, result);

    QDate seen;
    // Records the date the form opened on, then presses OK or Close depending on the row.
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDateForm *>(d);
        QVERIFY(form);
        seen = form->date();
        (confirm ? form->button_ok : form->button_close)->click();
    });
    // PickDate returns the chosen date as yyyy-MM-dd text, or empty on cancel.
    QCOMPARE(PickDate(text, fallback), result);
    QCOMPARE(seen, opensOn);
}

void TestControls::progressWindowStop()
{
    TKXThread thread;
    thread.Caption = QStringLiteral("正在备份数据，请稍候.....");
    thread.ProgressBar1 = true;
    thread.ShowStopButton = true;
    // Start shows the progress form; while active, a second Start keeps the same form.
    thread.Start();
    QVERIFY(thread.Active());
    TThreadForm *form = thread.form();
    thread.Start(); // a second start while active does nothing
    QCOMPARE(thread.form(), form);
    QCOMPARE(form->windowTitle(), thread.Caption);
    QCOMPARE(form->button_close->text(), QString("停止"));
    // Only the first progress bar was asked for, so the second is hidden.
    QVERIFY(thread.progressBarVisible(1));
    QVERIFY(!thread.progressBarVisible(2));
    // With a maximum of 10, position 4 shows as 4 on the first bar.
    thread.SetProgressMax(10);
    thread.SetProgress(4);
    QCOMPARE(form->ProgressBar1->value(), 4);
    // The wait cursor is set while the operation runs and removed by Stop.
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    QVERIFY(!thread.StopPressed());
    // The Stop caption sits on button_close; clicking it sets StopPressed.
    form->button_close->click();
    QVERIFY(thread.StopPressed());
    thread.Stop();
    QVERIFY(!thread.Active());
    QVERIFY(!QApplication::overrideCursor());

    // Without the button nothing can stop the operation.
    TKXThread plain;
    plain.Start();
    QVERIFY(!plain.form()->button_close->isVisible());
    // Without a caption the form uses its default title.
    QCOMPARE(plain.form()->windowTitle(), QString("提示窗口"));
    QVERIFY(!plain.StopPressed());
    plain.Stop();
}

void TestControls::progressWindowOnDemand()
{
    // Titles of every visible progress form among the top-level windows.
    auto shownTitles = [] {
        QStringList titles;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TThreadForm *>(w) && w->isVisible())
                titles << w->windowTitle();
        }
        return titles;
    };
    {
        // Constructing it shows nothing; the form appears once there is a caption, a maximum and a
        // position.
        TProgressOnDemand progress;
        QVERIFY(!progress.StopPressed());
        QVERIFY(shownTitles().isEmpty()); // short work shows nothing
        progress.SetCaption(QStringLiteral("正在建立全文检索索引......"));
        progress.SetMaximum(10);
        progress.SetPosition(3);
        QCOMPARE(shownTitles(), QStringList{"正在建立全文检索索引......"});
    }
    // Leaving the scope destroys the object and the window is no longer shown.
    QVERIFY(shownTitles().isEmpty());
}

void TestControls::directoryChooser()
{
    TestEnv env(false);
    QTemporaryDir dir;
    const QString chosen = QDir(dir.path()).filePath("backup");
    QVERIFY(QDir().mkpath(chosen));

    TOpenDirDialog dialog;
    QCOMPARE(dialog.form()->windowTitle(), QString("选择要保存的目录"));
    // OK without a directory is refused and the window stays open.
    bool stayedOpen = false;
    // With the path cleared, OK is refused with a message and the form stays visible, so Close has
    // to end it.
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDirOpenForm *>(d);
        form->Edit1->clear();
        form->button_ok->click();
        stayedOpen = form->isVisible();
        form->button_close->click();
    });
    // Closing gives false from Execute.
    QVERIFY(!dialog.Execute());
    QVERIFY(stayedOpen);
    QCOMPARE(env.ui.texts(), QStringList{"必须选择一个目录"});

    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDirOpenForm *>(d);
        form->selectDirectory(chosen);
        QCOMPARE(form->Edit1->text(), chosen);
        // Up one level shows the parent folder, in the form QDir::cleanPath gives.
        form->SpeedButton1->click(); // up one level
        QCOMPARE(form->Edit1->text(), QDir::cleanPath(dir.path()));
        form->selectDirectory(chosen);
        form->button_ok->click();
    });
    QVERIFY(dialog.Execute());
    // The chosen directory comes back with a trailing slash.
    QCOMPARE(dialog.Directory(), chosen + "/");

    // The real seam's folder chooser is this window.
    TWidgetUiSeam seam;
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDirOpenForm *>(d);
        QVERIFY(form);
        QCOMPARE(form->Edit1->text(), chosen);
        form->button_ok->click();
    });
    // The second argument is the starting folder, shown in Edit1; OK returns it with a slash and
    // rejecting returns empty.
    QCOMPARE(seam.chooseFolder(QString(), chosen), chosen + "/");
    OnNextModal([](QDialog *d) { d->reject(); });
    QCOMPARE(seam.chooseFolder(QString(), chosen), QString());
}

void TestControls::directoryChooserTakesTypedPathsAndStartsWhereLeft()
{
    TestEnv env(false);
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("old_root");
    QVERIFY(QDir().mkpath(folder));
    TWidgetUiSeam seam;

    // Never used: it starts in the home folder, not at the root.
    QString shown;
    int rowHeight = 0;
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDirOpenForm *>(d);
        shown = form->Edit1->text();
        // Selects the first row so its on-screen height can be measured.
        form->DirectoryListBox1->setCurrentIndex(form->DirectoryListBox1->model()->index(0, 0));
        rowHeight = form->DirectoryListBox1->visualRect(form->DirectoryListBox1->currentIndex()).height();
        d->reject();
    });
    QCOMPARE(seam.chooseFolder(QString(), QString()), QString());
    QCOMPARE(shown, QDir::homePath());
    // Rows hold their text whole: underscores and the tops of the characters.
    const QFontMetrics metrics(QFont("宋体", 9));
    QVERIFY2(rowHeight >= metrics.boundingRect("old_root档").height() + 4, qPrintable(QString::number(rowHeight)));

    // A typed path, a missing one refused with a word, Enter accepts.
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDirOpenForm *>(d);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        // The path input has the focus with nothing selected, so typing adds to it.
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QCOMPARE(form->Edit1->selectedText(), QString());
        form->Edit1->clear();
        // Types a path with an extra "x" that does not exist; Enter is refused with a message
        // naming it.
        QTest::keyClicks(form->Edit1, folder + "x");
        QTest::keyClick(form->Edit1, Qt::Key_Return);
        QVERIFY(form->isVisible());
        QCOMPARE(env.ui.last(), "目录“" + folder + "x”不存在,请选择或输入一个已有的目录");
        // The refused text waits to be mended.
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        // Backspace removes the "x"; the list follows the typed path and selects old_root.
        QTest::keyClick(form->Edit1, Qt::Key_Backspace);
        QCOMPARE(form->DirectoryListBox1->currentIndex().data().toString(), QString("old_root"));
        QTest::keyClick(form->Edit1, Qt::Key_Return);
    });
    QCOMPARE(seam.chooseFolder(QString(), QString()), folder + "/");

    // The next time it starts where the user left it; a pasted file address is taken too.
    OnNextModal([&](QDialog *d) {
        auto *form = qobject_cast<TDirOpenForm *>(d);
        shown = form->Edit1->text();
        // A file URL typed in is taken as the local folder it names.
        form->Edit1->setText(QUrl::fromLocalFile(dir.path()).toString());
        form->button_ok->click();
    });
    QCOMPARE(seam.chooseFolder(QString(), QString()), QDir::cleanPath(dir.path()) + "/");
    // This call started on the folder the previous call accepted.
    QCOMPARE(shown, folder);
}

void TestControls::widgetSeamMessageBoxes()
{
    TWidgetUiSeam seam;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    int width = 0;
    // Each call sets up the answer to the next message box and records its icon, caption and
    // width.
    auto answer = [&](QMessageBox::StandardButton button) {
        // The button is captured by value because the callback runs after answer has returned.
        OnNextModal([&, button](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            icon = box->icon();
            caption = box->windowTitle();
            width = box->width();
            QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
            box->button(button)->click();
        });
    };
    answer(QMessageBox::Ok);
    seam.showMessage(TUiSeam::Kind::Info, "提示信息", "x", nullptr);
    // Info messages are shown with the warning icon.
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(caption, QString("提示信息"));
    // A short text still leaves room for the caption and the title bar's buttons.
    answer(QMessageBox::Ok);
    seam.showMessage(TUiSeam::Kind::Info, "数据备份保存位置选择提示", "x", nullptr);
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    // The box must be wider than the caption's own width plus 100 pixels.
    QVERIFY2(width > metrics.horizontalAdvance("数据备份保存位置选择提示") + 100, qPrintable(QString::number(width)));
    answer(QMessageBox::Ok);
    seam.showMessage(TUiSeam::Kind::Error, "错误信息", "x", nullptr);
    QCOMPARE(icon, QMessageBox::Critical);
    answer(QMessageBox::Yes);
    QVERIFY(seam.askYesNo("提示信息", "删除 ?", nullptr));
    QCOMPARE(icon, QMessageBox::Question);
    answer(QMessageBox::No);
    QVERIFY(!seam.askYesNo("提示信息", "删除 ?", nullptr));

    // Pipe-separated name and pattern pairs become Qt filters "name (patterns)" joined by ";;",
    // with ";" between patterns turned into spaces.
    QCOMPARE(ToolkitFilter("BMP,JPG,JPEG|*.Bmp;*.jpg;*.Jpeg|全部|*.*"),
             QString("BMP,JPG,JPEG (*.Bmp *.jpg *.Jpeg);;全部 (*.*)"));
    // A filter already in Qt's form passes through unchanged.
    QCOMPARE(ToolkitFilter("Excel (*.xls)"), QString("Excel (*.xls)"));
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"

void TestControls::qtDialogsSpeakChinese()
{
    TestEnv env(false);
    // Installs the Chinese catalogues on the running application before any dialog is built.
    InstallChineseTranslations(*QCoreApplication::instance());
    // Texts Qt's own catalogue lacks come from the program.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
             QString("文件夹"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("取消"));

    // The file dialog: its list reads as a Chinese user expects, whatever the machine's language.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("old_root"));
    const QString file = QDir(dir.path()).filePath("清单.txt");
    // A 2048-byte file with a fixed modification time, so size and date columns have known texts.
    WriteTestFile(file, QByteArray(2048, 'x'), QDateTime(QDate(2024, 5, 6), QTime(7, 8)));
    TWidgetUiSeam seam;
    QStringList rows, latin;
    OnNextModal([&](QDialog *d) {
        // Qt's file dialog names its list "treeView"; the wait lets the file system model finish
        // loading both rows.
        auto *view = d->findChild<QTreeView *>("treeView");
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        // Reads name, size, type and date of each row, joined with "|".
        for (int row = 0; row < 2; ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << view->model()->index(row, column, view->rootIndex()).data().toString();
            rows << cells.join(u'|');
        }
        latin = LatinTexts(d);
        d->findChild<QLineEdit *>("fileNameEdit")->setText("清单.txt");
        d->accept();
    });
    // The program's pipe filter is given to Qt's file dialog; the accepted name comes back as the
    // full path.
    QCOMPARE(seam.chooseOpenFile("选择文件", dir.path(), "文本|*.txt|所有文件|*"), file);
    // After sorting, the folder row starts with "o", before the row starting with a CJK character.
    rows.sort();
    QCOMPARE(rows.value(0).section(u'|', 0, 2), QString("old_root||文件夹"));
    // 2048 bytes show as "2.0 KB".
    QCOMPARE(rows.value(1).section(u'|', 1, 1), QString("2.0 KB"));
    QCOMPARE(rows.value(1).section(u'|', 3), QString("2024-05-06 07:08"));
    QCOMPARE(latin, QStringList());
    // Zero bytes reads in Chinese, and 200 MiB reads as "200 MB".
    QCOMPARE(ChineseFileSize(0), QString("0 字节"));
    QCOMPARE(ChineseFileSize(200 * 1024 * 1024), QString("200 MB"));

    OnNextModal([&](QDialog *d) {
        latin = LatinTexts(d);
        d->reject();
    });
    // The save dialog is rejected, so the result is empty; only its texts matter here.
    QCOMPARE(seam.chooseSaveFile("保存", QDir(dir.path()).filePath("a.xlsx"), "Excel|*.xlsx"), QString());
    QCOMPARE(latin, QStringList());

    // Qt's other windows the program shows: print, font and colour dialogs, message boxes, the
    // edit menus.
    QPrinter printer;
    QPrintDialog print(&printer);
    QFontDialog font;
    QColorDialog colour;
    QMessageBox box(QMessageBox::Question, "提示信息", "是否删除",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    // The dialogs are built without being shown; any Latin text found is printed in the failure
    // message.
    for (QWidget *w : std::initializer_list<QWidget *>{&print, &font, &colour, &box, &buttons, menu.get()})
        QVERIFY2(LatinTexts(w).isEmpty(), qPrintable(LatinTexts(w).join(" / ")));
}

void TestControls::captionsStayWhole()
{
    TestEnv env(false);
    // Application setup must leave the display name equal to the application name.
    PrepareApplication(*qApp);
    // The window system adds the display name to every caption; the program has none.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    QDialog window;
    window.setWindowTitle("编号方式设置窗口");
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Only with a running window manager can the title it received be read back.
    if (WindowManagerRuns())
        QCOMPARE(WindowManagerTitle(&window), QString("编号方式设置窗口"));
}

void TestControls::desktopSaysWhetherAProgramOpenedTheFile()
{
    // The desktop's own launcher, on a desktop of this test's making: one program registered for
    // plain text, none for other files, no web browser to fall back on.
    QVERIFY2(!QStandardPaths::findExecutable("xdg-open").isEmpty(), "xdg-utils is not installed");
    QTemporaryDir desk;
    const QDir d(desk.path());
    for (const char *folder : {"data/applications", "config", "share"})
        QVERIFY(d.mkpath(folder));
    const QString marker = d.filePath("opened.txt");
    const QString viewer = d.filePath("viewer.sh");
    // The viewer writes its first argument, the opened path, into the marker file.
    WriteTestFile(viewer, ("#!/bin/sh\necho \"$1\" > '" + marker + "'\n").toUtf8());
    QVERIFY(QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Registers the viewer for text/plain only, and makes it the default for that type.
    WriteTestFile(d.filePath("data/applications/kxviewer.desktop"),
                  ("[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + viewer + " %f\nMimeType=text/plain;\n").toUtf8());
    WriteTestFile(d.filePath("config/mimeapps.list"), "[Default Applications]\ntext/plain=kxviewer.desktop\n");
    const QString text = d.filePath("说明.txt"), other = d.filePath("data.kxz");
    WriteTestFile(text, "hello\n");
    // A file of 300 bytes of 0x01 with an extension no program is registered for.
    WriteTestFile(other, QByteArray(300, '\x01'));

    // The XDG variables point at the temporary desktop; an empty value unsets a variable, BROWSER
    // "false" leaves no browser to fall back on, and DISPLAY gets ":77" when none is set.
    const QList<std::pair<const char *, QByteArray>> environment{
        {"XDG_CONFIG_HOME", d.filePath("config").toUtf8()},
        {"XDG_DATA_HOME", d.filePath("data").toUtf8()},
        {"XDG_DATA_DIRS", (d.filePath("share") + ":/usr/share").toUtf8()},
        {"XDG_CURRENT_DESKTOP", QByteArray()},
        {"BROWSER", "false"},
        {"DISPLAY", qEnvironmentVariableIsEmpty("DISPLAY") ? QByteArray(":77") : qgetenv("DISPLAY")}};
    // Previous values are saved and restored before the checks, because a failed QVERIFY returns
    // early and would leave the environment changed.
    QList<std::pair<const char *, QByteArray>> saved;
    for (const auto &[name, value] : environment) {
        saved << std::pair{name, qgetenv(name)};
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    }
    TWidgetUiSeam seam;
    const bool opened = seam.openWithDesktop(text);
    const bool openedOther = seam.openWithDesktop(other);
    for (const auto &[name, value] : saved)
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    QVERIFY(opened);
    // The marker holds the path of the text file, which shows the registered viewer really ran on
    // it.
    QCOMPARE(ReadTestFile(marker).trimmed(), text.toUtf8());
    // Before, the launcher's start counted as opened: nothing happened and nothing was said.
    QVERIFY(!openedOther);
}
