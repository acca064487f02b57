/*
 * Turns a failure into one short sentence in the interface language. A backend refusal is looked
 * up by its enum value in a table of Arabic and French texts. Any other failure is lower-cased and
 * tested against an ordered list of word rows, where the first row that matches decides. What
 * neither table knows ends in the same general message. The order screens put a smaller table in
 * front and fall back to this path. The tables are constant, and the word rows are built once, on
 * first use, so a lookup changes nothing.
 */
#include "presentation/errors/friendly_error.h"

#include "l10n/interface_language.h"
#include "l10n/texts_common.h"

#include <QLatin1StringView>

#include <vector>

namespace {

// Ties a refusal to its two texts. The pointers refer to string literals, which live as long as
// the program, so the tables own no memory and a QString is made only when a text is needed.
struct RefusalText
{
    Refusal refusal;
    const char16_t *arabic;
    const char16_t *french;
};

// One text per refusal. The refusals missing here (invalid_data, invalid_input, request_key_reused,
// email_not_verified, terms_not_accepted) only meet a faulty or outdated client: the general message.
const RefusalText kRefusalTexts[] = {
    {Refusal::AccountBanned, u"تم إيقاف هذا الحساب. للاستفسار تواصل مع الدعم",
     u"Ce compte a été suspendu. Contactez le support."},
    {Refusal::AccountLocked, u"الحساب محجوب مؤقتاً، حاول بعد 15 دقيقة",
     u"Compte bloqué, réessayez dans 15 min"},
    {Refusal::AlreadyRated, u"سبق أن قيّمت — لا يمكن تغيير التقييم",
     u"Déjà noté — la note ne peut pas être modifiée"},
    {Refusal::AlreadyResolved, u"تم التعامل مع هذا الطلب مسبقاً", u"Cette demande a déjà été traitée"},
    {Refusal::AmountChanged, u"عدّل الزبون المبلغ — راجع الإيصال من جديد",
     u"Le client a modifié le montant — revoyez le reçu"},
    {Refusal::BalanceChanged, u"دين الزبون صار أقل من مبلغ الإيصال — ارفض الإيصال ليُبلَّغ الزبون",
     u"La dette du client est désormais inférieure au reçu — refusez-le pour que le client soit prévenu"},
    {Refusal::BalanceNegative, u"المبلغ أكبر من الدين المستحق", u"Le montant dépasse la dette due"},
    {Refusal::ConversationBlocked, u"جمّد المشرف هذه المحادثة مؤقتاً",
     u"L'administrateur a suspendu cette conversation"},
    {Refusal::CreditExpired, u"انتهت صلاحية دفتر الدين", u"Le carnet de dette a expiré"},
    {Refusal::CreditLimit, u"تجاوزت سقف الدين المسموح", u"Vous avez dépassé le plafond de crédit"},
    {Refusal::CreditNeedsCustomer, u"اختر زبوناً لإتمام البيع بالدين",
     u"Choisissez un client pour la vente à crédit"},
    {Refusal::CreditNotAllowed, u"دفتر الدين غير مفتوح لهذا الحساب",
     u"Le carnet de crédit n'est pas ouvert pour ce compte"},
    {Refusal::DebtBanned, u"لا يمكن شراء هذا المنتج بالدين", u"Ce produit ne peut pas être acheté à crédit"},
    {Refusal::DuplicateReport, u"سبق أن أبلغت عن هذا", u"Vous avez déjà signalé cela"},
    {Refusal::Expired, u"انتهت صلاحية أحد المنتجات", u"Un des produits a expiré"},
    {Refusal::ExpiryInPast, u"تاريخ الصلاحية يجب أن يكون في المستقبل",
     u"La date d'expiration doit être dans le futur"},
    // Raised by leaving a shop, closing a book, removing a customer and deleting an account: said
    // for none of them, which their screens name themselves.
    {Refusal::HasDebt, u"لا يمكن ذلك ما دام هناك دين مستحق", u"Impossible tant qu’une dette est due"},
    {Refusal::HasPendingOrders, u"يوجد طلبات غير مكتملة — أنهِها أولاً",
     u"Des commandes en cours — terminez-les d’abord"},
    {Refusal::HasPendingPayments, u"يوجد إيصالات دفع منتظرة — يجب حسمها أولاً",
     u"Des paiements en attente — traitez-les d’abord"},
    {Refusal::InputTooLong, u"النص أو القائمة أطول من المسموح — اختصرها",
     u"Texte ou liste trop long — raccourcissez-le"},
    {Refusal::InvalidAmount, u"المبلغ غير صحيح", u"Montant invalide"},
    {Refusal::InvalidBank, u"بنك غير معروف", u"Banque inconnue"},
    {Refusal::InvalidCode, u"الرمز غير صحيح، تأكّد وأعد المحاولة", u"Code incorrect, réessayez"},
    {Refusal::InvalidPhone, u"رقم الهاتف غير صحيح", u"Numéro de téléphone invalide"},
    {Refusal::InvalidQuantity, u"الكمية غير صحيحة", u"Quantité invalide"},
    {Refusal::InvalidUnit, u"وحدة البيع غير معروفة", u"Unité de vente inconnue"},
    {Refusal::InvalidUrl, u"رابط الصورة غير مقبول", u"Adresse d’image non acceptée"},
    {Refusal::NameRequired, u"الاسم مطلوب ولا يمكن أن يكون فارغاً",
     u"Le nom est obligatoire et ne peut pas être vide"},
    {Refusal::NotMember, u"العضوية في المتجر غير صالحة لهذه العملية",
     u"Adhésion non valide pour cette opération"},
    {Refusal::OrderFinalized, u"تم إنهاء هذا الطلب بالفعل", u"Cette commande est déjà finalisée"},
    {Refusal::OutOfStock, u"الكمية غير متوفرة في المخزون", u"Stock insuffisant"},
    {Refusal::PendingCreditOrders, u"لا يمكن إغلاق الدفتر ووجود طلبات دين/جزئي منتظرة — أنهِها أولاً",
     u"Impossible de fermer le carnet : des commandes à crédit/partielles sont en attente"},
    {Refusal::PinInvalid, u"رمز PIN يجب أن يكون 6 أرقام", u"Le code PIN doit comporter 6 chiffres"},
    {Refusal::ProductMissing, u"أحد المنتجات لم يعد متوفراً، تعذّر إتمام الطلب",
     u"Un produit n'est plus disponible, commande impossible"},
    {Refusal::RateLimited, u"محاولات كثيرة، انتظر قليلاً ثم حاول مجدداً",
     u"Trop de tentatives, patientez un instant et réessayez"},
    {Refusal::ShopClosed, u"المتجر مغلق حالياً، لا يمكن قبول الطلبات",
     u"Le magasin est fermé, impossible d'accepter des commandes"},
    {Refusal::ShopOnly, u"هذه الميزة للمحلات فقط", u"Fonction réservée aux boutiques"},
    {Refusal::ShopUnavailable, u"هذا المتجر غير متاح حالياً",
     u"Cette boutique n'est pas disponible actuellement"},
    {Refusal::StockChanged, u"تغيّر المخزون منذ فتح النموذج (بيع أو طلب) — راجع الكمية ثم احفظ من جديد",
     u"Le stock a changé depuis l'ouverture du formulaire (vente ou commande) — vérifiez la quantité "
     u"puis enregistrez à nouveau"},
    {Refusal::Unauthorized, u"لا تملك صلاحية لهذه العملية",
     u"Vous n'avez pas la permission pour cette opération"},
    {Refusal::UsernameInvalid, u"اسم مستخدم غير صحيح (٣-٢٠ حرفاً لاتينياً/رقماً)",
     u"Nom d'utilisateur invalide (3–20 lettres/chiffres)"},
    {Refusal::CodeExpired, u"انتهت صلاحية الرمز، اطلب رمزاً جديداً", u"Code expiré, demandez-en un nouveau"},
    {Refusal::EmailChangeTooSoon, u"لا يمكن تغيير البريد إلا مرة كل ٧ أيام",
     u"L'e-mail ne peut être changé qu'une fois tous les 7 jours"},
    {Refusal::EmailCodeRequired, u"أدخل الرمز المرسل إلى بريدك لتسجيل الدخول",
     u"Saisissez le code envoyé à votre e-mail pour vous connecter"},
    {Refusal::EmailInUse, u"هذا البريد مستخدم في حساب آخر",
     u"Cet e-mail est déjà utilisé par un autre compte"},
    {Refusal::EmailInvalid, u"البريد الإلكتروني غير صحيح", u"E-mail invalide"},
    {Refusal::NoCode, u"لا يوجد رمز فعّال، اطلب رمزاً", u"Aucun code actif, demandez-en un"},
    {Refusal::NoEmail, u"لا يوجد بريد موثّق على الحساب — تعذّرت الاستعادة",
     u"Aucun e-mail sur le compte — récupération impossible"},
    {Refusal::PhoneExists, u"هذا الرقم مسجّل مسبقاً، سجّل الدخول",
     u"Ce numéro est déjà enregistré, connectez-vous"},
    {Refusal::PinIncorrect, u"الرمز السري غير صحيح", u"Code PIN incorrect"},
    {Refusal::PinRequired, u"أدخل رمزك السري الأصلي للمتابعة",
     u"Saisissez votre code d'origine pour continuer"},
    {Refusal::SendFailed, u"تعذّر إرسال البريد، حاول لاحقاً",
     u"Échec de l'envoi de l'e-mail, réessayez plus tard"},
    {Refusal::StaffPinSameAsOwner, u"رمز الموظفين يجب أن يختلف عن رمزك الأصلي",
     u"Le code employé doit différer de votre code d'origine"},
    {Refusal::TooManyAttempts, u"محاولات كثيرة خاطئة، اطلب رمزاً جديداً",
     u"Trop de tentatives, demandez un nouveau code"},
    {Refusal::UserNotFound, u"اسم المستخدم غير مسجّل", u"Ce nom d'utilisateur n'existe pas"},
    {Refusal::UsernameCooldown, u"لا يمكن تغيير اسم المستخدم إلا مرة كل شهرين",
     u"Le nom d'utilisateur ne peut être changé qu'une fois tous les 2 mois"},
    {Refusal::UsernameExists, u"اسم المستخدم مأخوذ، اختر غيره", u"Nom d'utilisateur déjà pris"},
    {Refusal::UsernameSame, u"هذا هو اسم المستخدم الحالي", u"C'est déjà votre nom d'utilisateur actuel"},
    {Refusal::WrongCode, u"الرمز غير صحيح، تأكّد وأعد المحاولة", u"Code incorrect, réessayez"},
};

// Letters and digits are meant in the Unicode sense, so an Arabic or accented letter beside a word
// also makes it part of a longer one.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// `word` standing on its own: neither side touches a letter, a digit or "_", so the network
// words do not fire inside identifiers such as "offline_customer_id".
bool containsWord(const QString &text, QLatin1StringView word)
{
    // A hit inside a longer identifier does not end the search: it resumes one character further
    // on, so a later free-standing occurrence still counts. In "offline_id: offline" the hit at 0
    // is followed by "_" and fails, and the hit at 12 reaches the end of the text and passes.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        // The start and the end of the text count as borders. Testing them first also keeps at()
        // from being called with an index outside the text.
        if ((at == 0 || !isWordChar(text.at(at - 1))) && (end == text.size() || !isWordChar(text.at(end))))
            return true;
    }
    return false;
}

