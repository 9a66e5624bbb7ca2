/*
 * Sets up Chinese for the application: the default locale, Qt's own qtbase catalogue if it loads,
 * and a fallback translator for a few file-dialog words. It also formats byte counts, and through
 * an identity proxy it replaces a file-system model's size and date columns with Chinese-formatted
 * text.
 */
#include "controls/QtChineseUnit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileSystemModel>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts Qt's Chinese catalogue has no entry for (checked with Qt 6.4), by context.
class TMissingQtTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QByteArray, QString> texts = {
            {"QAbstractFileIconProvider\x1f" "Folder", QStringLiteral("文件夹")},
            {"QAbstractFileIconProvider\x1f" "Drive", QStringLiteral("驱动器")},
            {"QAbstractFileIconProvider\x1f" "Unknown", QStringLiteral("未知")},
            {"QFileSystemModel\x1f" "Drive", QStringLiteral("驱动器")},
        };
        if (!context || !sourceText)
            return {};
        // The key joins context and source text with a 0x1f separator, matching the table keys;
        // any other text yields an empty string, so Qt keeps the source text.
        return texts.value(QByteArray(context) + '\x1f' + sourceText);
    }
    bool isEmpty() const override { return false; }
};

} // namespace

void InstallChineseTranslations(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Installed first, asked last: Qt's own catalogue answers what it has.
    QCoreApplication::installTranslator(new TMissingQtTexts(&app));
    auto *qt = new QTranslator(&app);
    if (qt->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

QString ChineseFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" 字节");
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Example: 1536 bytes is 1.5 KB; 150,000 bytes is 146.5 KB, shown as 146 KB since values of
    // 100 and up get no decimal; TB is the largest unit.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QLocale(QLocale::Chinese, QLocale::China).toString(value, 'f', value < 100 ? 1 : 0) + u' '
           + QLatin1String(units[unit]);
}

QVariant TChineseFileTexts::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Columns 1 and 3 of a QFileSystemModel hold size and date modified; other columns, roles and
    // source models pass through unchanged.
    if (!files || role != Qt::DisplayRole || (index.column() != 1 && index.column() != 3))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == 3)
        return files->lastModified(source).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return files->isDir(source) ? QString() : ChineseFileSize(files->size(source));
}
