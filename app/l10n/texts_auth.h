/*
 * Supplies the paired Arabic and French wording for signing in, registering, email verification,
 * PIN recovery, suspension and account deletion. Each entry is a compile-time Text with the Arabic
 * first and the French second; both fields have the same type, so a swapped pair still compiles
 * and shows the wrong language. A caller renders an entry through Text's call operators or pick,
 * then fills markers such as %1 with QString::arg. The rendered QString is a snapshot, so a
 * language change means rendering again. Limits written into a sentence are plain words here and
 * must be kept equal to the code that enforces them.
 */
#pragma once

#include "l10n/text.h"

// Texts of signing in, the account and its recovery.
namespace Texts {

// Auth controller
inline constexpr Text accountLockedRetryInMinutes{u"الحساب محجوب مؤقتاً، حاول بعد %1 دقيقة",
                                                  u"Compte bloqué, réessayez dans %1 min"};
// The counterpart of noAccountWithThisName: this one answers a new account whose name exists, the
// other a sign-in whose name does not. Each points the user to the opposite route, so exchanging
// them would send people in circles.
inline constexpr Text usernameTaken{
    u"اسم المستخدم مستخدم بالفعل — اختر اسماً آخر أو سجّل الدخول",
    u"Nom d’utilisateur déjà pris — choisissez-en un autre ou connectez-vous"};
inline constexpr Text noAccountWithThisName{u"لا يوجد حساب بهذا الاسم — أنشئ حساباً جديداً",
                                            u"Aucun compte avec ce nom — créez un nouveau compte"};
// Closes the path that deletionArchiveNotice and deletionScheduledNotice describe, where signing
// in again before the delay ends undoes the deletion.
inline constexpr Text accountDeletionCancelled{u"تم التراجع عن حذف حسابك", u"Suppression du compte annulée"};

// Ban appeal dialog
inline constexpr Text sendNote{u"إرسال ملاحظة", u"Envoyer une note"};
inline constexpr Text explainWhyMistake{u"اشرح لماذا تعتقد أن الإيقاف خاطئ…",
                                        u"Expliquez pourquoi vous pensez que c'est une erreur…"};

// Ban screen
inline constexpr Text daysUnitSpaced{u" يوم ", u" j "};
inline constexpr Text suspendedPermanently{u"تم إيقاف حسابك نهائياً", u"Compte suspendu définitivement"};
// A temporary suspension has an end to count down to, which the permanent wording rules out, so
// timeRemaining makes sense next to this entry and not next to suspendedPermanently.
inline constexpr Text suspendedTemporarily{u"تم إيقاف حسابك مؤقتاً", u"Compte suspendu temporairement"};
inline constexpr Text cannotUseWhileSuspended{
    u"لا يمكنك استخدام التطبيق أثناء الإيقاف.",
    u"Vous ne pouvez pas utiliser l'application pendant la suspension."};
inline constexpr Text suspensionReason{u"سبب الإيقاف", u"Motif"};
// Has no colon or trailing space, so it works as a caption standing apart from its value.
// timeLeftPrefix in texts_common.h has the same words ending in a colon and a space, ready for a
// value to be joined on.
inline constexpr Text timeRemaining{u"الوقت المتبقي", u"Temps restant"};
inline constexpr Text activityBeforeSuspension{u"نشاطك قبل الإيقاف", u"Votre activité avant la suspension"};
inline constexpr Text noActivity{u"لا نشاط في هذه الفترة", u"Aucune activité"};
inline constexpr Text preparing{u"جارٍ التجهيز…", u"Préparation…"};
inline constexpr Text downloadMyData{u"تنزيل بياناتي", u"Télécharger mes données"};
inline constexpr Text noteAlreadySent{u"تم إرسال الملاحظة", u"Note déjà envoyée"};
inline constexpr Text sendNoteIfMistake{u"إرسال ملاحظة (أعتقد أنه خطأ)", u"Envoyer une note (erreur ?)"};
inline constexpr Text noteSent{u"تم إرسال ملاحظتك", u"Note envoyée"};
inline constexpr Text sendFailed{u"تعذّر الإرسال", u"Échec de l'envoi"};

// Change pin screen
inline constexpr Text wrongCurrentPin{u"رمز PIN غير صحيح", u"PIN incorrect"};
// Says the same as pinsDiffer further down, in different words in both languages. Changing the
// message for mismatched PINs everywhere means editing both entries.
inline constexpr Text pinsDoNotMatch{u"رمزا PIN غير متطابقين", u"Les PIN ne correspondent pas"};
inline constexpr Text pinChanged{u"تم تغيير رمز PIN بنجاح", u"PIN modifié avec succès"};

// Change username sheet
inline constexpr Text usernameRules{u"٣-٢٠ حرفاً: أحرف لاتينية صغيرة، أرقام، نقطة أو شرطة سفلية",
                                    u"3–20 caractères : minuscules, chiffres, point ou tiret bas"};
// The two months are written into the sentence with no marker, and the Arabic uses the dual form
// of "month" without a digit, so a search for "2" finds the French alone. If the interval changes,
// both renderings have to be reworded.
inline constexpr Text usernameChangeInterval{
    u"يمكن تغيير اسم المستخدم مرة واحدة كل شهرين",
    u"Le nom d'utilisateur ne peut être changé qu'une fois tous les 2 mois"};
// Takes three values in the order days, hours, minutes. QString::arg replaces the lowest-numbered
// marker left, so chained calls must follow that order: 59, then 23, then 10 gives "59 j 23 h 10
// min" in French.
inline constexpr Text countdownDaysHoursMinutes{u"%1 يوم %2 س %3 د", u"%1 j %2 h %3 min"};
// Here %1 is minutes, whereas in countdownHoursMinutesSeconds it is hours and in
// countdownDaysHoursMinutes days. Picking another of the three entries therefore means changing
// the values passed too; 4 and 30 give "4 min 30 s".
inline constexpr Text countdownMinutesSeconds{u"%1 د %2 ث", u"%1 min %2 s"};
inline constexpr Text countdownHoursMinutesSeconds{u"%1 س %2 د %3 ث", u"%1 h %2 min %3 s"};
inline constexpr Text newUsername{u"اسم المستخدم الجديد", u"Nouveau nom d'utilisateur"};
inline constexpr Text enterPinToConfirm{u"أدخل الرمز السري للتأكيد", u"Entrez votre PIN pour confirmer"};
inline constexpr Text currentUsername{u"اسم المستخدم الحالي", u"Nom d'utilisateur actuel"};
inline constexpr Text usernameChanged{u"تم تغيير اسم المستخدم بنجاح",
                                      u"Nom d'utilisateur changé avec succès"};

// Choose role screen
inline constexpr Text chooseAccountType{u"اختر نوع الحساب", u"Choisissez le type de compte"};
inline constexpr Text shopAccount{u"حساب متجر", u"Compte Magasin"};
inline constexpr Text shopAccountBlurb{u"أدر متجرك وطلباتك", u"Gérez votre magasin et vos commandes"};
inline constexpr Text customerAccount{u"حساب عميل", u"Compte Client"};
inline constexpr Text customerAccountBlurb{u"اطلب من متاجرك المفضلة", u"Commandez dans vos magasins"};

// Delete account flow
inline constexpr Text deletionArchiveNotice{
    u"سيتم أرشفة حسابك لمدة 30 يوماً ثم حذفه نهائياً. يمكنك التراجع بتسجيل الدخول قبل انتهاء "
    "المدة.\n\nلا يمكن الحذف إذا كان عليك دين أو لديك طلبات لم تكتمل.",
    u"Votre compte sera archivé 30 jours puis supprimé définitivement. Vous pouvez annuler en vous "
    "reconnectant avant la fin du délai.\n\nSuppression impossible en cas de dette ou de commandes "
    "en cours."};
inline constexpr Text continueAction{u"متابعة", u"Continuer"};
inline constexpr Text enterCodeToContinue{u"أدخل رمز السر للمتابعة", u"Entrez le code pour continuer"};
// Means the check could not be carried out, while wrongPin means it was carried out and the PIN
// did not match. Keeping them apart stops a failed check from telling users that a correct PIN is
// wrong.
inline constexpr Text verificationImpossible{u"تعذّر التحقق", u"Vérification impossible"};
inline constexpr Text wrongPin{u"رمز السر غير صحيح", u"Code incorrect"};
inline constexpr Text downloadYourData{u"تنزيل بياناتك", u"Télécharger vos données"};
inline constexpr Text downloadDataBeforeDeletion{
    u"هل تريد تنزيل نسخة من بياناتك (ملف Excel) قبل الحذف؟",
    u"Voulez-vous télécharger vos données (fichier Excel) avant la suppression ?"};
inline constexpr Text skip{u"تخطّي", u"Ignorer"};
inline constexpr Text download{u"تنزيل", u"Télécharger"};
// The general refusal, which gives no cause. blockedByUnpaidDebt and blockedByOpenOrders name the
// two causes that deletionArchiveNotice announces in advance, and they tell the user what to
// settle first.
inline constexpr Text operationImpossible{u"تعذّر تنفيذ العملية", u"Opération impossible"};
inline constexpr Text blockedByUnpaidDebt{u"لا يمكن الحذف: لديك دين غير مسدّد", u"Impossible : dette impayée"};
inline constexpr Text blockedByOpenOrders{u"لا يمكن الحذف: لديك طلبات لم تكتمل",
                                          u"Impossible : commandes en cours"};
inline constexpr Text deletionScheduled{u"تمت جدولة الحذف", u"Suppression programmée"};
// Repeats the 30 days of deletionArchiveNotice as literal text. The number stands in both
// languages of both entries, so a new delay means four edits, or the notice before deletion and
// the one after it will disagree.
inline constexpr Text deletionScheduledNotice{
    u"سيُحذف حسابك نهائياً بعد 30 يوماً. لإلغاء ذلك، سجّل الدخول مرة أخرى قبل انتهاء المدة.",
    u"Votre compte sera supprimé dans 30 jours. Pour annuler, reconnectez-vous avant la fin du délai."};

// Email verify screen
inline constexpr Text invalidEmail{u"بريد غير صحيح", u"E-mail invalide"};
// A full sentence for a resend asked for too early, while resendInSeconds is the short form that
// fits a button. With 45 seconds left they read "Patientez 45 s avant de renvoyer" and "Renvoyer
// (45 s)".
inline constexpr Text waitSecondsBeforeResend{u"انتظر %1 ثانية قبل إعادة الإرسال",
                                              u"Patientez %1 s avant de renvoyer"};
inline constexpr Text emailVerified{u"تم تأكيد البريد", u"E-mail vérifié"};
inline constexpr Text addYourEmail{u"أضف بريدك الإلكتروني", u"Ajoutez votre e-mail"};
inline constexpr Text verifyEmail{u"تأكيد البريد", u"Vérifier l’e-mail"};
inline constexpr Text emailPurpose{
    u"البريد لاستقبال الإشعارات واستعادة الرمز. لن يراه الطرف الآخر.",
    u"L’e-mail sert aux notifications et à la récupération du PIN. L’autre partie ne le voit pas."};
inline constexpr Text enterReceivedCode{u"أدخل الرمز المرسل لبريدك", u"Saisissez le code reçu"};
inline constexpr Text sendCode{u"إرسال الرمز", u"Envoyer le code"};
// The number is fixed once the marker is filled, so a running countdown has to render the entry
// again at each tick and change to resend, which has no marker, when the wait is over.
inline constexpr Text resendInSeconds{u"إعادة الإرسال (%1 ث)", u"Renvoyer (%1 s)"};
inline constexpr Text resend{u"إعادة الإرسال", u"Renvoyer"};
inline constexpr Text emailVerificationRequired{
    u"تأكيد البريد إجباري لحماية حسابك — لا يمكن استخدام التطبيق بدونه.",
    u"La vérification de l’e-mail est obligatoire pour protéger votre compte."};

// Forgot pin screen
inline constexpr Text codeResent{u"أُعيد الإرسال", u"Code renvoyé"};
inline constexpr Text codeCorrect{u"الرمز صحيح", u"Code correct"};
// The French is identical to that of wrongPin, but the Arabic differs: this one speaks of a code
// in general and wrongPin of the secret PIN. Merging the two would lose that distinction in
// Arabic.
inline constexpr Text wrongCode{u"رمز غير صحيح", u"Code incorrect"};
// Follows a number and brings its own leading space: "3" joined with it gives "3 essais restants".
// It has no marker, so QString::arg would find nothing to replace and the number would not appear.
inline constexpr Text attemptsLeftSuffix{u" محاولات متبقية", u" essais restants"};
// Differs from wrongCode in what the user can do next: after a wrong code another try may help,
// but an expired one, like the case of tooManyAttemptsResend, calls for a new code.
inline constexpr Text codeExpiredResend{u"انتهت صلاحية الرمز — أعد الإرسال", u"Code expiré — renvoyez-le"};
inline constexpr Text tooManyAttemptsResend{u"محاولات كثيرة خاطئة — أعد إرسال رمز جديد",
                                            u"Trop d'essais — renvoyez un nouveau code"};
inline constexpr Text enterCode{u"أدخل الرمز", u"Saisissez le code"};
inline constexpr Text pinsDiffer{u"الرمزان غير متطابقين", u"Les PIN diffèrent"};
inline constexpr Text supportRequestSent{u"تم إرسال طلبك. سيتواصل معك الدعم قريباً.",
                                         u"Votre demande a été envoyée. Le support vous contactera."};
inline constexpr Text resetPin{u"استعادة الرمز السري", u"Réinitialiser le PIN"};
// Recovery works by a code sent to the account's email, so without a verified address the user is
// sent to support instead. codeSentToEmail covers the other case.
inline constexpr Text recoveryNeedsVerifiedEmail{
    u"تعذّرت استعادة الرمز: بريدك غير موثّق. تواصل مع الدعم لمساعدتك.",
    u"Récupération impossible : e-mail non vérifié. Contactez le support."};
inline constexpr Text codeSentToEmail{
    u"أرسلنا رمزاً إلى بريدك. أدخله ثم اختر رمزاً جديداً.",
    u"Un code a été envoyé à votre e-mail. Saisissez-le puis choisissez un nouveau PIN."};
inline constexpr Text support{u"الدعم", u"Support"};
// Quotes the button label held in iNeedHelp word for word, in both languages. The quotation is a
// separate copy, so renaming the button means editing this sentence as well, or it will point to a
// button that is not there.
inline constexpr Text askForHelpExplanation{
    u"اضغط \"أحتاج الدعم\" وسنستلم معلومات حسابك للتواصل معك ومساعدتك.",
    u"Appuyez sur « J'ai besoin d'aide » : nous recevrons les informations de votre compte pour vous "
    "aider."};
inline constexpr Text requestSent{u"تم إرسال الطلب", u"Demande envoyée"};
inline constexpr Text iNeedHelp{u"أحتاج الدعم", u"J'ai besoin d'aide"};
inline constexpr Text emailVerificationCode{u"رمز التحقق المرسل إلى بريدك",
                                            u"Code de vérification reçu par e-mail"};
inline constexpr Text newAccountPin{u"الرمز السري الجديد لحسابك", u"Nouveau PIN de votre compte"};
// Close to confirmNewPinStep in name and meaning, but worded differently: the French here is an
// instruction, "Confirmez", and there an infinitive, "Confirmer". Both are Text, so the compiler
// will not notice one used for the other.
inline constexpr Text confirmNewPin{u"أعد كتابة الرمز السري الجديد", u"Confirmez le nouveau PIN"};
inline constexpr Text resendCode{u"إعادة إرسال الرمز", u"Renvoyer le code"};

// Lock screen
inline constexpr Text unlockApp{u"افتح التطبيق", u"Déverrouiller l'application"};
inline constexpr Text unlock{u"فتح القفل", u"Déverrouiller"};
inline constexpr Text unlockWithBiometrics{u"افتح بالبصمة", u"Déverrouiller avec biométrie"};
inline constexpr Text usePin{u"استخدم رمز PIN", u"Utiliser le code PIN"};
inline constexpr Text signInWithAnotherAccount{u"الدخول بحساب آخر", u"Se connecter avec un autre compte"};

// Mailed code step (sign-in and unlock past the account's daily ceiling of wrong PINs)
inline constexpr Text mailedCodeExplanation{
    u"جُرِّبت رموز سرية خاطئة كثيرة على هذا الحساب اليوم. أرسلنا رمزاً إلى بريدك الإلكتروني: أدخله مع رمزك "
    u"السري لتسجيل الدخول.",
    u"Trop de PIN erronés ont été essayés sur ce compte aujourd'hui. Nous avons envoyé un code à votre "
    u"e-mail : saisissez-le avec votre PIN pour vous connecter."};
// Labels the code that mailedCodeExplanation asks for together with the PIN; it is an addition to
// the PIN and does not replace it. emailVerificationCode is the longer label used in PIN recovery.
inline constexpr Text mailedCode{u"الرمز المرسل إلى بريدك", u"Code reçu par e-mail"};

// Login pin screen
inline constexpr Text enterPinSixDigits{u"أدخل رمز PIN (6 أرقام)", u"Entrez votre PIN (6 chiffres)"};
inline constexpr Text signIn{u"تسجيل الدخول", u"Se connecter"};
inline constexpr Text forgotPin{u"نسيت رمز PIN ؟", u"PIN oublié ?"};
// The PIN length is spelled out as a word in the Arabic and written as 6 in the French, so a
// search for the digit misses half of it. enterPinSixDigits states the same length with a digit in
// both.
inline constexpr Text enterAllSixPinDigits{u"أدخل الأرقام الستة لرمز PIN",
                                           u"Entrez les 6 chiffres de votre PIN"};

// Phone screen
inline constexpr Text enterUsernameHint{
    u"أدخل اسم المستخدم ثم اختر الدخول أو إنشاء حساب",
    u"Entrez votre nom d’utilisateur puis connectez-vous ou créez un compte"};
inline constexpr Text usernameLabel{u"اسم المستخدم", u"Nom d’utilisateur"};
inline constexpr Text createNewAccount{u"إنشاء حساب جديد", u"Créer un nouveau compte"};
// The second French piece has no u prefix; adjacent literals join into one, which takes the prefix
// of the first. Joining adds no space, so the one after "et la" is needed to keep the words apart.
inline constexpr Text joiningAcceptsTerms{
    u"بالانضمام إلى التطبيق، فإنك تقرّ بموافقتك على شروط الاستخدام وسياسة الخصوصية",
    u"En rejoignant l'application, vous reconnaissez accepter les conditions d'utilisation et la "
    "politique de confidentialité"};

// Pin setup screen
inline constexpr Text confirmYourPin{u"أعد إدخال رمز PIN", u"Confirmez votre PIN"};

// Register profile screen
inline constexpr Text enterFullName{u"أدخل اسمك الكامل", u"Entrez votre nom complet"};
inline constexpr Text enterShopName{u"أدخل اسم متجرك", u"Entrez le nom de votre magasin"};
// The word "optional" is part of the label itself. If the field became required, phoneNumber in
// texts_common.h has the label without it.
inline constexpr Text phoneOptional{u"الهاتف (اختياري)", u"Téléphone (optionnel)"};
inline constexpr Text createAccount{u"إنشاء حساب", u"Créer un compte"};

// Change pin screen steps
inline constexpr Text currentPin{u"رمز PIN الحالي", u"PIN actuel"};
inline constexpr Text newPin{u"رمز PIN الجديد", u"Nouveau PIN"};
inline constexpr Text confirmNewPinStep{u"تأكيد رمز PIN الجديد", u"Confirmer le nouveau PIN"};

// Phone screen
inline constexpr Text usernameRule{u"٣-٢٠ حرفاً: أحرف لاتينية وأرقام و _ . فقط",
                                   u"3–20 caractères : lettres, chiffres, _ et ."};
// The Arabic language chip names its language in Arabic in both interfaces.
inline constexpr Text arabicChip{u"عربي", u"عربي"};

} // namespace Texts