// Failures that are no backend refusal: the network, and the words of the phone sign-in service
// and the platform's own messages.
struct Row
{
    std::vector<QLatin1StringView> anyOf; // passes when the text contains one of these
    std::vector<QLatin1StringView> allOf; // ... or all of these
    QString arabic;
    QString french;
    bool wholeWords = false; // anyOf matches only as words of their own

    // Expects text that is already lower-cased, because the words in the table are lower case and
    // the comparison is case-sensitive. One hit in anyOf is enough; allOf is a second, independent
    // way to match and is tried only when anyOf found nothing.
    bool matches(const QString &text) const
    {
        for (const QLatin1StringView word : anyOf) {
            if (wholeWords ? containsWord(text, word) : text.contains(word))
                return true;
        }
        // Without this check a row that has no allOf words would run through the empty loop below
        // and match every text, hiding all the rows after it.
        if (allOf.empty())
            return false;
        for (const QLatin1StringView word : allOf) {
            if (!text.contains(word))
                return false;
        }
        return true;
    }
};

using L = QLatin1StringView;

// Linear search by enum value, so the order of kRefusalTexts does not matter as long as each
// refusal appears once. The result points into the constant table and stays valid; null means the
// refusal has no text of its own, and callers must decide what to say then.
const RefusalText *textOf(Refusal refusal)
{
    for (const RefusalText &text : kRefusalTexts) {
        if (text.refusal == refusal)
            return &text;
    }
    return nullptr;
}

