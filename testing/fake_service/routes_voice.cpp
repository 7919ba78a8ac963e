// Voice recordings to play: GET /files/voice/<name> answers "tone.wav" (the seed's greeting),
// "tone.m4a" (AAC in MP4), "not_audio.m4a" (a web page where audio should be) and 404 for anything
// else; a "Range: bytes=a-b" request gets 206 with that part, as media players ask. The new-message
// events the chat sounds react to (voice_events.h).

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/voice_events.h"
#include "testing/fake_service/voice_files_state.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray seedBytes(const QString& file) {
    QFile f(seedDirectory() + u"/files/"_s + file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The whole body, or the part a valid single range asks for (416 when it lies outside).
Reply ranged(const QByteArray& body, const QByteArray& type, const QByteArray& range) {
    static const QRegularExpression spec(u"^bytes=(\\d*)-(\\d*)$"_s);
    const auto match = spec.match(QString::fromLatin1(range).trimmed());
    if (range.isEmpty() || !match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return Reply::text(body, 200, type).withHeader("Accept-Ranges", "bytes");
    const qint64 size = body.size();
    qint64 first = 0;
    qint64 last = size - 1;
    if (match.captured(1).isEmpty()) {  // the last n bytes
        first = std::max<qint64>(0, size - match.captured(2).toLongLong());
    } else {
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            last = std::min(last, match.captured(2).toLongLong());
    }
    if (first >= size || first > last)
        return Reply::text({}, 416, type).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    return Reply::text(body.mid(first, last - first + 1), 206, type)
        .withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                                         '/' + QByteArray::number(size));
}

Reply voiceFile(FakeService& service, const Request& r) {
    VoiceFilesState& state = service.state<VoiceFilesState>();
    state.ranges.append(QString::fromLatin1(r.header("Range")));
    const QString name = r.param(u"name"_s);
    QByteArray body;
    QByteArray type;
    if (name == "tone.wav"_L1) {
        body = seedBytes(u"voice_greeting.wav"_s);
        type = "audio/wav";
    } else if (name == "tone.m4a"_L1) {
        body = seedBytes(u"voice_tone.m4a"_s);
        type = "audio/mp4";
    } else if (name == "not_audio.m4a"_L1) {
        body = "<!doctype html><html><body>Not a recording</body></html>";
        type = "text/html";
    }
    if (body.isEmpty())
        return Reply::error(404, u"Not found"_s);
    ++state.served;
    return ranged(body, type, r.header("Range"));
}

// Chat videos: "clip.mp4" (index in front), "clip_slow.mp4" (index at the end), both answering byte
// ranges with 206; "clip_whole.mp4" the fast clip always whole (200, no ranges); 404 else.
Reply videoFile(FakeService& service, const Request& r) {
    VoiceFilesState& state = service.state<VoiceFilesState>();
    state.videoRanges.append(QString::fromLatin1(r.header("Range")));
    const QString name = r.param(u"name"_s);
    QByteArray body;
    if (name == "clip.mp4"_L1 || name == "clip_whole.mp4"_L1) {
        body = seedBytes(u"video_clip.mp4"_s);
    } else if (name == "clip_slow.mp4"_L1) {
        body = seedBytes(u"video_clip_slow.mp4"_s);
    }
    if (body.isEmpty())
        return Reply::error(404, u"Not found"_s);
    if (name == "clip_whole.mp4"_L1)
        return Reply::text(body, 200, "video/mp4");
    return ranged(body, "video/mp4", r.header("Range"));
}

}  // namespace

QJsonObject newMessageFrom(const QString& chatId, const QString& messageId, const QString& userId,
                           const QString& type, const QString& content) {
    return {{"message_id"_L1, messageId}, {"chat_id"_L1, chatId},
            {"user_id"_L1, userId},       {"content"_L1, content},
            {"message_type"_L1, type},    {"created_at"_L1, QDateTime::currentSecsSinceEpoch()},
            {"username"_L1, userId},      {"attachments"_L1, QJsonArray()}};
}

int sendNewMessage(FakeService& service, const QJsonObject& message, const QString& tempId) {
    QJsonObject frame{{"action"_L1, u"newMessage"_s}, {"message"_L1, message}};
    if (!tempId.isEmpty())
        frame.insert("temp_message_id"_L1, tempId);
    return service.sockets().broadcastJson(frame);
}

void addVoiceRoutes(FakeService& service) {
    service.route(u"GET"_s, u"/files/voice/<name>"_s,
                  [&service](const Request& r) { return voiceFile(service, r); });
    service.route(u"GET"_s, u"/files/video/<name>"_s,
                  [&service](const Request& r) { return videoFile(service, r); });
}

}  // namespace zt::fake
