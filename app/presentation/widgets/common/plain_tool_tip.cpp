#include "presentation/widgets/common/plain_tool_tip.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    // A tooltip reads its text as markup only when Qt guesses it is: one that would not be stays
    // as it is, one that would is escaped and wrapped as markup of the app's own.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