// Builds a row that matches on anyOf alone, as plain substrings. allOf stays empty and wholeWords
// false; a caller that needs either sets it on the returned row before storing it.
Row rowOf(std::vector<QLatin1StringView> anyOf, const char16_t *arabic, const char16_t *french)
{
    return Row{std::move(anyOf), {}, QString::fromUtf16(arabic), QString::fromUtf16(french)};
}

// A row that says a refusal's own text.
Row rowSaying(std::vector<QLatin1StringView> anyOf, Refusal refusal)
{
    // The refusal passed here must have an entry in kRefusalTexts, since the pointer is used
    // without a null check. Taking the text from there keeps one wording for a condition, whether
    // it arrives as a refusal or as words in an error text.
    const RefusalText *text = textOf(refusal);
    return rowOf(std::move(anyOf), text->arabic, text->french);
}

// The position of a row is part of its meaning, because otherFailure() stops at the first match.
// "Too many invalid OTP codes" contains both "otp" and "invalid", so it is reported as an
// incorrect code and never reaches the "too many" row further down. Check a new row's words
// against the rows above it as well as those below.
const std::vector<Row> &rows()
{
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together. Later calls only read it.
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
        // Stands first, so a text that names a network failure gets the connection message even if
        // it also holds words of a later row.
        Row network = rowOf({L("socketexception"),
                             L("failed host lookup"),
                             L("network is unreachable"),
                             L("network error"),
                             L("connection refused"),
                             L("connection closed"),
                             L("connection reset"),
                             L("connection timed out"),
                             L("connection abort"),
                             L("connection error"),
                             L("clientexception"),
                             L("handshakeexception"),
                             L("timeoutexception"),
                             L("timed out"),
                             L("failed to fetch"),
                             L("xmlhttprequest"),
                             L("no address associated"),
                             L("enetunreach"),
                             L("enetdown"),
                             L("unreachable"),
                             L("no internet"),
                             L("offline"),
                             L("network")},
                            u"لا يوجد اتصال بالإنترنت، تحقق من اتصالك ثم حاول مجدداً",
                            u"Pas de connexion Internet. Vérifiez votre connexion et réessayez.");
        // Needed for short entries such as "offline" and "network", which also occur inside
        // identifiers. The phrases are affected too, but only at their outer ends: "connection
        // refused" still matches when a colon or a space follows it.
        network.wholeWords = true;
        t.push_back(std::move(network));
        Row otp = rowOf({L("invalid-verification-code"), L("otp_invalid")}, u"رمز التحقق غير صحيح",
                        u"Code de vérification incorrect");
        // Catches wordings that the two fixed codes above miss. "the otp you entered is invalid"
        // contains neither code, yet holds both of these words, in whatever order they come.
        otp.allOf = {L("otp"), L("invalid")};
        t.push_back(std::move(otp));
        // The spellings with a space and with an underscore are both listed because matching is
        // literal: "invalid pin" is not found in "invalid_pin".
        t.push_back(rowOf({L("wrong_pin"), L("invalid pin"), L("invalid_pin")}, u"رمز PIN غير صحيح",
                          u"Code PIN incorrect"));
        // Says the same text as the AccountLocked refusal, so changing that entry in kRefusalTexts
        // changes this message too.
        t.push_back(rowSaying({L("pin_locked"), L("locked")}, Refusal::AccountLocked));
        t.push_back(
            rowSaying({L("invalid-phone-number"), L("invalid format"), L("e.164")}, Refusal::InvalidPhone));
        // Has a row of its own because its message names a waiting time. The code holds "otp" but
        // not "invalid", so the verification-code row above lets it through.
        t.push_back(rowOf({L("otp_rate_limit")}, u"تجاوزت الحد المسموح به، انتظر 10 دقائق",
                          u"Limite dépassée, attendez 10 minutes"));
        // "too many" does not cover the hyphenated code, so both forms are needed. These are
        // substrings: "too many attempts" matches as well.
        t.push_back(rowOf({L("too-many-requests"), L("too many")}, u"محاولات كثيرة، حاول مجدداً بعد قليل",
                          u"Trop de tentatives, réessayez plus tard"));
        t.push_back(rowOf({L("session-expired"), L("session expired")},
                          u"انتهت صلاحية الرمز، اطلب رمزاً جديداً", u"Code expiré, demandez un nouveau code"));
        // Names both the code and the password, since this error text does not tell which of the
        // two was wrong.
        t.push_back(rowOf({L("invalid_credentials")}, u"الرمز أو كلمة المرور غير صحيحة",
                          u"Code ou mot de passe incorrect"));
        return t;
    }();
    // The reference stays valid for the rest of the program, so callers may iterate over the table
    // without copying it.
    return table;
}

