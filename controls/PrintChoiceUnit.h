#pragma once
// The small choice windows asked before a list is printed or ordered.
#include <QString>
#include <QStringList>

class QWidget;

// Two options in a window with 确定 and 关闭, the first preselected: 1 or 2, or 0 when closed.
int SelectQueryOption2(QWidget *owner, const QString &first, const QString &second, const QString &caption);

// One option "按" + caption + "排序" for each of the first twelve captions, the first preselected
// (more than eight take two columns in a taller window). The chosen option's
// " ORDER BY " + alias + "." + field (without an alias " ORDER BY " + field), or an empty text
// when the window was closed.
QString SelectSortOrder(QWidget *owner, const QStringList &captions, const QStringList &fieldNames,
                        const QString &alias, const QString &caption);
