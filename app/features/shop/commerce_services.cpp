#include "features/shop/commerce_services.h"
