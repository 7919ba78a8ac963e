#pragma once
// The service refused a picture (an avatar, a banner, a chat or channel backdrop, a profile picture)
// for its content. The uploading screens catch it and show the one shared dialog. There is one class
// for every upload (core/errors/picture_exceptions.h): two definitions under one name would break
// whichever was built second.

#include "core/errors/picture_exceptions.h"
