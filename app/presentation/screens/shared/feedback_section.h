#pragma once

#include "data/models/user_role.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class FeedbackImageBox;
class ProgressSpinner;
class QLabel;
class QPlainTextEdit;
class Session;

// The feedback form of the support page: a message of up to 1000 characters with an optional
// screenshot, at most 3 notes a day. The day's count is read once when the form opens and raised
// after each note sent; the backend refuses a fourth note whatever the form believes.
class FeedbackSection : public QWidget
{
    Q_OBJECT
public:
    FeedbackSection(Session &session, UserRole userType, QWidget *parent = nullptr);

    int count() const { return m_count; }
    bool isLoading() const { return m_loading; }
    bool isSending() const { return m_sending; }
    std::optional<QString> image() const { return m_image; }

    QPlainTextEdit *messageEdit() const { return m_message; }
    QLabel *counterLabel() const { return m_counter; }
    FeedbackImageBox *imageBox() const { return m_imageBox; }
    AppButton *sendButton() const { return m_send; }
    QWidget *form() const { return m_form; }
    QWidget *limitBox() const { return m_limit; }

    static constexpr int dailyLimit = 3;
    static constexpr int maxLength = 1000;

private:
    QCoro::Task<> _pickImage();
    QCoro::Task<> _submit();

    QCoro::Task<> readCount();
    void capLength();
    void refresh();

    QPointer<Session> m_session;
    UserRole m_userType;
    std::optional<QString> m_image;
    bool m_loading = true;
    bool m_sending = false;
    int m_count = 0;

    ProgressSpinner *m_spinner;
    QWidget *m_form;
    QPlainTextEdit *m_message;
    QLabel *m_counter;
    FeedbackImageBox *m_imageBox;
    AppButton *m_send;
    QWidget *m_limit;
};
