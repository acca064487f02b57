#include "presentation/widgets/common/preview_line.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

void addPreviewLine(QVBoxLayout *texts, QLabel *preview, bool picture)
{
    if (!picture) {
        texts->addWidget(preview);
        return;
    }
    // The camera sign comes from the icon font: an emoji would need a font the system may lack.
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    QLabel *sign =
        MaterialIcon::label(MaterialIcon::photoCamera, AppStyle::px(TextSize::body), AppTheme::inkMuted());
    sign->setObjectName(QStringLiteral("conversationImageSign"));
    line->addWidget(sign);
    line->addWidget(preview, 1);
    texts->addLayout(line);
}