// The last resort for both paths: a refusal without an entry and an error text that no row
// recognises.
QString defaultMessage()
{
    return Texts::genericErrorTryAgain();
}

// Chooses a message by the words of the error text. The text itself is never shown, so an
// unrecognised or empty one gives the general message.
QString otherFailure(const QString &errorText)
{
    // The rows hold lower-case words only, so "SocketException: Connection refused" must become
    // "socketexception: connection refused" before it can match.
    const QString text = errorText.toLower();
    // The first matching row wins and the remaining ones are not looked at, which is why the order
    // set in rows() matters.
    for (const Row &row : rows()) {
        if (row.matches(text))
            return InterfaceLanguage::pick(row.arabic, row.french);
    }
    return defaultMessage();
}

} // namespace

// Looks only at kRefusalTexts, not at the order screens' wording. A refusal added to the enum
// without an entry there still gets a message, the general one.
QString refusalText(Refusal refusal)
{
    const RefusalText *text = textOf(refusal);
    if (!text)
        return defaultMessage();
    // Both languages are converted and the choice is made at the time of the call, so a text
    // obtained before a change of language is not updated by it.
    return InterfaceLanguage::pick(QString::fromUtf16(text->arabic), QString::fromUtf16(text->french));
}

// The customer's order screens word the refusals of an order or a credit purchase their own way.
const RefusalText kOrderRefusalTexts[] = {
    {Refusal::ShopClosed, u"المتجر مغلق حالياً، لا يمكن قبول الطلبات",
     u"Le magasin est fermé, impossible d'accepter des commandes"},
    {Refusal::OutOfStock, u"عذراً، نفد المخزون أثناء معالجة الطلب",
     u"Désolé, rupture de stock pendant le traitement"},
    {Refusal::CreditNotAllowed, u"الدين غير مفعّل لك في هذا المتجر",
     u"Le crédit n'est pas activé pour vous dans ce magasin"},
    {Refusal::CreditLimit, u"تجاوزت حد الدين المسموح", u"Limite de crédit dépassée"},
    {Refusal::CreditExpired, u"انتهت صلاحية الدين", u"Crédit expiré"},
    {Refusal::DebtBanned, u"هذا المنتج غير قابل للشراء بالدين", u"Ce produit n'est pas achetable à crédit"},
    {Refusal::ProductMissing, u"أحد المنتجات لم يعد متوفراً، تعذّر إتمام الطلب",
     u"Un produit n'est plus disponible, commande impossible"},
};

