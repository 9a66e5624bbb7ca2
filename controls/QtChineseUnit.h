#pragma once
// Qt's own windows (file, print, font and colour dialogs, message-box buttons, edit menus) in
// Chinese, whatever the machine's language.
#include <QIdentityProxyModel>

class QCoreApplication;

// Chinese as the default locale, Qt's Chinese catalogue, and the few texts it lacks.
void InstallChineseTranslations(QCoreApplication &app);

// Sizes and dates of a file dialog's list as a Chinese user reads them. The file list formats
// them with the machine's locale (English under LANG=C), which the default locale does not reach.
class TChineseFileTexts : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// A size as "512 字节", "38.6 KB", "1.2 MB".
QString ChineseFileSize(qint64 bytes);
