#pragma once

class QPushButton;
class QString;

inline constexpr int underlineTabHeight = 46;

// A checkable tab of a screen's tab bar: plain text over a 3-px bar that turns the accent colour,
// with the text in bold, while the tab is the chosen one.
QPushButton *underlineTab(const QString &text, const QString &objectName, int fontSize = 15);
