#pragma once

#include <span>

// One help topic as written in the sources: UTF-8 texts, body lines joined by "\n" (an empty
// line is a paragraph break). HelpTexts turns them into HelpEntry values once.
struct HelpTopicSource
{
    const char *id;
    const char *titleAr;
    const char *titleFr;
    const char *bodyAr;
    const char *bodyFr;
};

// The topics grouped by the screens that show their marks.
std::span<const HelpTopicSource> accountHelpTopics();   // sign-in screens, notifications
std::span<const HelpTopicSource> customerHelpTopics();  // customer screens
std::span<const HelpTopicSource> shopHelpTopics();      // shop screens
std::span<const HelpTopicSource> dashboardHelpTopics(); // sections of the shop dashboard
