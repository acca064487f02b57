/*
 * Turns the text of a failure into one Arabic or French message. friendlyErrorRow lower-cases the
 * text, walks the table from rows() in order and returns the number of the first Row that matches;
 * friendlyError uses that number to fetch the two texts and lets InterfaceLanguage choose. An
 * exception_ptr is rethrown to reach the exception, whose what() then takes the same path.
 * Malformed model data, a null pointer and thrown objects outside std::exception bypass the table
 * and get the default message. Since the first match wins, the order of the rows is part of the
 * behaviour.
 */
#include "core/utils/friendly_error.h"

#include "data/models/json_reader.h"
#include "l10n/interface_language.h"

#include <QLatin1StringView>

#include <vector>

namespace {

// Letters and digits of any script count, not just ASCII. A hyphen, colon or space does not, so
// "network-error" still holds the word "network".
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// `word` standing on its own: neither side touches a letter, a digit or "_", so the network
// words do not fire inside identifiers such as "offline_customer_id".
bool containsWord(const QString &text, QLatin1StringView word)
{
    // A failed hit does not end the search. In "offline_id offline" the hit at 0 is followed by
    // "_" and is rejected; the next, at 11, has a blank before it and the end of the text after
    // it, so it counts.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isWordChar(text.at(at - 1))) && (end == text.size() || !isWordChar(text.at(end))))
            return true;
    }
    return false;
}

// One table entry: the conditions on the text and the message in both languages. The words are
// views that own nothing, so they must point at storage that outlives the table, as string
// literals do. They must also be in lower case, because the text is lower-cased first and the
// comparison is case-sensitive.
struct Row
{
    std::vector<QLatin1StringView> anyOf; // passes when the text contains one of these
    std::vector<QLatin1StringView> allOf; // ... or all of these
    QLatin1StringView unless;             // and never when it contains this
    QString arabic;
    QString french;
    bool wholeWords = false; // anyOf matches only as words of their own

    bool matches(const QString &text) const
    {
        // The exclusion is tested first, so it overrules both lists. The isEmpty check is needed
        // because an empty string counts as contained in any text, which would reject each row
        // that has no exclusion.
        if (!unless.isEmpty() && text.contains(unless))
            return false;
        for (const QLatin1StringView word : anyOf) {
            if (wholeWords ? containsWord(text, word) : text.contains(word))
                return true;
        }
        // Without this, a row that has no allOf words would fall through the loop below and match
        // any text.
        if (allOf.empty())
            return false;
        for (const QLatin1StringView word : allOf) {
            // wholeWords has no effect here: allOf words are found anywhere, even inside longer
            // ones, and in any order.
            if (!text.contains(word))
                return false;
        }
        return true;
    }
};

using L = QLatin1StringView;

// Covers the usual row: anyOf words found as plain substrings, with no allOf, no exclusion and
// wholeWords off. A row that needs more is kept in a local variable and changed before it is
// pushed.
Row rowOf(std::vector<QLatin1StringView> anyOf, const char16_t *arabic, const char16_t *french)
{
    return Row{std::move(anyOf), {}, {}, QString::fromUtf16(arabic), QString::fromUtf16(french)};
}

