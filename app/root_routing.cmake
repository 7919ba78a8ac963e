# Where the root sends notification taps and links from outside.
target_sources(app PRIVATE root_routing.cpp root_routing.h root_rewards_ports.cpp root_rewards_ports.h
  root_link_ports.cpp root_link_ports.h
  root_notifications.cpp root_notifications.h
  root_shop_ports.cpp root_shop_ports.h
  core/desktop/desktop_notifier.h
  core/services/push_notification_service.h)
zt_add_test(app_root_routing_test
  SOURCES root_routing_test.cpp
  LIBS app zt_prefs)
