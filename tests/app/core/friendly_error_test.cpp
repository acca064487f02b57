#include "core/services/edge_function_exception.h"
#include "core/utils/friendly_error.h"
#include "data/models/json_reader.h"
#include "language_guard.h"
#include "supabase/errors.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <stdexcept>

namespace {

const char16_t kNetworkText[] = u"Pas de connexion Internet. Vérifiez votre connexion et réessayez.";
const char16_t kGeneralText[] = u"Une erreur est survenue, réessayez.";
const QString kNetwork = QString::fromUtf16(kNetworkText);
const QString kGeneral = QString::fromUtf16(kGeneralText);

// A failure's text as the backend or the client writes it, and the message it gives in French.
struct TextCase
{
    const char *text;
    const char16_t *message;
};

QString messageFor(const char *text)
{
    return friendlyError(QString::fromUtf8(text));
}

TEST(FriendlyError, RefusalsSayTheirOwnText)
{
    LanguageGuard fr(QStringLiteral("fr"));
    const TextCase cases[] = {
        {"EdgeFunctionException(404): user_not_found", u"Ce nom d'utilisateur n'existe pas"},
        {"EdgeFunctionException(409): username_exists", u"Nom d'utilisateur déjà pris"},
        {"EdgeFunctionException(400): username_invalid",
         u"Nom d'utilisateur invalide (3–20 lettres/chiffres)"},
        {"EdgeFunctionException(429): username_cooldown",
         u"Le nom d'utilisateur ne peut être changé qu'une fois tous les 2 mois"},
        {"EdgeFunctionException(400): username_same", u"C'est déjà votre nom d'utilisateur actuel"},
        {"EdgeFunctionException(401): pin_incorrect", u"Code PIN incorrect"},
        {"EdgeFunctionException(400): wrong_code", u"Code incorrect, réessayez"},
        {"EdgeFunctionException(400): invalid_code", u"Code incorrect, réessayez"},
        {"EdgeFunctionException(400): code_expired", u"Code expiré, demandez-en un nouveau"},
        {"EdgeFunctionException(400): too_many_attempts", u"Trop de tentatives, demandez un nouveau code"},
        {"EdgeFunctionException(400): no_code", u"Aucun code actif, demandez-en un"},
        {"EdgeFunctionException(400): no_email", u"Aucun e-mail sur le compte — récupération impossible"},
        {"EdgeFunctionException(400): email_invalid", u"E-mail invalide"},
        {"EdgeFunctionException(429): email_change_too_soon",
         u"L'e-mail ne peut être changé qu'une fois tous les 7 jours"},
        {"EdgeFunctionException(429): rate_limited",
         u"Trop de tentatives, patientez un instant et réessayez"},
        {"EdgeFunctionException(502): send_failed", u"Échec de l'envoi de l'e-mail, réessayez plus tard"},
        {"EdgeFunctionException(403): account_banned", u"Ce compte a été suspendu. Contactez le support."},
        {"phone_exists", u"Ce numéro est déjà enregistré, connectez-vous"},
        {"EdgeFunctionException(400): pin_invalid", u"Le code PIN doit comporter 6 chiffres"},
        {"PostgrestException(message: conversation_blocked, code: KR001, details: null, hint: null)",
         u"L'administrateur a suspendu cette conversation"},
        {"EdgeFunctionException(423): account_locked", u"Compte bloqué, réessayez dans 15 min"},
        {"PostgrestException(message: account_locked, code: PT423, details: 2026-01-01, hint: null)",
         u"Compte bloqué, réessayez dans 15 min"},
        {"PostgrestException(message: out_of_stock, code: KR001, details: null, hint: null)",
         u"Stock insuffisant"},
        {"PostgrestException(message: out_of_stock, code: P0001, details: null, hint: null)",
         u"Stock insuffisant"},
        {"PostgrestException(message: credit_not_allowed, code: KR001, details: null, hint: null)",
         u"Le carnet de crédit n'est pas ouvert pour ce compte"},
        {"PostgrestException(message: credit_limit, code: KR001, details: null, hint: null)",
         u"Vous avez dépassé le plafond de crédit"},
        {"PostgrestException(message: credit_expired, code: KR001, details: null, hint: null)",
         u"Le carnet de dette a expiré"},
        {"PostgrestException(message: debt_banned, code: KR001, details: null, hint: null)",
         u"Ce produit ne peut pas être acheté à crédit"},
        {"PostgrestException(message: shop_unavailable, code: KR001, details: null, hint: null)",
         u"Cette boutique n'est pas disponible actuellement"},
        {"PostgrestException(message: expiry_in_past, code: KR001, details: null, hint: null)",
         u"La date d'expiration doit être dans le futur"},
        {"PostgrestException(message: already_rated, code: KR001, details: null, hint: null)",
         u"Déjà noté — la note ne peut pas être modifiée"},
        {"PostgrestException(message: expired, code: KR001, details: null, hint: null)",
         u"Un des produits a expiré"},
        {"PostgrestException(message: has_debt, code: KR001, details: null, hint: null)",
         u"Impossible de partir avant de régler la dette"},
        {"has_pending_orders", u"Des commandes en cours — terminez-les d’abord"},
        {"has_pending_payments", u"Des paiements en attente — traitez-les d’abord"},
        {"pending_credit_orders",
         u"Impossible de fermer le carnet : des commandes à crédit/partielles sont en attente"},
        {"balance_negative", u"Le montant dépasse la dette due"},
        {"credit_needs_customer", u"Choisissez un client pour la vente à crédit"},
        {"not_member", u"Adhésion non valide pour cette opération"},
        {"already_resolved", u"Cette demande a déjà été traitée"},
        {"invalid_amount", u"Montant invalide"},
        {"invalid_quantity", u"Quantité invalide"},
        {"PostgrestException(message: new row for relation \"products\" violates check constraint "
         "\"products_stock_invalid_quantity\", code: 23514, details: null, hint: null)",
         u"Quantité invalide"},
        {"duplicate_report", u"Vous avez déjà signalé cela"},
        {"FunctionException(status: 403, details: {\"error\":\"unauthorized\"}, reasonPhrase: Forbidden)",
         u"Vous n'avez pas la permission pour cette opération"},
        {"order_finalized", u"Cette commande est déjà finalisée"},
        {"pin_required", u"Saisissez votre code d'origine pour continuer"},
        {"staff_pin_same_as_owner", u"Le code employé doit différer de votre code d'origine"},
        {"shop_only", u"Fonction réservée aux boutiques"},
        {"StorageException(message: invalid_bank, statusCode: 400, error: invalid_bank)", u"Banque inconnue"},
        {"PostgrestException(message: amount_changed, code: KR001, details: null, hint: null)",
         u"Le client a modifié le montant — revoyez le reçu"},
        {"PostgrestException(message: new row for relation \"users\" violates check constraint "
         "\"users_name_input_too_long\", code: 23514, details: null, hint: null)",
         u"Texte ou liste trop long — raccourcissez-le"},
        {"PostgrestException(message: input_too_long, code: KR001, details: null, hint: null)",
         u"Texte ou liste trop long — raccourcissez-le"},
        {"PostgrestException(message: name_required, code: KR001, details: null, hint: null)",
         u"Le nom est obligatoire et ne peut pas être vide"},
        {"PostgrestException(message: invalid_phone, code: KR001, details: null, hint: null)",
         u"Numéro de téléphone invalide"},
        {"PostgrestException(message: invalid_url, code: KR001, details: null, hint: null)",
         u"Adresse d’image non acceptée"},
        {"PostgrestException(message: invalid_unit, code: KR001, details: null, hint: null)",
         u"Unité de vente inconnue"},
        {"shop_closed", u"Le magasin est fermé, impossible d'accepter des commandes"},
        {"product_missing", u"Un produit n'est plus disponible, commande impossible"},
        {"USERNAME_INVALID", u"Nom d'utilisateur invalide (3–20 lettres/chiffres)"}, // case does not matter
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageFor(c.text), QString::fromUtf16(c.message)) << c.text;
}

TEST(FriendlyError, OtherFailuresAreReadFromTheirWords)
{
    LanguageGuard fr(QStringLiteral("fr"));
    const TextCase cases[] = {
        {"NetworkException(message: network error: Connection refused)", kNetworkText},
        {"NetworkException(message: network error: operation timed out)", kNetworkText},
        {"SocketException: Failed host lookup: 'x.supabase.co'", kNetworkText},
        {"device is offline", kNetworkText},
        {"ENETUNREACH", kNetworkText},
        {"PostgrestException(message: out_of_stock, details: network glitch)", kNetworkText},
        {"user_not_found while offline", kNetworkText},
        {"firebase: invalid-verification-code", u"Code de vérification incorrect"},
        {"otp_invalid", u"Code de vérification incorrect"},
        {"The OTP is invalid", u"Code de vérification incorrect"},
        {"wrong_pin", u"Code PIN incorrect"},
        {"Invalid PIN", u"Code PIN incorrect"},
        {"invalid_pin", u"Code PIN incorrect"},
        {"pin_locked", u"Compte bloqué, réessayez dans 15 min"},
        {"invalid-phone-number", u"Numéro de téléphone invalide"},
        {"Invalid format", u"Numéro de téléphone invalide"},
        {"must be E.164", u"Numéro de téléphone invalide"},
        {"otp_rate_limit", u"Limite dépassée, attendez 10 minutes"},
        {"too-many-requests", u"Trop de tentatives, réessayez plus tard"},
        {"AuthException(message: Too many requests, statusCode: 429, code: over_request_rate_limit)",
         u"Trop de tentatives, réessayez plus tard"},
        {"session-expired", u"Code expiré, demandez un nouveau code"},
        {"Session expired", u"Code expiré, demandez un nouveau code"},
        {"AuthException(message: invalid_credentials, statusCode: 400)", u"Code ou mot de passe incorrect"},
        {"", kGeneralText},
        {"invalid_image_type", kGeneralText},
        {"PostgrestException(message: something_new, code: KR001, details: null, hint: null)", kGeneralText},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageFor(c.text), QString::fromUtf16(c.message)) << c.text;
}

TEST(FriendlyError, CodeWordsInsideOtherTextAreNoRefusal)
{
    // Only a whole code, or a refusal's own shape, is a refusal: an identifier or a sentence that
    // holds one is some other failure.
    LanguageGuard fr(QStringLiteral("fr"));
    for (const char *text :
         {"offline_debts_not_member_fkey", "has_debt_history", "credit_limit_check", "batch expired",
          "PostgrestException(message: column orders.credit_limit does "
          "not exist, code: 42703, details: null, hint: null)",
          "PostgrestException(message: has_debt, code: 42703, details: null, hint: null)"})
        EXPECT_EQ(messageFor(text), kGeneral) << text;
}

TEST(FriendlyError, NetworkWordsMatchOnlyAsWordsOfTheirOwn)
{
    LanguageGuard fr(QStringLiteral("fr"));
    for (const char *text : {"offline", "(offline)", "Device offline.", "OFFLINE-mode",
                             "NetworkException(message: network error: Host 127.0.0.1 not found)",
                             "ClientException: Failed to fetch", "Connection timed out"})
        EXPECT_EQ(messageFor(text), kNetwork) << text;
    for (const char *text : {"offline_customer_id", "offlinecustomer", "is_offline", "offline2", "networking",
                             "unreachable_shop"})
        EXPECT_EQ(messageFor(text), kGeneral) << text;
}

TEST(FriendlyError, ForeignKeyErrorNamingAnOfflineColumnIsNoNetworkFailure)
{
    LanguageGuard fr(QStringLiteral("fr"));
    // PostgREST's answer when an offline debt names a customer that does not exist.
    const supabase::PostgrestException foreignKey(
        QStringLiteral("insert or update on table \"offline_debts\" violates foreign key constraint "
                       "\"offline_debts_offline_customer_id_fkey\""),
        QStringLiteral("23503"),
        QStringLiteral("Key (offline_customer_id)=(7c0f2a4e-0000-4000-8000-000000000001) is not present in "
                       "table \"offline_customers\"."),
        QJsonValue(), 409);
    EXPECT_EQ(friendlyError(foreignKey.toString()), kGeneral) << foreignKey.what();
    EXPECT_EQ(friendlyError(foreignKey), QStringLiteral("Une erreur est survenue, réessayez."));

    const supabase::NetworkException offline(QStringLiteral("Network unreachable"));
    EXPECT_EQ(friendlyError(offline),
              QStringLiteral("Pas de connexion Internet. Vérifiez votre connexion et réessayez."));
}

TEST(FriendlyError, MessageFollowsTheInterfaceLanguage)
{
    const EdgeFunctionException notFound(QStringLiteral("user_not_found"), 404);
    {
        LanguageGuard fr(QStringLiteral("fr"));
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("Ce nom d'utilisateur n'existe pas"));
        EXPECT_EQ(friendlyError(QStringLiteral("wrong_pin")), QStringLiteral("Code PIN incorrect"));
        EXPECT_EQ(friendlyError(QStringLiteral("???")),
                  QStringLiteral("Une erreur est survenue, réessayez."));
    }
    {
        LanguageGuard other(QStringLiteral("en_US"));
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("Ce nom d'utilisateur n'existe pas"));
    }
    {
        LanguageGuard none(std::nullopt);
        EXPECT_EQ(friendlyError(notFound), QStringLiteral("اسم المستخدم غير مسجّل"));
        EXPECT_EQ(friendlyError(QStringLiteral("pin_incorrect")), QStringLiteral("الرمز السري غير صحيح"));
        EXPECT_EQ(friendlyError(QStringLiteral("wrong_pin")), QStringLiteral("رمز PIN غير صحيح"));
        EXPECT_EQ(friendlyError(QStringLiteral("offline")),
                  QStringLiteral("لا يوجد اتصال بالإنترنت، تحقق من اتصالك ثم حاول مجدداً"));
        EXPECT_EQ(friendlyError(QString()), QStringLiteral("حدث خطأ، حاول مرة أخرى"));
    }
    {
        LanguageGuard ar(QStringLiteral("ar_MR"));
        EXPECT_EQ(friendlyError(QStringLiteral("session expired")),
                  QStringLiteral("انتهت صلاحية الرمز، اطلب رمزاً جديداً"));
    }
}

