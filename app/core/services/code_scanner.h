#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// Reads one code (an order reference, a customer's QR code, a product barcode) and answers its
// text as read, or none when the user gave up. The shop's screens scan only through this, so
// tests install a fake in place of the camera.
class CodeScanner
{
public:
    virtual ~CodeScanner();
    virtual QCoro::Task<std::optional<QString>> scan() = 0;

    // The installed scanner, else the camera screen "/customer/scan".
    static CodeScanner &instance();
    // nullptr returns to the camera screen.
    static void install(std::shared_ptr<CodeScanner> scanner);
};
