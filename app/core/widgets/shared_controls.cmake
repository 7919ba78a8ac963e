# The shared controls of this folder (navigation bar and rail, glyphs, badges and new-feature
# marks, switch, chips, segmented button, floating-label field, search field, repeat stepper,
# alert dialog, link safety, adaptive button row, copy-from and duplicate flows) with their test
# executable. Included from core/layout/CMakeLists.txt; the effects and snackbar files of this
# folder are listed in its own CMakeLists.txt.
set(_controls ${CMAKE_CURRENT_LIST_DIR})
target_sources(app PRIVATE
  ${_controls}/adaptive_button_row.cpp ${_controls}/adaptive_button_row.h
  ${_controls}/alert_dialog.cpp ${_controls}/alert_dialog.h
  ${_controls}/choice_dialog.cpp ${_controls}/choice_dialog.h
  ${_controls}/picture_not_allowed_dialog.cpp ${_controls}/picture_not_allowed_dialog.h
  ${_controls}/avatar_size.cpp ${_controls}/avatar_size.h
  ${_controls}/clamped_text.cpp ${_controls}/clamped_text.h
  ${_controls}/text_limit.cpp ${_controls}/text_limit.h
  ${_controls}/halo_text.cpp ${_controls}/halo_text.h
  ${_controls}/copy_from.cpp ${_controls}/copy_from.h
  ${_controls}/date_picker.cpp ${_controls}/date_picker.h
  ${_controls}/dialog_parts.cpp ${_controls}/dialog_parts.h
  ${_controls}/duplicate_dialog.cpp ${_controls}/duplicate_dialog.h
  ${_controls}/followed_colour.cpp ${_controls}/followed_colour.h
  ${_controls}/floating_label_field.cpp ${_controls}/floating_label_field.h
  ${_controls}/flow_box.cpp ${_controls}/flow_box.h
  ${_controls}/folders/folder_pick_item.h
  ${_controls}/folders/folder_parts.cpp ${_controls}/folders/folder_parts.h
  ${_controls}/folders/folder_dialogs.cpp ${_controls}/folders/folder_dialogs.h
  ${_controls}/folders/add_to_folder_sheet.cpp ${_controls}/folders/add_to_folder_sheet.h
  ${_controls}/glyph_paths.h
  ${_controls}/glyphs.cpp ${_controls}/glyphs.h
  ${_controls}/menu_glyph.cpp ${_controls}/menu_glyph.h
  ${_controls}/glyphs_earn_shapes.cpp ${_controls}/glyphs_earn_shapes.h
  ${_controls}/glyphs_world_shapes.cpp ${_controls}/glyphs_world_shapes.h
  ${_controls}/glyphs_list_shapes.cpp ${_controls}/glyphs_list_shapes.h
  ${_controls}/rounded_panel.cpp ${_controls}/rounded_panel.h
  ${_controls}/last_input.cpp ${_controls}/last_input.h
  ${_controls}/link_safety_dialog.cpp ${_controls}/link_safety_dialog.h
  ${_controls}/navigation_bar.cpp ${_controls}/navigation_bar.h
  ${_controls}/new_feature_mark.cpp ${_controls}/new_feature_mark.h
  ${_controls}/notice_badge.cpp ${_controls}/notice_badge.h
  ${_controls}/overhang_mark.cpp ${_controls}/overhang_mark.h
  ${_controls}/progress_spinner.cpp ${_controls}/progress_spinner.h
  ${_controls}/repeat_stepper_button.cpp ${_controls}/repeat_stepper_button.h
  ${_controls}/search_field.cpp ${_controls}/search_field.h
  ${_controls}/segmented_button.cpp ${_controls}/segmented_button.h
  ${_controls}/settings_row_text.cpp ${_controls}/settings_row_text.h
  ${_controls}/theme_follow.cpp ${_controls}/theme_follow.h
  ${_controls}/toggles.cpp ${_controls}/toggles.h
  ${_controls}/../services/feature_discovery_service.cpp ${_controls}/../services/feature_discovery_service.h
  ${_controls}/../services/slot_limit_reached_exception.h)

zt_add_test(core_shared_controls_test
  SOURCES
    ${_controls}/adaptive_button_row_test.cpp
    ${_controls}/badges_and_marks_test.cpp
    ${_controls}/controls_test.cpp
    ${_controls}/copy_from_test.cpp
    ${_controls}/date_picker_test.cpp
    ${_controls}/duplicate_dialog_test.cpp
    ${_controls}/link_safety_dialog_test.cpp
    ${_controls}/repeat_stepper_button_test.cpp
    ${_controls}/search_field_test.cpp
    ${_controls}/theme_follow_test.cpp
  LIBS app)
