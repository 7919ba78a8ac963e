#pragma once
// The small vocabulary the summary features share: one piece of a streamed AI answer, which provider
// wrote it, the sentence of a failed summary and the kinds of AI work that credits are estimated for.

#include <QString>
#include <optional>

namespace zt {

enum class AiProvider { apple, geminiNano, venice, unknown };

// "apple"; "android", "gemini_nano"; "venice", "venice_ai", "gemini", "gemini_cloud"; else unknown.
AiProvider aiProviderFromString(const QString& name);
// The stored form: "apple", "gemini_nano", "venice", "unknown".
QString aiProviderName(AiProvider provider);

struct AiStreamChunk {
    QString text;
    bool isDone = false;
    std::optional<AiProvider> provider;

    bool operator==(const AiStreamChunk&) const = default;
};

struct AiSummaryStrings {
    // "Failed to generate summary: " + detail.
    static QString errorMessage(const QString& detail);
};

enum class AiActionType { aiChatResponse, imageGeneration, summarization };

}  // namespace zt
