/*
 * Edits one optional barcode, with the field's text as the value itself. Generating, scanning and
 * clearing all write through setValue(), which then has draw() adjust the controls to what value()
 * reads back. With a code in place the field is locked and can be cleared or printed; without one
 * it can be typed, generated or scanned.
 */
#include "presentation/screens/shop/product_barcode_box.h"

#include "core/services/code_scanner.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/code_gen.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr char16_t kBarcodeClearGlyph = 0xE5CD;
constexpr char16_t kBarcodeGenerateGlyph = 0xE65F;
constexpr char16_t kBarcodeScanGlyph = 0xF206;
constexpr char16_t kBarcodePrintGlyph = 0xE8AD;

// The label and the glyph are coloured separately, because a style sheet's text colour doesn't
// reach an icon.
QToolButton *barcodeUnderButton(char16_t glyph, const QString &label, const QString &name)
{
    auto *button = new IconButton(glyph, 24, AppTheme::ink(), name);
    button->setGlyph(glyph, AppTheme::ink(), AppTheme::outline());
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; %1 }"
                       "QToolButton:disabled { color: %2; }")
            .arg(AppStyle::text(TextSize::caption, AppTheme::ink()), AppTheme::outline().name()));
    return button;
}

} // namespace

ProductBarcodeBox::ProductBarcodeBox(const AppLocalizations &l, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The form's own spacing between the field and the buttons under it.
    column->setSpacing(12);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    KvTextField::Options options;
    options.hint = QStringLiteral("6131...");
    // A code reads left to right even when the form runs right to left.
    options.textDirection = Qt::LeftToRight;
    m_field =
        new KvTextField(Texts::barcode(l) + QLatin1Char(' ') + Texts::optionalInParentheses(l), options);
    m_field->setObjectName(QStringLiteral("productBarcode"));
    fieldRow->addWidget(m_field, 1);
    m_clear =
        new IconButton(kBarcodeClearGlyph, 20, AppTheme::inkMuted(), QStringLiteral("productBarcodeClear"));
    m_clear->setIconSize(QSize());
    m_clear->setFixedSize(24, 23);
    // An empty value unlocks the field and offers generate and scan again.
    connect(m_clear, &QToolButton::clicked, this, [this] { setValue(QString()); });
    fieldRow->addWidget(m_clear, 0, Qt::AlignBottom);
    column->addLayout(fieldRow);
    auto *under = new QHBoxLayout;
    m_generate =
        barcodeUnderButton(kBarcodeGenerateGlyph, Texts::generate(l), QStringLiteral("productGenerate"));
    m_scan = barcodeUnderButton(kBarcodeScanGlyph, Texts::scanCode(l), QStringLiteral("productScan"));
    m_print = barcodeUnderButton(kBarcodePrintGlyph, Texts::printCode(l), QStringLiteral("productPrint"));
    connect(m_generate, &QToolButton::clicked, this, [this] { setValue(CodeGen::barcode()); });
    // A click handler can't wait for the camera, so the coroutine is started on its own.
    connect(m_scan, &QToolButton::clicked, this, [this] { kit::spawn(scan(), "barcode scan"); });
    connect(m_print, &QToolButton::clicked, this, [this] {
        // An empty field has nothing to print, so no signal goes out. The printing itself is left
        // to the receiver.
        if (const std::optional<QString> code = value())
            emit printAsked(*code);
    });
    // Equal stretches on both sides centre the three buttons.
    under->addStretch(1);
    under->addWidget(m_generate);
    under->addWidget(m_scan);
    under->addWidget(m_print);
    under->addStretch(1);
    column->addLayout(under);
}

std::optional<QString> ProductBarcodeBox::value() const
{
    // Spaces around the code are dropped and a field of spaces counts as none: " 6131 " gives
    // "6131". The field's own text stays as typed.
    const QString value = m_field->text().trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

void ProductBarcodeBox::setValue(const QString &code)
{
    m_field->setText(code);
    // Must follow setText(), because draw() reads the field.
    draw();
}

void ProductBarcodeBox::draw()
{
    const bool hasBarcode = value().has_value();
    // A code in place is replaced only by clearing it first, so generate and scan are disabled
    // along with typing. The constructor doesn't connect typing to this method: the field would
    // lock after its first character.
    m_field->lineEdit()->setReadOnly(hasBarcode);
    m_clear->setVisible(hasBarcode);
    m_generate->setEnabled(!hasBarcode);
    m_scan->setEnabled(!hasBarcode);
    m_print->setVisible(hasBarcode);
}

QCoro::Task<> ProductBarcodeBox::scan()
{
    CodeScanner &scanner = CodeScanner::instance();
    if (!scanner.hasCamera()) {
        // The barcode field just above takes it by hand.
        AppSnackbar::info(Texts::noCameraTypeTheCode(AppLocalizations::current()));
        m_field->editor()->setFocus(Qt::OtherFocusReason);
        // Ends before any wait; the field keeps its text.
        co_return;
    }
    // The box may be deleted while the camera is open, for instance with its form. The guard is
    // tested after the wait, before any member is touched.
    const kit::Guard self(this);
    const std::optional<QString> text = co_await scanner.scan();
    // A scan that gave nothing leaves the field as it was; passing an empty text on to setValue()
    // would clear it.
    if (!self || !text || text->isEmpty())
        co_return;
    setValue(*text);
}