TEST(FriendlyError, OrderScreensWordTheRefusalsOfAnOrder)
{
    // code; Arabic; French
    const struct
    {
        const char *text;
        const char16_t *arabic;
        const char16_t *french;
    } cases[] = {
        {"shop_closed", u"المتجر مغلق حالياً، لا يمكن قبول الطلبات",
         u"Le magasin est fermé, impossible d'accepter des commandes"},
        {"out_of_stock", u"عذراً، نفد المخزون أثناء معالجة الطلب",
         u"Désolé, rupture de stock pendant le traitement"},
        {"credit_not_allowed", u"الدين غير مفعّل لك في هذا المتجر",
         u"Le crédit n'est pas activé pour vous dans ce magasin"},
        {"credit_limit", u"تجاوزت حد الدين المسموح", u"Limite de crédit dépassée"},
        {"credit_expired", u"انتهت صلاحية الدين", u"Crédit expiré"},
        {"debt_banned", u"هذا المنتج غير قابل للشراء بالدين", u"Ce produit n'est pas achetable à crédit"},
        {"product_missing", u"أحد المنتجات لم يعد متوفراً، تعذّر إتمام الطلب",
         u"Un produit n'est plus disponible, commande impossible"},
        // anything else is the general vocabulary
        {"not_member", u"العضوية في المتجر غير صالحة لهذه العملية",
         u"Adhésion non valide pour cette opération"},
        {"network error", u"لا يوجد اتصال بالإنترنت، تحقق من اتصالك ثم حاول مجدداً",
         u"Pas de connexion Internet. Vérifiez votre connexion et réessayez."},
    };
    for (const auto &c : cases) {
        {
            LanguageGuard ar(QStringLiteral("ar"));
            EXPECT_EQ(orderRefusalText(QString::fromUtf8(c.text)), QString::fromUtf16(c.arabic)) << c.text;
        }
        LanguageGuard fr(QStringLiteral("fr"));
        EXPECT_EQ(orderRefusalText(QString::fromUtf8(c.text)), QString::fromUtf16(c.french)) << c.text;
    }
    // Elsewhere the same refusals keep the general words.
    LanguageGuard ar(QStringLiteral("ar"));
    EXPECT_EQ(friendlyError(QStringLiteral("credit_limit")), QStringLiteral("تجاوزت سقف الدين المسموح"));
    EXPECT_EQ(friendlyError(QStringLiteral("debt_banned")), QStringLiteral("لا يمكن شراء هذا المنتج بالدين"));
}