// Tries the order wording first and leaves everything it does not cover to friendlyError().
// OutOfStock gets the apology from kOrderRefusalTexts, while InvalidQuantity, absent there, gets
// its general refusal text, and a network failure is read by its words.
QString orderRefusalText(const Failure &failure)
{
    for (const RefusalText &text : kOrderRefusalTexts) {
        // The refusal value is compared only when the failure is a refusal; for any other failure
        // no entry can match and the loop runs out.
        if (failure.isRefusal() && text.refusal == failure.refusal)
            return InterfaceLanguage::pick(QString::fromUtf16(text.arabic), QString::fromUtf16(text.french));
    }
    return friendlyError(failure);
}

// The point where the two paths part: a refusal is identified by its enum value and its text is
// not searched, so words inside it cannot bring up a network or sign-in message. The other
// overloads only convert to Failure and end here.
QString friendlyError(const Failure &failure)
{
    if (failure.isRefusal())
        return refusalText(failure.refusal);
    return otherFailure(failure.text);
}

// Failure::of() does the classifying, so a caught exception and a Failure made from it give the
// same message.
QString friendlyError(const std::exception &error)
{
    return friendlyError(Failure::of(error));
}

// For code that stored an exception with std::current_exception() and reports it later, outside
// its catch block.
QString friendlyError(const std::exception_ptr &error)
{
    return friendlyError(Failure::of(error));
}
