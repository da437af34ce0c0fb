#include "FileDialog.h"

QList<FileFilter> parseFilterList(const QString &filter)
{
    QList<FileFilter> rows;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = p.trimmed();
            if (!trimmed.isEmpty())
                patterns << trimmed;
        }
        rows.push_back({parts[i], patterns});
    }
    return rows;
}