TEST(FriendlyError, AcceptsAnyErrorValue)
{
    LanguageGuard fr(QStringLiteral("fr"));
    EXPECT_EQ(friendlyError(std::make_exception_ptr(std::runtime_error("OUT_OF_STOCK"))),
              QStringLiteral("Stock insuffisant"));
    EXPECT_EQ(friendlyError(std::make_exception_ptr(42)),
              QStringLiteral("Une erreur est survenue, réessayez."));
    EXPECT_EQ(friendlyError(std::exception_ptr()), QStringLiteral("Une erreur est survenue, réessayez."));
    const EdgeFunctionException limited = EdgeFunctionException::fromFailure(
        429, QJsonObject{{QStringLiteral("error"), QStringLiteral("rate_limited")}},
        QStringLiteral("Too Many"));
    EXPECT_EQ(friendlyError(limited),
              QStringLiteral("Trop de tentatives, patientez un instant et réessayez"));
}

TEST(FriendlyError, MalformedRowsNeverReadAsRefusals)
{
    // Key names carry trigger words ("offline", "credit_limit", "debt_banned"); a broken row is
    // a plain failure whatever its key.
    LanguageGuard fr(QStringLiteral("fr"));
    for (const char *key : {"offline_customer_id", "credit_limit", "debt_banned", "has_debt_history"}) {
        const ModelFormatError error(QStringLiteral("OrderModel"), QString::fromLatin1(key),
                                     QStringLiteral("expected text, got number"));
        EXPECT_EQ(friendlyError(error), QStringLiteral("Une erreur est survenue, réessayez.")) << key;
        EXPECT_EQ(friendlyError(std::make_exception_ptr(error)),
                  QStringLiteral("Une erreur est survenue, réessayez."))
            << key;
    }
}

} // namespace
