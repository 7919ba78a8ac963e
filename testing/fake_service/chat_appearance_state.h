#pragma once
// The stand-in's knobs for the pictures of chats (POST /chats/<id>/images/upload-url and the picture
// fields of PUT /chats/<id>). One instance per service (`service.state<ChatAppearanceState>()`); test
// knobs only, starting from their defaults on every run.
//
// - `failUploadUrls`: that many next requests for upload addresses answer 500.
// - `picturesNeedMature`: a change of a listed chat that is not 18+ which touches its pictures
//   ("background_images", "selected_background_index", "thumbnail") is refused 422
//   "listing_needs_18_plus" unless it carries "settings": {"mature": true}.

namespace zt::fake {

struct ChatAppearanceState {
    int failUploadUrls = 0;
    bool picturesNeedMature = false;
};

}  // namespace zt::fake
