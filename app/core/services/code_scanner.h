#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Reads one code (an order reference, a customer's QR code, a product barcode) and answers its
// text as read, or none when the user gave up. The shop's screens scan only through this, so
// tests install a fake in place of the camera.
class CodeScanner
{
public:
    using CameraProbe = std::function<bool()>;

    virtual ~CodeScanner();
    virtual QCoro::Task<std::optional<QString>> scan() = 0;
    // Whether there is a camera to scan with; a screen with a field for the code sends the user
    // there instead of to a camera view that cannot show anything. An installed scanner has one.
    virtual bool hasCamera() const { return true; }

    // The installed scanner, else the camera screen "/customer/scan".
    static CodeScanner &instance();
    // nullptr returns to the camera screen.
    static void install(std::shared_ptr<CodeScanner> scanner);
    // Answers for the camera screen whether there is a camera (the screen's library installs it);
    // without a probe one is assumed.
    static void setCameraProbe(CameraProbe probe);
};
