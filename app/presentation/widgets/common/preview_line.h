#pragma once

class QLabel;
class QVBoxLayout;

// A conversation's last-message line: `preview` alone, or after a camera sign when the message is
// a picture without text.
void addPreviewLine(QVBoxLayout *texts, QLabel *preview, bool picture);
