#pragma once
// The refusals of the messages interface's HTTP send (POST base::messages/messages), for the system
// shortcuts' sender and its texts. One instance per service (`service.state<MessageRefusalsState>()`).
//
//   a content longer than `maxLength` characters → 409 {"code": "too_long"}
//   a chat named in `byChat`                     → that code: "not_member" and "not_friends" 403,
//                                                  "content_not_allowed" 422, "too_long" and
//                                                  "character_not_in_chat" 409, anything else 400

#include <QString>
#include <map>

namespace zt::fake {

struct MessageRefusalsState {
    std::map<QString, QString> byChat;  // chat id → the refusal code every send to it gets
    int maxLength = 4000;
};

}  // namespace zt::fake
