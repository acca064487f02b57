#include "presentation/widgets/common/plain_tool_tip.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Escaped and wrapped: read as markup of the app's own, never as the text's.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
