#pragma once

#include "presentation/widgets/common/dialog_card.h"

// The point of sale's question before a sale the credit rules block: why, and whether to take it
// in cash instead. Shown as a dialog, it answers through the overlay: true for cash, false when
// cancelled, nothing when dismissed.
class PosCashQuestion : public DialogCard
{
    Q_OBJECT
public:
    explicit PosCashQuestion(const QString &reason, QWidget *parent = nullptr);
};
