#pragma once
// "全文检索窗口": one or more words looked up in every archive and item of the categories the
// user may see, and in the text of their attached files, best matches first, a page at a time,
// each hit with the field (or the file and page) it was found in and the words marked.
#include "framework/KXBaseFormUnit.h"
#include "search/FullTextSearchLogic.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFullTextForm : public TKXBaseForm {
    Q_OBJECT
public:
    explicit TFullTextForm(QWidget *owner = nullptr);

    static constexpr int kPageSize = 20;
    // The role of the snippet column's marks: a list of QPoint(start, end).
    static constexpr int kMarksRole = Qt::UserRole + 1;

    QLineEdit *Edit_Words;
    QPushButton *button_find;  // "检索F10"
    QLabel *Label_Count;       // what was found and the page shown
    QTableWidget *Grid_Hits;
    QPushButton *Button_Prior; // "上一页"
    QPushButton *Button_Next;  // "下一页"
    QPushButton *Button_Move;  // "关闭F12"

    // Opens a hit: the read-only view of an archive, or the item, or the attached file the words
    // were found in. Set by whoever provides those windows; a hit is not opened while it is unset.
    std::function<void(const FullTextSearch::THit &hit)> OpenHit;

    // The words typed elsewhere (the register's search box), looked up at once.
    void SearchFor(const QString &words);
    int Page() const { return m_page; }
    const QList<FullTextSearch::THit> &Hits() const { return m_hits; }

    void button_findClick();
    void Button_PriorClick();
    void Button_NextClick();
    void Grid_HitsDblClick();

private:
    void showPage(int page);
    int pageCount() const;

    FullTextSearch::TQuery m_query;
    FullTextSearch::TScope m_scope;
    QList<FullTextSearch::THit> m_hits;
    int m_page = 0;
    int m_total = 0;
};