// Built on the first call and kept until the program ends, so references to its rows stay valid.
// Initialization of a local static is thread-safe, and the table is const afterwards. When adding
// a row, check whether an earlier row's word is contained in the new code, since that row would
// take the text first. A row put in the middle also shifts the numbers friendlyErrorRow returns
// for those after it.
const std::vector<Row> &rows()
{
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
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
        // Compounds need entries of their own under this flag: "clientexception" is not found in
        // "httpclientexception", because a letter stands before it.
        network.wholeWords = true;
        t.push_back(std::move(network));
        t.push_back(
            rowOf({L("user_not_found")}, u"اسم المستخدم غير مسجّل", u"Ce nom d'utilisateur n'existe pas"));
        t.push_back(
            rowOf({L("username_exists")}, u"اسم المستخدم مأخوذ، اختر غيره", u"Nom d'utilisateur déjà pris"));
        t.push_back(rowOf({L("username_invalid")}, u"اسم مستخدم غير صحيح (٣-٢٠ حرفاً لاتينياً/رقماً)",
                          u"Nom d'utilisateur invalide (3–20 lettres/chiffres)"));
        t.push_back(rowOf({L("username_cooldown")}, u"لا يمكن تغيير اسم المستخدم إلا مرة كل شهرين",
                          u"Le nom d'utilisateur ne peut être changé qu'une fois tous les 2 mois"));
        t.push_back(rowOf({L("username_same")}, u"هذا هو اسم المستخدم الحالي",
                          u"C'est déjà votre nom d'utilisateur actuel"));
        t.push_back(rowOf({L("pin_incorrect")}, u"الرمز السري غير صحيح", u"Code PIN incorrect"));
        t.push_back(rowOf({L("wrong_code"), L("invalid_code")}, u"الرمز غير صحيح، تأكّد وأعد المحاولة",
                          u"Code incorrect, réessayez"));
        t.push_back(rowOf({L("code_expired")}, u"انتهت صلاحية الرمز، اطلب رمزاً جديداً",
                          u"Code expiré, demandez-en un nouveau"));
        t.push_back(rowOf({L("too_many_attempts")}, u"محاولات كثيرة خاطئة، اطلب رمزاً جديداً",
                          u"Trop de tentatives, demandez un nouveau code"));
        t.push_back(
            rowOf({L("no_code")}, u"لا يوجد رمز فعّال، اطلب رمزاً", u"Aucun code actif, demandez-en un"));
        t.push_back(rowOf({L("no_email")}, u"لا يوجد بريد موثّق على الحساب — تعذّرت الاستعادة",
                          u"Aucun e-mail sur le compte — récupération impossible"));
        t.push_back(rowOf({L("email_invalid")}, u"البريد الإلكتروني غير صحيح", u"E-mail invalide"));
        t.push_back(rowOf({L("email_change_too_soon")}, u"لا يمكن تغيير البريد إلا مرة كل ٧ أيام",
                          u"L'e-mail ne peut être changé qu'une fois tous les 7 jours"));
        t.push_back(rowOf({L("rate_limited")}, u"محاولات كثيرة، انتظر قليلاً ثم حاول مجدداً",
                          u"Trop de tentatives, patientez un instant et réessayez"));
        t.push_back(rowOf({L("send_failed")}, u"تعذّر إرسال البريد، حاول لاحقاً",
                          u"Échec de l'envoi de l'e-mail, réessayez plus tard"));
        t.push_back(rowOf({L("account_banned")}, u"تم إيقاف هذا الحساب. للاستفسار تواصل مع الدعم",
                          u"Ce compte a été suspendu. Contactez le support."));
        t.push_back(rowOf({L("phone_exists")}, u"هذا الرقم مسجّل مسبقاً، سجّل الدخول",
                          u"Ce numéro est déjà enregistré, connectez-vous"));
        Row otp = rowOf({L("invalid-verification-code"), L("otp_invalid")}, u"رمز التحقق غير صحيح",
                        u"Code de vérification incorrect");
        // Adds free wording to the two fixed codes: "invalid otp token" contains neither code but
        // does contain both words. The pair is broad, so a text that mentions "otp" and also holds
        // a later code such as "invalid-phone-number" stops at this row.
        otp.allOf = {L("otp"), L("invalid")};
        t.push_back(std::move(otp));
        t.push_back(rowOf({L("pin_invalid")}, u"رمز PIN يجب أن يكون 6 أرقام",
                          u"Le code PIN doit comporter 6 chiffres"));
        t.push_back(rowOf({L("wrong_pin"), L("invalid pin"), L("invalid_pin")}, u"رمز PIN غير صحيح",
                          u"Code PIN incorrect"));
        // Must stay ahead of the "locked" row below: "conversation_blocked" contains "locked" and
        // would otherwise be reported as a locked account.
        t.push_back(rowOf({L("conversation_blocked")}, u"جمّد المشرف هذه المحادثة مؤقتاً",
                          u"L'administrateur a suspendu cette conversation"));
        t.push_back(rowOf({L("pin_locked"), L("locked")}, u"الحساب محجوب مؤقتاً، حاول بعد 15 دقيقة",
                          u"Compte bloqué, réessayez dans 15 min"));
        t.push_back(rowOf({L("invalid-phone-number"), L("invalid format"), L("e.164")},
                          u"رقم الهاتف غير صحيح", u"Numéro de téléphone invalide"));
        // The earlier "rate_limited" row does not catch this code, which ends without the final
        // "ed". A text with "otp_rate_limited" would stop there instead.
        t.push_back(rowOf({L("otp_rate_limit")}, u"تجاوزت الحد المسموح به، انتظر 10 دقائق",
                          u"Limite dépassée, attendez 10 minutes"));
        // The spaced and hyphenated forms do not overlap with "too_many_attempts", which has its
        // own row and message above.
        t.push_back(rowOf({L("too-many-requests"), L("too many")}, u"محاولات كثيرة، حاول مجدداً بعد قليل",
                          u"Trop de tentatives, réessayez plus tard"));
        t.push_back(rowOf({L("session-expired"), L("session expired")},
                          u"انتهت صلاحية الرمز، اطلب رمزاً جديداً", u"Code expiré, demandez un nouveau code"));
        t.push_back(rowOf({L("out_of_stock")}, u"الكمية غير متوفرة في المخزون", u"Stock insuffisant"));
        t.push_back(rowOf({L("credit_not_allowed")}, u"دفتر الدين غير مفتوح لهذا الحساب",
                          u"Le carnet de crédit n'est pas ouvert pour ce compte"));
        t.push_back(rowOf({L("credit_limit")}, u"تجاوزت سقف الدين المسموح",
                          u"Vous avez dépassé le plafond de crédit"));
        t.push_back(rowOf({L("credit_expired")}, u"انتهت صلاحية دفتر الدين", u"Le carnet de dette a expiré"));
        t.push_back(rowOf({L("debt_banned")}, u"لا يمكن شراء هذا المنتج بالدين",
                          u"Ce produit ne peut pas être acheté à crédit"));
        t.push_back(rowOf({L("shop_unavailable")}, u"هذا المتجر غير متاح حالياً",
                          u"Cette boutique n'est pas disponible actuellement"));
        t.push_back(rowOf({L("expiry_in_past")}, u"تاريخ الصلاحية يجب أن يكون في المستقبل",
                          u"La date d'expiration doit être dans le futur"));
        t.push_back(rowOf({L("already_rated")}, u"سبق أن قيّمت — لا يمكن تغيير التقييم",
                          u"Déjà noté — la note ne peut pas être modifiée"));
        // The bare word is also part of "code_expired", "session-expired" and "credit_expired", so
        // this row has to come after theirs; placed earlier, it would report an expired code as an
        // expired product.
        Row expired = rowOf({L("expired")}, u"انتهت صلاحية أحد المنتجات", u"Un des produits a expiré");
        // While the "credit_expired" row stands earlier it takes such texts first; the exclusion
        // keeps the two apart even if the rows are reordered.
        expired.unless = L("credit_expired");
        t.push_back(std::move(expired));
        t.push_back(rowOf({L("has_debt")}, u"لا يمكن المغادرة قبل تسوية الدين",
                          u"Impossible de partir avant de régler la dette"));
        t.push_back(rowOf({L("has_pending_orders")}, u"يوجد طلبات غير مكتملة — أنهِها أولاً",
                          u"Des commandes en cours — terminez-les d’abord"));
        t.push_back(rowOf({L("has_pending_payments")}, u"يوجد إيصالات دفع منتظرة — يجب حسمها أولاً",
                          u"Des paiements en attente — traitez-les d’abord"));
        // Its position relative to "has_pending_orders" does not matter, as neither code contains
        // the other.
        t.push_back(rowOf(
            {L("pending_credit_orders")}, u"لا يمكن إغلاق الدفتر ووجود طلبات دين/جزئي منتظرة — أنهِها أولاً",
            u"Impossible de fermer le carnet : des commandes à crédit/partielles sont en attente"));
        t.push_back(rowOf({L("balance_negative")}, u"المبلغ أكبر من الدين المستحق",
                          u"Le montant dépasse la dette due"));
        t.push_back(rowOf({L("credit_needs_customer")}, u"اختر زبوناً لإتمام البيع بالدين",
                          u"Choisissez un client pour la vente à crédit"));
        t.push_back(rowOf({L("not_member")}, u"العضوية في المتجر غير صالحة لهذه العملية",
                          u"Adhésion non valide pour cette opération"));
        t.push_back(rowOf({L("already_resolved")}, u"تم التعامل مع هذا الطلب مسبقاً",
                          u"Cette demande a déjà été traitée"));
        t.push_back(rowOf({L("invalid_amount")}, u"المبلغ غير صحيح", u"Montant invalide"));
        t.push_back(rowOf({L("invalid_quantity")}, u"الكمية غير صحيحة", u"Quantité invalide"));
        t.push_back(rowOf({L("duplicate_report")}, u"سبق أن أبلغت عن هذا", u"Vous avez déjà signalé cela"));
        t.push_back(rowOf({L("invalid_credentials")}, u"الرمز أو كلمة المرور غير صحيحة",
                          u"Code ou mot de passe incorrect"));
        // Two different codes share this message, so the row number alone does not tell which of
        // them was received.
        t.push_back(rowOf({L("unauthorized"), L("use_membership_rpc")}, u"لا تملك صلاحية لهذه العملية",
                          u"Vous n'avez pas la permission pour cette opération"));
        t.push_back(rowOf({L("order_finalized")}, u"تم إنهاء هذا الطلب بالفعل",
                          u"Cette commande est déjà finalisée"));
        t.push_back(rowOf({L("pin_required")}, u"أدخل رمزك السري الأصلي للمتابعة",
                          u"Saisissez votre code d'origine pour continuer"));
        t.push_back(rowOf({L("staff_pin_same_as_owner")}, u"رمز الموظفين يجب أن يختلف عن رمزك الأصلي",
                          u"Le code employé doit différer de votre code d'origine"));
        t.push_back(rowOf({L("shop_only")}, u"هذه الميزة للمحلات فقط", u"Fonction réservée aux boutiques"));
        t.push_back(rowOf({L("invalid_bank")}, u"بنك غير معروف", u"Banque inconnue"));
        t.push_back(rowOf({L("amount_changed")}, u"عدّل الزبون المبلغ — راجع الإيصال من جديد",
                          u"Le client a modifié le montant — revoyez le reçu"));
        t.push_back(rowOf({L("input_too_long")}, u"النص أو القائمة أطول من المسموح — اختصرها",
                          u"Texte ou liste trop long — raccourcissez-le"));
        // Found as a substring, so "username_required" would match here too.
        t.push_back(rowOf({L("name_required")}, u"الاسم مطلوب ولا يمكن أن يكون فارغاً",
                          u"Le nom est obligatoire et ne peut pas être vide"));
        // Spelled with an underscore, so the hyphenated "invalid-phone-number" of the earlier row
        // does not cover it, though the message is the same.
        t.push_back(rowOf({L("invalid_phone")}, u"رقم الهاتف غير صحيح", u"Numéro de téléphone invalide"));
        t.push_back(rowOf({L("invalid_url")}, u"رابط الصورة غير مقبول", u"Adresse d’image non acceptée"));
        t.push_back(rowOf({L("invalid_unit")}, u"وحدة البيع غير معروفة", u"Unité de vente inconnue"));
        return t;
    }();
    return table;
}

// The shared fallback for unmatched text and for failures that have no usable text. The language
// is picked on each call.
QString defaultMessage()
{
    return InterfaceLanguage::pick(QStringLiteral("حدث خطأ، حاول مرة أخرى"),
                                   QStringLiteral("Une erreur est survenue, réessayez."));
}

} // namespace

int friendlyErrorRow(const QString &errorText)
{
    // Lower-cased once here for the whole table; the rows rely on it and do not fold case
    // themselves.
    const QString text = errorText.toLower();
    const std::vector<Row> &table = rows();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].matches(text))
            return int(i) + 1;
    }
    return 0;
}

// Plain text carries no type, so the malformed-model check cannot happen here. Code that holds an
// exception should pass the exception itself rather than its what().
QString friendlyError(const QString &errorText)
{
    const int row = friendlyErrorRow(errorText);
    // Row 0 has to leave before the lookup below: size_t(0) - 1 wraps to a huge index.
    if (row == 0)
        return defaultMessage();
    const Row &match = rows()[size_t(row) - 1];
    return InterfaceLanguage::pick(match.arabic, match.french);
}

// The cast uses the pointer form, which yields null for other exception types, where the reference
// form would throw std::bad_cast.
QString friendlyError(const std::exception &error)
{
    // A malformed row names its model and key, and key names such as "offline_customer_id" or
    // "credit_limit" hold the table's trigger words: never read them as a refusal.
    if (dynamic_cast<const ModelFormatError *>(&error))
        return defaultMessage();
    return friendlyError(QString::fromUtf8(error.what()));
}

QString friendlyError(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try
    // block.
    if (!error)
        return defaultMessage();
    try {
        // An exception_ptr gives no direct access to what it holds; throwing it again and catching
        // it here is how its type and text are reached.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Caught by reference, the exception keeps its dynamic type, so the ModelFormatError test
        // in the called overload still works.
        return friendlyError(e);
    } catch (...) {
        // Thrown objects not derived from std::exception, such as an int, have no what() to look
        // up.
        return defaultMessage();
    }
}
